// The new message form.
#include "PageControllers/Forums/VRPostNewMessage.h"

#include "Common/VRPageAlert.h"
#include "PageControllers/Forums/VRForumThreadViewController.h"

#include "ControllerLoader/VRControllerLoader.h"
#include "Services/Bases/VRPathSegment.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/NavigationController.h"

using namespace platform;
using namespace platform::ui;

// Writes either a new thread in a topic or a reply in a thread, with one form for both. Whether
// mThread is set decides everything that differs: the title, the field that gets the keyboard, the
// address, the parameters and the checks. The two factories set the topic and thread first, then
// bring up the view, then show or hide the subject. On submission the texts are checked before the
// base class sends them, and onFormSubmitted refreshes the thread below and leaves the form.
const ClassInfo& VRPostNewMessage::staticClass()
{
    return defineClassOnce<VRPostNewMessage, VRFormControllerHelper>("VRPostNewMessage", [](ClassInfo& cls) {
        cls.action<&VRPostNewMessage::setSubjectView>("setSubjectView:");
        cls.action<&VRPostNewMessage::setBodyView>("setBodyView:");
        cls.action<&VRPostNewMessage::setSubjectField>("setSubjectField:");
        cls.action<&VRPostNewMessage::setBodyField>("setBodyField:");
        cls.addClassAction(Selector::named("postNewMessageInTopic:"), [](const ClassInfo&, Object* topic, Object*) {
            return Ref<Object>(postNewMessageInTopic(dynamic_cast<VRForumTopic*>(topic)));
        });
        cls.addClassAction(Selector::named("postNewMessageInThread:topic:"), [](const ClassInfo&, Object* thread, Object* topic) {
            return Ref<Object>(postNewMessageInThread(dynamic_cast<VRForumThread*>(thread), dynamic_cast<VRForumTopic*>(topic)));
        });
    });
}

Ref<VRPostNewMessage> VRPostNewMessage::postNewMessageInTopic(VRForumTopic* topic)
{
    Ref<ViewController> loaded = VRControllerLoader::load("PostNewMessage", nullptr);
    Ref<VRPostNewMessage> form(dynamic_cast<VRPostNewMessage*>(loaded.get()));
    if (!form)
        return nullptr;
    form->setTopic(topic);
    // Asked for only to bring the view up: toggleSubjectView does nothing while the subject and
    // body views are unconnected.
    form->view();
    form->toggleSubjectView(true);
    return form;
}

Ref<VRPostNewMessage> VRPostNewMessage::postNewMessageInThread(VRForumThread* thread, VRForumTopic* topic)
{
    Ref<ViewController> loaded = VRControllerLoader::load("PostNewMessage", nullptr);
    Ref<VRPostNewMessage> form(dynamic_cast<VRPostNewMessage*>(loaded.get()));
    if (!form)
        return nullptr;
    form->setTopic(topic);
    // Setting the thread is what turns the form into a reply.
    form->setThread(thread);
    form->view();
    form->toggleSubjectView(false);
    return form;
}

void VRPostNewMessage::toggleSubjectView(bool bVisible)
{
    // Hidden differing from the wanted visibility means the state is already right: not hidden and
    // wanted visible is false against true, so nothing moves. This makes repeated calls harmless
    // to the layout.
    if (!mSubjectView || !mBodyView || mSubjectView->isHidden() != bVisible)
        return;
    const double subjectHeight = mSubjectView->frame().size.height;
    Rect body = mBodyView->frame();
    // Taken before the top edge moves. With a subject 40 high and a body whose bottom is at 200,
    // showing the subject puts the body at 40 with a height of 160.
    const double bottom = body.maxY();
    if (bVisible) {
        mSubjectView->setHidden(false);
        body.origin.y = subjectHeight;
    } else {
        mSubjectView->setHidden(true);
        body.origin.y = kMessageTopWithoutSubject;
    }
    // The bottom edge stays where it was.
    body.size.height = bottom - body.origin.y;
    mBodyView->setFrame(body);
}

void VRPostNewMessage::viewDidLoad()
{
    VRFormControllerHelper::viewDidLoad();
    Ref<BarButtonItem> post = BarButtonItem::withTitle("Post", BarButtonItemStyle::Plain);
    post->setTarget(this, Selector::named("onSubmitForm:"));
    navigationItem().setRightBarButtonItem(post);
}

void VRPostNewMessage::viewDidAppear(bool bAnimated)
{
    VRFormControllerHelper::viewDidAppear(bAnimated);
    setTitle(mThread ? "Reply" : "New Post");
    // A reply has its subject hidden, so the keyboard goes to the body; a new thread starts at the
    // subject.
    if (mThread) {
        if (mBodyField)
            mBodyField->becomeFirstResponder();
    } else if (mSubjectField) {
        mSubjectField->becomeFirstResponder();
    }
}

std::string VRPostNewMessage::getFormSubmissionUrl() const
{
    // A reply to thread 12 goes to "discussions/12/posts.xml"; a new thread in topic 7 goes to
    // "topics/7/discussions.xml".
    if (mThread)
        return "discussions/" + VRPathSegment::escaped(mThread->resourceId()) + "/posts.xml";
    return "topics/" + VRPathSegment::escaped(mTopic ? mTopic->resourceId() : std::string()) + "/discussions.xml";
}

void VRPostNewMessage::addHiddenParameters(VRHttpNestedQueryStringWriter& parameters)
{
    std::string body = bodyText();
    if (mThread) {
        // The scope names the group its fields belong to and lasts to the end of the branch, so
        // the io calls must stay inside it.
        VRISerializer::Scope post(&parameters, "post");
        parameters.io("body", body);
    } else {
        std::string subject = subjectText();
        VRISerializer::Scope discussion(&parameters, "discussion");
        parameters.io("subject", subject);
        parameters.io("body", body);
    }
}

void VRPostNewMessage::onSubmitForm(Object* sender)
{
    // A reply has no subject to check. The subject is tested before the body and each failure
    // returns, so a form with both empty shows one alert, about the subject.
    if (!mThread && subjectText().empty()) {
        mLastAlert = VRPageAlert::show(*this, kIncompleteTitle, kNoSubject, "Ok");
        return;
    }
    if (bodyText().empty()) {
        mLastAlert = VRPageAlert::show(*this, kIncompleteTitle, kNoBody, "Ok");
        return;
    }
    VRFormControllerHelper::onSubmitForm(sender);
}

void VRPostNewMessage::onFormSubmitted()
{
    NavigationController* navigation = navigationController();
    if (navigation == nullptr)
        return;
    // Popping lets go of the stack's reference to the form, so this one keeps the object alive
    // until the method has returned.
    const Ref<VRPostNewMessage> keep(this);
    const auto& stack = navigation->viewControllers();
    // Starts at 1 so that i - 1 is always a valid index. In a stack of topics, threads, thread and
    // form, the form is found at 3 and the thread page at 2 is reloaded. Over a thread list the
    // cast gives null; that page refreshes through its own flag.
    for (size_t i = 1; i < stack.size(); ++i) {
        if (stack[i].get() == this) {
            if (auto* below = dynamic_cast<VRForumThreadViewController*>(stack[i - 1].get()))
                below->reloadDataFromServer();
            break;
        }
    }
    // Comes after the search, because the form must still be on the stack to be found there.
    navigation->popViewControllerAnimated(true);
}

namespace {
// Runs staticClass at program start, which makes the form and its setters known by name.
const bool s_bVRPostNewMessageRegistered = (VRPostNewMessage::staticClass(), true);
} // namespace
