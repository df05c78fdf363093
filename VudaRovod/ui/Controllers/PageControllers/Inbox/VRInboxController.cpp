// The inbox lists.
#include "PageControllers/Inbox/VRInboxController.h"

#include "Common/VRFriendPickerController.h"
#include "Common/VRPageAlert.h"
#include "PageControllers/Forums/VRForumThreadViewController.h"
#include "PageControllers/Inbox/VRConversationController.h"

#include "Announcement/VRAnnouncementService.h"
#include "Announcement/VRSubscription.h"
#include "Conversation/VRConversation.h"
#include "Conversation/VRConversationService.h"
#include "Forums/VRForumTopic.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/TableView.h"

#include <algorithm>

using namespace platform;
using namespace platform::ui;

const ClassInfo& VRInboxController::staticClass()
{
    return defineClassOnce<VRInboxController, VRTableSequenceControllerHelper>("VRInboxController", [](ClassInfo& cls) {
        cls.action<&VRInboxController::initAndBeginConversationWith>("initAndBeginConversationWith:");
        cls.action<&VRInboxController::beginConversationWith>("beginConversationWith:");
        cls.action<&VRInboxController::_newMessagePressed>("_newMessagePressed");
        cls.action<&VRInboxController::pickerFinishedWithSelectedUser>("pickerFinishedWithSelectedUser:");
        cls.action<&VRInboxController::pickerCancelled>("pickerCancelled");
        cls.action<&VRInboxController::_conversationStarted>("_conversationStarted:");
        cls.action<&VRInboxController::_conversationError>("_conversationError:");
        cls.action<&VRInboxController::deletionWasSuccessful>("deletionWasSuccessful:withDiscussionId:");
        cls.action<&VRInboxController::deletionFailed>("deletionFailed:");
    });
}

void VRInboxController::initAndBeginConversationWith(Object* user)
{
    mPendingConversationUser.reset(dynamic_cast<VRUser*>(user));
}

const ClassInfo* VRInboxController::getService()
{
    return &VRSubscriptionService::staticClass();
}

void VRInboxController::doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    doIndexActionWithPage(1, onSuccess, onFailure);
}

void VRInboxController::doIndexActionWithPage(unsigned page, const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    VRSubscriptionService::getSubscriptionsPage(page, onSuccess, onFailure);
}

void VRInboxController::populateResourceMap(VRResourceControllerMap& map)
{
    map.addResource(VRSubscription::staticClass(), "Inbox");
}

uint32_t VRInboxController::countWithUnread(const VRPaginatedSeries* reply)
{
    if (reply == nullptr)
        return 0;
    return static_cast<uint32_t>(std::count_if(reply->begin(), reply->end(), [](const Ref<Object>& object) {
        const auto* entry = dynamic_cast<const VRSubscription*>(object.get());
        return entry != nullptr && entry->m_nUnreadCount > 0;
    }));
}

void VRInboxController::dropEntries(VRPaginatedSeries* reply, bool forumThreads)
{
    if (reply == nullptr)
        return;
    std::erase_if(reply->mutableObjects(), [forumThreads](const Ref<Object>& object) {
        const auto* entry = dynamic_cast<const VRSubscription*>(object.get());
        return forumThreads ? entry != nullptr && entry->isForumThread() : entry == nullptr || !entry->isForumThread();
    });
}

void VRInboxController::onCellWasClicked(Object* resource, IndexPath indexPath)
{
    if (cellTypeAtIndexPath(indexPath) == VRTableCellTypeAction)
        return;
    auto* entry = dynamic_cast<VRSubscription*>(resource);
    NavigationController* navigation = navigationController();
    if (entry == nullptr || navigation == nullptr)
        return;
    if (entry->isForumThread()) {
        Ref<VRForumTopic> topic = makeRef<VRForumTopic>();
        topic->setResourceId(entry->m_sTopicId.value_or(""));
        if (entry->m_pDiscussion)
            entry->m_pDiscussion->setIsSubscribed(true);
        if (Ref<VRForumThreadViewController> page = VRForumThreadViewController::threadView(entry->m_pDiscussion.get(), topic.get()))
            navigation->pushViewController(page.get(), true);
    } else if (entry->isConversation()) {
        Ref<VRConversationController> page =
            VRConversationController::conversationWithId(entry->m_sDiscussionId.value_or(""), entry->m_pOtherUser.get());
        navigation->pushViewController(page.get(), true);
    }
}

// Deleting a conversation from its action row.

void VRInboxController::actionPressedForTag(int tag, IndexPath indexPath)
{
    if (tag != kDeleteTag)
        return;
    TableView* table = tableView();
    if (table == nullptr)
        return;
    mActionIndexPath = indexPath;
    mDeleteSheet = ActionSheet::make(kDeleteTitle, this, "Cancel", "Delete", {});
    mDeleteSheet->showInView(*table);
}

void VRInboxController::clickedButtonAtIndex(ActionSheet& sheet, int index)
{
    if (&sheet != mDeleteSheet.get()) {
        VRTableSequenceControllerHelper::clickedButtonAtIndex(sheet, index);
        return;
    }
    const Ref<ActionSheet> keep(mDeleteSheet);
    mDeleteSheet = nullptr;
    const std::optional<IndexPath> path = mActionIndexPath;
    mActionIndexPath.reset();
    if (index == sheet.cancelButtonIndex() || !path)
        return;
    const auto* entry = dynamic_cast<const VRSubscription*>(getCellAtIndexPath(*path));
    if (entry == nullptr || !entry->m_sDiscussionId)
        return;
    // The reply names the conversation by its discussion id: the rows may have moved meanwhile.
    const Ref<String> discussionId = String::make(*entry->m_sDiscussionId);
    VRConversationService::deleteConversation(*entry->m_sDiscussionId,
                                              VRDelegate(this, Selector::named("deletionWasSuccessful:withDiscussionId:"),
                                                         discussionId.get()),
                                              VRDelegate(this, Selector::named("deletionFailed:")));
}

void VRInboxController::deletionWasSuccessful(Object*, Object* discussionId)
{
    const auto* id = dynamic_cast<const String*>(discussionId);
    if (id == nullptr || !sections())
        return;
    const Sections all = *sections();
    for (size_t s = 0; s < all.size(); ++s) {
        VRTableSectionDescription& section = *all[s];
        VRPaginatedSeries* page = section.page();
        if (page == nullptr)
            continue;
        for (size_t i = 0; i < page->count(); ++i) {
            const auto* entry = dynamic_cast<const VRSubscription*>(page->objectAtIndex(i));
            if (entry == nullptr || entry->m_sDiscussionId != id->value())
                continue;
            if (page->count() == 1) {
                reloadDataFromServer();
                return;
            }
            const int sectionIndex = static_cast<int>(s);
            section.matchupExpandedViews();
            const bool expanded = i < section.expandedViews().size() && section.expandedViews()[i];
            const size_t row = _rowForObjectIndex(section, i);
            // Rows are numbered as the table stands before the change: the entry, and its action
            // row under it when it is open.
            std::vector<IndexPath> rows{{sectionIndex, _displayedRow(sectionIndex, row)}};
            if (expanded)
                rows.push_back({sectionIndex, _displayedRow(sectionIndex, row + 1)});
            section.removeObjectAtIndex(i);
            if (TableView* table = tableView()) {
                table->beginUpdates();
                table->deleteRows(rows, TableViewRowAnimation::Fade);
                table->endUpdates();
            }
            return;
        }
    }
}

// Starting a conversation.

void VRInboxController::setComposeEnabled(bool enabled)
{
    if (BarButtonItem* item = navigationItem().rightBarButtonItem())
        item->setEnabled(enabled);
}

void VRInboxController::_newMessagePressed()
{
    setComposeEnabled(false);
    VRFriendPickerController::launchPickerWithDelegate(this, kPickerPrompt);
}

void VRInboxController::pickerCancelled()
{
    setComposeEnabled(true);
}

void VRInboxController::pickerFinishedWithSelectedUser(Object* user)
{
    showLoadingScreen();
    setComposeEnabled(true);
    mPendingConversationUser.reset(dynamic_cast<VRUser*>(user));
    startConversationWithPendingUser();
}

void VRInboxController::viewDidAppear(bool bAnimated)
{
    VRTableSequenceControllerHelper::viewDidAppear(bAnimated);
    if (mPendingConversationUser) {
        showLoadingScreen();
        startConversationWithPendingUser();
    }
}

void VRInboxController::startConversationWithPendingUser()
{
    if (!mPendingConversationUser) {
        hideLoadingScreen();
        return;
    }
    VRConversationService::startConversationWithUser(mPendingConversationUser->resourceId(),
                                                     VRDelegate(this, Selector::named("_conversationStarted:")),
                                                     VRDelegate(this, Selector::named("_conversationError:")));
}

void VRInboxController::_conversationStarted(Object* reply)
{
    if (!mPendingConversationUser)
        return;
    const Ref<VRInboxController> keep(this);
    hideLoadingScreen();
    const auto* series = dynamic_cast<const VRPaginatedSeries*>(reply);
    const auto* conversation = series != nullptr && series->count() == 1 ? dynamic_cast<const VRConversation*>(series->objectAtIndex(0))
                                                                          : nullptr;
    NavigationController* navigation = navigationController();
    if (conversation != nullptr && navigation != nullptr) {
        Ref<VRConversationController> page =
            VRConversationController::conversationWithId(conversation->resourceId(), conversation->m_pOtherUser.get());
        navigation->pushViewController(page.get(), true);
    }
    mPendingConversationUser = nullptr;
}

void VRInboxController::_conversationError(Object*)
{
    mPendingConversationUser = nullptr;
    hideLoadingScreen();
    mLastAlert = VRPageAlert::showFailure(*this, "Error", "An error occurred. Please try again later.", "Ok");
}

// The IM conversations.

const ClassInfo& VRInboxIMConversationsController::staticClass()
{
    return defineClassOnce<VRInboxIMConversationsController, VRInboxController>("VRInboxIMConversationsController");
}

void VRInboxIMConversationsController::loadView()
{
    VRInboxController::loadView();
    Ref<BarButtonItem> compose = BarButtonItem::withSystemItem(BarButtonSystemItem::Compose);
    compose->setTarget(this, Selector::named("_newMessagePressed"));
    navigationItem().setRightBarButtonItem(compose);
}

void VRInboxIMConversationsController::viewWillAppear(bool bAnimated)
{
    setTitle(kTitle);
    VRInboxController::viewWillAppear(bAnimated);
}

void VRInboxIMConversationsController::onResourcesDownloaded(VRPaginatedSeries* reply)
{
    VudaRovod::setUnreadIMCount(countWithUnread(reply));
}

// The starred forum threads.

const ClassInfo& VRInboxSubscribedForumThreadsController::staticClass()
{
    return defineClassOnce<VRInboxSubscribedForumThreadsController, VRInboxController>(
        "VRInboxSubscribedForumThreadsController");
}

void VRInboxSubscribedForumThreadsController::viewWillAppear(bool bAnimated)
{
    setTitle(kTitle);
    VRInboxController::viewWillAppear(bAnimated);
}

void VRInboxSubscribedForumThreadsController::onResourcesDownloaded(VRPaginatedSeries* reply)
{
    VudaRovod::setUnreadPostCount(countWithUnread(reply));
}

namespace {
// Registered before main: the presence notices make the inbox by name, the top level loads the
// two lists by name.
const bool s_bVRInboxControllerRegistered = (VRInboxController::staticClass(), VRInboxIMConversationsController::staticClass(),
                            VRInboxSubscribedForumThreadsController::staticClass(), true);
} // namespace
