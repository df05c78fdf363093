// Challenge definitions: the game's list, one by id, and the win, loss and tie statistics of
// each definition for the local user, optionally compared with another user.
#pragma once

#include "Services/Bases/VRService.h"

#include "Common/VRDelegate.h"

#include <cstdint>
#include <optional>
#include <string>

class VRChallengeDefinitionService final : public VRService {
    PLATFORM_OBJECT_CLASS()
public:
    VRChallengeDefinitionService() = default;

    static void initializeService();
    static void shutdownService();
    static VRChallengeDefinitionService& sharedInstance();
    // VRChallengeDefinition and VRChallengeDefinitionStats.
    void populateKnownResources(VRResourceNameMap& map) override;

    // GET "challenge_definitions.xml".
    static void getIndex(const VRDelegate& onSuccess, const VRDelegate& onFailure);
    // GET "challenge_definitions/ID.xml".
    static void getChallengeDefinitionWithId(const std::string& definitionId, const VRDelegate& onSuccess,
                                             const VRDelegate& onFailure);
    // GET "challenge_definitions.xml" with "challenge_definition_stats" = 1, "per_page" = 20,
    // "page", "client_application_id" (the running game's when none) and "compared_user_id"
    // when one is given.
    static void getChallengeDefinitionStatsForLocalUser(uint32_t page, const std::optional<std::string>& clientApplicationId,
                                                        const std::optional<std::string>& comparedToUserId,
                                                        const VRDelegate& onSuccess, const VRDelegate& onFailure);
    static void getChallengeDefinitionStatsForLocalUser(uint32_t page, const std::optional<std::string>& clientApplicationId,
                                                        const VRDelegate& onSuccess, const VRDelegate& onFailure)
    {
        getChallengeDefinitionStatsForLocalUser(page, clientApplicationId, std::nullopt, onSuccess, onFailure);
    }
};
