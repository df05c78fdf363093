// Games (client applications): a game's profile alone or compared with another user, the games a
// user played or favoured, the games the local user's friends play, a user's review of a game,
// marking a game favourite with a review, and the visit of a game's fan club.
#pragma once

#include "Services/Bases/VRService.h"

#include "Common/VRDelegate.h"

#include <optional>
#include <string>

class VRClientApplicationService final : public VRService {
    PLATFORM_OBJECT_CLASS()
public:
    VRClientApplicationService() = default;

    static void initializeService();
    static void shutdownService();
    static VRClientApplicationService& sharedInstance();
    // VRPlayedGame, VRUserGameStat, VRUser, VRGameProfilePageInfo,
    // VRGameProfilePageComparisonInfo and VRPlayerReview, those made by the community services
    // found by name (skipped while absent).
    void populateKnownResources(VRResourceNameMap& map) override;

    static void getGameProfilePageInfo(const std::optional<std::string>& applicationId, const VRDelegate& onSuccess,
                                       const VRDelegate& onFailure)
    {
        getGameProfilePageComparisonInfo(applicationId, std::nullopt, onSuccess, onFailure);
    }
    // The stored profile at once for this game without a compared user; else GET "apps/ID.xml".
    static void getGameProfilePageComparisonInfo(const std::optional<std::string>& applicationId,
                                                 const std::optional<std::string>& comparedToUserId,
                                                 const VRDelegate& onSuccess, const VRDelegate& onFailure);
    static void getPlayedGamesInScope(const std::string& scope, int page, const VRDelegate& onSuccess,
                                      const VRDelegate& onFailure);
    static void getPlayedGamesForLocalUsersFriends(int page, const VRDelegate& onSuccess, const VRDelegate& onFailure)
    {
        getPlayedGamesInScope("people-of-interest", page, onSuccess, onFailure);
    }
    // GET "profiles/USER/list_games": the given user with "compared_to_user_id" = "me", or "me".
    static void getPlayedGamesForUser(const std::optional<std::string>& userId, bool favoriteGamesOnly, int page,
                                      int countPerPage, const VRDelegate& onSuccess, const VRDelegate& onFailure);
    static void getPlayedGamesForUser(const std::optional<std::string>& userId, int page, int countPerPage,
                                      const VRDelegate& onSuccess, const VRDelegate& onFailure)
    {
        getPlayedGamesForUser(userId, false, page, countPerPage, onSuccess, onFailure);
    }
    static void getFavoriteGamesForUser(const std::optional<std::string>& userId, int page, int countPerPage,
                                        const VRDelegate& onSuccess, const VRDelegate& onFailure)
    {
        getPlayedGamesForUser(userId, true, page, countPerPage, onSuccess, onFailure);
    }
    // Nil ids: this game and the last logged-in user.
    static void getPlayerReviewForGame(const std::optional<std::string>& applicationId,
                                       const std::optional<std::string>& userId, const VRDelegate& onSuccess,
                                       const VRDelegate& onFailure);
    static void setGameIsFavorite(const std::optional<std::string>& applicationId, bool favorite,
                                  const std::optional<std::string>& review, const VRDelegate& onSuccess,
                                  const VRDelegate& onFailure);
    static void makeGameFavorite(const std::optional<std::string>& applicationId, const std::optional<std::string>& review,
                                 const VRDelegate& onSuccess, const VRDelegate& onFailure)
    {
        setGameIsFavorite(applicationId, true, review, onSuccess, onFailure);
    }
    static void unfavoriteGame(const std::optional<std::string>& applicationId, const VRDelegate& onSuccess,
                               const VRDelegate& onFailure)
    {
        setGameIsFavorite(applicationId, false, std::nullopt, onSuccess, onFailure);
    }
    static void viewedFanClub(const std::optional<std::string>& applicationId);
};
