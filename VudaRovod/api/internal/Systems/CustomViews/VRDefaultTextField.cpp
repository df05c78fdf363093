// Text fields that manage their scroll view.
#include "CustomViews/VRDefaultTextField.h"

#include "ControllerHelpers/VRDashboardScreen.h"
#include "NSCategories/VRWindowCategory.h"
#include "notify/NotificationCenter.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/Animation.h"
#include "ui/Keyboard.h"
#include "ui/Properties.h"

using namespace platform;
using namespace platform::ui;

// Gives a text field two optional behaviours, closing the keyboard on Return and keeping the field
// visible in an enclosing scroll view. Turning a flag on makes a delegate object that the field
// owns and that receives its editing callbacks. When editing begins, the delegate scrolls the
// field into view and subscribes to the keyboard notifications. The show handler saves the scroll
// view's height and shrinks it, and the hide handler unsubscribes and puts the saved height back.
const ClassInfo& VRDefaultTextField::staticClass()
{
    return defineClassOnce<VRDefaultTextField, TextField>("VRDefaultTextField", [](ClassInfo& cls) {
        addSetter(cls, "setCloseKeyboardOnReturn:", &VRDefaultTextField::setCloseKeyboardOnReturn);
        addSetter(cls, "setManageScrollViewOnFocus:", &VRDefaultTextField::setManageScrollViewOnFocus);
    });
}

namespace {
// Registered before main: interface files name the class.
const bool s_bVRDefaultTextFieldRegistered = (VRDefaultTextField::staticClass(), true);
} // namespace

VRDefaultTextFieldDelegate::~VRDefaultTextFieldDelegate()
{
    // The registered callbacks capture this object, so the registration must not outlive it.
    if (m_bObserving)
        NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

ScrollView* VRDefaultTextFieldDelegate::scrollView() const
{
    View* parent = m_pOwner->superview();
    if (auto* scroll = dynamic_cast<ScrollView*>(parent))
        return scroll;
    // The search stops two levels up. A field nested deeper gets null, and the callers then leave
    // the layout alone.
    return parent != nullptr ? dynamic_cast<ScrollView*>(parent->superview()) : nullptr;
}

void VRDefaultTextFieldDelegate::scrollOwnerIntoView(ScrollView& scroll)
{
    Rect rect = m_pOwner->frame();
    View* parent = m_pOwner->superview();
    // The field's frame is relative to its direct superview, so a container in between adds its
    // own origin: a field at y 20 in a container at y 300 is scrolled to as y 320.
    if (parent != nullptr && parent != &scroll)
        rect = rect.offsetBy(parent->frame().origin.x, parent->frame().origin.y);
    scroll.scrollRectToVisible(rect, true);
}

void VRDefaultTextFieldDelegate::textFieldDidBeginEditing(TextField&)
{
    if (!manageScrollViewOnFocus)
        return;
    if (ScrollView* scroll = scrollView())
        scrollOwnerIntoView(*scroll);
    // Listened to from now until the keyboard goes, even when the focus moves to another field.
    if (!m_bObserving) {
        // Set until the keyboard hides, so that editing which begins again meanwhile does not
        // register a second pair of callbacks.
        m_bObserving = true;
        NotificationCenter& centre = NotificationCenter::defaultCenter();
        centre.addObserver(this, KEYBOARD_DID_SHOW_NOTIFICATION, nullptr,
                           [this](const Notification& notification) { keyboardDidShow(notification); });
        centre.addObserver(this, KEYBOARD_DID_HIDE_NOTIFICATION, nullptr, [this](const Notification&) { keyboardDidHide(); });
    }
}

bool VRDefaultTextFieldDelegate::textFieldShouldReturn(TextField& field)
{
    if (closeKeyboardOnReturn)
        field.resignFirstResponder();
    return true;
}

void VRDefaultTextFieldDelegate::keyboardDidShow(const Notification& notification)
{
    // A repeated notification must stop here, or the shrunken height would be saved as the full
    // one. The editing check matters because the subscription outlasts the focus, and another
    // field may be the one being edited.
    if (mIsKeyboardShown || !manageScrollViewOnFocus || !m_pOwner->isEditing())
        return;
    ScrollView* scroll = scrollView();
    if (scroll == nullptr)
        return;
    mIsKeyboardShown = true;
    const Rect frame = scroll->frame();
    mViewHeightWithoutKeyboard = frame.size.height;
    const double keyboard = VRWindowCategory::VRgetKeyboardSize(notification.userInfo()).height;
    const View* parent = scroll->superview();
    const double top = parent != nullptr ? parent->convertPointTo(frame.origin, nullptr).y : frame.origin.y;
    // With a dashboard 768 high, a keyboard of 352 and a scroll view starting at 100, 316 points
    // remain.
    const double height = VRDashboardScreen::dashboardBounds().size.height - keyboard - top;
    Animator::animate(kResizeSeconds, [scroll, frame, height] { scroll->setFrame({frame.origin, {frame.size.width, height}}); });
    scrollOwnerIntoView(*scroll);
}

void VRDefaultTextFieldDelegate::keyboardDidHide()
{
    // Done before the check below, because the subscription exists even when nothing was shrunk.
    NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
    m_bObserving = false;
    if (!mIsKeyboardShown)
        return;
    mIsKeyboardShown = false;
    // The flag is not consulted, so a scroll view shrunk earlier is restored even if the flag was
    // turned off meanwhile.
    if (ScrollView* scroll = scrollView()) {
        const Rect frame = scroll->frame();
        const double height = mViewHeightWithoutKeyboard;
        Animator::animate(kResizeSeconds, [scroll, frame, height] { scroll->setFrame({frame.origin, {frame.size.width, height}}); });
    }
}

VRDefaultTextField::~VRDefaultTextField()
{
    // The owned delegate is destroyed before the base class, so the base's pointer is cleared
    // first. A different delegate set since then is left in place.
    if (mIntermediateDelegate && delegate() == mIntermediateDelegate.get())
        setDelegate(nullptr);
}

VRDefaultTextFieldDelegate& VRDefaultTextField::delegateMadeOnDemand()
{
    (void)s_bVRDefaultTextFieldRegistered;
    if (!mIntermediateDelegate) {
        mIntermediateDelegate = std::make_unique<VRDefaultTextFieldDelegate>(*this);
        setDelegate(mIntermediateDelegate.get());
    }
    return *mIntermediateDelegate;
}

void VRDefaultTextField::setCloseKeyboardOnReturn(bool b)
{
    // Turning the flag off before a delegate exists creates nothing, as the getter already reads
    // false.
    if (b || mIntermediateDelegate)
        delegateMadeOnDemand().closeKeyboardOnReturn = b;
}

void VRDefaultTextField::setManageScrollViewOnFocus(bool b)
{
    if (b || mIntermediateDelegate)
        delegateMadeOnDemand().manageScrollViewOnFocus = b;
}
