// Private conversations: starting one with a user, posting a message, a conversation's history
// and deleting one. Their messages are forum posts.
#pragma once

#include "Services/Bases/VRService.h"

#include "Common/VRDelegate.h"

#include <string>

class VRConversationService final : public VRService {
    PLATFORM_OBJECT_CLASS()
public:
    VRConversationService() = default;

    static void initializeService();
    static void shutdownService();
    static VRConversationService& sharedInstance();
    // VRConversation and VRForumPost.
    void populateKnownResources(VRResourceNameMap& map) override;

    static void startConversationWithUser(const std::string& userId, const VRDelegate& onSuccess, const VRDelegate& onFailure);
    static void postMessage(const std::string& message, const std::string& conversationId, const VRDelegate& onSuccess,
                            const VRDelegate& onFailure);
    static void getConversationHistory(const std::string& conversationId, int page, const VRDelegate& onSuccess,
                                       const VRDelegate& onFailure);
    // POST "discussions/ID/delete.xml" with the running game's id.
    static void deleteConversation(const std::string& conversationId, const VRDelegate& onSuccess, const VRDelegate& onFailure);
};
