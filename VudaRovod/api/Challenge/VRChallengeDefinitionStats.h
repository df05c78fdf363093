// The win, loss and tie counts of one challenge definition for the local user, and for a
// compared user when the record compares two.
#pragma once

#include "Challenge/VRChallengeDefinition.h"
#include "Services/Bases/VRResource.h"

#include <cstdint>
#include <string>

class VRChallengeDefinitionStats final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    VRChallengeDefinitionStats() = default;

    std::string getResourceName() const override { return "challenge_definition_stats"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return "vudarovod_challenge_definition_stats_discovered"; }

    platform::Ref<VRChallengeDefinition> m_pChallengeDefinition;  // "challenge_definition"
    // Counts: a negative one reads as 0, a huge one as the largest.
    uint64_t m_nLocalUsersWins = 0;                                // "local_users_wins"
    uint64_t m_nLocalUsersLosses = 0;                              // "local_users_losses"
    uint64_t m_nLocalUsersTies = 0;                                // "local_users_ties", one count for both users
    uint64_t m_nComparedUsersWins = 0;                             // "compared_users_wins"
    uint64_t m_nComparedUsersLosses = 0;                           // "compared_users_losses"
    // Set by a compared-user count that has a text; an empty one stores 0 and leaves it.
    bool m_bComparison = false;
};
