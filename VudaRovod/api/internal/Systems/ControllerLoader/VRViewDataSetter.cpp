// Values into views by exact class.
#include "ControllerLoader/VRViewDataSetter.h"

#include "ui/Label.h"

using namespace platform::ui;

// Finds the row whose class record is the view's own and calls its setter, which casts without a
// check and so relies on that match. A subclass of the label gets no text and the result is false.
const VRViewDataSetter::Row VRViewDataSetter::sAvailableSetters[1] = {
    {&Label::staticClass, &VRViewDataSetter::setValueUILabel},
};

bool VRViewDataSetter::setValue(View& view, const std::string& value)
{
    for (const Row& row : sAvailableSetters)
        if (&view.classInfo() == &row.viewClass()) {
            row.setter(view, value);
            return true;
        }
    return false;
}

void VRViewDataSetter::setValueUILabel(View& view, const std::string& value)
{
    static_cast<Label&>(view).setText(value);
}
