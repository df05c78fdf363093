// The conversation page.
#include "PageControllers/Inbox/VRConversationController.h"

#include "Common/VRFramedNavigationController.h"

#include "Common/VRDelegateChained.h"
#include "ControllerHelpers/VRTableSectionDescription.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "Conversation/VRConversation.h"
#include "Conversation/VRConversationService.h"
#include "Forums/VRForumPost.h"
#include "NSCategories/VRWindowCategory.h"
#include "Poller/VRPollerResourceType.h"
#include "Services/Bases/VRPathSegment.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "ui/Animation.h"
#include "ui/Keyboard.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"

#include <algorithm>

using namespace platform;
using namespace platform::ui;

// Drives one conversation page from loading its history to following it live. loadView creates the
// message box, and doIndexActionOnSuccess asks for the history with _initialIndexComplete placed
// ahead of the helper's own success call. That method gives the poller its starting point, lets
// the helper show the posts and then adds the online row. viewWillAppear and viewWillDisappear
// switch observers and polling on and off, with mHasCompletedInitialIndex holding polling back
// until the history is in. Keyboard and field size changes both end in _adjustTableOffsetY, which
// keeps the scroll offset within the content.
const ClassInfo& VRConversationController::staticClass()
{
    return defineClassOnce<VRConversationController, VRTableSequenceControllerHelper>(
        "VRConversationController", [](ClassInfo& cls) {
            cls.action<&VRConversationController::_initialIndexComplete>("_initialIndexComplete:nextCall:");
            cls.addClassAction(Selector::named("conversationWithId:withUser:"), [](const ClassInfo&, Object* id, Object* user) {
                // An id that is not a String becomes an empty id, and a user of another class
                // becomes null.
                const auto* text = dynamic_cast<const String*>(id);
                return Ref<Object>(conversationWithId(text != nullptr ? text->value() : std::string(), dynamic_cast<VRUser*>(user)));
            });
        });
}

Ref<VRConversationController> VRConversationController::conversationWithId(const std::string& conversationId, VRUser* user)
{
    Ref<VRConversationController> page = makeRef<VRConversationController>();
    page->initWithConversationId(conversationId, user);
    return page;
}

void VRConversationController::initWithConversationId(const std::string& conversationId, VRUser* user)
{
    setConversationId(conversationId);
    setConversationUser(user);
    // The same path the message box posts to, so a sent message comes back through this poller.
    // The id is escaped because it forms one segment of the path.
    mPoller = makeRef<VRPoller>(VudaRovod::provider(), "discussions/" + VRPathSegment::escaped(conversationId) + "/posts.xml");
}

VRConversationController::~VRConversationController()
{
    // The observers' lambdas hold a bare pointer to this page, so they have to go before it does.
    stopObserving();
    if (mPoller)
        mPoller->stopPolling();
    // loadView made this page the field's delegate; a field still held elsewhere must not keep
    // pointing to it.
    if (mMessageBox && mMessageBox->messageField() != nullptr)
        mMessageBox->messageField()->setMultilineTextFieldDelegate(nullptr);
}

void VRConversationController::setConversationId(std::string id)
{
    mConversationId = std::move(id);
    // Before loadView there is no box yet; the id waits in mConversationId and loadView hands it
    // over.
    if (mMessageBox)
        mMessageBox->setConversationId(mConversationId);
}

void VRConversationController::loadView()
{
    VRTableSequenceControllerHelper::loadView();
    Ref<ViewController> box = VRControllerLoader::load("ConversationMessageBox", this);
    // If the loaded controller is of another class, mMessageBox stays null and the page works
    // without a box, which is why its later uses test it.
    mMessageBox.reset(dynamic_cast<VRConversationMessageBoxController*>(box.get()));
    if (mMessageBox) {
        mMessageBox->setConversationId(mConversationId);
        if (mMessageBox->messageField() != nullptr)
            mMessageBox->messageField()->setMultilineTextFieldDelegate(this);
    }
}

View* VRConversationController::getBottomView()
{
    return mMessageBox ? mMessageBox->view() : nullptr;
}

const ClassInfo* VRConversationController::getService()
{
    return &VRConversationService::staticClass();
}

void VRConversationController::populateResourceMap(VRResourceControllerMap& map)
{
    map.addResource(VRForumPost::staticClass(), "Conversation");
    map.addResource(VROnlineStatus::staticClass(), "OnlineStatus");
}

void VRConversationController::doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    // Asks for page 1 alone, as allowPagination is false. The helper's onSuccess travels along and
    // reaches _initialIndexComplete as nextCall. A failure goes straight to the helper, so
    // mHasCompletedInitialIndex stays false and shouldAlwaysRefreshWhenShown still asks for a
    // load.
    VRConversationService::getConversationHistory(
        mConversationId, 1, VRDelegate(this, Selector::named("_initialIndexComplete:nextCall:"), onSuccess), onFailure);
}

std::string VRConversationController::getNotificationToRefreshAfter()
{
    // The blank post serves just to give the notification's name.
    return VRForumPost().getResourceDiscoveredNotification();
}

bool VRConversationController::isNotificationResourceValid(Object* resource)
{
    const auto* post = dynamic_cast<const VRForumPost*>(resource);
    // The notification is about posts in general, so a post of another discussion has to be turned
    // away here, or it would show up in this conversation.
    return post != nullptr && post->discussionId() == mConversationId;
}

void VRConversationController::_initialIndexComplete(Object* reply, Object* nextCall)
{
    // Keeps the page alive to the end of the method: the chained call may drop other references,
    // and members are used after it.
    const Ref<VRConversationController> keep(this);
    int64_t newest = 0;
    if (const auto* series = dynamic_cast<const VRPaginatedSeries*>(reply)) {
        // Takes the highest id and does not rely on the order of the reply: ids 41, 57 and 50 give
        // 57. An empty history, or a reply that is no series, leaves 0.
        for (const Ref<Object>& object : *series)
            if (const auto* post = dynamic_cast<const VRForumPost*>(object.get()))
                newest = std::max(newest, VRPollerResourceType::parseId(post->resourceId()));
    }
    if (mPoller) {
        mPoller->registerResourceClass(VRForumPost::staticClass());
        // Comes before polling starts, so that the first poll already asks from the newest post of
        // the history and does not bring the same posts again.
        mPoller->clearCacheAndForceLastSeenId(newest, VRForumPost::staticClass());
        // A history that arrives while another page covers this one (or after it was left) starts
        // no polling: the next appearance does.
        if (appearance() == Appearance::Appearing || appearance() == Appearance::Appeared)
            mPoller->changePollingFrequency(static_cast<double>(VudaRovod::getPollingFrequencyInChat()));
    }
    // Set before the reply is passed on, so the helper already finds the history loaded. From here
    // on viewWillAppear restarts polling by itself.
    mHasCompletedInitialIndex = true;
    if (const auto* next = dynamic_cast<const VRDelegateChained*>(nextCall))
        next->invokeWith(reply);
    // Has to follow the chained call, because the row is added to the sections the helper builds
    // from the reply. Without a user the state counts as offline.
    _updateOnlineStatusWithUser(mConversationUser.get(), mConversationUser && mConversationUser->online());
}

void VRConversationController::_updateOnlineStatusWithUser(VRUser* user, bool online)
{
    Ref<VROnlineStatus> status = VROnlineStatus::initWithUser(Ref<VRUser>(user), online);
    if (!sections() || sections()->empty()) {
        // An empty history has no section yet: the row starts the first one (the empty
        // conversation's message stays under it).
        Sections one{VRTableSectionDescription::sectionWithTitle("", VRPaginatedSeries::paginatedSeries())};
        setSections(std::move(one));
    }
    VRTableSectionDescription& first = *sections()->front();
    if (first.page() == nullptr)
        first.setPage(VRPaginatedSeries::paginatedSeries());
    // Prepending puts the row below the posts, since this page shows new content at the bottom.
    // Rows from earlier presence changes are not removed here.
    first.page()->prependObject(status);
    first.matchupExpandedViews();
    _reloadTableData();
    TableView* table = tableView();
    if (table == nullptr)
        return;
    // Counted after the reload so that the new row is included: with 12 rows the scroll goes to
    // row 11. With none there is no valid row to scroll to.
    const int rows = table->numberOfRowsInSection(0);
    if (rows > 0)
        table->scrollToRow({0, rows - 1}, TableViewScrollPosition::Bottom, true);
}

void VRConversationController::_userDidChangePresence(const Notification& notification)
{
    const Dictionary* info = notification.userInfo();
    const auto* list = info != nullptr ? dynamic_cast<const Array*>(info->get(VRPollerNotificationKeyForResources)) : nullptr;
    if (list == nullptr || list->size() == 0 || !mConversationUser)
        return;
    // Looks at the first resource of the notification alone. Users are compared by id, as the one
    // announced may be a different object from mConversationUser; its own online state is the one
    // shown.
    auto* user = dynamic_cast<VRUser*>(list->at(0));
    if (user != nullptr && user->resourceId() == mConversationUser->resourceId())
        _updateOnlineStatusWithUser(user, user->online());
}

void VRConversationController::onCellWasClicked(Object*, IndexPath indexPath)
{
    if (mMessageBox && mMessageBox->messageField() != nullptr)
        mMessageBox->messageField()->resignFirstResponder();
    if (TableView* table = tableView())
        table->deselectRow(indexPath, false);
}

// Appearing and disappearing.

void VRConversationController::stopObserving()
{
    // The flag makes a second call harmless: viewWillDisappear and the destructor both come here.
    if (!mObserving)
        return;
    NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
    mObserving = false;
}

void VRConversationController::viewWillAppear(bool bAnimated)
{
    // Appearing twice without disappearing in between must not register twice, or each
    // notification would be handled twice.
    if (!mObserving) {
        NotificationCenter& centre = NotificationCenter::defaultCenter();
        centre.addObserver(this, KEYBOARD_WILL_SHOW_NOTIFICATION, nullptr, [this](const Notification& n) { _keyboardWillShow(n); });
        centre.addObserver(this, KEYBOARD_WILL_HIDE_NOTIFICATION, nullptr, [this](const Notification& n) { _keyboardWillHide(n); });
        centre.addObserver(this, VRUser().getResourceDiscoveredNotification(), nullptr,
                           [this](const Notification& n) { _userDidChangePresence(n); });
        mObserving = true;
    }
    // Serves later appearances, after viewWillDisappear stopped the poller. On the first one the
    // history is usually still loading and _initialIndexComplete starts the polling.
    if (mHasCompletedInitialIndex && mPoller)
        mPoller->changePollingFrequency(static_cast<double>(VudaRovod::getPollingFrequencyInChat()));
    if (mConversationUser)
        setTitle(mConversationUser->name().value_or(""));
    if (mMessageBox) {
        if (View* box = mMessageBox->view()) {
            Rect frame = box->frame();
            frame.size.height = kBoxHeight;
            box->setFrame(frame);
            // Kept equal to the frame just set, because multilineTextFieldDidResize measures
            // growth against it.
            mBoxHeight = kBoxHeight;
        }
        // The box is not a page of the navigation, so its appearance calls are passed on from
        // here.
        mMessageBox->viewWillAppear(bAnimated);
    }
    VRTableSequenceControllerHelper::viewWillAppear(bAnimated);
}

void VRConversationController::viewDidAppear(bool bAnimated)
{
    if (mMessageBox)
        mMessageBox->viewDidAppear(bAnimated);
    VRTableSequenceControllerHelper::viewDidAppear(bAnimated);
}

void VRConversationController::viewWillDisappear(bool bAnimated)
{
    stopObserving();
    if (mPoller)
        mPoller->stopPolling();
    // With the observers gone, the keyboard's hiding may go unnoticed. A flag left true would make
    // _keyboardWillShow ignore the keyboard at the next appearance.
    mIsKeyboardShown = false;
    if (mMessageBox)
        mMessageBox->viewWillDisappear(bAnimated);
    VRTableSequenceControllerHelper::viewWillDisappear(bAnimated);
    if (View* box = getBottomView()) {
        if (bAnimated)
            Animator::animate(VRConversationMessageBoxController::kFadeSeconds, [box] { box->setAlpha(0.0); });
        else
            box->setAlpha(0.0);
    }
}

void VRConversationController::viewDidDisappear(bool bAnimated)
{
    if (mMessageBox)
        mMessageBox->viewDidDisappear(bAnimated);
    VRTableSequenceControllerHelper::viewDidDisappear(bAnimated);
}

// The keyboard.

void VRConversationController::_adjustTableOffsetY(double amount, bool bAnimated)
{
    TableView* table = tableView();
    if (table == nullptr)
        return;
    Point offset = table->contentOffset();
    // The furthest offset that still fills the table: content of 900 in a frame of 400 gives 500,
    // so an offset of 450 moved by 85 stops at 500. Content shorter than the frame gives 0, which
    // also keeps the clamp's bounds in order.
    const double limit = std::max(0.0, table->contentSize().height - table->frame().size.height);
    offset.y = std::clamp(offset.y + amount, 0.0, limit);
    table->setContentOffset(offset, bAnimated);
}

void VRConversationController::_keyboardWillShow(const Notification& notification)
{
    // A repeated notification while the keyboard is up would move the table a second time.
    if (mIsKeyboardShown)
        return;
    mIsKeyboardShown = true;
    if (VudaRovod::isLargeScreen()) {
        _adjustTableOffsetY(_keyboardAdjustment(), true);
        return;
    }
    NavigationController* navigation = navigationController();
    if (navigation != nullptr && VudaRovod::isInLandscapeMode())
        navigation->setNavigationBarHidden(true, true);
    const double height = VRWindowCategory::VRgetKeyboardSize(notification.userInfo()).height;
    if (auto* framed = dynamic_cast<VRFramedNavigationController*>(navigation))
        framed->adjustForKeyboard(true, height);
    // Comes after the frame has adjusted, since the scroll limit is taken from the table's height
    // at that moment.
    _adjustTableOffsetY(height, false);
}

void VRConversationController::_keyboardWillHide(const Notification& notification)
{
    if (!mIsKeyboardShown)
        return;
    mIsKeyboardShown = false;
    // On a large screen neither the bar nor the frame was changed for the keyboard, so there is
    // neither to put back.
    if (VudaRovod::isLargeScreen())
        return;
    NavigationController* navigation = navigationController();
    double barHeight = 0.0;
    if (navigation != nullptr && VudaRovod::isInLandscapeMode()) {
        navigation->setNavigationBarHidden(false, true);
        barHeight = navigation->navigationBar().frame().size.height;
    }
    if (auto* framed = dynamic_cast<VRFramedNavigationController*>(navigation))
        framed->adjustForKeyboard(false, VRWindowCategory::VRgetKeyboardSize(notification.userInfo()).height);
    // In landscape the table scrolls by the height of the returning bar. Otherwise the amount is 0
    // and the call merely brings the offset back within its limits.
    _adjustTableOffsetY(barHeight, true);
}

void VRConversationController::multilineTextFieldDidResize(VRExpandableSinglelineTextField& field)
{
    View* box = getBottomView();
    if (box == nullptr)
        return;
    const double margin = VudaRovod::isLargeScreen() ? 12.0 : 6.0;
    Rect frame = box->frame();
    const double bottom = frame.maxY();
    frame.size.height = field.frame().size.height + margin;
    // The bottom edge stays put and the box grows upwards. On a small screen a field of 40 makes a
    // box of 46; one that spanned 100 to 143 now starts at 97.
    frame.origin.y = bottom - frame.size.height;
    // Worked out before mBoxHeight is overwritten: from 43 to 46 is a growth of 3.
    const double growth = frame.size.height - mBoxHeight;
    mBoxHeight = frame.size.height;
    box->setFrame(frame);
    if (auto* framed = dynamic_cast<VRFramedNavigationController*>(navigationController()))
        framed->refreshBottomView();
    // The table follows a growing box so the last posts stay in view; a shrinking box leaves the
    // offset alone.
    if (growth > 0)
        _adjustTableOffsetY(growth, true);
}

namespace {
// Registered before main: the inbox, the profile and the presence notices open it by name.
const bool s_bVRConversationControllerRegistered = (VRConversationController::staticClass(), true);
} // namespace
