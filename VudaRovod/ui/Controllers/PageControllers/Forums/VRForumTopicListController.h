// The game's forums ("ForumTopicList", titled "Forums & Chat"): its topics, and a row without an
// id that stands for the chat rooms. A topic opens its thread list; the chat row the global rooms.
#pragma once

#include "ControllerHelpers/VRTableSequenceControllerHelper.h"

class VRForumTopicListController : public VRTableSequenceControllerHelper {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kTitle = "Forums & Chat";
    static constexpr const char* kNoTopics = "There are no available discussions";

    VRForumTopicListController() = default;

    // Loads "ForumTopicList".
    static platform::Ref<VRForumTopicListController> topicBrowser();

    void viewWillAppear(bool bAnimated) override;
    const platform::ClassInfo* getService() override;
    void populateResourceMap(VRResourceControllerMap& map) override;
    // The page's game, else the running game.
    void doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    bool usePlainTableSectionHeaders() override { return true; }
    std::string getNoDataFoundMessage() override { return kNoTopics; }
    void onCellWasClicked(platform::Object* resource, IndexPath indexPath) override;
};
