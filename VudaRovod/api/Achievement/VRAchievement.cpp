// The achievement resources' reply tables and the achievement read from a store row.
#include "Achievement/VRAchievement.h"

#include "Achievement/VRAchievementService.h"
#include "Services/Bases/VRResourceFields.h"

#include "Common/VRPointer.h"
#include "Kernel/Sql/VRSqlQuery.h"

#include "objects/ClassDefinition.h"

#include <algorithm>

namespace {
namespace F = VRResourceFields;
} // namespace

// Ties three views of an achievement together: the reply's field names, the setter selectors and
// the C++ members. A data map turns a reply field such as "icon_url" into a selector, and
// staticClass binds that selector to the member it fills, so the selector text must be the same in
// both tables. VRUnlockedAchievement works the same way and nests a VRAchievement as the answer's
// definition. Achievements from the offline store skip both tables: fromLocalRow writes the
// members directly from the query's current row.
const platform::ClassInfo& VRAchievement::staticClass()
{
    using Self = VRAchievement;
    return platform::defineClassOnce<Self, VRResource>("VRAchievement", [](platform::ClassInfo& cls) {
        // The notices read the title, points and icon by name.
        F::text<&Self::m_sTitle>(cls, "setTitle:", "title");
        F::text<&Self::m_sDescription>(cls, "setDescription:");
        F::integer<&Self::m_nGamerscore>(cls, "setGamerscore:");
        // The integer binding above names a setter alone, so reading the points by name needs this
        // getter, which boxes them as a Number object.
        F::addGetter<&Self::m_nGamerscore>(cls, "gamerscore", [](uint32_t points) {
            return platform::Ref<platform::Object>(platform::Number::fromInteger(points));
        });
        F::text<&Self::m_sIconUrl>(cls, "setIconUrl:", "iconUrl");
        F::boolean<&Self::m_bIsSecret>(cls, "setIsSecret:");
        F::boolean<&Self::m_bIsUnlocked>(cls, "setIsUnlocked:");
        F::boolean<&Self::m_bIsUnlockedByComparedToUser>(cls, "setIsUnlockedByComparedToUser:");
        F::text<&Self::m_sComparedToUserId>(cls, "setComparedToUserId:");
        F::date<&Self::m_unlockDate>(cls, "setUnlockDate:");
        F::text<&Self::m_sEndVersion>(cls, "setEndVersion:");
        F::text<&Self::m_sStartVersion>(cls, "setStartVersion:");
        F::integer<&Self::m_nPosition>(cls, "setPosition:");
    });
}

const VRResourceDataMap& VRAchievement::getDataMap() const
{
    // The middle argument is the selector registered in staticClass. A field renamed by the server
    // needs a change here alone, while a renamed selector must change in both places.
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        map.addField("title", "setTitle:", "");
        map.addField("description", "setDescription:", "");
        map.addField("gamerscore", "setGamerscore:", "");
        map.addField("icon_url", "setIconUrl:", "");
        map.addField("is_secret", "setIsSecret:", "");
        map.addField("is_unlocked", "setIsUnlocked:", "");
        map.addField("is_unlocked_by_compared_to_user", "setIsUnlockedByComparedToUser:", "");
        map.addField("compared_to_user_id", "setComparedToUserId:", "");
        map.addField("unlock_date", "setUnlockDate:", "");
        map.addField("end_version", "setEndVersion:", "");
        map.addField("start_version", "setStartVersion:", "");
        map.addField("position", "setPosition:", "");
    });
}

const platform::ClassInfo* VRAchievement::getService() const
{
    return &VRAchievementService::staticClass();
}

platform::Ref<VRAchievement> VRAchievement::fromLocalRow(const VRSqlQuery& row)
{
    platform::Ref<VRAchievement> achievement = platform::makeRef<VRAchievement>();
    achievement->m_sTitle = row.getText("title");
    achievement->m_sDescription = row.getText("description");
    // The clamp comes before the cast because a negative value would wrap in uint32_t: -5 becomes
    // 0 here, where a bare cast would give 4294967291.
    achievement->m_nGamerscore = static_cast<uint32_t>(std::max<int64_t>(0, row.getInt64("gamerscore")));
    // A definition without an icon has none (not the text "(null)", which is no address).
    achievement->m_sIconUrl = row.getText("icon_file_name");
    achievement->setResourceId(row.getFormattedText("id"));
    achievement->m_bIsSecret = row.getBool("is_secret");
    // The row's date serves as a flag and is not copied: m_unlockDate stays empty even for an
    // unlocked achievement, as do the version and compared-user members.
    achievement->m_bIsUnlocked = row.getInt64("unlocked_date") != 0;
    achievement->m_nPosition = static_cast<uint32_t>(std::max<int64_t>(0, row.getInt64("position")));
    return achievement;
}

const platform::ClassInfo& VRUnlockedAchievement::staticClass()
{
    using Self = VRUnlockedAchievement;
    return platform::defineClassOnce<Self, VRResource>("VRUnlockedAchievement", [](platform::ClassInfo& cls) {
        F::nested<&Self::m_pAchievement>(cls, "setAchievement:");
        // The reply gives the result as a word, so a custom setter maps it to the enum. A value
        // that is not text, or a word outside these three, leaves the member as it was, which is
        // kInvalid on a new object.
        F::addSetter<&Self::m_nResult>(cls, "setResult:", [](int& result, platform::Object* value) {
            const std::string* text = F::textOf(value);
            if (text == nullptr)
                return;
            if (*text == "invalid")
                result = kInvalid;
            else if (*text == "unlocked")
                result = kUnlocked;
            else if (*text == "already_unlocked")
                result = kAlreadyUnlocked;
        });
    });
}

const VRResourceDataMap& VRUnlockedAchievement::getDataMap() const
{
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        // The class is passed along so that the nested element is read as a VRAchievement, the
        // type that m_pAchievement holds.
        map.addNestedResourceField("achievement_definition", "setAchievement:", "", VRAchievement::staticClass());
        map.addField("result", "setResult:", "");
    });
}

const platform::ClassInfo* VRUnlockedAchievement::getService() const
{
    return &VRAchievementService::staticClass();
}
