// A pin of the map of nearby scores: one score (or the player's own place before the player's
// score arrives), its rank, a rank badge (red for the player, green for the others; the rank
// 1 to 9, else "-") and the board's offline record for comparing scores.
#pragma once

#include "HighScore/VRHighScore.h"
#include "Leaderboard/VRLeaderboard.h"
#include "CustomViews/VRBadgeView.h"

#include "location/Location.h"
#include "ui/map/MapAnnotation.h"

#include <optional>
#include <string>

class VRHighScoreAnnotation final : public platform::ui::MapAnnotation {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr int kUnitMiles = 2;
    static constexpr double kMilesPerMetre = 0.000621371;

    VRHighScoreAnnotation() = default;

    // The player's pin (no score, or a score of the local user) at the player's place; any other
    // at the score's.
    static platform::Ref<VRHighScoreAnnotation> initWithHighScore(VRHighScore* highScore, VRLeaderboard_Sync* leaderboardInfo);

    // Keeps the score and sets the badge; the place is the player's, or with useScoreLocation
    // the score's latitude and longitude (each only when not 0).
    void setScore(VRHighScore* highScore, bool useScoreLocation);
    // The badge shows `rank`.
    void updateRankBadge();
    // -1 when this pin's score comes first on the board, 1 when last, 0 for equal scores.
    int compareScores(const VRHighScoreAnnotation& other) const;

    platform::Location coordinate() const override { return m_coordinate.value_or(platform::Location{}); }
    // False for the player's pin while neither the player's place nor a score's is known.
    bool hasCoordinate() const { return m_coordinate.has_value(); }
    void setCoordinate(const platform::Location& coordinate) { m_coordinate = coordinate; }
    // "Name [12.3 kms]"; the player's name alone without a score.
    std::string title() const override;
    // "Rank in area 3. 1200", or "No Score".
    std::string subtitle() const override;

    VRHighScore* highScore() const { return m_pHighScore.get(); }
    int rank() const { return m_nRank; }
    void setRank(int rank) { m_nRank = rank; }
    VRBadgeView* rankBadge() const { return m_pRankBadge.get(); }
    VRLeaderboard_Sync* leaderboardInfo() const { return m_pLeaderboardInfo.get(); }
    // The pin of the local user (no score, or the local user's score).
    bool isPlayersPin() const;

    // The badge's text for a rank.
    static std::string rankText(int rank) { return rank >= 1 && rank <= 9 ? std::to_string(rank) : "-"; }
    // " [%.1f miles]" or " [%.1f kms]" for metres in the distance unit.
    static std::string distanceText(double metres, int unit);

private:
    void makeBadge();

    platform::Ref<VRHighScore> m_pHighScore;
    int m_nRank = 0;
    platform::Ref<VRBadgeView> m_pRankBadge;
    bool m_bRedBadge = false;  // the badge is the player's red one
    platform::Ref<VRLeaderboard_Sync> m_pLeaderboardInfo;
    std::optional<platform::Location> m_coordinate;  // degrees; unset while unknown
};
