// The picker sheets' bar buttons.
#include "ui/SheetBar.h"

namespace platform::ui {

// Builds one ready-styled button for a sheet's bar; y = 7 centres its 30 points in the bar's 44 (7
// + 30 + 7).
Ref<Button> sheetBarButton(const std::string& title, double x)
{
    Ref<Button> button = Button::withType(ButtonType::Custom);
    button->setFrame({x, 7, 70, 30});
    button->setNormalTitle(title);
    button->setNormalTitleColour(Colour::white());
    button->setBackgroundColour(Colour::rgb255(70, 80, 100));
    return button;
}

} // namespace platform::ui
