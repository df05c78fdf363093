// The thread view.
#include "PageControllers/Forums/VRForumThreadViewController.h"

#include "Common/VRFramedNavigationController.h"
#include "Common/VRPageAlert.h"
#include "PageControllers/Forums/VRPostNewMessage.h"

#include "ControllerLoader/VRControllerLoader.h"
#include "Forums/VRForumPost.h"
#include "Forums/VRForumService.h"
#include "ImageManagement/VRImageLoader.h"
#include "Session/VRByName.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/Control.h"
#include "ui/NavigationController.h"

using namespace platform;
using namespace platform::ui;

// Shows the posts of one thread, lets the player follow or leave it, and opens the reply form or
// an author's profile. The thread object is the shared state: its subscription flag decides the
// button's look and which request is sent, and its lock decides whether a reply is possible. A
// subscription request runs under the loading screen and ends in one of two callbacks, which are
// found by their registered names. The thread and the button may arrive in either order, as both
// setters repaint the button.
const ClassInfo& VRForumThreadViewController::staticClass()
{
    return defineClassOnce<VRForumThreadViewController, VRTableSequenceControllerHelper>(
        "VRForumThreadViewController", [](ClassInfo& cls) {
            cls.action<&VRForumThreadViewController::setSubscribeButton>("setSubscribeButton:");
            cls.action<&VRForumThreadViewController::_subscribe>("_subscribe");
            cls.action<&VRForumThreadViewController::_reply>("_reply");
            cls.action<&VRForumThreadViewController::reply>("reply");
            cls.action<&VRForumThreadViewController::_onSubscriptionChanged>("_onSubscriptionChanged:");
            cls.action<&VRForumThreadViewController::_onSubscriptionFailed>("_onSubscriptionFailed:");
            cls.addClassAction(Selector::named("threadView:topic:"), [](const ClassInfo&, Object* thread, Object* topic) {
                return Ref<Object>(threadView(dynamic_cast<VRForumThread*>(thread), dynamic_cast<VRForumTopic*>(topic)));
            });
        });
}

Ref<VRForumThreadViewController> VRForumThreadViewController::threadView(VRForumThread* thread, VRForumTopic* topic)
{
    Ref<ViewController> loaded = VRControllerLoader::load("ForumThreadView", nullptr);
    Ref<VRForumThreadViewController> page(dynamic_cast<VRForumThreadViewController*>(loaded.get()));
    // Thread and topic are both handed over here, since subscribing later needs the ids of both.
    if (page) {
        page->setThread(thread);
        page->setTopic(topic);
    }
    return page;
}

// A null thread is stored, but the title and the button keep what they showed before.
void VRForumThreadViewController::setThread(VRForumThread* thread)
{
    mThread.reset(thread);
    if (mThread) {
        setTitle(mThread->m_sTitle.value_or(""));
        setSubscribeButtonForSubscriptionStatus(mThread->m_bIsSubscribed);
    }
}

// The row can be connected after the thread was set, so the button is painted from the thread at
// once instead of waiting for the next appearance.
void VRForumThreadViewController::setSubscribeButton(Button* button)
{
    mSubscribeButton.reset(button);
    if (mThread)
        setSubscribeButtonForSubscriptionStatus(mThread->m_bIsSubscribed);
}

void VRForumThreadViewController::setSubscribeButtonForSubscriptionStatus(bool subscribed)
{
    // There is nothing to paint until the subscribe row has been connected; setSubscribeButton
    // catches up then.
    if (!mSubscribeButton)
        return;
    const Ref<Image> star = VRImageLoader::loadImage(subscribed ? kStarFilled : kStarEmpty);
    // Title and star are written for all four states. A state left out could go on showing the old
    // wording after the subscription changes.
    for (unsigned state : {StateNormal, StateHighlighted, StateSelected, StateDisabled}) {
        mSubscribeButton->setTitle(subscribed ? kUnsubscribeTitle : kSubscribeTitle, state);
        mSubscribeButton->setImage(star, state);
    }
}

void VRForumThreadViewController::viewWillAppear(bool bAnimated)
{
    // Read again at each appearance, because the thread object is shared and may have changed
    // while another page was on top.
    if (mThread) {
        setTitle(mThread->m_sTitle.value_or(""));
        setSubscribeButtonForSubscriptionStatus(mThread->m_bIsSubscribed);
    }
    // Three outcomes: an open thread gets the reply button; a locked or absent thread has the
    // right button cleared; with mHideSubscribeAndReplyButtons set neither branch runs, so a right
    // button placed by a page built on this one stays.
    if (!mHideSubscribeAndReplyButtons && mThread && !mThread->m_bIsLocked) {
        Ref<BarButtonItem> item = BarButtonItem::withTitle("", BarButtonItemStyle::Plain);
        item->setImage(VRImageLoader::loadImage(kReplyImage));
        item->setTarget(this, Selector::named("_reply"));
        navigationItem().setRightBarButtonItem(item);
    } else if (!mHideSubscribeAndReplyButtons) {
        navigationItem().setRightBarButtonItem(nullptr);
    }
    VRTableSequenceControllerHelper::viewWillAppear(bAnimated);
}

void VRForumThreadViewController::_subscribe()
{
    if (!mThread || !mTopic)
        return;
    // Raised before the request; each of the two callbacks takes it down as its first step, ahead
    // of any early return.
    showLoadingScreen();
    const VRDelegate success(this, Selector::named("_onSubscriptionChanged:"));
    const VRDelegate failure(this, Selector::named("_onSubscriptionFailed:"));
    // The flag still holds the state before the tap, so true means the player wants to leave the
    // thread.
    if (mThread->m_bIsSubscribed)
        VRForumService::unsubscribeFromThread(mThread->resourceId(), mTopic->resourceId(), success, failure);
    else
        VRForumService::subscribeToThread(mThread->resourceId(), mTopic->resourceId(), success, failure);
}

void VRForumThreadViewController::_onSubscriptionChanged(Object*)
{
    hideLoadingScreen();
    if (!mThread)
        return;
    // The reply's content is not read: success means the state asked for was reached, so the flag
    // is flipped. From false it becomes true, and the button then offers removal with the filled
    // star.
    mThread->setIsSubscribed(!mThread->m_bIsSubscribed);
    setSubscribeButtonForSubscriptionStatus(mThread->m_bIsSubscribed);
}

void VRForumThreadViewController::_onSubscriptionFailed(Object*)
{
    hideLoadingScreen();
    // A failure leaves the flag alone, so it still tells which request was tried: true gives
    // "Could not unsubscribe from thread."
    const bool subscribed = mThread && mThread->m_bIsSubscribed;
    showAlert("Error Occurred",
              std::string("Could not ") + (subscribed ? "unsubscribe from" : "subscribe to") + " thread. Please try again later.");
}

void VRForumThreadViewController::_reply()
{
    if (!mThread)
        return;
    // A locked thread gets no reply button in viewWillAppear, yet this action can also be reached
    // by name, so the lock is tested here as well.
    if (mThread->m_bIsLocked) {
        showAlert(kLockedTitle, kLockedMessage);
        return;
    }
    NavigationController* navigation = navigationController();
    if (navigation == nullptr)
        return;
    // The thread makes the form a reply; the topic goes along as context.
    if (Ref<VRPostNewMessage> form = VRPostNewMessage::postNewMessageInThread(mThread.get(), mTopic.get()))
        navigation->pushViewController(form.get(), true);
}

void VRForumThreadViewController::showAlert(const std::string& title, const std::string& message)
{
    mLastAlert = VRPageAlert::show(*this, title, message, "Ok");
}

const ClassInfo* VRForumThreadViewController::getService()
{
    return &VRForumService::staticClass();
}

void VRForumThreadViewController::populateResourceMap(VRResourceControllerMap& map)
{
    map.addResource(VRForumPost::staticClass(), "ForumPost");
}

void VRForumThreadViewController::doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    doIndexActionWithPage(1, onSuccess, onFailure);
}

void VRForumThreadViewController::doIndexActionWithPage(unsigned page, const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    // Without a thread no request goes out and neither delegate is called.
    if (!mThread)
        return;
    VRForumService::getPostsForThread(mThread->resourceId(), static_cast<int>(page), onSuccess, onFailure);
}

void VRForumThreadViewController::onCellWasClicked(Object* resource, IndexPath)
{
    auto* post = dynamic_cast<VRForumPost*>(resource);
    // This is the application's active controller, not necessarily the one holding this page. It
    // is kept as a plain Object because two kinds are told apart below.
    Object* navigation = VudaRovod::getActiveNavigationController();
    if (post == nullptr || post->author() == nullptr || navigation == nullptr)
        return;
    // The profile page is reached by class and selector name, which spares a compile-time
    // dependency on it. The result is a bare Object and has to be cast before use.
    Ref<Object> profile = VRByName::classAction("VRProfileController", "getProfileControllerForUser:andNavController:",
                                                post->author(), navigation);
    auto* page = dynamic_cast<ViewController*>(profile.get());
    if (page == nullptr)
        return;
    // Both values are handed over before the push, so the profile already knows the reported post
    // and its thread page when it appears.
    page->perform("setReportUserForumPost:", post);
    page->perform("setForumThreadView:", this);
    // The framed kind is tried first because its push also takes the author, which the plain push
    // has no argument for.
    if (auto* framed = dynamic_cast<VRFramedNavigationController*>(navigation))
        framed->pushViewController(page, true, post->author());
    else if (auto* plain = dynamic_cast<NavigationController*>(navigation))
        plain->pushViewController(page, true);
}

namespace {
// Runs staticClass during static initialization, so the page and its selectors can be found by
// name.
const bool s_bVRForumThreadViewControllerRegistered = (VRForumThreadViewController::staticClass(), true);
} // namespace
