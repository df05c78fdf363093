// Registering the community services and resources by name.
#include "Services/Community/VRCommunityClasses.h"

#include "Announcement/VRAnnouncement.h"
#include "Announcement/VRAnnouncementService.h"
#include "Announcement/VRSubscription.h"
#include "Challenge/VRChallengeDefinitionService.h"
#include "Challenge/VRChallengeDefinitionStats.h"
#include "Challenge/VRChallengeService.h"
#include "Chat/VRChatServices.h"
#include "Conversation/VRConversation.h"
#include "Conversation/VRConversationService.h"
#include "Credential/VRUsersCredential.h"
#include "Credential/VRUsersCredentialService.h"
#include "Feeds/VRFeedServices.h"
#include "Forums/VRForumService.h"
#include "Forums/VRForumTopic.h"
#include "Friends/VRFriendsService.h"
#include "Friends/VRGamePlayer.h"
#include "GameDiscovery/VRGameDiscovery.h"
#include "GameDiscovery/VRGameDiscoveryService.h"
#include "Invite/VRInviteService.h"
#include "Profile/VRPlayedGame.h"
#include "Profile/VRProfileService.h"
#include "UserSetting/VRUserSetting.h"
#include "UserSetting/VRUserSettingService.h"

#include "objects/ClassRegistry.h"

namespace {

// Puts the community resources and services into the platform's class registry so that they can be
// found by name. registerUnlessNamed walks a fixed list and hands each type, with its name as
// text, to registerClass, which asks the registry for that name and calls the type's staticClass()
// when nothing is found. The registry is the state both work on: what it holds before the call
// decides which entries are skipped. The call therefore belongs after any replacement classes are
// registered and before the services start.
template <class T>
void registerClass(const char* name)
{
    // The compiler does not tie the text to T: with a misspelt name the look-up would miss a class
    // already registered under the right one, and staticClass() would run all the same. Its result
    // is dropped because the call is made for its effect on the registry.
    if (platform::ClassRegistry::instance().find(name) == nullptr)
        T::staticClass();
}

} // namespace

namespace VRCommunityClasses {

// Each name is tested on its own, so one that is taken does not hold up the rest: with
// VRFriendsService already named, VRTickerService before it and VRInviteService after it are still
// registered. A new class needs a line of its own here, since nothing is collected automatically.
void registerUnlessNamed()
{
    // Resources first: the services' name maps, filled when the services start, find some of
    // them by name.
    registerClass<VRChallengeDefinition>("VRChallengeDefinition");
    registerClass<VRChallenge>("VRChallenge");
    registerClass<VRChallengeToUser>("VRChallengeToUser");
    registerClass<VRChallengeDefinitionStats>("VRChallengeDefinitionStats");
    registerClass<VRForumTopic>("VRForumTopic");
    registerClass<VRForumThread>("VRForumThread");
    registerClass<VRForumPost>("VRForumPost");
    registerClass<VRAnnouncement>("VRAnnouncement");
    registerClass<VRSubscription>("VRSubscription");
    registerClass<VRChatRoomDefinition>("VRChatRoomDefinition");
    registerClass<VRChatRoomInstance>("VRChatRoomInstance");
    registerClass<VRChatMessage>("VRChatMessage");
    registerClass<VRConversation>("VRConversation");
    registerClass<VROnlineStatus>("VROnlineStatus");
    registerClass<VRPlayedGame>("VRPlayedGame");
    registerClass<VRUserGameStat>("VRUserGameStat");
    registerClass<VRPlayerReview>("VRPlayerReview");
    registerClass<VRGamerscore>("VRGamerscore");
    registerClass<VRApplicationDescription>("VRApplicationDescription");
    registerClass<VRGameDiscoveryCategory>("VRGameDiscoveryCategory");
    registerClass<VRGameDiscoveryImageHyperlink>("VRGameDiscoveryImageHyperlink");
    registerClass<VRGameDiscoveryNewsItem>("VRGameDiscoveryNewsItem");
    registerClass<VRSocialNotification>("VRSocialNotification");
    registerClass<VRImageUrl>("VRImageUrl");
    registerClass<VRTicker>("VRTicker");
    registerClass<VRGamePlayer>("VRGamePlayer");
    registerClass<VRInviteDefinition>("VRInviteDefinition");
    registerClass<VRInvite>("VRInvite");
    registerClass<VRUsersCredential>("VRUsersCredential");
    registerClass<VRUserSetting>("VRUserSetting");
    registerClass<VRUserSettingPushController>("VRUserSettingPushController");
    registerClass<VRNewsletterSubscription>("VRNewsletterSubscription");

    // The services start here. A new resource belongs above this point, so that it is in the
    // registry before a service that may look it up by name.
    registerClass<VRChallengeService>("VRChallengeService");
    registerClass<VRChallengeDefinitionService>("VRChallengeDefinitionService");
    registerClass<VRAnnouncementService>("VRAnnouncementService");
    registerClass<VRSubscriptionService>("VRSubscriptionService");
    registerClass<VRServerNotificationService>("VRServerNotificationService");
    registerClass<VRForumService>("VRForumService");
    registerClass<VRChatRoomDefinitionService>("VRChatRoomDefinitionService");
    registerClass<VRChatRoomInstanceService>("VRChatRoomInstanceService");
    registerClass<VRChatMessageService>("VRChatMessageService");
    registerClass<VRConversationService>("VRConversationService");
    registerClass<VRProfileService>("VRProfileService");
    registerClass<VRGameDiscoveryService>("VRGameDiscoveryService");
    registerClass<VRApplicationDescriptionService>("VRApplicationDescriptionService");
    registerClass<VRSocialNotificationService>("VRSocialNotificationService");
    registerClass<VRPushNotificationService>("VRPushNotificationService");
    registerClass<VRTickerService>("VRTickerService");
    registerClass<VRFriendsService>("VRFriendsService");
    registerClass<VRInviteService>("VRInviteService");
    registerClass<VRUsersCredentialService>("VRUsersCredentialService");
    registerClass<VRUserSettingService>("VRUserSettingService");
}

} // namespace VRCommunityClasses
