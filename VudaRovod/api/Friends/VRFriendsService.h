// Friends (the people a player follows) and followers: paged, alphabetical and by game, following
// and no longer following users, removing followers, whether the local user follows anyone, and
// the friends who can be invited.
#pragma once

#include "Services/Bases/VRService.h"

#include "Common/VRDelegate.h"

#include <optional>
#include <string>

class VRHttpNestedQueryStringWriter;

class VRFriendsService final : public VRService {
    PLATFORM_OBJECT_CLASS()
public:
    VRFriendsService() = default;

    static void initializeService();
    static void shutdownService();
    static VRFriendsService& sharedInstance();
    // VRUser, VRGamePlayer and VRUsersCredential.
    void populateKnownResources(VRResourceNameMap& map) override;

    // Every friends list ends here: GET "users.xml" with the caller's parameters, then "user_id"
    // (the id, "me" for none) and "scope" = "people-of-interest".
    static void getUsersFollowedByUser(const std::optional<std::string>& userId, VRHttpNestedQueryStringWriter& parameters,
                                       const VRDelegate& onSuccess, const VRDelegate& onFailure);
    static void getUsersFollowedByUser(const std::optional<std::string>& userId, int pageIndex, const VRDelegate& onSuccess,
                                       const VRDelegate& onFailure);
    static void getUsersFollowedByLocalUser(int pageIndex, const VRDelegate& onSuccess, const VRDelegate& onFailure)
    {
        getUsersFollowedByUser(std::nullopt, pageIndex, onSuccess, onFailure);
    }
    static void getAllUsersFollowedByUserAlphabetical(const std::optional<std::string>& userId, const VRDelegate& onSuccess,
                                                      const VRDelegate& onFailure);
    static void getAllUsersFollowedByLocalUserAlphabetical(const VRDelegate& onSuccess, const VRDelegate& onFailure)
    {
        getAllUsersFollowedByUserAlphabetical(std::nullopt, onSuccess, onFailure);
    }
    // The running game's id for none or an empty one.
    static void getAllUsersWithApp(const std::optional<std::string>& clientApplicationId,
                                   const std::optional<std::string>& userId, const VRDelegate& onSuccess,
                                   const VRDelegate& onFailure);
    static void getUsersWithAppFollowedByUser(const std::optional<std::string>& clientApplicationId,
                                              const std::optional<std::string>& userId, int pageIndex,
                                              const VRDelegate& onSuccess, const VRDelegate& onFailure);
    static void getUsersWithAppFollowedByLocalUser(const std::optional<std::string>& clientApplicationId, int pageIndex,
                                                   const VRDelegate& onSuccess, const VRDelegate& onFailure)
    {
        getUsersWithAppFollowedByUser(clientApplicationId, std::nullopt, pageIndex, onSuccess, onFailure);
    }
    // "user_id" only for a given user.
    static void getUsersFollowingUser(const std::optional<std::string>& userId, bool excludeUsersFollowedByTarget,
                                      int pageIndex, const VRDelegate& onSuccess, const VRDelegate& onFailure);
    static void getUsersFollowingLocalUser(int pageIndex, bool excludeUsersFollowedByTarget, const VRDelegate& onSuccess,
                                           const VRDelegate& onFailure)
    {
        getUsersFollowingUser(std::nullopt, excludeUsersFollowedByTarget, pageIndex, onSuccess, onFailure);
    }
    // One friend asked for; the success delegate receives a boolean Number.
    static void isLocalUserFollowingAnyone(const VRDelegate& onSuccess, const VRDelegate& onFailure);
    static void makeLocalUserFollow(const std::string& userId, const VRDelegate& onSuccess, const VRDelegate& onFailure);
    static void makeLocalUserStopFollowing(const std::string& userId, const VRDelegate& onSuccess, const VRDelegate& onFailure);
    static void removeLocalUsersFollower(const std::string& userId, const VRDelegate& onSuccess, const VRDelegate& onFailure);
    static void getInvitableFriends(int pageIndex, const VRDelegate& onSuccess, const VRDelegate& onFailure);

    void onIsLocalUserFollowingAnyoneSuccess(platform::Object* result, platform::Object* next);
};
