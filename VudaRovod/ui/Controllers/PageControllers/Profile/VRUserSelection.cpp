// The users chosen on a check-box list.
#include "PageControllers/Profile/VRUserSelection.h"

#include "objects/Values.h"
#include "ui/TableView.h"

#include <algorithm>

using namespace platform;
using namespace platform::ui;

namespace {

// Keeps the chosen users, compared by resource id, in step with the check boxes of a table page. A
// toggle changes the list first and then the row's cell, and showCheck works the box out from the
// list again when a cell takes a resource. The list therefore decides, and a cell merely mirrors
// it through its setChecked: action.
void setChecked(TableViewCell* cell, bool bChecked)
{
    if (cell != nullptr && cell->respondsTo(Selector::named("setChecked:")))
        cell->perform("setChecked:", Number::fromBool(bChecked).get());
}

} // namespace

bool VRUserSelection::contains(const VRUser& user) const
{
    return std::any_of(m_users.begin(), m_users.end(), [&](const Ref<VRUser>& chosen) { return chosen->resourceId() == user.resourceId(); });
}

void VRUserSelection::showCheck(VRTableCellHelper* cell, Object* resource) const
{
    if (const auto* user = dynamic_cast<const VRUser*>(resource))
        setChecked(cell, contains(*user));
}

void VRUserSelection::toggle(VRTableSequenceControllerHelper& page, VRUser* user)
{
    if (user == nullptr)
        return;
    const std::optional<IndexPath> path = page.getFirstIndexPathForResource(*user);
    if (!path)
        return;
    // The page's own object is stored in place of the caller's, which may be another instance with
    // the same id. The caller's is the fallback when the row holds no VRUser.
    auto* listed = dynamic_cast<VRUser*>(page.getResourceAtIndexPath(*path));
    VRUser* chosen = listed != nullptr ? listed : user;
    const bool bSelect = !contains(*chosen);
    if (bSelect)
        m_users.emplace_back(chosen);
    else
        m_users.erase(std::remove_if(m_users.begin(), m_users.end(),
                                     [&](const Ref<VRUser>& kept) { return kept->resourceId() == chosen->resourceId(); }),
                      m_users.end());
    if (TableView* table = page.tableView()) {
        setChecked(table->cellForRow(*path), bSelect);
        table->deselectRow(*path, true);
    }
}
