// The facade's local user and game profile, kept as keyed archives in the user defaults, and
// the per-user announcement date. A missing, mistyped or damaged archive reads as the default
// (the invalid user, the default profile), never as a failure; one that could not be read answers
// the default too, but is neither kept nor written back.
#include "VudaRovod.h"

#include "ClientApplication/VRGameProfilePageInfo.h"
#include "USer/VRUser.h"
#include "VudaRovodUserState.h"

#include "coding/KeyedArchive.h"
#include "defaults/UserDefaults.h"
#include "runloop/RunLoop.h"

namespace {

// The archived object (null for none, a damaged or a mistyped one), or the failure of the read.
template <class T>
platform::UserDefaults::Read<platform::Ref<T>> readArchive(const char* key)
{
    const platform::UserDefaults::Read<std::optional<std::string>> block = platform::UserDefaults::standard().data(key);
    if (block.failed())
        return platform::UserDefaults::Read<platform::Ref<T>>::failure();
    if (!block.value())
        return platform::Ref<T>();
    platform::Ref<platform::Object> object = platform::KeyedUnarchiver::unarchiveObjectWithData(*block.value(), {&T::staticClass()});
    return platform::Ref<T>(dynamic_cast<T*>(object.get()));
}

// Seconds since 2001-01-01 00:00 UTC on the main loop's wall clock.
double now()
{
    constexpr double kUnixToReferenceSeconds = 978307200.0;
    return static_cast<double>(platform::RunLoop::main().clock().wallMicros()) / 1e6 - kUnixToReferenceSeconds;
}

std::string announcementKey()
{
    return std::string(VudaRovod::kLastAnnouncementDatePrefix) + VudaRovod::lastLoggedInUserId();
}

} // namespace

platform::Ref<VRUser> VudaRovod::localUser()
{
    VudaRovodUserState* state = VudaRovodUserState::current();
    if (state == nullptr)
        return nullptr;
    if (!state->m_pCachedLocalUser) {
        const platform::UserDefaults::Read<platform::Ref<VRUser>> user = readArchive<VRUser>(kUserOptionLocalUser);
        if (user.failed())
            return VRUser::invalidUser(); // not kept: the user is read again next time
        state->m_pCachedLocalUser = user.value() ? user.value() : VRUser::invalidUser();
    }
    return platform::Ref<VRUser>(dynamic_cast<VRUser*>(state->m_pCachedLocalUser.get()));
}

void VudaRovod::setLocalUser(VRUser* user)
{
    const platform::Ref<VRUser> previous = localUser();
    const platform::Ref<VRUser> current(user != nullptr ? platform::Ref<VRUser>(user) : VRUser::invalidUser());
    platform::UserDefaults::standard().setData(kUserOptionLocalUser, platform::KeyedArchiver::archivedDataWithRootObject(current.get()));
    if (VudaRovodUserState* state = VudaRovodUserState::current())
        state->m_pCachedLocalUser = current;
    postUserChangedNotification(previous.get(), current.get());
}

void VudaRovod::setLocalUserObject(platform::Object* user)
{
    if (auto* vrUser = dynamic_cast<VRUser*>(user))
        setLocalUser(vrUser);
}

std::string VudaRovod::lastLoggedInUserId()
{
    const platform::Ref<VRUser> user = localUser();
    return user ? user->resourceId() : std::string();
}

std::optional<std::string> VudaRovod::lastLoggedInUserName()
{
    const platform::Ref<VRUser> user = localUser();
    return user ? user->name() : std::nullopt;
}

std::optional<std::string> VudaRovod::lastLoggedInUserProfilePictureUrl()
{
    const platform::Ref<VRUser> user = localUser();
    return user ? user->profilePictureUrl() : std::nullopt;
}

bool VudaRovod::lastLoggedInUserUsesFacebookProfilePicture()
{
    const platform::Ref<VRUser> user = localUser();
    return user && user->usesFacebookProfilePicture();
}

void VudaRovod::loggedInUserChangedNameTo(const std::string& name)
{
    setLoggedInUserHasSetName(true);
    VudaRovodUserState* state = VudaRovodUserState::current();
    if (state == nullptr)
        return;
    // The user renamed and written back is the one read from the store (or set in this run):
    // never the stand-in answered for a user that could not be read.
    if (!state->m_pCachedLocalUser && readArchive<VRUser>(kUserOptionLocalUser).failed()) {
        platform::UserDefaults::standard().changeNotMade(kUserOptionLocalUser);
        return;
    }
    const platform::Ref<VRUser> user = localUser();
    if (!user)
        return;
    user->setName(name);
    setLocalUser(user.get());
}

platform::Ref<VRGameProfilePageInfo> VudaRovod::localGameProfileInfo()
{
    platform::Ref<VRGameProfilePageInfo> info = readArchive<VRGameProfilePageInfo>(kUserOptionLocalGameInfo).valueOr(nullptr);
    return info ? info : VRGameProfilePageInfo::defaultInfo();
}

void VudaRovod::setLocalGameProfileInfo(VRGameProfilePageInfo* info)
{
    if (info == nullptr)
        return;
    platform::UserDefaults::standard().setData(kUserOptionLocalGameInfo, platform::KeyedArchiver::archivedDataWithRootObject(info));
    setClientApplicationId(info->resourceId());
}

void VudaRovod::setLocalGameProfileInfoObject(platform::Object* info)
{
    setLocalGameProfileInfo(dynamic_cast<VRGameProfilePageInfo*>(info));
}

bool VudaRovod::appHasFeaturedApplication()
{
    return localGameProfileInfo()->m_bHasFeaturedApplication;
}

bool VudaRovod::appHasLeaderboards()
{
    return localGameProfileInfo()->m_bHasLeaderboards;
}

bool VudaRovod::appHasChallenges()
{
    return localGameProfileInfo()->m_bHasChallenges;
}

bool VudaRovod::appHasAchievements()
{
    return localGameProfileInfo()->m_bHasAchievements;
}

double VudaRovod::lastAnnouncementDateForLocalUser()
{
    const std::string key = announcementKey();
    const double seconds = now();
    const platform::UserDefaults::Read<std::optional<platform::UserDefaults::Date>> stored =
        platform::UserDefaults::standard().date(key);
    if (stored.failed())
        return seconds; // nothing is stored in place of a date that could not be read
    if (stored.value())
        return stored.value()->m_fSeconds;
    // Stored when none is, inside the store's write: a date another program stored meanwhile stays.
    platform::UserDefaults::standard().change(key, [seconds](const std::optional<platform::UserDefaults::Value>& current) {
        return current && std::holds_alternative<platform::UserDefaults::Date>(*current)
                   ? std::nullopt
                   : std::optional<platform::UserDefaults::Value>(platform::UserDefaults::Date{seconds});
    });
    const std::optional<platform::UserDefaults::Date> date = platform::UserDefaults::standard().date(key).valueOr(std::nullopt);
    return date ? date->m_fSeconds : seconds;
}

void VudaRovod::setLastAnnouncementDateForLocalUser(double seconds)
{
    // Never earlier than the date stored, as the store holds it when the date is written.
    platform::UserDefaults::standard().change(
        announcementKey(), [seconds](const std::optional<platform::UserDefaults::Value>& stored) {
            const auto* date = stored ? std::get_if<platform::UserDefaults::Date>(&*stored) : nullptr;
            return date != nullptr && seconds < date->m_fSeconds
                       ? std::nullopt
                       : std::optional<platform::UserDefaults::Value>(platform::UserDefaults::Date{seconds});
        });
}
