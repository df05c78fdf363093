// The dead-end error page and its two variants.
#include "Common/VRDeadEndErrorController.h"

#include "ControllerHelpers/VRNavigationController.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "Kernel/Xml/VRXmlDocument.h"
#include "PageControllers/VRPageHelpers.h"
#include "Provider/VRReachabilityObserver.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/Font.h"
#include "ui/Properties.h"
#include "ui/Screen.h"

#include <algorithm>
#include <cmath>

using namespace platform;
using namespace platform::ui;

namespace {

using VRPageHelpers::textOf;

// Builds the dead-end pages by name through the controller loader, gives them their message and
// keeps the label, title and buttons in step as they appear. The message is stored first and
// written to the label when the page is about to appear, so it may be set before a view exists.
// The two variants call the base viewWillAppear first and then put their own title over "Error".
// The must-be-online page also watches reachability through a small link object and pops itself
// when a non-zero status arrives.
template <class T>
Ref<T> loadAs(const char* name)
{
    // Null when the loader finds nothing or makes a controller of another class; callers must test
    // the result. The local reference keeps the page alive until the returned one has taken hold.
    Ref<ViewController> loaded = VRControllerLoader::load(name, nullptr);
    return Ref<T>(dynamic_cast<T*>(loaded.get()));
}

} // namespace

const ClassInfo& VRDeadEndErrorView::staticClass()
{
    return defineClassOnce<VRDeadEndErrorView, View>("VRDeadEndErrorView");
}

void VRDeadEndErrorView::layoutSubviews()
{
    View::layoutSubviews();
    auto* label = dynamic_cast<Label*>(viewWithTag(kMessageTag));
    if (label == nullptr)
        return;
    Rect frame = label->frame();
    // Remembered once, before the label is first resized. Read again later, it would give the
    // height of an earlier long message, and the label could not shrink back for a short one.
    if (m_dMadeHeight < 0.0)
        m_dMadeHeight = frame.size.height;
    double bottom = bounds().maxY() - kBottomMargin;
    // A button counts as the lower limit only when it shows and starts below the label's top; a
    // hidden one leaves its room to the text.
    if (View* button = viewWithTag(kOfflineButtonTag); button != nullptr && !button->isHidden() && button->frame().origin.y > frame.origin.y)
        bottom = std::min(bottom, button->frame().origin.y);
    // Rounded up to a whole point so that a fraction of a line is not cut off.
    const double needed = std::ceil(label->sizeThatFits({frame.size.width, 0.0}).height);
    // At least one line high, even when the button or a small view leaves less room than that.
    const double room = std::max(bottom - frame.origin.y, label->font().lineHeight());
    // The room wins over the made height. In a view 192 high with the label at y 20, made 80 high,
    // the bottom is 184 and the room 164: text needing 40 gets 80, 120 gets 120 and 200 gets 164.
    // With a button at y 150 the room falls to 130.
    frame.size.height = std::min(std::max(m_dMadeHeight, needed), room);
    label->setFrame(frame);
}

const ClassInfo& VRDeadEndErrorController::staticClass()
{
    return defineClassOnce<VRDeadEndErrorController, VRViewController>("VRDeadEndErrorController", [](ClassInfo& cls) {
        addSetter(cls, "setMessage:", &VRDeadEndErrorController::setMessage);
        // Lets callers read the message by selector; an object of another class answers null.
        cls.addAction(Selector::named("message"), [](Object& self, Object*, Object*) -> Ref<Object> {
            auto* page = dynamic_cast<VRDeadEndErrorController*>(&self);
            return page != nullptr ? Ref<Object>(String::make(page->message())) : nullptr;
        });
        cls.action<&VRDeadEndErrorController::setMessageView>("setMessageView:");
        cls.action<&VRDeadEndErrorController::setOfflineButton>("setOfflineButton:");
        cls.action<&VRDeadEndErrorController::offlinePressed>("offlinePressed");
        cls.action<&VRDeadEndErrorController::dismiss>("dismiss");
        cls.addClassAction(Selector::named("deadEndErrorWithMessage:"), [](const ClassInfo&, Object* text, Object*) {
            return Ref<Object>(deadEndErrorWithMessage(textOf(text)));
        });
        cls.addClassAction(Selector::named("deadEndErrorWithMessageAndOfflineButton:"), [](const ClassInfo&, Object* text, Object*) {
            return Ref<Object>(deadEndErrorWithMessageAndOfflineButton(textOf(text)));
        });
        cls.addClassAction(Selector::named("mustBeOnlineErrorWithMessage:"), [](const ClassInfo&, Object* text, Object*) {
            return Ref<Object>(mustBeOnlineErrorWithMessage(textOf(text)));
        });
    });
}

Ref<VRDeadEndErrorController> VRDeadEndErrorController::deadEndErrorWithMessage(const std::string& message)
{
    Ref<VRDeadEndErrorController> page = loadAs<VRDeadEndErrorController>("DeadEndError");
    if (page)
        page->setMessage(message);
    return page;
}

Ref<VRDeadEndErrorController> VRDeadEndErrorController::deadEndErrorWithMessageAndOfflineButton(const std::string& message)
{
    Ref<VRDeadEndErrorController> page = deadEndErrorWithMessage(message);
    if (page) {
        // Asking for the view makes it load, which connects the button, and connecting hides it
        // (see setOfflineButton). Unhiding must therefore come after this call. A view made by
        // loadView has no such button, hence the null test.
        page->view();
        if (page->mOfflineButton)
            page->mOfflineButton->setHidden(false);
    }
    return page;
}

Ref<VRDeadEndErrorController> VRDeadEndErrorController::mustBeOnlineErrorWithMessage(const std::string& message)
{
    Ref<VRDeadEndErrorController> page = loadAs<VRDeadEndErrorController>("MustBeOnlineError");
    if (page)
        page->setMessage(message);
    return page;
}

void VRDeadEndErrorController::setMessage(const std::string& message)
{
    mMessage = message;
    // While the page is off screen the text is just stored; viewWillAppear copies it to the label
    // later.
    if (mMessageView && appearance() != Appearance::Disappeared) {
        mMessageView->setText(mMessage);
        view()->setNeedsLayout();  // the label grows to the new text
    }
}

void VRDeadEndErrorController::setOfflineButton(VRDefaultButton* button)
{
    mOfflineButton.reset(button);
    if (mOfflineButton)
        mOfflineButton->setHidden(true);  // shown only by the maker that asks for it
}

void VRDeadEndErrorController::offlinePressed()
{
    VudaRovod::switchToOfflineDashboard();
}

void VRDeadEndErrorController::dismiss()
{
    VudaRovod::dismissDashboard();
}

// The layout made in code has a label and no offline button, so mOfflineButton stays null here. On
// a screen 320 by 480 the root is 320 by 192 and the label 280 wide.
void VRDeadEndErrorController::loadView()
{
    const Rect screen = Screen::main().bounds();
    auto root = View::make<VRDeadEndErrorView>({0, 0, screen.size.width, screen.size.height * kHeightShare});
    root->setBackgroundColour(Colour::clear());
    root->setOpaque(false);
    root->setAutoresizingMask(FlexibleWidth);
    auto label = View::make<Label>({20, 20, screen.size.width - 40, 80});
    // Must equal VRDeadEndErrorView::kMessageTag, or layoutSubviews will not find the label and it
    // will stay 80 points high.
    label->setTag(1);
    label->setFont(Font::boldSystemFont(16));
    label->setTextAlignment(TextAlignment::Center);
    // Zero means no limit on lines, so the text can wrap as far as the layout gives it room.
    label->setNumberOfLines(0);
    label->setBackgroundColour(Colour::clear());
    label->setOpaque(false);
    label->setAutoresizingMask(FlexibleWidth);
    root->addSubview(label.get());
    mMessageView = label;
    setView(root.get());
}

// True in two cases: the navigation controller is itself presented modally, or the dashboard's
// root names it as its current modal screen. False without a navigation controller.
bool VRDeadEndErrorController::isInModalNavigation() const
{
    NavigationController* navigation = navigationController();
    if (navigation == nullptr)
        return false;
    if (navigation->isPresentedModally())
        return true;
    // Inside the dashboard a large screen keeps its modal screens itself.
    Object* root = VudaRovod::getRootController();
    // The root is asked by selector, and not every root need answer it, so this test must come
    // before perform.
    if (root == nullptr || !root->respondsTo(Selector::named("modalViewController")))
        return false;
    return root->perform("modalViewController").get() == navigation;
}

void VRDeadEndErrorController::addCloseButtonInModal()
{
    // Without a navigation controller the question stays open, and viewWillAppear asks again. Once
    // there is one, the answer is final, so showing the page again does not add a second button.
    if (mCloseButtonDecided || navigationController() == nullptr)
        return;
    mCloseButtonDecided = true;
    if (isInModalNavigation())
        VRNavigationController::addCloseButtonToViewController(*this, this, Selector::named("dismiss"), true,
                                                               BarButtonSystemItem::Done);
}

void VRDeadEndErrorController::viewDidLoad()
{
    VRViewController::viewDidLoad();
    addCloseButtonInModal();
    const Rect screen = Screen::main().bounds();
    // Applies to a view from an interface file too, whose drawn size may differ from this share of
    // the screen.
    view()->setFrame({0, 0, screen.size.width, screen.size.height * kHeightShare});
}

void VRDeadEndErrorController::viewWillAppear(bool bAnimated)
{
    VRViewController::viewWillAppear(bAnimated);
    view();  // a page told before it was ever shown has its label made now
    // A page whose view was made before it was pushed decides about its close button now.
    addCloseButtonInModal();
    // Set at each appearance, so a variant has to set its own title after calling this method.
    setTitle("Error");
    if (mMessageView) {
        mMessageView->setText(mMessage);
        view()->setNeedsLayout();
    }
}

// ----- "You're Offline"

// The reachability observer's target: a callbackable that forwards to the page while it lives.
class VRMustBeOnlineErrorController::Link final : public Object, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    // Turns false once the page is gone, so a caller that asks first can skip the callback;
    // statusChanged tests the pointer again for one that does not.
    bool canReceiveCallbacksNow() const override { return m_pPage != nullptr; }
    void statusChanged(Object* status)
    {
        if (m_pPage != nullptr)
            m_pPage->_onReachabilityStatusChanged(status);
    }
    VRMustBeOnlineErrorController* m_pPage = nullptr;  // borrowed; cleared by the page
};

const ClassInfo& VRMustBeOnlineErrorController::Link::staticClass()
{
    return defineClassOnce<Link, Object>("VRMustBeOnlineErrorLink", [](ClassInfo& cls) {
        // The selector must match the one given to VRDelegate in viewWillAppear, since the
        // callback is found by that name.
        cls.action<&Link::statusChanged>("_onReachabilityStatusChanged:");
    });
}

const ClassInfo& VRMustBeOnlineErrorController::staticClass()
{
    return defineClassOnce<VRMustBeOnlineErrorController, VRDeadEndErrorController>(
        "VRMustBeOnlineErrorController", [](ClassInfo& cls) {
            cls.action<&VRMustBeOnlineErrorController::_onReachabilityStatusChanged>("_onReachabilityStatusChanged:");
        });
}

VRMustBeOnlineErrorController::VRMustBeOnlineErrorController() : mLink(makeRef<Link>())
{
    // A plain pointer, because the page already holds the link; a counted reference back would
    // keep both alive for ever.
    mLink->m_pPage = this;
}

VRMustBeOnlineErrorController::~VRMustBeOnlineErrorController()
{
    // The link forgets the page before the observer is let go, so a status delivered during or
    // after this finds no page to call.
    mLink->m_pPage = nullptr;
    mReachabilityObserver = nullptr;
}

bool VRMustBeOnlineErrorController::isObserving() const
{
    return mReachabilityObserver != nullptr;
}

void VRMustBeOnlineErrorController::viewWillAppear(bool bAnimated)
{
    VRDeadEndErrorController::viewWillAppear(bAnimated);
    // The delegate aims at the link and not at the page, so a late status cannot reach a destroyed
    // page.
    mReachabilityObserver =
        new VRReachabilityObserver(VRDelegate(mLink.get(), Selector::named("_onReachabilityStatusChanged:")));
    setTitle("You're Offline");
    // With no back button, the user leaves when the service is reachable, or by the close button
    // inside a modal navigation.
    navigationItem().setHidesBackButton(true);
}

void VRMustBeOnlineErrorController::_onReachabilityStatusChanged(Object* status)
{
    int value = 0;
    // A status that cannot be read as a number is treated like 0: the page stays.
    if (!propertyValue(status, value) || value == 0)
        return;
    if (NavigationController* navigation = navigationController()) {
        // Popping may drop the navigation's reference, which could be the last; this one keeps the
        // page alive until the block ends.
        const Ref<VRMustBeOnlineErrorController> keep(this);
        // A pop removes whatever is on top, so a page covered by another must not ask for it.
        if (navigation->topViewController() == this)
            navigation->popViewControllerAnimated(true);
    }
}

// ----- "Maintenance"

const ClassInfo& VRServerMaintenanceNoticeController::staticClass()
{
    return defineClassOnce<VRServerMaintenanceNoticeController, VRDeadEndErrorController>(
        "VRServerMaintenanceNoticeController", [](ClassInfo& cls) {
            cls.addClassAction(Selector::named("maintenanceControllerWithHtmlData:"), [](const ClassInfo&, Object* reply, Object*) {
                return Ref<Object>(maintenanceControllerWithHtmlData(textOf(reply)));
            });
        });
}

Ref<VRServerMaintenanceNoticeController> VRServerMaintenanceNoticeController::maintenanceControllerWithHtmlData(const std::string& reply)
{
    Ref<VRServerMaintenanceNoticeController> page = loadAs<VRServerMaintenanceNoticeController>("ServerMaintenanceNotice");
    if (!page)
        return nullptr;
    const Ref<VRXmlDocument> document = VRXmlDocument::xmlDocumentWithString(reply);
    // A reply that yields no document gives an empty message, and the page still shows with its
    // title.
    page->setMessage(document ? document->getElementValue("server_interruption_notice") : std::string());
    return page;
}

void VRServerMaintenanceNoticeController::viewWillAppear(bool bAnimated)
{
    VRDeadEndErrorController::viewWillAppear(bAnimated);
    navigationItem().setHidesBackButton(true);
    setTitle("Maintenance");
    // Replaces the bold 16-point font loadView gives the label; done after the base call, which
    // makes sure the view exists.
    if (messageView() != nullptr)
        messageView()->setFont(Font::systemFont(14));
}

namespace {
// Registered before main: its interface files and the loader make them by name.
const bool s_bVRDeadEndErrorControllerRegistered = (VRDeadEndErrorController::staticClass(), VRMustBeOnlineErrorController::staticClass(),
                            VRServerMaintenanceNoticeController::staticClass(), VRDeadEndErrorView::staticClass(), true);
} // namespace
