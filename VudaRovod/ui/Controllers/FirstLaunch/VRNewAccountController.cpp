// The new-account screen.
#include "FirstLaunch/VRNewAccountController.h"

#include "FirstLaunch/VRFirstLaunchFlow.h"

#include "Common/VRDelegateChained.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "Kernel/IO/VRHttpNestedQueryStringWriter.h"
#include "PageControllers/VRPageHelpers.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "ui/ActivityIndicator.h"
#include "ui/NavigationController.h"

using namespace platform;
using namespace platform::ui;
using VRFirstLaunchFlow::truthOf;

namespace {

// Runs the screen on which a player keeps or changes the name of a new account, or turns to an
// older one. viewWillAppear fills the form from the last logged-in user name; a submit passes
// through onSubmitForm and the helper's request to onFormSubmitted or onPresentingErrorDialog.
// Keeping the name and a finished rename meet in continueFlow, which pushes the social-network
// screen or falls through to dismiss. mDesiredName carries the typed name from the submit to its
// answer, and mHasBeenDismissed stops a second dismiss until the screen appears again.
constexpr double kIndicatorGap = 4.0;
constexpr double kContentFrameRaise = 5.0;

// Shifts by the view's present position, so repeated calls add up: a view at y 50 raised by 5
// twice ends at 40.
void moveUp(View& view, double points)
{
    Rect frame = view.frame();
    frame.origin.y -= points;
    view.setFrame(frame);
}

} // namespace

// The selector names are a contract: _alreadyCreatedAccount hands "popBackToMe" and "dismiss" to
// the log-in form as plain strings, so renaming one here without the other breaks the way back.
const ClassInfo& VRNewAccountController::staticClass()
{
    return defineClassOnce<VRNewAccountController, VRFormControllerHelper>(
        "VRNewAccountController", [](ClassInfo& cls) {
            cls.action<&VRNewAccountController::setContentView>("setContentView:");
            cls.action<&VRNewAccountController::setVarodLogoLargeView>("setVarodLogoLargeView:");
            cls.action<&VRNewAccountController::setAppNameLabel>("setAppNameLabel:");
            cls.action<&VRNewAccountController::setNameEntryField>("setNameEntryField:");
            cls.action<&VRNewAccountController::setProfileImageView>("setProfileImageView:");
            cls.action<&VRNewAccountController::setAcceptNameButton>("setAcceptNameButton:");
            cls.action<&VRNewAccountController::setUseDefaultNameButton>("setUseDefaultNameButton:");
            cls.action<&VRNewAccountController::setAlreadyHaveAccountButton>("setAlreadyHaveAccountButton:");
            cls.action<&VRNewAccountController::_useDefaultName>("_useDefaultName");
            cls.action<&VRNewAccountController::_alreadyCreatedAccount>("_alreadyCreatedAccount");
            cls.action<&VRNewAccountController::continueFlow>("continueFlow");
            cls.action<&VRNewAccountController::dismiss>("dismiss");
            cls.action<&VRNewAccountController::cancelled>("cancelled");
            cls.action<&VRNewAccountController::popBackToMe>("popBackToMe");
            cls.action<&VRNewAccountController::hideContentFrame>("hideContentFrame");
            cls.action<&VRNewAccountController::hideIntroFlowViews>("hideIntroFlowViews");
            // Delegates and flags arrive as objects, so these setters need a lambda that unpacks
            // the argument first; the empty Ref stands for having no result.
            cls.addAction(Selector::named("setCompleteDelegate:"), [](Object& self, Object* box, Object*) {
                static_cast<VRNewAccountController&>(self).setCompleteDelegate(delegateFromArgument(box));
                return Ref<Object>();
            });
            // The account forms hand their way on over under this name.
            cls.addAction(Selector::named("setCompletionDelegate:"), [](Object& self, Object* box, Object*) {
                static_cast<VRNewAccountController&>(self).setCompleteDelegate(delegateFromArgument(box));
                return Ref<Object>();
            });
            cls.addAction(Selector::named("setCancelDelegate:"), [](Object& self, Object* box, Object*) {
                static_cast<VRNewAccountController&>(self).setCancelDelegate(delegateFromArgument(box));
                return Ref<Object>();
            });
            cls.addAction(Selector::named("setHideNavigationBar:"), [](Object& self, Object* flag, Object*) {
                static_cast<VRNewAccountController&>(self).setHideNavigationBar(truthOf(flag));
                return Ref<Object>();
            });
            cls.addAction(Selector::named("setAllowNavigatingBack:"), [](Object& self, Object* flag, Object*) {
                static_cast<VRNewAccountController&>(self).setAllowNavigatingBack(truthOf(flag));
                return Ref<Object>();
            });
            cls.addAction(Selector::named("setCloseDashboardOnCompletion:"), [](Object& self, Object* flag, Object*) {
                static_cast<VRNewAccountController&>(self).setCloseDashboardOnCompletion(truthOf(flag));
                return Ref<Object>();
            });
        });
}

void VRNewAccountController::populateViewDataMap(VRViewDataMap& map)
{
    // Ties the form key "name" to the view tagged 10, so the text field in the interface file has
    // to carry that tag.
    map.addFieldReference("name", kNameFieldTag);
}

void VRNewAccountController::addHiddenParameters(VRHttpNestedQueryStringWriter& writer)
{
    writer.addAsciiParameter("id", "me");
}

// Resets the screen on each appearance, also on coming back from a pushed one: a leftover loading
// overlay goes, and the name shown is read afresh.
void VRNewAccountController::viewWillAppear(bool bAnimated)
{
    VRFormControllerHelper::viewWillAppear(bAnimated);
    setTitle(kTitle);
    VRFirstLaunchFlow::stretchPanelBackground(view());
    if (mAppNameLabel)
        mAppNameLabel->setText(VRFirstLaunchFlow::withDisplayName(kNowPlayingFormat));
    if (mProfileImageView)
        mProfileImageView->useLocalPlayerProfilePictureDefault();
    removeNameLoadingView();
    const std::string current = VudaRovod::lastLoggedInUserName().value_or("");
    if (mUseDefaultNameButton) {
        mUseDefaultNameButton->setTitle(VRPageHelpers::filled(kUseFormat, {current}), StateNormal);
    }
    if (mNameEntryField) {
        // The name is set both as text and as placeholder, so that onSubmitForm can restore it
        // when the player clears the field.
        mNameEntryField->setText(current);
        mNameEntryField->setPlaceholder(current);
    }
    // The back button shows in one case: the bar is not hidden and going back is allowed. With
    // both flags at their default of false it is hidden.
    navigationItem().setHidesBackButton(hideNavigationBar || !allowNavigatingBack);
    VRFirstLaunchFlow::setIntroFrameFullscreen(false);
    // Rearms dismiss, which would otherwise do nothing on a screen that is shown again after
    // having ended the flow.
    mHasBeenDismissed = false;
}

void VRNewAccountController::viewDidAppear(bool bAnimated)
{
    VRFormControllerHelper::viewDidAppear(bAnimated);
    if (hideNavigationBar)
        VRFirstLaunchFlow::slideNavigationBar(navigationController(), false);
}

// Takes back the fullscreen intro frame that hideIntroFlowViews turns on, so it does not outlast
// this screen.
void VRNewAccountController::viewWillDisappear(bool bAnimated)
{
    VRFormControllerHelper::viewWillDisappear(bAnimated);
    VRFirstLaunchFlow::setIntroFrameFullscreen(false);
}

// Passes the opposite flag to the one in viewDidAppear, undoing that slide under the same
// hideNavigationBar condition; the two must stay paired.
void VRNewAccountController::viewDidDisappear(bool bAnimated)
{
    VRFormControllerHelper::viewDidDisappear(bAnimated);
    if (hideNavigationBar)
        VRFirstLaunchFlow::slideNavigationBar(navigationController(), true);
}

// Once the player types, the accept button reads as a submit, so the button for keeping the given
// name is made visible beside it.
void VRNewAccountController::textFieldDidBeginEditing(TextField& field)
{
    VRFormControllerHelper::textFieldDidBeginEditing(field);
    if (mAcceptNameButton)
        mAcceptNameButton->setTitle(kSubmit, StateNormal);
    if (mUseDefaultNameButton)
        mUseDefaultNameButton->setHidden(false);
}

// Sends a request when the name differs from the present one. For example, with the name
// "Player7", clearing the field and submitting puts "Player7" back from the placeholder, finds it
// unchanged and goes straight to continueFlow.
void VRNewAccountController::onSubmitForm(Object* sender)
{
    // A second tap while a request is running must not send it again or overwrite mDesiredName,
    // which onFormSubmitted still needs.
    if (isSubmitting())
        return;
    if (mNameEntryField && mNameEntryField->text().empty())
        mNameEntryField->setText(mNameEntryField->placeholder());
    // Copied before the request starts, so a later edit of the field cannot change which name is
    // recorded as accepted.
    mDesiredName = mNameEntryField ? mNameEntryField->text() : std::string();
    if (mDesiredName == VudaRovod::lastLoggedInUserName().value_or("")) {
        if (mNameEntryField)
            mNameEntryField->resignFirstResponder();
        continueFlow();
        return;
    }
    // Both buttons stay off while the request runs, so the player cannot leave for the log-in form
    // halfway; onPresentingErrorDialog turns them on again.
    if (mAcceptNameButton)
        mAcceptNameButton->setEnabled(false);
    if (mAlreadyHaveAccountButton)
        mAlreadyHaveAccountButton->setEnabled(false);
    showNameLoadingView();
    VRFormControllerHelper::onSubmitForm(sender);
}

// The new name is recorded locally here, after the service has answered, and before continueFlow,
// so whatever follows sees the new name.
void VRNewAccountController::onFormSubmitted()
{
    // continueFlow can run the completion delegate, which may drop the last outside reference to
    // this controller; the local one keeps it alive until the method returns.
    const Ref<VRNewAccountController> keep(this);
    removeNameLoadingView();
    VudaRovod::loggedInUserChangedNameTo(mDesiredName);
    if (mNameEntryField)
        mNameEntryField->setText(mDesiredName);
    continueFlow();
}

// Undoes what onSubmitForm set up for the request, the overlay and the disabled buttons, so the
// player can correct the name and try again.
void VRNewAccountController::onPresentingErrorDialog()
{
    removeNameLoadingView();
    if (mAcceptNameButton)
        mAcceptNameButton->setEnabled(true);
    if (mAlreadyHaveAccountButton)
        mAlreadyHaveAccountButton->setEnabled(true);
}

// Lays a half-transparent panel with a spinner and a text over the name field. Without a field
// that sits in a view there is nothing to cover, and no overlay is made.
void VRNewAccountController::showNameLoadingView()
{
    // Drops an earlier overlay first; otherwise replacing mLoadingView would leave the old panel
    // on screen with nothing here pointing to it.
    removeNameLoadingView();
    if (!mNameEntryField || mNameEntryField->superview() == nullptr)
        return;
    // The field's frame is in its superview's coordinates, which is why the overlay is added to
    // that same superview below.
    const Rect field = mNameEntryField->frame();
    mLoadingView = View::make(field);
    mLoadingView->setBackgroundColour(Colour::grey(0.0, 0.5));
    mLoadingView->setOpaque(false);
    Ref<ActivityIndicator> indicator = makeRef<ActivityIndicator>();
    indicator->setStyle(ActivityIndicatorStyle::White);
    indicator->startAnimating();
    Ref<Label> text = makeRef<Label>();
    text->setBackgroundColour(Colour::clear());
    text->setOpaque(false);
    text->setTextColour(Colour::white());
    text->setText(kSubmittingName);
    const Size textSize = text->sizeThatFits({field.size.width, field.size.height});
    // An indicator that has no size yet counts as 20 by 20, so the row is still laid out with room
    // for it.
    const Size spin = indicator->frame().size.width > 0 ? indicator->frame().size : Size{20, 20};
    const double width = spin.width + kIndicatorGap + textSize.width;
    // Centres spinner, gap and text as one row. In a field 200 wide with a 20 wide spinner and a
    // text of 120, the row is 144 wide, the spinner starts at 28 and the text at 52.
    const double left = (field.size.width - width) / 2;
    indicator->setFrame({left, (field.size.height - spin.height) / 2, spin.width, spin.height});
    text->setFrame({left + spin.width + kIndicatorGap, (field.size.height - textSize.height) / 2, textSize.width, textSize.height});
    mLoadingView->addSubview(indicator.get());
    mLoadingView->addSubview(text.get());
    mNameEntryField->superview()->addSubview(mLoadingView.get());
}

// Harmless to call with no overlay up, which viewWillAppear and showNameLoadingView rely on.
void VRNewAccountController::removeNameLoadingView()
{
    if (mLoadingView)
        mLoadingView->removeFromSuperview();
    mLoadingView = nullptr;
}

// The account already has this name, so no request is needed, and anything typed in the field is
// ignored.
void VRNewAccountController::_useDefaultName()
{
    continueFlow();
}

void VRNewAccountController::_alreadyCreatedAccount()
{
    Ref<ViewController> login = VRFirstLaunchFlow::accountLogin(this, "popBackToMe", "dismiss");
    if (NavigationController* navigation = navigationController(); navigation != nullptr && login)
        navigation->pushViewController(login.get(), true);
}

void VRNewAccountController::popBackToMe()
{
    if (NavigationController* navigation = navigationController())
        navigation->popToViewController(this, true);
}

// Picks the end of the flow. The social-network screen needs closeDashboardOnCompletion, a
// completed bootstrap, a loaded controller and a navigation controller; if one is missing, dismiss
// runs instead.
void VRNewAccountController::continueFlow()
{
    const Ref<VRNewAccountController> keep(this);
    if (closeDashboardOnCompletion && VudaRovod::hasBootstrapCompleted()) {
        Ref<ViewController> link = VRControllerLoader::load("LinkSocialNetworks", nullptr);
        if (NavigationController* navigation = navigationController(); navigation != nullptr && link) {
            // The completion delegate is handed on to the pushed screen, so this path returns
            // without invoking it here; falling through to dismiss as well would report completion
            // too early.
            link->perform("setCompleteDelegate:", VRDelegateChained::delegateWith(mOnCompletionDelegate).get());
            navigation->pushViewController(link.get(), true);
            return;
        }
    }
    // Without the login completed (or nothing to go on to) the screen ends the flow itself,
    // as the welcome-back screen does, rather than leaving the player on it.
    dismiss();
}

// Ends the flow: closes the dashboard if asked to, then tells the completion delegate. Further
// calls return at once until viewWillAppear clears the flag.
void VRNewAccountController::dismiss()
{
    if (mHasBeenDismissed)
        return;
    // Closing the dashboard may release this controller, yet its members are still used
    // afterwards.
    const Ref<VRNewAccountController> keep(this);
    VudaRovod::allowErrorScreens(true);
    if (closeDashboardOnCompletion)
        VudaRovod::dismissRootControllerOrItsModal();
    // Set before the delegate runs, so a delegate that calls dismiss again finds the flag up and
    // does not loop.
    mHasBeenDismissed = true;
    mOnCompletionDelegate.invoke(nullptr);
}

// The cancel delegate is optional, hence the check. Cancelling leaves mHasBeenDismissed and the
// dashboard alone.
void VRNewAccountController::cancelled()
{
    if (mOnCancelDelegate.isValid())
        mOnCancelDelegate.invoke(nullptr);
}

// Each call raises the content by another 5 points, so it should run once per loaded view.
void VRNewAccountController::hideContentFrame()
{
    View* root = view();
    if (View* frame = root->viewWithTag(kContentFrameTag))
        frame->setHidden(true);
    if (mContentView)
        for (const Ref<View>& sub : mContentView->subviews())
            if (sub.get() != mVarodLogoLargeView.get())
                moveUp(*sub, kContentFrameRaise);
}

// Unlike hideContentFrame, this raises the logo with the rest of the content, and it ends by
// swapping the controller's view. The shifts add up if it is called again.
void VRNewAccountController::hideIntroFlowViews()
{
    View* root = view();
    if (View* frame = root->viewWithTag(kContentFrameTag))
        frame->setHidden(true);
    // A view at y 100 ends at 58 with the intro frame active and at 68 without it.
    const double raise = VRFirstLaunchFlow::isIntroFrameActive() ? 42 : 32;
    if (mContentView)
        for (const Ref<View>& sub : mContentView->subviews())
            moveUp(*sub, raise);
    if (View* bottom = root->viewWithTag(102); bottom != nullptr && bottom->superview() != nullptr) {
        Rect frame = bottom->frame();
        // Puts the view on the bottom edge of its superview: 60 high in a superview of 480, it
        // gets y 420.
        frame.origin.y = bottom->superview()->bounds().size.height - frame.size.height;
        bottom->setFrame(frame);
    }
    for (int tag : {103, 104})
        if (View* hidden = root->viewWithTag(tag))
            hidden->setHidden(true);
    VRFirstLaunchFlow::setIntroFrameFullscreen(true);
    // Has to come last: the tag lookups above search the old root, and views outside the content
    // view are no longer under the controller's view after this.
    if (mContentView)
        setView(mContentView.get());
}

namespace {
// Registers the class during static initialisation, so it can be found by name before other code
// has touched it. The comma expression drops the returned reference and yields true.
const bool s_bVRNewAccountControllerRegistered = (VRNewAccountController::staticClass(), true);
} // namespace
