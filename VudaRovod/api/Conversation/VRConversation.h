// A private conversation seen from the local user's side: its subject, when the last message
// came, how many there are and the other party (never the local user).
#pragma once

#include "Services/Bases/VRResource.h"
#include "USer/VRUser.h"

#include <cstdint>
#include <optional>
#include <string>

class VRConversation final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    VRConversation() = default;

    std::string getResourceName() const override { return "conversation"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return ""; }

    // Both user elements ("user", "other_user") come here: a user is kept unless it is the local
    // user, so whichever element names the other party wins, in either order.
    void setUser(VRUser* user);

    std::optional<std::string> m_sSubject;  // "subject"
    std::optional<double> m_lastMessageAt;  // "updated_at", seconds since 1970, Rails form
    uint64_t m_nMessageCount = 0;           // "posts_count": a negative one reads as 0, a huge one as the largest
    platform::Ref<VRUser> m_pOtherUser;     // "user" or "other_user"
};

// A user and whether that user is online, for the conversation page; never read from a reply.
class VROnlineStatus final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    VROnlineStatus() = default;
    VROnlineStatus(platform::Ref<VRUser> user, bool online) : m_pUser(std::move(user)), m_bIsOnline(online) {}
    static platform::Ref<VROnlineStatus> initWithUser(platform::Ref<VRUser> user, bool online)
    {
        return platform::makeRef<VROnlineStatus>(std::move(user), online);
    }

    std::string getResourceName() const override { return "online_status"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override { return nullptr; }
    std::string getResourceDiscoveredNotification() const override { return ""; }

    platform::Ref<VRUser> m_pUser;
    bool m_bIsOnline = false;
};
