// A game's forums: its topics, the threads of a topic, the posts of a thread, replying, new
// threads, and following or leaving a thread.
#pragma once

#include "Services/Bases/VRService.h"

#include "Common/VRDelegate.h"

#include <optional>
#include <string>

class VRForumService final : public VRService {
    PLATFORM_OBJECT_CLASS()
public:
    VRForumService() = default;

    static void initializeService();
    static void shutdownService();
    static VRForumService& sharedInstance();
    // VRForumTopic, VRForumThread and VRForumPost.
    void populateKnownResources(VRResourceNameMap& map) override;

    // GET "client_applications/ID/forums.xml": the running game's when the id is none or empty.
    static void getTopicsForApplication(const std::optional<std::string>& clientApplicationId, const VRDelegate& onSuccess,
                                        const VRDelegate& onFailure);
    static void getThreadsForTopic(const std::string& topicId, int page, const VRDelegate& onSuccess, const VRDelegate& onFailure);
    static void getPostsForThread(const std::string& threadId, int page, const VRDelegate& onSuccess, const VRDelegate& onFailure);
    static void replyToThread(const std::string& threadId, const std::string& body, const VRDelegate& onSuccess,
                              const VRDelegate& onFailure);
    static void postNewThreadInTopic(const std::string& topicId, const std::string& subject, const std::string& body,
                                     const VRDelegate& onSuccess, const VRDelegate& onFailure);
    static void subscribeToThread(const std::string& threadId, const std::string& topicId, const VRDelegate& onSuccess,
                                  const VRDelegate& onFailure);
    static void unsubscribeFromThread(const std::string& threadId, const std::string& topicId, const VRDelegate& onSuccess,
                                      const VRDelegate& onFailure);
};
