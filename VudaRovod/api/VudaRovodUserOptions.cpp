// The facade's user options: per-device session facts in the platform's user defaults. Every
// reader takes only the stored kinds its option is written with (or that convert plainly to it);
// a value of another kind, as a damaged or foreign store may hold, reads as the option's default.
#include "VudaRovod.h"

#include "ClientApplication/VRGameProfilePageInfo.h"
#include "USer/VRUser.h"

#include "coding/KeyedArchive.h"

#include "defaults/UserDefaults.h"
#include "objects/Values.h"

#include <algorithm>
#include <limits>

namespace {

// These readers answer what the player is shown and what a request says: a value that could not
// be read answers as none stored. Nothing read here is written back (changeCount reads inside
// its write).

// Truth values: stored flags and numbers, and texts by their first letter ("Y", "y", "T", "t",
// or a digit 1 to 9 is true). Dates and bytes are not truth values.
bool readFlag(const char* key, bool fallback)
{
    const std::optional<platform::UserDefaults::Value> value = platform::UserDefaults::standard().object(key).valueOr(std::nullopt);
    if (!value)
        return fallback;
    if (std::holds_alternative<platform::UserDefaults::Date>(*value) || std::holds_alternative<platform::UserDefaults::Data>(*value))
        return fallback;
    return platform::UserDefaults::boolOf(value);
}

// Counts are never negative: a negative or non-numeric stored value (or none) counts 0.
uint32_t countOf(const std::optional<platform::UserDefaults::Value>& value)
{
    const int64_t count = platform::UserDefaults::integerOf(value);
    return static_cast<uint32_t>(std::clamp<int64_t>(count, 0, std::numeric_limits<uint32_t>::max()));
}

// The stored count, or the failure of its read.
platform::UserDefaults::Read<uint32_t> readCountOf(const char* key)
{
    const platform::UserDefaults::Read<std::optional<platform::UserDefaults::Value>> value =
        platform::UserDefaults::standard().object(key);
    if (value.failed())
        return platform::UserDefaults::Read<uint32_t>::failure();
    return countOf(value.value());
}

uint32_t readCount(const char* key)
{
    return readCountOf(key).valueOr(0);
}

std::optional<std::string> readText(const char* key)
{
    const std::optional<platform::UserDefaults::Value> value = platform::UserDefaults::standard().object(key).valueOr(std::nullopt);
    if (!value || !std::holds_alternative<std::string>(*value))
        return std::nullopt;
    return std::get<std::string>(*value);
}

void writeText(const char* key, const std::optional<std::string>& text)
{
    if (text)
        platform::UserDefaults::standard().setString(key, *text);
    else
        platform::UserDefaults::standard().remove(key);
}

} // namespace

void VudaRovod::intiailizeUserOptions()
{
    platform::UserDefaults::standard().registerDefaults({
        {kUserOptionLastLoggedInUserHasChatEnabled, true},
        {kSettingShouldAutomaticallyPromptLogin, std::string("YES")},
        {kUserOptionLocalUser,
         platform::UserDefaults::Data{platform::KeyedArchiver::archivedDataWithRootObject(VRUser::invalidUser().get())}},
        {kUserOptionLocalGameInfo, platform::UserDefaults::Data{platform::KeyedArchiver::archivedDataWithRootObject(
                                       VRGameProfilePageInfo::defaultInfo().get())}},
    });
}

bool VudaRovod::hasUserSetVarodAccess()
{
    const platform::UserDefaults::Read<std::optional<platform::UserDefaults::Value>> value =
        platform::UserDefaults::standard().object(kUserOptionApproval);
    return value.failed() || (value.value() && std::holds_alternative<std::string>(*value.value()));
}

void VudaRovod::setUserApprovedVarod()
{
    platform::UserDefaults::standard().setString(kUserOptionApproval, "YES");
}

void VudaRovod::setUserDeniedVarod()
{
    platform::UserDefaults::standard().setString(kUserOptionApproval, "NO");
}

void VudaRovod::setDisabled(bool disabled)
{
    platform::UserDefaults::standard().setBool(kUserOptionIsDisabled, disabled);
}

void VudaRovod::setDontAutomaticallyPromptLogin()
{
    platform::UserDefaults::standard().setString(kSettingShouldAutomaticallyPromptLogin, "NO");
}

bool VudaRovod::loggedInUserHasChatEnabled()
{
    return readFlag(kUserOptionLastLoggedInUserHasChatEnabled, true);
}

void VudaRovod::setLoggedInUserHasChatEnabled(bool enabled)
{
    platform::UserDefaults::standard().setBool(kUserOptionLastLoggedInUserHasChatEnabled, enabled);
}

bool VudaRovod::shouldWarnOnIncompleteDelegates()
{
    return false;  // the stored choice is kept, never acted on
}

void VudaRovod::setShouldWarnOnIncompleteDelegates(bool warn)
{
    platform::UserDefaults::standard().setBool(kUserOptionShouldWarnOnIncompleteDelegates, warn);
}

#define VR_FLAG_OPTION(getter, setter, key)                                                                            \
    bool VudaRovod::getter() { return readFlag(key, false); }                                                          \
    void VudaRovod::setter(bool value) { platform::UserDefaults::standard().setBool(key, value); }

VR_FLAG_OPTION(lastLoggedInUserHasSetName, setLoggedInUserHasSetName, kSettingLastLoggedInUserHasSetName)
VR_FLAG_OPTION(lastLoggedInUserHadFriendsOnBootup, setLoggedInUserHadFriendsOnBootup, kSettingLastLoggedInUserHadFriendsOnBootup)
VR_FLAG_OPTION(loggedInUserSharesOnlineStatus, setLoggedInUserSharesOnlineStatus, kUserOptionLoggedInUserSharesOnlineStatus)
VR_FLAG_OPTION(loggedInUserHasNonDeviceCredential, setLoggedInUserHasNonDeviceCredential, kSettingLastLoggedInUserHasNonDeviceCredential)
VR_FLAG_OPTION(loggedInUserHasHttpBasicCredential, setLoggedInUserHasHttpBasicCredential, kSettingLastLoggedInUserHasHttpBasicCredential)
VR_FLAG_OPTION(loggedInUserHasFbconnectCredential, setLoggedInUserHasFbconnectCredential, kSettingLastLoggedInUserHasFbconnectCredential)
VR_FLAG_OPTION(loggedInUserHasTwitterCredential, setLoggedInUserHasTwitterCredential, kSettingLastLoggedInUserHasTwitterCredential)
VR_FLAG_OPTION(loggedInUserIsNewUser, setLoggedInUserIsNewUser, kSettingLastLoggedInUserIsNewUser)
VR_FLAG_OPTION(userHasRememberedChoiceForNotifications, setUserHasRememberedChoiceForNotifications,
               kUserOptionUserHasRememberedChoiceForNotifications)
VR_FLAG_OPTION(userAllowsNotifications, setUserAllowsNotifications, kUserOptionUserAllowsNotifications)
VR_FLAG_OPTION(doneWithGetTheMost, setDoneWithGetTheMost, kUserOptionDoneWithGetTheMost)

#undef VR_FLAG_OPTION

#define VR_TEXT_OPTION(getter, setter, key)                                                                            \
    std::optional<std::string> VudaRovod::getter() { return readText(key); }                                          \
    void VudaRovod::setter(const std::optional<std::string>& value) { writeText(key, value); }

VR_TEXT_OPTION(clientApplicationId, setClientApplicationId, kSettingClientApplicationId)
VR_TEXT_OPTION(initialDashboardScreen, setInitialDashboardScreen, kUserOptionInitialDashboardScreen)
VR_TEXT_OPTION(initialDashboardModalContentURL, setInitialDashboardModalContentURL, kUserOptionInitialDashboardModalContentURL)
VR_TEXT_OPTION(clientApplicationIconUrl, setClientApplicationIconUrl, kSettingClientApplicationIconUrl)
VR_TEXT_OPTION(suggestionsForumId, setSuggestionsForumId, kUserOptionSuggestionsForumId)

#undef VR_TEXT_OPTION

uint32_t VudaRovod::unviewedChallengesCount()
{
    return readCount(kSettingUnviewedChallengesCount);
}

void VudaRovod::setUnviewedChallengesCount(uint32_t count)
{
    platform::UserDefaults::standard().setInteger(kSettingUnviewedChallengesCount, count);
    postUnviewedChallengeCountChanged(count);
    updateApplicationBadge();
}

uint32_t VudaRovod::pendingFriendsCount()
{
    return readCount(kSettingPendingFriendsCount);
}

void VudaRovod::setPendingFriendsCount(uint32_t count)
{
    platform::UserDefaults::standard().setInteger(kSettingPendingFriendsCount, count);
    postPendingFriendsCountChanged(count);
}

uint32_t VudaRovod::unreadIMCount()
{
    return readCount(kUserOptionUnreadIMCount);
}

uint32_t VudaRovod::unreadPostCount()
{
    return readCount(kUserOptionUnreadPostCount);
}

uint32_t VudaRovod::unreadInviteCount()
{
    return readCount(kUserOptionUnreadInviteCount);
}

uint32_t VudaRovod::unreadInboxTotal()
{
    // Summed wide and held at the largest count, so three huge counts do not wrap to a small one.
    const uint64_t total = uint64_t{unreadIMCount()} + unreadPostCount() + unreadInviteCount();
    return static_cast<uint32_t>(std::min<uint64_t>(total, std::numeric_limits<uint32_t>::max()));
}

void VudaRovod::setUnreadIMCount(uint32_t count)
{
    platform::UserDefaults::standard().setInteger(kUserOptionUnreadIMCount, count);
    postUnreadInboxCountChanged(unreadInboxTotal());
    postUnreadIMCountChanged(count);
}

void VudaRovod::setUnreadPostCount(uint32_t count)
{
    platform::UserDefaults::standard().setInteger(kUserOptionUnreadPostCount, count);
    postUnreadInboxCountChanged(unreadInboxTotal());
    postUnreadPostCountChanged(count);
}

void VudaRovod::setUnreadInviteCount(uint32_t count)
{
    platform::UserDefaults::standard().setInteger(kUserOptionUnreadInviteCount, count);
    postUnreadInboxCountChanged(unreadInboxTotal());
    postUnreadInviteCountChanged(count);
}

void VudaRovod::changeCount(const char* key, const std::function<uint32_t(uint32_t)>& change)
{
    // Read and written back inside one write of the store: a count another program changed
    // meanwhile is changed from its value, and a count that cannot be read is never written.
    const bool bMade = platform::UserDefaults::standard().change(key, [change](const std::optional<platform::UserDefaults::Value>& current) {
        return std::optional<platform::UserDefaults::Value>(int64_t{change(countOf(current))});
    });
    // A change that waits for the store is not read back (a read that failed would keep the key
    // from being set until read again): the count is posted when next set.
    const platform::UserDefaults::Read<uint32_t> count = bMade ? readCountOf(key) : platform::UserDefaults::Read<uint32_t>::failure();
    if (count.failed())
        return;
    const std::string which(key);
    if (which == kSettingUnviewedChallengesCount) {
        postUnviewedChallengeCountChanged(count.value());
        updateApplicationBadge();
    } else if (which == kSettingPendingFriendsCount) {
        postPendingFriendsCountChanged(count.value());
    } else if (which == kUserOptionUnreadIMCount) {
        postUnreadInboxCountChanged(unreadInboxTotal());
        postUnreadIMCountChanged(count.value());
    } else if (which == kUserOptionUnreadPostCount) {
        postUnreadInboxCountChanged(unreadInboxTotal());
        postUnreadPostCountChanged(count.value());
    } else if (which == kUserOptionUnreadInviteCount) {
        postUnreadInboxCountChanged(unreadInboxTotal());
        postUnreadInviteCountChanged(count.value());
    }
}

void VudaRovod::setUnreadIMCount(uint32_t imCount, uint32_t postCount, uint32_t inviteCount)
{
    platform::UserDefaults::standard().setInteger(kUserOptionUnreadIMCount, imCount);
    platform::UserDefaults::standard().setInteger(kUserOptionUnreadPostCount, postCount);
    platform::UserDefaults::standard().setInteger(kUserOptionUnreadInviteCount, inviteCount);
    postUnreadInboxCountChanged(unreadInboxTotal());
    postUnreadIMCountChanged(imCount);
    postUnreadPostCountChanged(postCount);
    postUnreadInviteCountChanged(inviteCount);
}

int VudaRovod::userDistanceUnit()
{
    const int64_t unit = readCount(kUserOptionDistanceUnit);
    return unit == 1 || unit == 2 ? static_cast<int>(unit) : 0;
}

void VudaRovod::setUserDistanceUnit(int unit)
{
    platform::UserDefaults::standard().setInteger(kUserOptionDistanceUnit, unit);
    platform::UserDefaults::standard().synchronize();
}
