// An announcement: a thread of the game's announcement forum with its importance, whether the
// player has read it, its text (the body of its post) and the game it points to, if any.
#pragma once

#include "Forums/VRForumPost.h"
#include "Forums/VRForumThread.h"

#include <optional>
#include <string>

class VRAnnouncement final : public VRForumThread {
    PLATFORM_OBJECT_CLASS()
public:
    VRAnnouncement() = default;

    std::string getResourceName() const override { return "discussion"; }
    // The thread's rows, then "important", "unread", "post" and "linked_client_application_id".
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return ""; }

    // Before 0 when this one is later: sorting with it puts the latest first; an announcement
    // without a date counts as the oldest.
    int compareByDate(const VRAnnouncement& other) const;
    // Keeps only the post's body.
    void setPost(VRForumPost* post);

    void setIsUnread(bool unread) { m_bIsUnread = unread; }
    void setIsImportant(bool important) { m_bIsImportant = important; }

    bool m_bIsImportant = false;                           // "important", written "true" or "false"
    bool m_bIsUnread = false;                              // "unread", written "true" or "false"
    std::optional<std::string> m_sBody;                    // the body of "post"
    std::optional<std::string> m_sLinkedClientApplicationId;  // "linked_client_application_id"
};
