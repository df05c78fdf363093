// The inbox's first page.
#include "PageControllers/Inbox/VRInboxTopLevelController.h"

#include "PageControllers/FanClub/VRFanClubController.h"
#include "PageControllers/VRPageHelpers.h"

#include "ControllerHelpers/VRTableSectionDescription.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "VRNSNotifications.h"
#include "VudaRovod.h"

#include "notify/NotificationCenter.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"

#include <cstring>

using namespace platform;
using namespace platform::ui;

const ClassInfo& VRInboxTopLevelController::staticClass()
{
    return defineClassOnce<VRInboxTopLevelController, VRTableStaticControllerHelper>(
        "VRInboxTopLevelController", [](ClassInfo& cls) {
            cls.action<&VRInboxTopLevelController::_somethingHappened>("_somethingHappened:");
            cls.action<&VRInboxTopLevelController::onInvitations>("onInvitations");
            cls.action<&VRInboxTopLevelController::onIMConversations>("onIMConversations");
            cls.action<&VRInboxTopLevelController::onForumPosts>("onForumPosts");
        });
}

VRInboxTopLevelController::~VRInboxTopLevelController()
{
    if (mObserving)
        NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

void VRInboxTopLevelController::viewDidLoad()
{
    VRTableStaticControllerHelper::viewDidLoad();
    setTitle(kTitle);
    if (!mObserving) {
        NotificationCenter& centre = NotificationCenter::defaultCenter();
        const Selector changed = Selector::named("_somethingHappened:");
        centre.addObserver(this, changed, VRNSNotificationUnreadIMCountChanged, nullptr);
        centre.addObserver(this, changed, VRNSNotificationUnreadPostCountChanged, nullptr);
        centre.addObserver(this, changed, VRNSNotificationUnreadInviteCountChanged, nullptr);
        mObserving = true;
    }
}

Ref<VRFanClubCell> VRInboxTopLevelController::createCell(const std::string& title, const std::string& iconName,
                                                         uint32_t badgeValue, const std::string& createSelector)
{
    Ref<VRFanClubCell> cell = VRFanClubCell::loadFor(*this, title, iconName);
    if (!cell)
        return nullptr;
    if (cell->badgeView() != nullptr)
        cell->badgeView()->setCount(badgeValue);
    cell->setCreateControllerSelector(createSelector);
    return cell;
}

VRTableControllerHelper::Sections VRInboxTopLevelController::buildTableSectionDescriptions()
{
    Objects cells;
    for (Ref<VRFanClubCell> cell :
         {createCell("Invitations", "VRInboxAcceptInviteIcon.png", VudaRovod::unreadInviteCount(), "onInvitations"),
          createCell("IM Conversations", "VRInboxIMIcon.png", VudaRovod::unreadIMCount(), "onIMConversations"),
          createCell("Starred Forum Posts", "VRInboxForumsIcon.png", VudaRovod::unreadPostCount(), "onForumPosts")}) {
        if (cell)
            cells.emplace_back(cell);
    }
    return {VRTableSectionDescription::sectionWithTitle("", std::move(cells))};
}

VRFanClubCell* VRInboxTopLevelController::cellAtRow(int row) const
{
    if (!sections() || sections()->empty() || row < 0)
        return nullptr;
    const Objects& statics = sections()->front()->staticCells();
    return static_cast<size_t>(row) < statics.size() ? dynamic_cast<VRFanClubCell*>(statics[static_cast<size_t>(row)].get())
                                                     : nullptr;
}

Ref<ViewController> VRInboxTopLevelController::onInvitations()
{
    return VRControllerLoader::load("Invitations", nullptr);
}

Ref<ViewController> VRInboxTopLevelController::onIMConversations()
{
    return VRControllerLoader::load("InboxIMConversations", nullptr);
}

Ref<ViewController> VRInboxTopLevelController::onForumPosts()
{
    return VRControllerLoader::load("InboxSubscribedForumThreads", nullptr);
}

void VRInboxTopLevelController::onCellWasClicked(Object*, IndexPath indexPath)
{
    VRFanClubCell* cell = indexPath.section == 0 ? cellAtRow(indexPath.row) : nullptr;
    if (cell == nullptr)
        return;
    const Ref<Object> created = cell->createControllerSelector().empty() ? nullptr : perform(cell->createControllerSelector());
    auto* page = dynamic_cast<ViewController*>(created.get());
    if (NavigationController* navigation = navigationController(); page != nullptr && navigation != nullptr)
        navigation->pushViewController(page, true);
    if (TableView* table = tableView())
        table->deselectRow(indexPath, true);
}

void VRInboxTopLevelController::_somethingHappened(Object* notification)
{
    const auto* posted = dynamic_cast<const Notification*>(notification);
    if (posted == nullptr)
        return;
    int row = -1;
    const char* key = nullptr;
    if (posted->name() == VRNSNotificationUnreadIMCountChanged) {
        row = kConversationsRow;
        key = VRNSNotificationInfoUnreadIMCount;
    } else if (posted->name() == VRNSNotificationUnreadPostCountChanged) {
        row = kForumPostsRow;
        key = VRNSNotificationInfoUnreadPostCount;
    } else if (posted->name() == VRNSNotificationUnreadInviteCountChanged) {
        row = kInvitationsRow;
        key = VRNSNotificationInfoUnreadInviteCount;
    }
    VRFanClubCell* cell = cellAtRow(row);
    const Dictionary* info = posted->userInfo();
    if (cell == nullptr || cell->badgeView() == nullptr || info == nullptr || info->get(key) == nullptr)
        return;
    cell->badgeView()->setCount(VRPageHelpers::countIn(notification, key));
}

namespace {
// Registered before main: the hub's message centre opens it by name.
const bool s_bVRInboxTopLevelControllerRegistered = (VRInboxTopLevelController::staticClass(), true);
} // namespace
