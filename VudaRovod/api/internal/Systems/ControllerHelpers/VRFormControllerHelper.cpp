// Form screens.
#include "ControllerHelpers/VRFormControllerHelper.h"

#include "ControllerHelpers/VRDashboardScreen.h"
#include "ControllerHelpers/VRViewHelper.h"
#include "ControllerLoader/VRViewDataGetter.h"
#include "Kernel/Xml/VRXmlDocument.h"
#include "Notifications/VRNotificationData.h"
#include "NSCategories/VRWindowCategory.h"
#include "Provider/VRProvider.h"
#include "VRRequestHandle.h"
#include "zroauthconnection/ZROAuthAPIRequestLoader.h"
#include "VudaRovod.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/Animation.h"
#include "ui/Assertion.h"
#include "ui/Keyboard.h"

#include <cstdio>

using namespace platform;
using namespace platform::ui;

namespace {

// submitForm builds its reply delegates from these two. Their texts must stay the same as those
// staticClass registers, or a reply would name an action the class does not have.
const Selector kResponded = Selector::named("_requestRespondedBehavior:withParam:");
const Selector kErrored = Selector::named("_requestErroredBehavior:withParam:");

void forgotToOverride(const Object& form, const char* method)
{
    // The name comes from the object's class record, so the message names the subclass at fault
    // and not this base. A text over 255 characters is cut off, not overrun.
    char message[256];
    std::snprintf(message, sizeof message, "Controller '%s' forgot to override '%s'", form.classInfo().name().c_str(), method);
    AssertionHandler::fail(__FILE__, __LINE__, message);
}

// "&lt;", "&gt;" and "&amp;" to their characters, in one pass.
std::string unescape(const std::string& text)
{
    // Text already written to out is never looked at again, so an escape is undone once:
    // "&amp;lt;" gives '&' and moves i to 5, then "lt;" is copied, for "&lt;" and not "<". An '&'
    // that starts none of the three is copied as it is.
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, 4, "&lt;") == 0) {
            out += '<';
            i += 4;
        } else if (text.compare(i, 4, "&gt;") == 0) {
            out += '>';
            i += 4;
        } else if (text.compare(i, 5, "&amp;") == 0) {
            out += '&';
            i += 5;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// The first element named "errors": the document's element or one below it, depth first.
VRXmlElement* findErrors(VRXmlElement* element)
{
    // Null is accepted so that a document without a root needs no check by the caller. The result
    // points into the tree, so the caller must hold the document while using it.
    if (element == nullptr)
        return nullptr;
    if (element->getName() == "errors")
        return element;
    for (unsigned i = 0; i < element->getChildCount(); ++i)
        if (VRXmlElement* found = findErrors(element->getChildAt(i)))
            return found;
    return nullptr;
}

} // namespace

const ClassInfo& VRFormControllerHelper::staticClass()
{
    return defineClassOnce<VRFormControllerHelper, VRViewController>("VRFormControllerHelper", [](ClassInfo& cls) {
        cls.action<&VRFormControllerHelper::onTriggerAction>("onTriggerAction:");
        cls.action<&VRFormControllerHelper::onTriggerBarAction>("onTriggerBarAction:");
        cls.action<&VRFormControllerHelper::onSubmitForm>("onSubmitForm:");
        // By their texts: a subclass's class record may be built before this file's selectors.
        cls.action<&VRFormControllerHelper::_requestRespondedBehavior>("_requestRespondedBehavior:withParam:");
        cls.action<&VRFormControllerHelper::_requestErroredBehavior>("_requestErroredBehavior:withParam:");
    });
}

VRFormControllerHelper::~VRFormControllerHelper()
{
    // The keyboard handlers capture this. A form destroyed without viewDidDisappear would
    // otherwise leave them registered and calling a dead object.
    if (m_bObservingKeyboard)
        NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
    if (mHttpService)
        mHttpService->cancelAllRequests();
}

void VRFormControllerHelper::onFormSubmitted()
{
    forgotToOverride(*this, "onFormSubmitted");
}

std::string VRFormControllerHelper::singularResourceName() const
{
    forgotToOverride(*this, "singularResourceName");
    return "";
}

void VRFormControllerHelper::registerActionsNow()
{
    forgotToOverride(*this, "registerActionsNow");
}

std::string VRFormControllerHelper::getFormSubmissionUrl() const
{
    forgotToOverride(*this, "getFormSubmissionUrl");
    return "";
}

void VRFormControllerHelper::registerActionForTag(const VRDelegate& action, int tag)
{
    mTagActions.emplace(tag, action);  // the first action of a tag stays
}

void VRFormControllerHelper::onTriggerAction(Object* sender)
{
    // The sender's tag alone picks the action, and the action is invoked with null, so it does not
    // learn which view was touched. A tag without an action does nothing.
    auto* view = dynamic_cast<View*>(sender);
    if (view == nullptr)
        return;
    auto it = mTagActions.find(view->tag());
    if (it != mTagActions.end())
        it->second.invoke(nullptr);
}

void VRFormControllerHelper::onTriggerBarAction(Object* sender)
{
    auto* item = dynamic_cast<BarButtonItem*>(sender);
    // Whatever is not a bar item is tried as a view. Both kinds share mTagActions, so a bar item
    // and a view with the same tag run the same action.
    if (item == nullptr) {
        onTriggerAction(sender);
        return;
    }
    auto it = mTagActions.find(item->tag());
    if (it != mTagActions.end())
        it->second.invoke(nullptr);
}

void VRFormControllerHelper::viewDidLoad()
{
    // The screen base's own set-up (the scroll margin) is not run: the form sizes its container.
    mHttpService = VRProvider::createHttpService();
    // Cleared before registering because registerActionForTag keeps the first action of a tag: on
    // a second load of the view the old actions would win over the new ones.
    mTagActions.clear();
    registerActionsNow();
    // submitForm reads the fields through this map, so it has to be filled before the form can be
    // sent.
    mViewDataMap = new VRViewDataMap;
    populateViewDataMap(*mViewDataMap);
    // From here on the text fields report to this form, which drives the scrolling, the step to
    // the next field and the submit from the return key.
    VRViewHelper::setAsDelegateForAllTextFields(this, this, view());
    VRViewHelper::setReturnKeyForAllTextFields(ReturnKeyType::Send, view());
    // A form without a scroll view leaves this null; the keyboard handlers and the scrolling then
    // leave the layout alone.
    mScrollContainerView.reset(VRViewHelper::findFirstScrollView(view()));
    if (mScrollContainerView)
        mScrollContainerView->setContentSize(VRViewHelper::sizeThatFitsTight(mScrollContainerView.get()));
}

void VRFormControllerHelper::viewDidAppear(bool bAnimated)
{
    // Appearing twice with no disappearance between would otherwise register each handler twice.
    if (!m_bObservingKeyboard) {
        NotificationCenter& centre = NotificationCenter::defaultCenter();
        centre.addObserver(this, KEYBOARD_DID_SHOW_NOTIFICATION, nullptr,
                           [this](const Notification& n) { _KeyboardDidShow(n); });
        centre.addObserver(this, KEYBOARD_DID_HIDE_NOTIFICATION, nullptr,
                           [this](const Notification& n) { _KeyboardDidHide(n); });
        m_bObservingKeyboard = true;
    }
    VRViewController::viewDidAppear(bAnimated);
}

void VRFormControllerHelper::viewWillDisappear(bool bAnimated)
{
    if (mHttpService)
        mHttpService->cancelAllRequests();
    // The keyboard is dismissed while the observers are still registered; they go only in
    // viewDidDisappear. A hide notification that arrives in between can still restore the
    // container's height.
    VRViewHelper::resignFirstResponder(view());
    VRViewController::viewWillDisappear(bAnimated);
}

void VRFormControllerHelper::viewDidDisappear(bool bAnimated)
{
    VRViewController::viewDidDisappear(bAnimated);
    if (m_bObservingKeyboard) {
        // Removes both keyboard handlers at once, since both were added with this as the observer.
        NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
        m_bObservingKeyboard = false;
    }
    hideLoadingScreen();
}

void VRFormControllerHelper::textFieldDidBeginEditing(TextField& field)
{
    // A borrowed pointer, held only between the begin and end of editing.
    mActiveTextField = &field;
    _scrollToActiveTextField();
}

void VRFormControllerHelper::textFieldDidEndEditing(TextField& field)
{
    // When focus moves, the new field may begin before the old one ends. The comparison keeps that
    // late end from clearing the new field.
    if (mActiveTextField == &field)
        mActiveTextField = nullptr;
}

void VRFormControllerHelper::textViewDidBeginEditing(TextView& textView)
{
    mActiveTextField = &textView;
    _scrollToActiveTextField();
}

void VRFormControllerHelper::textViewDidEndEditing(TextView& textView)
{
    // Same check as for text fields: only the view that is still the active one may clear the
    // pointer.
    if (mActiveTextField == &textView)
        mActiveTextField = nullptr;
}

bool VRFormControllerHelper::textFieldShouldReturn(TextField& field)
{
    // Consecutive tags give the order of the fields. Return in the field tagged 3 looks for tag 4:
    // a text field or text view gets the focus, any other view just ends the editing, and no view
    // at all means the last field, so the form is submitted.
    View* next = view()->viewWithTag(field.tag() + 1);
    if (next == nullptr) {
        onSubmitForm(nullptr);
    } else if (dynamic_cast<TextField*>(next) != nullptr || dynamic_cast<TextView*>(next) != nullptr) {
        next->becomeFirstResponder();
    } else {
        field.resignFirstResponder();
    }
    return true;
}

void VRFormControllerHelper::_scrollToActiveTextField()
{
    if (mActiveTextField == nullptr || !mScrollContainerView)
        return;
    // A frame is relative to its superview, while the container scrolls in its own coordinates.
    // For a field inside a group the group's origin is added: y 40 in a group at y 200 becomes
    // 240. This covers fields directly in the container or one level below it.
    Rect frame = mActiveTextField->frame();
    View* parent = mActiveTextField->superview();
    if (parent != nullptr && parent != mScrollContainerView.get()) {
        frame.origin.x += parent->frame().origin.x;
        frame.origin.y += parent->frame().origin.y;
    }
    mScrollContainerView->scrollRectToVisible(frame, true);
}

void VRFormControllerHelper::_KeyboardDidShow(const Notification& notification)
{
    // A second show without a hide must not get through: it would store the already shortened
    // height as the full one, and hiding the keyboard would then restore the wrong size.
    if (mIsKeyboardShown)
        return;
    if (!VRDashboardScreen::isLargeScreen() && mScrollContainerView) {
        // The view of the form's hierarchy that sits directly in the window.
        View* top = mScrollContainerView.get();
        while (top->superview() != nullptr && dynamic_cast<Window*>(top->superview()) == nullptr)
            top = top->superview();
        const Size keyboard = VRWindowCategory::VRgetKeyboardSize(notification.userInfo());
        mViewHeightWithoutKeyboard = mScrollContainerView->frame().size.height;
        // The content offset is the content point shown at the container's top left corner, so
        // converting it tells how far below the top of the outer view the container starts.
        const Point offset = mScrollContainerView->convertPointTo(mScrollContainerView->contentOffset(), top);
        Rect frame = mScrollContainerView->frame();
        // What is left between the container's top and the keyboard: with an outer view 480 high,
        // a keyboard of 216 and a container starting at 44, the height becomes 220.
        frame.size.height = top->frame().size.height - keyboard.height - offset.y;
        ScrollView* container = mScrollContainerView.get();
        Animator::animate(kKeyboardAnimationSeconds, [this, container, frame] {
            container->setFrame(frame);
            // Scrolled after the resize, so that visibility is judged against the shortened
            // container.
            _scrollToActiveTextField();
        });
    }
    // Set on large screens too, where no layout is changed, so that show and hide stay paired.
    mIsKeyboardShown = true;
}

void VRFormControllerHelper::_KeyboardDidHide(const Notification&)
{
    if (!mIsKeyboardShown)
        return;
    if (!VRDashboardScreen::isLargeScreen() && mScrollContainerView) {
        ScrollView* container = mScrollContainerView.get();
        const double height = mViewHeightWithoutKeyboard;
        Animator::animate(kKeyboardAnimationSeconds, [container, height] {
            // The frame is read afresh and only its height replaced, so the origin and width stay
            // as they are by then.
            Rect frame = container->frame();
            frame.size.height = height;
            container->setFrame(frame);
        });
    }
    mIsKeyboardShown = false;
}

void VRFormControllerHelper::onSubmitForm(Object*)
{
    // One submission at a time: a second tap or return key is ignored until a reply arrives or
    // submitForm finds that nothing was sent.
    if (mIsSubmitting)
        return;
    if (shouldShowLoadingScreenWhileSubmitting())
        showLoadingScreen();
    if (shouldDismissKeyboardWhenSubmitting())
        VRViewHelper::resignFirstResponder(view());
    // Must be set before submitForm, which clears it when no request could be made. Set
    // afterwards, it would stay true and block every later submit.
    mIsSubmitting = true;
    submitForm();
}

void VRFormControllerHelper::submitForm()
{
    VRHttpNestedQueryStringWriter writer;
    {
        // The name is kept in a local declared before the scope, so the characters handed over
        // outlive it. The inner block ends the scope before the hidden parameters are added, which
        // keeps them outside the resource's name.
        const std::string scope = singularResourceName();
        VRISerializer::Scope resource(&writer, scope.c_str(), false);
        VRViewDataGetter(view(), mViewDataMap).serialize(writer);
    }
    addHiddenParameters(writer);
    // Called with the parameters complete but before the request is made.
    onBeforeFormSubmitted();
    VRProvider* provider = VudaRovod::provider();
    const Ref<VRNotificationData> notice = VRNotificationData::foreGroundDataWithText(getLoadingScreenText());
    Ref<VRRequestHandle> handle;
    if (provider != nullptr)
        handle = provider->performAction(getFormSubmissionUrl(), writer.getQueryParametersAsZRURLRequestParameters(),
                                         getHTTPMethod(), VRDelegate(this, kResponded), VRDelegate(this, kErrored), 2,
                                         notice.get(), shouldUseOAuth());
    if (!handle) {
        // Nothing was sent (no session, or the service is off): no reply will come.
        hideLoadingScreen();
        mIsSubmitting = false;
    }
}

void VRFormControllerHelper::_requestRespondedBehavior(Object*, Object*)
{
    hideLoadingScreen();
    // Runs while mIsSubmitting is still true, so a submit started from inside the override is
    // ignored.
    onFormSubmitted();
    mIsSubmitting = false;
}

std::string VRFormControllerHelper::errorLinesFromBody(const std::string& body)
{
    // An empty result, for a body that is not XML or holds no errors element, tells
    // _requestErroredBehavior to fall back on the request's own error.
    const Ref<VRXmlDocument> document = VRXmlDocument::xmlDocumentWithString(body);
    if (!document)
        return "";
    VRPointer<VRXmlElement> root = document->getDocumentRoot();
    VRXmlElement* errors = findErrors(root.get());
    if (errors == nullptr)
        return "";
    std::string lines;
    for (unsigned i = 0; i < errors->getChildCount(); ++i) {
        const VRXmlElement* error = errors->getChildAt(i);
        const std::string* field = error->getAttribute("field");
        const std::string* reason = error->getAttribute("reason");
        const std::string text = unescape(reason != nullptr ? *reason : "");
        // An error on "base" concerns the whole form and shows its reason alone. Field "name" with
        // reason "is too short" gives "- name: is too short". A missing attribute reads as empty
        // text.
        if (field != nullptr && *field == "base")
            lines += text + "\n";
        else
            lines += "- " + (field != nullptr ? *field : std::string()) + ": " + text + "\n";
    }
    return lines;
}

std::string VRFormControllerHelper::credentialNeededMessage(const std::vector<std::string>& networks, bool afterDashboard)
{
    std::string message;
    // Unknown networks add nothing. For "twitter" outside the dashboard the result is the Twitter
    // line followed by "You will be asked for it now."
    for (const std::string& network : networks) {
        if (network == "twitter")
            message += "VudaRovod needs your Twitter password to do this.\n";
        else if (network == "fbconnect")
            message += "VudaRovod needs your permission to post to Facebook to do this.\n";
    }
    // With no known network the general sentence stands alone, so the result is never empty and
    // the caller's fallback for empty messages is not taken.
    if (message.empty())
        return "VudaRovod needs more access to your social networks to do this.";
    message += afterDashboard ? "You will be asked for it when you close the dashboard, and it will be done then."
                              : "You will be asked for it now.";
    return message;
}

void VRFormControllerHelper::_requestErroredBehavior(Object* request, Object*)
{
    hideLoadingScreen();
    onPresentingErrorDialog();
    // Null when the sender is not such a loader; the message then stays empty and the defaults
    // below are shown, "The request failed. (VRHttpStatusDomain[0])".
    auto* loader = dynamic_cast<ZROAuthAPIRequestLoader*>(request);
    std::string title = "Oops! There was a problem:";
    std::string message;
    std::string button = "Ok";
    if (loader != nullptr && loader->oauthResponse().statusCode() == 430) {
        // Held back, not refused: its reply names networks, not fields.
        title = kCredentialNeededTitle;
        message = credentialNeededMessage(VudaRovod::extendedCredentialsRequiredBy(loader->responseString()),
                                          VudaRovod::isShowingFullScreen());
    } else if (loader != nullptr) {
        message = errorLinesFromBody(loader->responseString());
    }
    if (message.empty()) {
        // No field errors: the request's error, as "description (domain[code])".
        std::string description = "The request failed.";
        std::string domain = "VRHttpStatusDomain";
        int code = 0;
        // The loader's own error comes first, and the status only when there is none: a 500
        // without field errors reads "The server answered with status 500.
        // (VRHttpStatusDomain[500])".
        if (loader != nullptr && loader->error()) {
            description = loader->error()->m_sDescription;
            domain = loader->error()->m_sDomain;
            code = loader->error()->m_nCode;
        } else if (loader != nullptr) {
            code = loader->oauthResponse().statusCode();
            description = "The server answered with status " + std::to_string(code) + ".";
        }
        message = description + " (" + domain + "[" + std::to_string(code) + "])";
        button = "Ok.";
    }
    m_pLastAlert = AlertView::make(title, message, nullptr, button, {});
    // A form that is no longer in a window keeps the alert in m_pLastAlert but does not show it.
    if (Window* window = view()->window())
        m_pLastAlert->show(*window);
    // Lets the player correct the fields and submit again.
    mIsSubmitting = false;
}

namespace {
// Registered before main: interface files and screens opened by name may name the class.
const bool s_bVRFormControllerHelperRegistered = (VRFormControllerHelper::staticClass(), true);
} // namespace
