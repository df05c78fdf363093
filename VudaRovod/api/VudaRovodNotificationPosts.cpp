// The facade's change notifications: posted on the default centre with no sender; counts travel
// as unsigned numbers under the info key of their notification.
#include "VudaRovod.h"
#include "VRNSNotifications.h"

#include "Common/VRLog.h"

#include "notify/NotificationCenter.h"
#include "objects/Values.h"

namespace {

// Packs each change into a fresh dictionary and posts it under the name of its notification. The
// count posts share postCount() and the friend, user and presence posts share postObjects(), while
// the orientation post builds its own dictionary because it carries two numbers. Nothing is
// compared or remembered here, so posting the same value twice sends two notifications; deciding
// whether something really changed is up to the caller.
void postCount(const char* name, const char* key, uint32_t count)
{
    platform::Ref<platform::Dictionary> info = platform::Dictionary::make();
    // Widened before boxing so that the upper half of the unsigned range stays positive:
    // 4000000000 travels as 4000000000 and not as a negative 32-bit number.
    info->set(key, platform::Number::fromInteger(static_cast<int64_t>(count)));
    platform::NotificationCenter::defaultCenter().post(name, nullptr, info);
}

// The second entry depends on its key, not on its object: without a key it is left out, but a null
// object with a key is still handed to set().
void postObjects(const char* name, const char* firstKey, platform::Object* first, const char* secondKey = nullptr,
                 platform::Object* second = nullptr)
{
    platform::Ref<platform::Dictionary> info = platform::Dictionary::make();
    info->set(firstKey, platform::Ref<platform::Object>(first));
    if (secondKey != nullptr)
        info->set(secondKey, platform::Ref<platform::Object>(second));
    platform::NotificationCenter::defaultCenter().post(name, nullptr, info);
}

} // namespace

// The new orientation is the first argument and the old one the second. A turn from 1 to 3 is
// posted as (3, 1), giving 3 under the new key and 1 under the old.
void VudaRovod::postDashboardOrientationChanged(int newOrientation, int oldOrientation)
{
    platform::Ref<platform::Dictionary> info = platform::Dictionary::make();
    info->set(VRNSNotificationInfoNewOrientation, platform::Number::fromInteger(newOrientation));
    info->set(VRNSNotificationInfoOldOrientation, platform::Number::fromInteger(oldOrientation));
    platform::NotificationCenter::defaultCenter().post(VRNSNotificationDashboardOrientationChanged, nullptr, info);
}

void VudaRovod::postUnreadInviteCountChanged(uint32_t count)
{
    postCount(VRNSNotificationUnreadInviteCountChanged, VRNSNotificationInfoUnreadInviteCount, count);
}

void VudaRovod::postUnreadPostCountChanged(uint32_t count)
{
    postCount(VRNSNotificationUnreadPostCountChanged, VRNSNotificationInfoUnreadPostCount, count);
}

void VudaRovod::postUnreadIMCountChanged(uint32_t count)
{
    postCount(VRNSNotificationUnreadIMCountChanged, VRNSNotificationInfoUnreadIMCount, count);
}

void VudaRovod::postUnreadInboxCountChanged(uint32_t count)
{
    postCount(VRNSNotificationUnreadInboxCountChanged, VRNSNotificationInfoUnreadInboxCount, count);
}

void VudaRovod::postUnreadAnnouncementCountChanged(uint32_t count)
{
    postCount(VRNSNotificationUnreadAnnouncementCountChanged, VRNSNotificationInfoUnreadAnnouncementCount, count);
}

void VudaRovod::postPendingFriendsCountChanged(uint32_t count)
{
    postCount(VRNSNotificationPendingFriendCountChanged, VRNSNotificationInfoPendingFriendCount, count);
}

void VudaRovod::postUnviewedChallengeCountChanged(uint32_t count)
{
    postCount(VRNSNotificationUnviewedChallengeCountChanged, VRNSNotificationInfoUnviewedChallengeCount, count);
}

void VudaRovod::postAddFriend(platform::Object* user)
{
    postObjects(VRNSNotificationAddFriend, VRNSNotificationInfoFriend, user);
}

void VudaRovod::postRemoveFriend(platform::Object* user)
{
    postObjects(VRNSNotificationRemoveFriend, VRNSNotificationInfoFriend, user);
}

// setLocalUser() calls this after storing the user, with the user it read beforehand as fromUser.
// That one can be null, since localUser() answers null when there is no current user state.
void VudaRovod::postUserChangedNotification(platform::Object* fromUser, platform::Object* toUser)
{
    postObjects(VRNSNotificationUserChanged, VRNSNotificationInfoPreviousUser, fromUser, VRNSNotificationInfoCurrentUser,
                toUser);
}

void VudaRovod::postFriendPresenceChanged(platform::Object* user, platform::Object* presence)
{
    // Null is replaced by a text because a null pointer for %s is undefined behaviour. The strings
    // returned by description() are temporaries that live until the whole expression ends, long
    // enough for the pointers taken from them.
    VRLog("User: %s, Presence: %s", user != nullptr ? user->description().c_str() : "(null)",
          presence != nullptr ? presence->description().c_str() : "(null)");
    postObjects(VRNSNotificationFriendPresenceChanged, VRNSNotificationInfoUser, user, VRNSNotificationInfoPresence,
                presence);
}
