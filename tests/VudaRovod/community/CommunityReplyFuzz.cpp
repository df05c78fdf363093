// Replies of the community services over arbitrary bytes: parsing with each service's names,
// every derived value of what comes out, and writing it back, never crash.
#include "Announcement/VRAnnouncement.h"
#include "Announcement/VRAnnouncementService.h"
#include "Announcement/VRSubscription.h"
#include "Challenge/VRChallengeDefinitionService.h"
#include "Challenge/VRChallengeService.h"
#include "Chat/VRChatServices.h"
#include "Conversation/VRConversationService.h"
#include "Credential/VRUsersCredential.h"
#include "Credential/VRUsersCredentialService.h"
#include "Feeds/VRFeedServices.h"
#include "Forums/VRForumService.h"
#include "Forums/VRForumTopic.h"
#include "Friends/VRFriendsService.h"
#include "GameDiscovery/VRGameDiscovery.h"
#include "GameDiscovery/VRGameDiscoveryService.h"
#include "Invite/VRInviteService.h"
#include "Profile/VRPlayedGame.h"
#include "Profile/VRProfileService.h"
#include "Services/Community/VRCommunityClasses.h"
#include "UserSetting/VRUserSettingService.h"
#include "ClientApplication/VRClientApplicationService.h"

#include "KnownResources.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

using vrtest::knownResourcesOf;

// The name maps to parse with, one for each service listed, built on the first call and shared by
// every later input in the process. The reference stays valid between calls because the vector is
// static.
const std::vector<VRPointer<VRResourceNameMap>>& maps()
{
    // The lambda runs once, as the static's initialiser, so registration and map building are not
    // repeated for each fuzz input.
    static const std::vector<VRPointer<VRResourceNameMap>> s_maps = [] {
        // Registration comes before the first map is asked for, so a map added to the list belongs
        // below this call.
        VRCommunityClasses::registerUnlessNamed();
        return std::vector<VRPointer<VRResourceNameMap>>{
            knownResourcesOf<VRChallengeService>(),
            knownResourcesOf<VRChallengeDefinitionService>(),
            knownResourcesOf<VRAnnouncementService>(),
            knownResourcesOf<VRSubscriptionService>(),
            knownResourcesOf<VRServerNotificationService>(),
            knownResourcesOf<VRForumService>(),
            knownResourcesOf<VRChatRoomDefinitionService>(),
            knownResourcesOf<VRChatRoomInstanceService>(),
            knownResourcesOf<VRChatMessageService>(),
            knownResourcesOf<VRConversationService>(),
            knownResourcesOf<VRProfileService>(),
            knownResourcesOf<VRGameDiscoveryService>(),
            knownResourcesOf<VRApplicationDescriptionService>(),
            knownResourcesOf<VRSocialNotificationService>(),
            knownResourcesOf<VRTickerService>(),
            knownResourcesOf<VRFriendsService>(),
            knownResourcesOf<VRInviteService>(),
            knownResourcesOf<VRUsersCredentialService>(),
            knownResourcesOf<VRUserSettingService>(),
            knownResourcesOf<VRClientApplicationService>(),
        };
    }();
    return s_maps;
}

// Runs the derived-value methods that fit the object's type. The casts are tried in turn and the
// first match ends the chain; a null pointer or an unlisted type matches none and does nothing.
// Results are discarded, since surviving the calls is the whole check.
void touch(platform::Object* object)
{
    if (auto* record = dynamic_cast<VRChallengeToUser*>(object)) {
        (void)record->formattedResultDescription();
        (void)record->getResultAsString();
        // A reply can leave the nested challenge out, so the pointer is tested first.
        if (record->m_pChallenge)
            (void)record->m_pChallenge->usesChallengeData();
    } else if (auto* topic = dynamic_cast<VRForumTopic*>(object)) {
        topic->setIndentLevel(1);
        (void)topic->hasChildren();
        (void)topic->hasParent();
    } else if (auto* announcement = dynamic_cast<VRAnnouncement*>(object)) {
        (void)announcement->compareByDate(*announcement);
    } else if (auto* subscription = dynamic_cast<VRSubscription*>(object)) {
        (void)subscription->isConversation();
    } else if (auto* game = dynamic_cast<VRPlayedGame*>(object)) {
        (void)game->isOwnedByLocalUser();
    } else if (auto* banner = dynamic_cast<VRGameDiscoveryImageHyperlink*>(object)) {
        (void)banner->isIPurchaseLink();
        (void)banner->isCategoryLink();
    } else if (auto* room = dynamic_cast<VRChatRoomInstance*>(object)) {
        (void)room->isGlobalRoom();
    } else if (auto* credential = dynamic_cast<VRUsersCredential*>(object)) {
        // The type is dereferenced only when the reply supplied one.
        if (credential->m_sCredentialType)
            (void)VRUsersCredential::getDisplayNameForCredentialType(*credential->m_sCredentialType);
    }
}

} // namespace

// libFuzzer calls this over and over in one process, so whatever one input leaves in static state
// is seen by the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The bytes have no terminating zero and may hold zeros inside, so the length travels with the
    // pointer. The view borrows them for this call.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The series is written back to XML before the sort, which takes it by non-const pointer, so
    // the writer sees the objects in parsed order.
    vrtest::readWithEachMap(text, maps(), touch, [](VRPaginatedSeries& series) {
        (void)VRResource::resourcesToXml(series.objects());
        (void)VRAnnouncementService::combineSectionsAndSort(&series);
    });
    // Zero is libFuzzer's ordinary return value; a bad input shows itself by crashing, not through
    // this result.
    return 0;
}
