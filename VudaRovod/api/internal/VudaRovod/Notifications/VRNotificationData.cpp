// Notice payloads.
#include "VRNotificationData.h"

#include "objects/ClassDefinition.h"

// Builds the payloads that the dispatcher passes to the game's delegate and the views: text,
// category, type and, for two kinds, a record. The achievement and challenge factories fix the
// text and numbers themselves and keep the record as user data, where the typed getters read it
// back. The success status is null, which partsOf leaves out of the parts.
const VRNotificationStatus VRNotificationStatusSuccess = nullptr;
const VRNotificationStatus VRNotificationStatusFailure = "VudaRovodStatusIconNotificationFailure.png";

const platform::ClassInfo& VRNotificationData::staticClass()
{
    return platform::defineClassOnce<VRNotificationData, platform::Object>("VRNotificationData");
}

const platform::ClassInfo& VRUnlockedAchievementNotificationData::staticClass()
{
    return platform::defineClassOnce<VRUnlockedAchievementNotificationData, VRNotificationData>(
        "VRUnlockedAchievementNotificationData");
}

const platform::ClassInfo& VRReceivedChallengeNotificationData::staticClass()
{
    return platform::defineClassOnce<VRReceivedChallengeNotificationData, VRNotificationData>(
        "VRReceivedChallengeNotificationData");
}

platform::Ref<VRNotificationData> VRNotificationData::dataWithText(std::string text, int category, int type)
{
    return platform::makeRef<VRNotificationData>(std::move(text), category, type);
}

std::string VRNotificationData::description() const
{
    // For example "New Challenge! (category 3, type 5)"; the user data does not appear.
    return m_sNotificationText + " (category " + std::to_string(m_nNotificationCategory) + ", type " +
           std::to_string(m_nNotificationType) + ")";
}

platform::Ref<VRUnlockedAchievementNotificationData>
VRUnlockedAchievementNotificationData::dataWithAchievement(platform::Object* achievement)
{
    platform::Ref<VRUnlockedAchievementNotificationData> data = platform::makeRef<VRUnlockedAchievementNotificationData>();
    // The subclass declares only a default constructor, so the fields are filled in afterwards
    // through the protected setNotice.
    data->setNotice("Achievement Unlocked!", 6, 4);
    data->setNotificationUserData(platform::Ref<platform::Object>(achievement));
    return data;
}

platform::Ref<VRReceivedChallengeNotificationData>
VRReceivedChallengeNotificationData::dataWithChallengeToUser(platform::Object* challengeToUser)
{
    platform::Ref<VRReceivedChallengeNotificationData> data = platform::makeRef<VRReceivedChallengeNotificationData>();
    data->setNotice("New Challenge!", 3, 5);
    // A null record is stored as it is, and receivedChallengeToUser then returns null.
    data->setNotificationUserData(platform::Ref<platform::Object>(challengeToUser));
    return data;
}
