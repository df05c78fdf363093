// The challenge definition service's requests.
#include "Challenge/VRChallengeDefinitionService.h"

#include "Challenge/VRChallengeDefinition.h"
#include "Challenge/VRChallengeDefinitionStats.h"
#include "Notifications/VRNotificationData.h"
#include "Services/Bases/VRPathSegment.h"
#include "Services/Bases/VRServiceSingleton.h"
#include "VRRequestHandle.h"
#include "VudaRovod.h"

#include "Kernel/IO/VRHttpNestedQueryStringWriter.h"

#include "objects/ClassDefinition.h"

namespace {

using ChallengeDefinitionServiceSingleton = VRServiceSingleton<VRChallengeDefinitionService>;

} // namespace

// Builds the requests for challenge definitions and their statistics and sends them through the
// shared service instance. Replies go directly to the caller's delegates, and nothing is cached
// here. The list and the statistics use the same path and differ in their parameters, while a
// single definition has its own path.
const platform::ClassInfo& VRChallengeDefinitionService::staticClass()
{
    return platform::defineClassOnce<VRChallengeDefinitionService, VRService>(
        "VRChallengeDefinitionService", [](platform::ClassInfo& cls) {
            ChallengeDefinitionServiceSingleton::addClassActions(cls);
            // The list and the single definition are also registered as the class's index and show
            // requests, so generic code can reach them without naming this service.
            addIndexRequest(cls, &VRChallengeDefinitionService::getIndex);
            addShowRequest(cls, &VRChallengeDefinitionService::getChallengeDefinitionWithId);
        });
}

void VRChallengeDefinitionService::initializeService()
{
    ChallengeDefinitionServiceSingleton::shared();
}

void VRChallengeDefinitionService::shutdownService()
{
    ChallengeDefinitionServiceSingleton::release();
}

VRChallengeDefinitionService& VRChallengeDefinitionService::sharedInstance()
{
    return ChallengeDefinitionServiceSingleton::shared();
}

void VRChallengeDefinitionService::populateKnownResources(VRResourceNameMap& map)
{
    // Both classes are needed, since "challenge_definitions.xml" is asked for definitions as well
    // as for statistics.
    map.addResource("challenge_definition", VRChallengeDefinition::staticClass());
    map.addResource("challenge_definition_stats", VRChallengeDefinitionStats::staticClass());
}

void VRChallengeDefinitionService::getIndex(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    // No parameters are sent, not even a game id or page, unlike the statistics request on the
    // same path.
    sharedInstance().getAction("challenge_definitions.xml", nullptr, onSuccess, onFailure, 0, nullptr);
}

void VRChallengeDefinitionService::getChallengeDefinitionWithId(const std::string& definitionId, const VRDelegate& onSuccess,
                                                                const VRDelegate& onFailure)
{
    // The id is escaped before it joins the path; id 15 gives "challenge_definitions/15.xml".
    sharedInstance().getAction("challenge_definitions/" + VRPathSegment::escaped(definitionId) + ".xml", nullptr, onSuccess,
                               onFailure, 0, nullptr);
}

void VRChallengeDefinitionService::getChallengeDefinitionStatsForLocalUser(uint32_t page,
                                                                           const std::optional<std::string>& clientApplicationId,
                                                                           const std::optional<std::string>& comparedToUserId,
                                                                           const VRDelegate& onSuccess,
                                                                           const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    bool stats = true;
    int perPage = 20;
    unsigned int pageIndex = page;
    // This flag is what sets the request apart from the plain list that getIndex asks for.
    parameters.io("challenge_definition_stats", stats);
    parameters.io("per_page", perPage);
    parameters.io("page", pageIndex);
    // A missing id and an empty one both fall back to the running game. If that is unknown too,
    // the field is still sent, with an empty value.
    parameters.io("client_application_id",
                  clientApplicationId && !clientApplicationId->empty() ? *clientApplicationId
                                                                       : VudaRovod::clientApplicationId().value_or(""));
    // An empty user id counts as none, so the field is left out instead of being sent blank.
    if (comparedToUserId && !comparedToUserId->empty())
        parameters.io("compared_user_id", *comparedToUserId);
    // Unlike the other two requests, this one passes a notice text for the foreground. The
    // temporary that holds it lives until the call returns.
    sharedInstance().getAction("challenge_definitions.xml", &parameters, onSuccess, onFailure, 2,
                               VRNotificationData::foreGroundDataWithText("Downloading Challenge Information").get());
}
