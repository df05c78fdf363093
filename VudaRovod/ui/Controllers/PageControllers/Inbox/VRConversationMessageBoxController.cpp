// The conversation's message box.
#include "PageControllers/Inbox/VRConversationMessageBoxController.h"

#include "Forums/VRForumPost.h"
#include "Services/Bases/VRPathSegment.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "runloop/RunLoop.h"
#include "ui/Animation.h"

using namespace platform;
using namespace platform::ui;

// Sends what is typed under a conversation and holds on to it until the outcome is known.
// onBeforeFormSubmitted moves the text from the field into mSendingText; onFormSubmitted then
// drops it, while an error or a submission that never started brings it back through
// restoreSendingText. Appearing and disappearing fade the parts, and appearing also schedules a
// delayed emptying of the field, which stands back while a message is on its way.
const ClassInfo& VRConversationMessageBoxController::staticClass()
{
    return defineClassOnce<VRConversationMessageBoxController, VRFormControllerHelper>(
        "VRConversationMessageBoxController", [](ClassInfo& cls) {
            // The names by which the interface file's objects are connected; they must match the
            // ones used there.
            cls.action<&VRConversationMessageBoxController::setMessageField>("setMessageField:");
            cls.action<&VRConversationMessageBoxController::setSendButton>("setSendButton:");
            cls.action<&VRConversationMessageBoxController::setBackgroundView>("setBackgroundView:");
            cls.action<&VRConversationMessageBoxController::awakeFromNib>("awakeFromNib");
        });
}

VRConversationMessageBoxController::~VRConversationMessageBoxController()
{
    // The field's delayed emptying never runs on a box that is gone.
    RunLoop::main().cancelCalls(this);
}

void VRConversationMessageBoxController::awakeFromNib()
{
    View* box = view();
    if (box != nullptr && VudaRovod::isLargeScreen()) {
        // A large screen gets the full dashboard width and a fixed button position; a small one
        // gets a background colour and a one-line field height instead.
        box->setFrame({0, 0, VudaRovod::getDashboardBounds().size.width, kHeight});
        if (mSendButton) {
            Rect frame = mSendButton->frame();
            frame.origin.y = 4.0;
            frame.size.height = 31.0;
            mSendButton->setFrame(frame);
        }
    } else {
        if (box != nullptr)
            box->setBackgroundColour(Colour{233 / 255.0, 233 / 255.0, 233 / 255.0, 1.0});
        if (mMessageField) {
            Rect frame = mMessageField->frame();
            frame.size.height = kFieldHeight;
            mMessageField->setFrame(frame);
        }
    }
    if (mMessageField) {
        mMessageField->setMaxLines(kMaxLines);
        mMessageField->setMinLines(kMinLines);
    }
}

void VRConversationMessageBoxController::fadeTo(double alpha, bool bAnimated)
{
    const auto change = [this, alpha] {
        // The casts give the three pointers one common type, which the braced list needs. Parts
        // that are not connected are skipped.
        for (View* part : {static_cast<View*>(mMessageField.get()), static_cast<View*>(mSendButton.get()),
                           static_cast<View*>(mBackgroundView.get())})
            if (part != nullptr)
                part->setAlpha(alpha);
    };
    if (bAnimated)
        Animator::animate(kFadeSeconds, change);
    else
        change();
}

void VRConversationMessageBoxController::viewWillAppear(bool bAnimated)
{
    VRFormControllerHelper::viewWillAppear(bAnimated);
    fadeTo(1.0, bAnimated);
    // Drops an emptying still waiting from an earlier appearance, so that at most one is pending.
    // Passing this to callAfter is what lets cancelCalls find it.
    RunLoop::main().cancelCalls(this);
    RunLoop::main().callAfter(
        kEmptyFieldMicros,
        [this] {
            // While a message is on its way the field was already emptied at sending, and may hold
            // new text that must stay.
            if (mMessageField && !mSendingText)
                mMessageField->setText("");
        },
        this);
}

void VRConversationMessageBoxController::viewWillDisappear(bool bAnimated)
{
    VRFormControllerHelper::viewWillDisappear(bAnimated);
    fadeTo(0.0, bAnimated);
}

std::string VRConversationMessageBoxController::getFormSubmissionUrl() const
{
    return "discussions/" + VRPathSegment::escaped(mConversationId) + "/posts.xml";
}

std::string VRConversationMessageBoxController::singularResourceName() const
{
    return VRForumPost().getResourceName();
}

void VRConversationMessageBoxController::addHiddenParameters(VRHttpNestedQueryStringWriter& writer)
{
    // Read from the field itself, so this has to run before onBeforeFormSubmitted empties it.
    std::string body = mMessageField ? mMessageField->text() : std::string();
    // The scope lasts to the end of the method, so body is written nested under the post's
    // resource name.
    VRISerializer::Scope post(&writer, singularResourceName().c_str());
    writer.io("body", body);
}

void VRConversationMessageBoxController::onSubmitForm(Object* sender)
{
    // An empty field sends nothing and just closes the keyboard. Spaces alone count as text and
    // are sent.
    if (!mMessageField || mMessageField->text().empty()) {
        if (mMessageField)
            mMessageField->resignFirstResponder();
        return;
    }
    VRFormControllerHelper::onSubmitForm(sender);
    // Nothing went out (no session): no reply will give the text back.
    if (!isSubmitting())
        restoreSendingText();
}

void VRConversationMessageBoxController::onBeforeFormSubmitted()
{
    if (!mMessageField)
        return;
    // Saved before the field is cleared, or there would be nothing to give back.
    mSendingText = mMessageField->text();
    mMessageField->setText("");
    mMessageField->resignFirstResponder();
}

void VRConversationMessageBoxController::onFormSubmitted()
{
    mSendingText.reset();
}

void VRConversationMessageBoxController::onPresentingErrorDialog()
{
    restoreSendingText();
}

void VRConversationMessageBoxController::restoreSendingText()
{
    if (!mSendingText)
        return;
    std::string text = std::move(*mSendingText);
    // Cleared at once, so a second call finds nothing and cannot insert the text twice.
    mSendingText.reset();
    if (!mMessageField)
        return;
    const std::string typedSince = mMessageField->text();
    // If "Hello" failed and "again" was typed meanwhile, the field reads "Hello again".
    mMessageField->setText(typedSince.empty() ? text : text + " " + typedSince);
}

namespace {
// Registered before main: the conversation page loads it by name.
const bool s_bVRConversationMessageBoxControllerRegistered = (VRConversationMessageBoxController::staticClass(), true);
} // namespace
