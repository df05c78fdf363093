// The chat room's message box.
#include "PageControllers/Chat/VRChatRoomMessageBoxController.h"

#include "Chat/VRChatRoom.h"
#include "ImageManagement/VRImageLoader.h"
#include "NSCategories/VRWindowCategory.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/Animation.h"
#include "ui/Keyboard.h"

using namespace platform;
using namespace platform::ui;

// Takes a chat message from the field to the service and keeps a copy until its fate is known.
// onSubmitForm passes a non-empty text to the form helper, onBeforeFormSubmitted moves it from the
// field into mPendingMessage, and restorePendingMessage puts it back when an error is presented or
// nothing was submitted. Separately, the keyboard notifications drive the image and position of
// the keyboard button. They are observed from viewWillAppear to viewWillDisappear, and
// mObservingKeyboard keeps adding and removing the observers in pairs.
const ClassInfo& VRChatRoomMessageBoxController::staticClass()
{
    return defineClassOnce<VRChatRoomMessageBoxController, VRFormControllerHelper>(
        "VRChatRoomMessageBoxController", [](ClassInfo& cls) {
            cls.action<&VRChatRoomMessageBoxController::setTextEntryField>("setTextEntryField:");
            cls.action<&VRChatRoomMessageBoxController::setHideKeyboardButton>("setHideKeyboardButton:");
            cls.action<&VRChatRoomMessageBoxController::setBackgroundView>("setBackgroundView:");
            cls.action<&VRChatRoomMessageBoxController::toggleKeyboardNow>("toggleKeyboardNow");
        });
}

VRChatRoomMessageBoxController::~VRChatRoomMessageBoxController()
{
    // The observer blocks hold a bare pointer to the box, so they must be gone before it is, even
    // when no viewWillDisappear came first.
    stopObservingKeyboard();
}

std::string VRChatRoomMessageBoxController::singularResourceName() const
{
    return makeRef<VRChatMessage>()->getResourceName();
}

void VRChatRoomMessageBoxController::populateViewDataMap(VRViewDataMap& map)
{
    // Ties the message attribute to the view with tag 1, the text field.
    map.addFieldReference("message", 1);
}

void VRChatRoomMessageBoxController::viewDidLoad()
{
    VRFormControllerHelper::viewDidLoad();
    view()->setFrame({0, 0, VudaRovod::getDashboardBounds().size.width, kHeight});
    if (mTextEntryField) {
        Rect field = mTextEntryField->frame();
        // The lift is relative to the frame as loaded, while the height is absolute: a field at y
        // 6 ends at y 4 with height 35, whatever its height was.
        field.origin.y -= kFieldLift;
        field.size.height = kFieldHeight;
        mTextEntryField->setFrame(field);
    }
    view()->setBackgroundColour(Colour::clear());
    mIsKeyboardShown = false;
}

void VRChatRoomMessageBoxController::fadeTo(double alpha, bool bAnimated)
{
    const Ref<TextField> field = mTextEntryField;
    const Ref<Button> button = mHideKeyboardButton;
    const Ref<ImageView> background = mBackgroundView;
    // The views are held by the block, not the box: a box let go meanwhile is never reached.
    const auto changes = [field, button, background, alpha] {
        // The casts give the three pointers one type, which the braced list needs. An outlet that
        // was not connected is null and is passed over.
        for (View* view : {static_cast<View*>(field.get()), static_cast<View*>(button.get()), static_cast<View*>(background.get())})
            if (view != nullptr)
                view->setAlpha(alpha);
    };
    if (bAnimated)
        Animator::animate(kFadeSeconds, changes);
    else
        changes();
}

void VRChatRoomMessageBoxController::viewWillAppear(bool bAnimated)
{
    VRFormControllerHelper::viewWillAppear(bAnimated);
    fadeTo(1.0, bAnimated);
    // Two appearances with no disappearance between them would otherwise add a second pair of
    // observers and overwrite the ids of the first, which could then not be removed.
    if (!mObservingKeyboard) {
        NotificationCenter& centre = NotificationCenter::defaultCenter();
        // Removed by their ids: the form's own observers go by the box's address.
        mKeyboardShowObserver = centre.addObserver(nullptr, KEYBOARD_WILL_SHOW_NOTIFICATION, nullptr,
                                                   [this](const Notification& n) { _KeyboardWillShow(n); });
        mKeyboardHideObserver = centre.addObserver(nullptr, KEYBOARD_WILL_HIDE_NOTIFICATION, nullptr,
                                                   [this](const Notification& n) { _KeyboardWillHide(n); });
        mObservingKeyboard = true;
    }
}

void VRChatRoomMessageBoxController::viewWillDisappear(bool bAnimated)
{
    VRFormControllerHelper::viewWillDisappear(bAnimated);
    fadeTo(0.0, bAnimated);
    stopObservingKeyboard();
}

void VRChatRoomMessageBoxController::stopObservingKeyboard()
{
    // Both viewWillDisappear and the destructor come here, so the second call must find nothing to
    // do.
    if (!mObservingKeyboard)
        return;
    NotificationCenter& centre = NotificationCenter::defaultCenter();
    centre.removeObserver(mKeyboardShowObserver);
    centre.removeObserver(mKeyboardHideObserver);
    mObservingKeyboard = false;
}

void VRChatRoomMessageBoxController::_KeyboardWillShow(const Notification&)
{
    // The shift below is relative, so a repeated notification must not apply it again. A button at
    // y 10 goes to 13 on the first show, stays there on further ones, and returns to 10 on the
    // hide.
    if (mIsKeyboardShown)
        return;
    mIsKeyboardShown = true;
    if (mHideKeyboardButton) {
        mHideKeyboardButton->setNormalImage(VRImageLoader::loadImage(kKeyboardDownImage));
        Rect frame = mHideKeyboardButton->frame();
        frame.origin.y += kButtonShift;
        mHideKeyboardButton->setFrame(frame);
    }
}

void VRChatRoomMessageBoxController::_KeyboardWillHide(const Notification&)
{
    // A hide with no show before it would lift the button 3 points above its place.
    if (!mIsKeyboardShown)
        return;
    mIsKeyboardShown = false;
    if (mHideKeyboardButton) {
        mHideKeyboardButton->setNormalImage(VRImageLoader::loadImage(kKeyboardUpImage));
        Rect frame = mHideKeyboardButton->frame();
        frame.origin.y -= kButtonShift;
        mHideKeyboardButton->setFrame(frame);
    }
}

void VRChatRoomMessageBoxController::toggleKeyboardNow()
{
    if (!mTextEntryField)
        return;
    // Only the responder changes here. The button's image and place follow in the two keyboard
    // handlers, so they also stay right when the keyboard is moved by something other than this
    // button.
    if (mTextEntryField->isFirstResponder())
        mTextEntryField->resignFirstResponder();
    else
        mTextEntryField->becomeFirstResponder();
}

void VRChatRoomMessageBoxController::onSubmitForm(Object* sender)
{
    if (!mTextEntryField || mTextEntryField->text().empty())
        return;
    VRFormControllerHelper::onSubmitForm(sender);
    // Nothing went (no session): no reply will bring the message back.
    if (!isSubmitting())
        restorePendingMessage();
}

void VRChatRoomMessageBoxController::onBeforeFormSubmitted()
{
    if (!mTextEntryField)
        return;
    // The copy must be taken before the field is emptied, as it is what restorePendingMessage
    // gives back.
    mPendingMessage = mTextEntryField->text();
    mTextEntryField->setText("");
}

void VRChatRoomMessageBoxController::onPresentingErrorDialog()
{
    restorePendingMessage();
}

void VRChatRoomMessageBoxController::restorePendingMessage()
{
    // With nothing pending the field is left alone, so a second call for the same message does not
    // insert it twice.
    if (mPendingMessage.empty() || !mTextEntryField)
        return;
    const std::string typedSince = mTextEntryField->text();
    // With "hello" pending and "are you there" typed since, the field reads "hello are you there".
    // With nothing typed it reads "hello", without a trailing space.
    mTextEntryField->setText(typedSince.empty() ? mPendingMessage : mPendingMessage + " " + typedSince);
    mPendingMessage.clear();
}

namespace {
// The comma expression calls staticClass() for its effect, defining the class while static objects
// are initialised. The bool only gives that call a place to run.
const bool s_bVRChatRoomMessageBoxControllerRegistered = (VRChatRoomMessageBoxController::staticClass(), true);
} // namespace
