// One chat room.
#include "PageControllers/Chat/VRChatRoomController.h"

#include "Common/VRFramedNavigationController.h"
#include "Common/VRPageAlert.h"

#include "Chat/VRChatServices.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "NSCategories/VRWindowCategory.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/ImageView.h"
#include "ui/Keyboard.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"

#include <algorithm>

using namespace platform;
using namespace platform::ui;

// Runs the page of one chat room: a table of messages with a message box below it. Polling and
// keyboard observers are tied to the page being on screen: they start as it appears and stop as it
// leaves, and a return to the page rejoins the room before polling resumes. The room must be set
// before the page appears, since the title is taken from it. The keyboard handlers work as a pair
// through a shared flag and a stored height, so that hiding undoes what showing did on small
// screens.
const ClassInfo& VRChatRoomController::staticClass()
{
    return defineClassOnce<VRChatRoomController, VRTableSequenceControllerHelper>(
        "VRChatRoomController", [](ClassInfo& cls) {
            // Wrapped by hand so that the object can be cast to a room first; an object of another
            // type arrives as null.
            cls.addAction(Selector::named("setRoomInstance:"), [](Object& self, Object* room, Object*) {
                static_cast<VRChatRoomController&>(self).setRoomInstance(dynamic_cast<VRChatRoomInstance*>(room));
                return Ref<Object>();
            });
            cls.action<&VRChatRoomController::onRejoinedRoom>("onRejoinedRoom:");
            cls.action<&VRChatRoomController::onFailedToRejoinRoom>("onFailedToRejoinRoom:");
        });
}

// The observers' callbacks hold a bare pointer to this page, so they must be gone before it is.
VRChatRoomController::~VRChatRoomController()
{
    stopObservingKeyboard();
}

const ClassInfo* VRChatRoomController::getService()
{
    return &VRChatMessageService::staticClass();
}

void VRChatRoomController::populateResourceMap(VRResourceControllerMap& map)
{
    map.addResource(VRChatMessage::staticClass(), "ChatRoomChatMessage");
}

// Reports success at once with a null reply and sends no request of its own; the failure delegate
// is unused.
void VRChatRoomController::doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate&)
{
    onSuccess.invoke(nullptr);
}

std::string VRChatRoomController::getNotificationToRefreshAfter()
{
    // The message is made only to be asked for its notification name and is then dropped.
    return makeRef<VRChatMessage>()->getResourceDiscoveredNotification();
}

void VRChatRoomController::viewDidLoad()
{
    VRTableSequenceControllerHelper::viewDidLoad();
    Ref<ViewController> box = VRControllerLoader::load("ChatRoomMessageBox", nullptr);
    // A failed load or a controller of another type leaves this null, which is why each later use
    // checks it.
    mChatRoomMessageBoxController.reset(dynamic_cast<VRChatRoomMessageBoxController*>(box.get()));
}

void VRChatRoomController::viewWillAppear(bool bAnimated)
{
    VRTableSequenceControllerHelper::viewWillAppear(bAnimated);
    setTitle(mRoomInstance ? mRoomInstance->m_sRoomName.value_or("") : std::string());
    // Zero means not observing. The check keeps a second call without a disappearance in between
    // from registering twice, which would lose the first ids.
    if (mKeyboardShowObserver == 0) {
        NotificationCenter& centre = NotificationCenter::defaultCenter();
        // Removed by their ids, and at the latest when the page goes.
        mKeyboardShowObserver = centre.addObserver(nullptr, KEYBOARD_WILL_SHOW_NOTIFICATION, nullptr,
                                                   [this](const Notification& n) { _KeyboardWillShow(n); });
        mKeyboardHideObserver = centre.addObserver(nullptr, KEYBOARD_WILL_HIDE_NOTIFICATION, nullptr,
                                                   [this](const Notification& n) { _KeyboardWillHide(n); });
    }
    // The box's view is only placed inside this page's bottom view, so the page passes its own
    // appearance calls on to the box's controller.
    if (mChatRoomMessageBoxController)
        mChatRoomMessageBoxController->viewWillAppear(bAnimated);
}

void VRChatRoomController::viewDidAppear(bool bAnimated)
{
    VRTableSequenceControllerHelper::viewDidAppear(bAnimated);
    // On the first appearance polling starts directly. Later ones follow viewWillDisappear(),
    // which stopped it, so the room is rejoined and onRejoinedRoom() starts polling again.
    if (!mHasAppearedBefore)
        VudaRovod::setPollingFrequency(static_cast<double>(VudaRovod::getPollingFrequencyInChat()));
    else
        rejoinRoom();
    mHasAppearedBefore = true;
    if (mChatRoomMessageBoxController)
        mChatRoomMessageBoxController->viewDidAppear(bAnimated);
}

void VRChatRoomController::viewWillDisappear(bool bAnimated)
{
    VRTableSequenceControllerHelper::viewWillDisappear(bAnimated);
    // The keyboard may have hidden the navigation bar in landscape; it is brought back for the
    // page that comes next.
    if (VudaRovod::isInLandscapeMode())
        setTopBarsVisible(true);
    if (mChatRoomMessageBoxController)
        mChatRoomMessageBoxController->viewWillDisappear(bAnimated);
    VudaRovod::stopPolling();
    stopObservingKeyboard();
    // With the observers gone, no hide notification will clear this flag, and while it stayed set
    // the next _KeyboardWillShow() would return at once.
    mIsKeyboardShown = false;
}

void VRChatRoomController::viewDidDisappear(bool bAnimated)
{
    VRTableSequenceControllerHelper::viewDidDisappear(bAnimated);
    if (mChatRoomMessageBoxController)
        mChatRoomMessageBoxController->viewDidDisappear(bAnimated);
}

// Can be called repeatedly: ids already at zero are skipped. Resetting them lets viewWillAppear()
// register again.
void VRChatRoomController::stopObservingKeyboard()
{
    NotificationCenter& centre = NotificationCenter::defaultCenter();
    if (mKeyboardShowObserver != 0)
        centre.removeObserver(mKeyboardShowObserver);
    if (mKeyboardHideObserver != 0)
        centre.removeObserver(mKeyboardHideObserver);
    mKeyboardShowObserver = 0;
    mKeyboardHideObserver = 0;
}

void VRChatRoomController::rejoinRoom()
{
    VRChatRoomInstanceService::attemptToJoinRoom(mRoomInstance.get(), true, VRDelegate(this, Selector::named("onRejoinedRoom:")),
                                                 VRDelegate(this, Selector::named("onFailedToRejoinRoom:")));
}

void VRChatRoomController::onRejoinedRoom(Object*)
{
    VudaRovod::setPollingFrequency(static_cast<double>(VudaRovod::getPollingFrequencyInChat()));
}

void VRChatRoomController::onFailedToRejoinRoom(Object*)
{
    NavigationController* navigation = navigationController();
    if (navigation == nullptr || VudaRovod::isShowingErrorScreenInNavController(navigation))
        return;
    // Held: popping lets the navigation controller go of the page.
    const Ref<VRChatRoomController> keep(this);
    // Pops only while a chat room is the visible page; anything else on top stays. The alert is
    // shown in both cases.
    if (dynamic_cast<VRChatRoomController*>(navigation->visibleViewController()) != nullptr)
        navigation->popViewControllerAnimated(true);
    mLastAlert = VRPageAlert::show(*this, kRoomLostTitle, kRoomLostMessage, "OK");
}

// Scrolls to the newest message once per page, on small screens only. An empty result returns
// before the flag is set, so the first download that brings rows still scrolls.
void VRChatRoomController::onResourcesDownloaded(VRPaginatedSeries* result)
{
    VRTableSequenceControllerHelper::onResourcesDownloaded(result);
    if (VudaRovod::isLargeScreen() || mDidScrollToBottom || tableView() == nullptr)
        return;
    const size_t rows = getNumCellsInSection(0);
    if (rows == 0)
        return;
    mDidScrollToBottom = true;
    // The empty room's footer, which the table scrolled to, goes after this hook: gone first, and
    // the offset brought back within the rows, it cannot leave the table scrolled past them.
    _removeEmptyDataSetView();
    TableView& table = *tableView();
    Point offset = table.contentOffset();
    // The largest valid offset is the content height less the visible height: content of 900 in a
    // table of 500 allows at most 400, while content of 300 allows only 0.
    offset.y = std::min(offset.y, std::max(0.0, table.contentSize().height - table.frame().size.height));
    table.setContentOffset(offset, false);
    table.scrollToRow({0, static_cast<int>(rows - 1)}, TableViewScrollPosition::Bottom, true);
}

void VRChatRoomController::setTopBarsVisible(bool bVisible)
{
    NavigationController* navigation = navigationController();
    // Returns when the bar is already in the wanted state, so repeated calls start no new
    // animation.
    if (navigation == nullptr || navigation->isNavigationBarHidden() == !bVisible)
        return;
    navigation->setNavigationBarHidden(!bVisible, true);
    NavigationBar& bar = navigation->navigationBar();
    Rect frame = bar.frame();
    frame.size.width = view()->frame().size.width;
    bar.setFrame(frame);
}

void VRChatRoomController::_KeyboardWillShow(const Notification& notification)
{
    // Only the first of several show notifications counts; otherwise the table would be shifted
    // again for the same keyboard.
    if (mIsKeyboardShown || tableView() == nullptr)
        return;
    mIsKeyboardShown = true;
    TableView& table = *tableView();
    // Read before the bars and the frame are adjusted, so the shift below starts from where the
    // user was reading.
    Point offset = table.contentOffset();
    if (VudaRovod::isLargeScreen()) {
        offset.y += kKeyboardAdjustment;
        table.setContentOffset(offset, true);
        return;
    }
    // Kept for _KeyboardWillHide(), which takes the same height off again.
    mKeyboardHeight = VRWindowCategory::VRgetKeyboardSize(notification.userInfo()).height;
    if (VudaRovod::isInLandscapeMode())
        setTopBarsVisible(false);
    if (auto* framed = dynamic_cast<VRFramedNavigationController*>(navigationController()))
        framed->adjustForKeyboard(true, mKeyboardHeight);
    // The newest messages stay in sight above the keyboard (a short list does not move).
    offset.y = std::max(0.0, std::min(offset.y + mKeyboardHeight, table.contentSize().height - table.frame().size.height));
    // For a keyboard of 250, content of 900 and a table of 400, an offset of 200 becomes 450, and
    // one of 350 stops at 500, the end of the content.
    table.setContentOffset(offset, false);
}

void VRChatRoomController::_KeyboardWillHide(const Notification&)
{
    if (!mIsKeyboardShown)
        return;
    mIsKeyboardShown = false;
    if (VudaRovod::isLargeScreen() || tableView() == nullptr)
        return;
    // Stays 0 in portrait, where the bar was never hidden for the keyboard.
    double barHeight = 0.0;
    if (VudaRovod::isInLandscapeMode()) {
        setTopBarsVisible(true);
        if (NavigationController* navigation = navigationController())
            barHeight = navigation->navigationBar().frame().size.height;
    }
    TableView& table = *tableView();
    Point offset = table.contentOffset();
    // An offset of 450 with a keyboard of 250 returns to 200, or to 244 when a bar of 44 comes
    // back in landscape. It never goes below 0.
    offset.y = std::max(0.0, offset.y - mKeyboardHeight + barHeight);
    table.setContentOffset(offset, true);
    if (auto* framed = dynamic_cast<VRFramedNavigationController*>(navigationController()))
        framed->adjustForKeyboard(false, mKeyboardHeight);
}

// The wrapper is built on the first call, at the box's size at that moment, and reused afterwards.
// Without a message box there is no bottom view.
View* VRChatRoomController::getBottomView()
{
    if (!mChatRoomMessageBoxController)
        return nullptr;
    View* box = mChatRoomMessageBoxController->view();
    Rect frame = box->frame();
    // The box sits at the top of its wrapper, whatever y it was loaded with.
    frame.origin.y = 0;
    box->setFrame(frame);
    if (!mBottomView) {
        const Rect wrapperFrame{0, 0, frame.size.width, frame.size.height};
        if (VudaRovod::isLargeScreen()) {
            Ref<ImageView> wrapper = View::make<ImageView>(wrapperFrame);
            wrapper->setImage(Image::named(kLargeScreenBottomImage));
            wrapper->setBackgroundColour(Colour::clear());
            wrapper->setClipsToBounds(true);
            // The message box lies inside this image view, so the wrapper has to let touches
            // through to it.
            wrapper->setUserInteractionEnabled(true);
            mBottomView = std::move(wrapper);
        } else {
            mBottomView = View::make(wrapperFrame);
        }
    }
    // Added only when it is not already there, so repeated calls leave the view tree alone.
    if (box->superview() != mBottomView.get())
        mBottomView->addSubview(box);
    return mBottomView.get();
}

namespace {
// The comma expression runs staticClass() for its effect, registering the class during static
// initialisation; the flag's value carries nothing.
const bool s_bVRChatRoomControllerRegistered = (VRChatRoomController::staticClass(), true);
} // namespace
