// A finished challenge's result and its one action.
#include "PageControllers/Challenges/VRCompletedChallengeHeaderController.h"

#include "PageControllers/Challenges/VRChallengePageSupport.h"
#include "PageControllers/Challenges/VRSendChallengeController.h"

#include "objects/ClassDefinition.h"

using namespace platform;
using namespace platform::ui;

const ClassInfo& VRCompletedChallengeHeaderController::staticClass()
{
    using Self = VRCompletedChallengeHeaderController;
    // The button's action is performed by name, so the "tryAgainPressed" and "cancel" entries must
    // match the selectors that setChallenge picks. A renamed entry would leave the button without
    // its method.
    return defineClassOnce<Self, VRViewController>("VRCompletedChallengeHeaderController", [](ClassInfo& cls) {
        cls.action<&Self::setSendChallengeController>("setSendChallengeController:");
        cls.action<&Self::setChallengeDescriptionContainer>("setChallengeDescriptionContainer:");
        cls.action<&Self::setActionButton>("setActionButton:");
        cls.action<&Self::setUserMessageTextField>("setUserMessageTextField:");
        cls.action<&Self::setPersonalMessageLabel>("setPersonalMessageLabel:");
        cls.action<&Self::setChallenge>("setChallenge:");
        cls.action<&Self::setUserChallenge>("setUserChallenge:");
        cls.action<&Self::onActionButtonPressed>("onActionButtonPressed");
        cls.action<&Self::tryAgainPressed>("tryAgainPressed");
        cls.action<&Self::cancel>("cancel");
    });
}

void VRCompletedChallengeHeaderController::setSendChallengeController(Object* page)
{
    // An object of another class becomes null here, and setChallenge then treats the header as
    // shown alone and doesn't offer the send-back.
    mSendChallengeController = dynamic_cast<VRSendChallengeController*>(page);
}

void VRCompletedChallengeHeaderController::viewDidLoad()
{
    VRViewController::viewDidLoad();
    // Picks up a record that setUserChallenge stored while there was no view to show it in.
    if (mUserChallenge)
        setChallenge(mUserChallenge.get());
}

void VRCompletedChallengeHeaderController::setUserChallenge(VRChallengeToUser* record)
{
    mUserChallenge.reset(record);
    // Null clears the stored record but leaves what is on screen as it was.
    if (record != nullptr && isViewLoaded())
        setChallenge(record);
}

void VRCompletedChallengeHeaderController::setChallenge(VRChallengeToUser* record)
{
    // Null changes nothing: the earlier record, button title and action all stay.
    if (record == nullptr)
        return;
    mUserChallenge.reset(record);
    (void)view();
    // The view is asked for just before this because the labels and buttons are connected as it
    // loads. Without that, a header given its record early would find them null and skip them.
    if (mChallengeDescriptionContainer)
        mChallengeDescriptionContainer->setChallengeToUser(record);
    const VRChallengeDefinition* definition = VRChallengePages::definitionOf(*record);
    // A record without a challenge or definition counts as one-shot, so it ends with "OK" and
    // cancel.
    const bool multiAttempt = definition != nullptr && definition->m_bMultiAttempt;
    // The send-back needs all three: several attempts allowed, a win, and a page to send from. A
    // win in a header shown alone therefore falls through to "Try Again", as a loss does.
    if (multiAttempt && record->m_nResult == VRChallengeToUser::kWin && mSendChallengeController != nullptr) {
        if (mActionButton)
            mActionButton->setNormalTitle("Send Result As Challenge");
        // The page, not this header, carries out this action, so its class must register
        // "submitChallengeBack" under exactly this name.
        mAction = Selector::named("submitChallengeBack");
        mTarget = mSendChallengeController;
        mSendChallengeController->toggleSelectionOfUser(VRChallengePages::challengerOf(*record));
        if (mUserMessageTextField) {
            mUserMessageTextField->setCloseKeyboardOnReturn(true);
            mUserMessageTextField->setManageScrollViewOnFocus(true);
        }
        return;
    }
    if (mActionButton)
        mActionButton->setNormalTitle(multiAttempt ? "Try Again" : "OK");
    mAction = Selector::named(multiAttempt ? "tryAgainPressed" : "cancel");
    mTarget = this;
    // Nothing is sent from here on, so the message field and its label go away, and the button
    // moves up into the space they leave.
    if (mPersonalMessageLabel)
        mPersonalMessageLabel->setHidden(true);
    if (mUserMessageTextField)
        mUserMessageTextField->setHidden(true);
    View* bubble = mChallengeDescriptionContainer ? mChallengeDescriptionContainer->speechBubble() : nullptr;
    if (mActionButton && bubble != nullptr) {
        // The bubble's lower edge is converted to the coordinates of the button's parent, since
        // the two views may have different parents. If that edge lies at 120 there, the button's
        // top goes to 120 + 20 = 140.
        const double bubbleBottom = bubble->convertPointTo({0, bubble->bounds().size.height}, mActionButton->superview()).y;
        Rect frame = mActionButton->frame();
        frame.origin.y = bubbleBottom + kButtonGap;
        mActionButton->setFrame(frame);
    }
}

void VRCompletedChallengeHeaderController::onActionButtonPressed()
{
    if (mTarget == nullptr || !mAction)
        return;
    // The target is only borrowed, and the action may close the dashboard and release it. This
    // reference holds it until perform returns.
    const Ref<Object> keep(mTarget);
    mTarget->perform(mAction);
}

void VRCompletedChallengeHeaderController::tryAgainPressed()
{
    // The delegate runs the game's own code, which may let go of this header while cancel is still
    // to be called on it.
    const Ref<VRCompletedChallengeHeaderController> keep(this);
    // The game hears of the restart while the dashboard is still up; the closing message follows
    // from cancel.
    VRChallengePages::tellDelegate("userRestartedChallenge");
    cancel();
}

void VRCompletedChallengeHeaderController::cancel()
{
    VRChallengePages::dismissAndTell("completedChallengeScreenClosed");
}

void VRCompletedChallengeHeaderController::resizeView(View* screenView)
{
    if (screenView == nullptr || !mActionButton)
        return;
    // Measured from the button's present place, so the record must be set first, as setChallenge
    // may move the button. A button ending at 180 gives a height of 180 + 10 = 190.
    const double bottom = mActionButton->convertPointTo({0, mActionButton->bounds().size.height}, view()).y;
    view()->setFrame({0, 0, screenView->bounds().size.width, bottom + kBottomMargin});
    view()->layoutIfNeeded();
}

namespace {
// Registered before main: the challenge service shows it by name.
const bool s_bVRCompletedChallengeHeaderControllerRegistered = (VRCompletedChallengeHeaderController::staticClass(), true);
} // namespace
