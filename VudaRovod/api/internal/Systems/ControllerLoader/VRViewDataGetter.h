// Writes a form's field values into a request's serializer: for each row of the view data map,
// the view with the row's tag under the root view, when its class is exactly one of the four
// known ones (label, text field and text view as their text, switch as a bool). Views of any
// other class, subclasses included, and tags no view carries are skipped.
#pragma once

#include "ControllerLoader/VRViewDataMap.h"
#include "Kernel/IO/VRISerializer.h"
#include "ui/View.h"

class VRViewDataGetter {
public:
    using Writer = void (*)(platform::ui::View& view, const std::string& name, VRISerializer& serializer);
    struct Getter {
        const platform::ClassInfo& (*viewClass)();
        Writer writer;
    };
    // Label, text field, text view, switch: matched by exact class.
    static const Getter sAvailableGetters[4];

    VRViewDataGetter(platform::ui::View* rootView, VRPointer<VRViewDataMap> map)
        : m_pRoot(rootView), m_pMap(std::move(map)) {}

    void serialize(VRISerializer& serializer) const;

    static void writeValueUILabel(platform::ui::View& view, const std::string& name, VRISerializer& serializer);
    static void writeValueUITextField(platform::ui::View& view, const std::string& name, VRISerializer& serializer);
    static void writeValueUITextView(platform::ui::View& view, const std::string& name, VRISerializer& serializer);
    static void writeValueUISwitch(platform::ui::View& view, const std::string& name, VRISerializer& serializer);

private:
    platform::Ref<platform::ui::View> m_pRoot;
    VRPointer<VRViewDataMap> m_pMap;
};
