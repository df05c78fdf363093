// Form field values into request parameters.
#include "ControllerLoader/VRViewDataGetter.h"

#include "ControllerHelpers/VRViewHelper.h"
#include "ui/Label.h"
#include "ui/Switch.h"
#include "ui/TextField.h"
#include "ui/TextView.h"

using namespace platform::ui;

// Walks the rows of the form's map in order, looks each tag up from the root view and hands the
// view found to the writer whose table row names its exact class. The table holds functions that
// return class records, not the records themselves, so building it calls none of them. The writers
// cast without a check and rely on the class comparison in serialize: calling one directly with
// another kind of view is undefined behaviour.
const VRViewDataGetter::Getter VRViewDataGetter::sAvailableGetters[4] = {
    {&Label::staticClass, &VRViewDataGetter::writeValueUILabel},
    {&TextField::staticClass, &VRViewDataGetter::writeValueUITextField},
    {&TextView::staticClass, &VRViewDataGetter::writeValueUITextView},
    {&Switch::staticClass, &VRViewDataGetter::writeValueUISwitch},
};

void VRViewDataGetter::serialize(VRISerializer& serializer) const
{
    if (!m_pMap)
        return;
    for (const VRViewDataMap::FieldReference& field : m_pMap->fields()) {
        View* view = VRViewHelper::findViewByTag(m_pRoot.get(), field.tag);
        if (view == nullptr)
            continue;
        for (const Getter& getter : sAvailableGetters)
            if (&view->classInfo() == &getter.viewClass()) {
                getter.writer(*view, field.name, serializer);
                break;
            }
    }
}

void VRViewDataGetter::writeValueUILabel(View& view, const std::string& name, VRISerializer& serializer)
{
    // The cast makes the text const, so io cannot take it as a string to be filled in; the two
    // writers below get the same from a const local.
    serializer.io(name.c_str(), static_cast<const std::string&>(static_cast<Label&>(view).text()));
}

void VRViewDataGetter::writeValueUITextField(View& view, const std::string& name, VRISerializer& serializer)
{
    const std::string text = static_cast<TextField&>(view).text();
    serializer.io(name.c_str(), text);
}

void VRViewDataGetter::writeValueUITextView(View& view, const std::string& name, VRISerializer& serializer)
{
    const std::string text = static_cast<TextView&>(view).text();
    serializer.io(name.c_str(), text);
}

void VRViewDataGetter::writeValueUISwitch(View& view, const std::string& name, VRISerializer& serializer)
{
    bool bOn = static_cast<Switch&>(view).isOn();
    serializer.io(name.c_str(), bOn);
}
