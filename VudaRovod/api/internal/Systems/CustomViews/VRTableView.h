// The dashboard's table view: while it rests (not decelerating, not editing) a touch on a row
// goes to the row's content view, so the row's own controls do not take it from the table.
#pragma once

#include "ui/TableView.h"

class VRTableView : public platform::ui::TableView {
    PLATFORM_OBJECT_CLASS()
public:
    VRTableView() = default;

    platform::ui::View* hitTest(platform::ui::Point point) override;
};
