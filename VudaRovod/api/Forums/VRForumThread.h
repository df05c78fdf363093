// A thread of a forum topic (a "discussion" in replies): its subject, the author of its latest
// post, when it last changed and its flags. Announcements are threads too.
#pragma once

#include "Services/Bases/VRResource.h"
#include "USer/VRUser.h"

#include <cstdint>
#include <optional>
#include <string>

class VRForumThread : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    VRForumThread() = default;

    std::string getResourceName() const override { return "discussion"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return ""; }

    // The thread's rows (subject, author, date, locked, post count, sticky, subscribed), which the
    // announcement's table starts from.
    static const VRResourceDataMap& threadDataMap();

    void setIsLocked(bool locked) { m_bIsLocked = locked; }
    void setIsSticky(bool sticky) { m_bIsSticky = sticky; }
    void setIsSubscribed(bool subscribed) { m_bIsSubscribed = subscribed; }
    void setPostCount(uint64_t count) { m_nPostCount = count; }

    std::optional<std::string> m_sTitle;    // "subject"
    platform::Ref<VRUser> m_pLastPostAuthor;  // "user"
    std::optional<double> m_date;           // "updated_at", seconds since 1970, Rails form
    bool m_bIsLocked = false;               // "locked", written "true" or "false"
    uint64_t m_nPostCount = 0;              // "posts_count": a negative one reads as 0, a huge one as the largest
    bool m_bIsSticky = false;               // "sticky"
    bool m_bIsSubscribed = false;           // "subscribed"
};
