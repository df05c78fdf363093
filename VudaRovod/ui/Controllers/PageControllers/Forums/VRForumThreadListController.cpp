// The thread list.
#include "PageControllers/Forums/VRForumThreadListController.h"

#include "PageControllers/Forums/VRForumThreadViewController.h"
#include "PageControllers/Forums/VRPostNewMessage.h"

#include "ControllerLoader/VRControllerLoader.h"
#include "Forums/VRForumService.h"
#include "Forums/VRForumThread.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/NavigationController.h"

using namespace platform;
using namespace platform::ui;

// Shows the threads of one forum topic and leads on to a single thread or to the form for a new
// one. threadBrowser loads the page and hands it the topic, which has to be set before rows are
// requested, because the request is built from the topic's id. One flag ties leaving for the form
// to coming back: _post sets it, shouldAlwaysRefreshWhenShown reports it while the page is
// returning, and viewDidAppear clears it.
const ClassInfo& VRForumThreadListController::staticClass()
{
    return defineClassOnce<VRForumThreadListController, VRTableSequenceControllerHelper>(
        "VRForumThreadListController", [](ClassInfo& cls) {
            cls.action<&VRForumThreadListController::_post>("_post");
            cls.addClassAction(Selector::named("threadBrowser:"), [](const ClassInfo&, Object* topic, Object*) {
                return Ref<Object>(threadBrowser(dynamic_cast<VRForumTopic*>(topic)));
            });
        });
}

Ref<VRForumThreadListController> VRForumThreadListController::threadBrowser(VRForumTopic* topic)
{
    Ref<ViewController> loaded = VRControllerLoader::load("ForumThreadList", nullptr);
    Ref<VRForumThreadListController> page(dynamic_cast<VRForumThreadListController*>(loaded.get()));
    // A failed load or a page of another class leaves this null, and the caller gets null back.
    if (page)
        page->setTopic(topic);
    return page;
}

void VRForumThreadListController::viewDidLoad()
{
    VRTableSequenceControllerHelper::viewDidLoad();
    Ref<BarButtonItem> compose = BarButtonItem::withSystemItem(BarButtonSystemItem::Compose);
    compose->setTarget(this, Selector::named("_post"));
    navigationItem().setRightBarButtonItem(compose);
}

void VRForumThreadListController::viewWillAppear(bool bAnimated)
{
    if (mTopic)
        setTitle(mTopic->m_sTitle.value_or(""));
    VRTableSequenceControllerHelper::viewWillAppear(bAnimated);
}

void VRForumThreadListController::viewDidAppear(bool bAnimated)
{
    VRTableSequenceControllerHelper::viewDidAppear(bAnimated);
    // Cleared last, so the flag still reads true all through viewWillAppear and the base class's
    // viewDidAppear. Clearing it sooner would hide the new post from a refresh check made there.
    mJustPostedNewThread = false;
}

void VRForumThreadListController::_post()
{
    NavigationController* navigation = navigationController();
    if (navigation == nullptr || !mTopic)
        return;
    // Set only once a topic and a navigation controller are known, so a call that stops above asks
    // for no reload.
    mJustPostedNewThread = true;
    if (Ref<VRPostNewMessage> form = VRPostNewMessage::postNewMessageInTopic(mTopic.get()))
        navigation->pushViewController(form.get(), true);
}

const ClassInfo* VRForumThreadListController::getService()
{
    return &VRForumService::staticClass();
}

void VRForumThreadListController::populateResourceMap(VRResourceControllerMap& map)
{
    map.addResource(VRForumThread::staticClass(), "ForumThread");
}

void VRForumThreadListController::doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    // Pages are counted from 1, so the plain index action is page 1.
    doIndexActionWithPage(1, onSuccess, onFailure);
}

void VRForumThreadListController::doIndexActionWithPage(unsigned page, const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    // Without a topic no request goes out and neither delegate is called.
    if (!mTopic)
        return;
    VRForumService::getThreadsForTopic(mTopic->resourceId(), static_cast<int>(page), onSuccess, onFailure);
}

void VRForumThreadListController::onCellWasClicked(Object* resource, IndexPath)
{
    auto* thread = dynamic_cast<VRForumThread*>(resource);
    NavigationController* navigation = navigationController();
    // The cast also gives null for a row whose resource is not a thread, and such a tap does
    // nothing.
    if (thread == nullptr || navigation == nullptr)
        return;
    if (Ref<VRForumThreadViewController> view = VRForumThreadViewController::threadView(thread, mTopic.get()))
        navigation->pushViewController(view.get(), true);
}

namespace {
// The comma drops the class reference and keeps true; the initializer exists to run staticClass at
// program start.
const bool s_bVRForumThreadListControllerRegistered = (VRForumThreadListController::staticClass(), true);
} // namespace
