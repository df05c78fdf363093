// The payload of an in-game notice, as the game's notification delegate sees it, and the status
// icons a notice may show.
#pragma once

#include "objects/Object.h"
#include "objects/Ref.h"

#include <string>

// A status is the bundle name of its icon; success shows none.
using VRNotificationStatus = const char*;
extern const VRNotificationStatus VRNotificationStatusSuccess;  // null
extern const VRNotificationStatus VRNotificationStatusFailure;  // "VudaRovodStatusIconNotificationFailure.png"

class VRNotificationData : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    VRNotificationData() = default;
    VRNotificationData(std::string text, int category, int type)
        : m_sNotificationText(std::move(text)), m_nNotificationCategory(category), m_nNotificationType(type) {}

    // Categories: 1 foreground notices, 2 login, 8 server notices; other services use their own.
    static platform::Ref<VRNotificationData> dataWithText(std::string text, int category, int type = 0);
    static platform::Ref<VRNotificationData> foreGroundDataWithText(std::string text) { return dataWithText(std::move(text), 1, 0); }

    const std::string& notificationText() const { return m_sNotificationText; }
    int notificationCategory() const { return m_nNotificationCategory; }
    int notificationType() const { return m_nNotificationType; }
    // Extra payload of the notices that carry a record (an unlocked achievement, a received
    // challenge); null otherwise.
    platform::Object* notificationUserData() const { return m_pNotificationUserData.get(); }
    void setNotificationUserData(platform::Ref<platform::Object> data) { m_pNotificationUserData = std::move(data); }

    std::string description() const override;

protected:
    void setNotice(std::string text, int category, int type)
    {
        m_sNotificationText = std::move(text);
        m_nNotificationCategory = category;
        m_nNotificationType = type;
    }

private:
    std::string m_sNotificationText;
    int m_nNotificationCategory = 0;
    int m_nNotificationType = 0;
    platform::Ref<platform::Object> m_pNotificationUserData;
};

// The notice of an unlocked achievement: "Achievement Unlocked!", category 6, type 4.
class VRUnlockedAchievementNotificationData final : public VRNotificationData {
    PLATFORM_OBJECT_CLASS()
public:
    VRUnlockedAchievementNotificationData() = default;
    // The achievement is an achievement resource (retained; may be null).
    static platform::Ref<VRUnlockedAchievementNotificationData> dataWithAchievement(platform::Object* achievement);
    platform::Object* unlockedAchievement() const { return notificationUserData(); }
};

// The notice of a received challenge: "New Challenge!", category 3, type 5.
class VRReceivedChallengeNotificationData final : public VRNotificationData {
    PLATFORM_OBJECT_CLASS()
public:
    VRReceivedChallengeNotificationData() = default;
    // The record is a received-challenge resource (retained; may be null).
    static platform::Ref<VRReceivedChallengeNotificationData> dataWithChallengeToUser(platform::Object* challengeToUser);
    platform::Object* receivedChallengeToUser() const { return notificationUserData(); }
};
