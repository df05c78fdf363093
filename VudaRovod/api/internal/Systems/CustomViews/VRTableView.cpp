// The dashboard's table view.
#include "CustomViews/VRTableView.h"

#include "objects/ClassDefinition.h"

using namespace platform;
using namespace platform::ui;

const ClassInfo& VRTableView::staticClass()
{
    return defineClassOnce<VRTableView, TableView>("VRTableView");
}

View* VRTableView::hitTest(Point point)
{
    View* inherited = TableView::hitTest(point);
    if (inherited == nullptr || isDecelerating() || isEditing())
        return inherited;
    // The point is in this view's coordinates, which are the content's.
    if (std::optional<IndexPath> row = indexPathForRowAtPoint(point))
        if (TableViewCell* cell = cellForRow(*row))
            return &cell->contentView();
    return inherited;
}

namespace {
// Registered before main: interface files may name the class.
const bool s_bVRTableViewRegistered = (VRTableView::staticClass(), true);
} // namespace
