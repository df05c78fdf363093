// A forum thread or a private conversation the player follows: its kind, ids, title and summary,
// its activity and unread posts, and the thread, conversation or other party it concerns.
#pragma once

#include "Conversation/VRConversation.h"
#include "Forums/VRForumThread.h"
#include "Services/Bases/VRResource.h"
#include "USer/VRUser.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class VRSubscription final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    enum Type { kForumThread = 0, kConversation = 1 };

    VRSubscription() = default;

    std::string getResourceName() const override { return "subscription"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return ""; }

    // "Forum" and "Conversation" set the type; any other text keeps it.
    void setTypeFromString(std::string_view text);
    bool isForumThread() const { return m_nType == kForumThread; }
    bool isConversation() const { return m_nType == kConversation; }

    void setType(int type) { m_nType = type; }
    void setUnreadCount(uint64_t count) { m_nUnreadCount = count; }

    int m_nType = kForumThread;                     // "discussion_type", written "Forum" or "Conversation"
    std::optional<std::string> m_sDiscussionId;     // "discussion_id"
    std::optional<std::string> m_sSummary;          // "summary"
    std::optional<std::string> m_sTitle;            // "title"
    std::optional<double> m_lastActivity;           // "updated_at", seconds since 1970, Rails form
    std::optional<double> m_lastViewed;             // "last_viewed_at", Rails form
    uint64_t m_nUnreadCount = 0;                    // "unread_count": a negative one reads as 0, a huge one as the largest
    bool m_bLocked = false;                         // "locked", written "true" or "false"
    std::optional<std::string> m_sTopicId;          // "topic_id", the forum topic of a thread
    platform::Ref<VRUser> m_pOtherUser;             // "user", the other party of a conversation
    platform::Ref<VRForumThread> m_pDiscussion;     // "discussion"
    platform::Ref<VRConversation> m_pConversation;  // "conversation"
};
