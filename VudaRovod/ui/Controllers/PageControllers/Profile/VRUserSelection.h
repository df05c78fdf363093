// The users chosen on a list page of check-box rows (VRSelectableUserCell), in the order chosen,
// told apart by id: the friends to invite, the friends to challenge.
#pragma once

#include "ControllerHelpers/VRTableSequenceControllerHelper.h"
#include "USer/VRUser.h"

#include <vector>

class VRUserSelection {
public:
    const std::vector<platform::Ref<VRUser>>& users() const { return m_users; }
    bool empty() const { return m_users.empty(); }
    void clear() { m_users.clear(); }
    bool contains(const VRUser& user) const;
    // A row's cell took a resource: a user's check box shows whether the user is chosen.
    void showCheck(VRTableCellHelper* cell, platform::Object* resource) const;
    // The user's row on the page (the first with the user's id) flips: its user is chosen or
    // let go, its check box follows, and the row is deselected. Nothing for a user not listed.
    void toggle(VRTableSequenceControllerHelper& page, VRUser* user);

private:
    std::vector<platform::Ref<VRUser>> m_users;
};
