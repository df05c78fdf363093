// A post of a forum thread or of a private conversation: its text, author, time, the thread or
// conversation it belongs to and which of the two that is. The presence connection reads the
// posts it receives as these.
#pragma once

#include "Services/Bases/VRResource.h"
#include "USer/VRUser.h"

#include <optional>
#include <string>

class VRForumPost final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    VRForumPost() = default;

    std::string getResourceName() const override { return "post"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return "post_discovered"; }

    const std::optional<std::string>& body() const { return m_sBody; }
    VRUser* author() const { return m_pAuthor.get(); }
    // Seconds since 1970; read and written in the Rails form.
    const std::optional<double>& date() const { return m_date; }
    const std::optional<std::string>& discussionId() const { return m_sDiscussionId; }
    // The post belongs to a private conversation, not a forum thread.
    bool isDiscussionConversation() const { return m_bIsDiscussionConversation; }

    void setBody(std::optional<std::string> body) { m_sBody = std::move(body); }
    void setAuthor(platform::Ref<VRUser> author) { m_pAuthor = std::move(author); }
    void setDate(std::optional<double> date) { m_date = date; }
    void setDiscussionId(std::optional<std::string> id) { m_sDiscussionId = std::move(id); }
    void setIsDiscussionConversation(bool conversation) { m_bIsDiscussionConversation = conversation; }

private:
    std::optional<std::string> m_sBody;          // "body"
    platform::Ref<VRUser> m_pAuthor;             // "user"
    std::optional<double> m_date;                // "created_at"
    std::optional<std::string> m_sDiscussionId;  // "discussion_id"
    bool m_bIsDiscussionConversation = false;    // "is_discussion_conversation", read only
};
