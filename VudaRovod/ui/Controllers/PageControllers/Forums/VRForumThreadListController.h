// The threads of one forum topic ("ForumThreadList", titled after the topic), page by page, with
// the compose button that opens the new-thread form; the list reloads once when the player comes
// back from that form.
#pragma once

#include "ControllerHelpers/VRTableSequenceControllerHelper.h"
#include "Forums/VRForumTopic.h"

class VRForumThreadListController : public VRTableSequenceControllerHelper {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kNoThreads = "There are no discussions";

    VRForumThreadListController() = default;

    // Loads "ForumThreadList" for the topic.
    static platform::Ref<VRForumThreadListController> threadBrowser(VRForumTopic* topic);

    VRForumTopic* topic() const { return mTopic.get(); }
    void setTopic(VRForumTopic* topic) { mTopic.reset(topic); }
    bool justPostedNewThread() const { return mJustPostedNewThread; }

    // The compose button: the new-thread form for the topic.
    void _post();

    void viewDidLoad() override;
    void viewWillAppear(bool bAnimated) override;
    void viewDidAppear(bool bAnimated) override;
    bool shouldAlwaysRefreshWhenShown() override { return mJustPostedNewThread; }
    const platform::ClassInfo* getService() override;
    void populateResourceMap(VRResourceControllerMap& map) override;
    void doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    void doIndexActionWithPage(unsigned page, const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    bool usePlainTableSectionHeaders() override { return true; }
    std::string getNoDataFoundMessage() override { return kNoThreads; }
    void onCellWasClicked(platform::Object* resource, IndexPath indexPath) override;

private:
    platform::Ref<VRForumTopic> mTopic;
    bool mJustPostedNewThread = false;  // the player left for the new-thread form
};
