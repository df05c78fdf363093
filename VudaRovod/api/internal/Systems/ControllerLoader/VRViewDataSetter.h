// The counterpart of the view data getter: values set into views by exact class. One row: a
// label's text from a string.
#pragma once

#include "ui/View.h"

#include <string>

class VRViewDataSetter {
public:
    using Setter = void (*)(platform::ui::View& view, const std::string& value);
    struct Row {
        const platform::ClassInfo& (*viewClass)();
        Setter setter;
    };
    static const Row sAvailableSetters[1];

    // Sets the value through the row of the view's exact class; false when no row has it.
    static bool setValue(platform::ui::View& view, const std::string& value);
    static void setValueUILabel(platform::ui::View& view, const std::string& value);
};
