// Player profiles: a user's played games compared with the local user's, a user's gamerscore,
// and the mark that the local user looked at the own profile.
#pragma once

#include "Services/Bases/VRService.h"

#include "Common/VRDelegate.h"

#include <optional>
#include <string>

class VRProfileService final : public VRService {
    PLATFORM_OBJECT_CLASS()
public:
    VRProfileService() = default;

    static void initializeService();
    static void shutdownService();
    static VRProfileService& sharedInstance();
    // VRPlayedGame, VRGamerscore, VRUserGameStat, VRUser and VRUsersCredential.
    void populateKnownResources(VRResourceNameMap& map) override;

    // GET "profiles/me/" for none or the local user's id; otherwise "profiles/ID/" with
    // "compared_to_user_id" = "me".
    static void getProfileForUser(const std::optional<std::string>& userId, const VRDelegate& onSuccess,
                                  const VRDelegate& onFailure);
    static void getLocalPlayerProfile(const VRDelegate& onSuccess, const VRDelegate& onFailure)
    {
        getProfileForUser(std::nullopt, onSuccess, onFailure);
    }
    // GET "profiles/ID/gamerscore" ("me" for none).
    static void getGamerscoreForUser(const std::optional<std::string>& userId, const VRDelegate& onSuccess,
                                     const VRDelegate& onFailure);
    // GET "profiles/viewed_own"; nothing is told of the outcome and no error is shown.
    static void viewedOwnProfilePage();
};
