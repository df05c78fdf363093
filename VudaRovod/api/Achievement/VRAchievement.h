// An achievement of the game as the server lists it (and the offline store keeps it): title,
// description, points, icon, secrecy, whether the local user (and a compared user) unlocked it
// and when, its position in the list and the application versions it exists in.
#pragma once

#include "Services/Bases/VRResource.h"

#include <cstdint>
#include <optional>
#include <string>

class VRSqlQuery;

class VRAchievement final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    VRAchievement() = default;

    std::string getResourceName() const override { return "achievement"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return "vudarovod_achievement_discovered"; }

    // From the current row of a definitions query: title, description, points, icon ("icon_file_name"),
    // id, secrecy, unlocked when "unlocked_date" is not 0, position.
    static platform::Ref<VRAchievement> fromLocalRow(const VRSqlQuery& row);

    std::optional<std::string> m_sTitle;             // "title"
    std::optional<std::string> m_sDescription;       // "description"
    uint32_t m_nGamerscore = 0;                      // "gamerscore", points
    std::optional<std::string> m_sIconUrl;           // "icon_url"
    bool m_bIsSecret = false;                        // "is_secret"
    bool m_bIsUnlocked = false;                      // "is_unlocked"
    bool m_bIsUnlockedByComparedToUser = false;      // "is_unlocked_by_compared_to_user"
    std::optional<std::string> m_sComparedToUserId;  // "compared_to_user_id"
    std::optional<double> m_unlockDate;              // "unlock_date", seconds since 1970 GMT
    std::optional<std::string> m_sEndVersion;        // "end_version", "%04i.%02i.%02i"
    std::optional<std::string> m_sStartVersion;      // "start_version"
    uint32_t m_nPosition = 0;                        // "position", sort key of the list
};

// The server's answer for one submitted unlock.
class VRUnlockedAchievement final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    VRUnlockedAchievement() = default;

    std::string getResourceName() const override { return "unlocked_achievement"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return ""; }

    enum Result { kInvalid = 0, kUnlocked = 1, kAlreadyUnlocked = 2 };

    platform::Ref<VRAchievement> m_pAchievement;  // "achievement_definition"
    int m_nResult = kInvalid;                     // "result": "invalid", "unlocked", "already_unlocked"
};
