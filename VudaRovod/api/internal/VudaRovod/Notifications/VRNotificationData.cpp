// Notice payloads.
#include "VRNotificationData.h"

const VRNotificationStatus VRNotificationStatusSuccess = nullptr;
const VRNotificationStatus VRNotificationStatusFailure = "VudaRovodStatusIconNotificationFailure.png";

const platform::ClassInfo& VRNotificationData::staticClass()
{
    static const platform::ClassInfo& s_class =
        *platform::ClassInfo::define<VRNotificationData>("VRNotificationData", platform::Object::staticClass());
    return s_class;
}

const platform::ClassInfo& VRUnlockedAchievementNotificationData::staticClass()
{
    static const platform::ClassInfo& s_class = *platform::ClassInfo::define<VRUnlockedAchievementNotificationData>(
        "VRUnlockedAchievementNotificationData", VRNotificationData::staticClass());
    return s_class;
}

const platform::ClassInfo& VRReceivedChallengeNotificationData::staticClass()
{
    static const platform::ClassInfo& s_class = *platform::ClassInfo::define<VRReceivedChallengeNotificationData>(
        "VRReceivedChallengeNotificationData", VRNotificationData::staticClass());
    return s_class;
}

platform::Ref<VRNotificationData> VRNotificationData::dataWithText(std::string text, int category, int type)
{
    return platform::makeRef<VRNotificationData>(std::move(text), category, type);
}

std::string VRNotificationData::description() const
{
    return m_sNotificationText + " (category " + std::to_string(m_nNotificationCategory) + ", type " +
           std::to_string(m_nNotificationType) + ")";
}

platform::Ref<VRUnlockedAchievementNotificationData>
VRUnlockedAchievementNotificationData::dataWithAchievement(platform::Object* achievement)
{
    platform::Ref<VRUnlockedAchievementNotificationData> data = platform::makeRef<VRUnlockedAchievementNotificationData>();
    data->setNotice("Achievement Unlocked!", 6, 4);
    data->setNotificationUserData(platform::Ref<platform::Object>(achievement));
    return data;
}

platform::Ref<VRReceivedChallengeNotificationData>
VRReceivedChallengeNotificationData::dataWithChallengeToUser(platform::Object* challengeToUser)
{
    platform::Ref<VRReceivedChallengeNotificationData> data = platform::makeRef<VRReceivedChallengeNotificationData>();
    data->setNotice("New Challenge!", 3, 5);
    data->setNotificationUserData(platform::Ref<platform::Object>(challengeToUser));
    return data;
}
