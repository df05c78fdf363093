// Pins of the map of nearby scores.
#include "PageControllers/HighScore/Map/VRHighScoreAnnotation.h"

#include "USer/VRUser.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

#include <cstdio>

using namespace platform;

const ClassInfo& VRHighScoreAnnotation::staticClass()
{
    // The registered name is the class's own, and MapAnnotation is given as its base. The name is
    // a plain string, so renaming the C++ class does not change it.
    return defineClassOnce<VRHighScoreAnnotation, ui::MapAnnotation>("VRHighScoreAnnotation");
}

Ref<VRHighScoreAnnotation> VRHighScoreAnnotation::initWithHighScore(VRHighScore* highScore, VRLeaderboard_Sync* leaderboardInfo)
{
    Ref<VRHighScoreAnnotation> pin = makeRef<VRHighScoreAnnotation>();
    pin->m_pLeaderboardInfo.reset(leaderboardInfo);
    pin->m_pHighScore.reset(highScore);
    // A pin without a score has rank 0, which rankText() turns into "-" and subtitle() into "No
    // Score".
    pin->m_nRank = highScore != nullptr ? highScore->m_nRank : 0;
    if (pin->isPlayersPin()) {
        // When the player's place is unknown the coordinate stays unset, so hasCoordinate() is
        // false, while coordinate() would give a default Location.
        if (const std::optional<Location> here = VudaRovod::getUserLocation())
            pin->m_coordinate = *here;
    } else {
        // highScore cannot be null here, because isPlayersPin() has already returned true for a
        // pin without a score.
        pin->m_coordinate = Location{highScore->m_fLatitude, highScore->m_fLongitude};
    }
    pin->makeBadge();
    return pin;
}

bool VRHighScoreAnnotation::isPlayersPin() const
{
    if (!m_pHighScore)
        return true;
    const Ref<VRUser> local = VudaRovod::localUser();
    // Both users must be known: a score without a user, or any score while there is no local user,
    // counts as another player's.
    return m_pHighScore->m_pUser && local && m_pHighScore->m_pUser->resourceId() == local->resourceId();
}

void VRHighScoreAnnotation::makeBadge()
{
    const bool bPlayer = isPlayersPin();
    // The badge view is replaced only when there is none yet or its colour is wrong; otherwise the
    // same view stays and just its text is renewed.
    if (!m_pRankBadge || m_bRedBadge != bPlayer) {
        // The badge keeps its place on the pin when its colour changes.
        Ref<VRBadgeView> badge = bPlayer ? VRBadgeView::redBadge() : VRBadgeView::greenBadge();
        if (m_pRankBadge && m_pRankBadge->superview() != nullptr) {
            // The parent has to be read before the old badge leaves it, since afterwards the badge
            // no longer knows where it was.
            ui::View* pin = m_pRankBadge->superview();
            m_pRankBadge->removeFromSuperview();
            pin->addSubview(badge.get());
        }
        m_pRankBadge = badge;
        m_bRedBadge = bPlayer;
    }
    m_pRankBadge->setCenter({15, -15});
    updateRankBadge();
}

void VRHighScoreAnnotation::updateRankBadge()
{
    // Rank 3 shows "3", rank 12 shows "-", and without a score the text is "-" whatever m_nRank
    // holds. setRank() only stores the number, so this must be called after it for the badge to
    // follow.
    if (m_pRankBadge)
        m_pRankBadge->setValueText(m_pHighScore ? rankText(m_nRank) : "-");
}

void VRHighScoreAnnotation::setScore(VRHighScore* highScore, bool useScoreLocation)
{
    m_pHighScore.reset(highScore);
    m_nRank = highScore != nullptr ? highScore->m_nRank : 0;
    m_coordinate = VudaRovod::getUserLocation();
    if (useScoreLocation && highScore != nullptr) {
        // Each non-zero part of the score's place replaces the same part of the player's. With the
        // player at 50, 14 and a score at 0, 15 the pin goes to 50, 15. If the player's place is
        // unknown and both parts are 0, the coordinate stays unset.
        Location place = m_coordinate.value_or(Location{});
        const bool bLatitude = highScore->m_fLatitude != 0.0;
        const bool bLongitude = highScore->m_fLongitude != 0.0;
        if (bLatitude)
            place.latitude = highScore->m_fLatitude;
        if (bLongitude)
            place.longitude = highScore->m_fLongitude;
        if (bLatitude || bLongitude || m_coordinate)
            m_coordinate = place;
    }
    // This comes after the score is stored, because the badge's colour depends on whose score the
    // pin holds.
    makeBadge();
}

std::string VRHighScoreAnnotation::distanceText(double metres, int unit)
{
    char text[64];
    if (unit == kUnitMiles)
        std::snprintf(text, sizeof text, " [%.1f %s]", metres * kMilesPerMetre, "miles");
    else
        std::snprintf(text, sizeof text, " [%.1f %s]", metres / 1000.0, "kms");
    return text;
}

std::string VRHighScoreAnnotation::title() const
{
    if (!m_pHighScore)
        return VudaRovod::lastLoggedInUserName().value_or("");
    const std::string name = m_pHighScore->m_pUser ? m_pHighScore->m_pUser->name().value_or("") : std::string();
    // Without the player's place there is no distance to tell (not one from 0, 0).
    const std::optional<Location> here = VudaRovod::getUserLocation();
    if (!here)
        return name;
    // The distance runs to the score's own latitude and longitude, not to m_coordinate.
    const double metres = here->distanceTo({m_pHighScore->m_fLatitude, m_pHighScore->m_fLongitude});
    return name + distanceText(metres, VudaRovod::userDistanceUnit());
}

std::string VRHighScoreAnnotation::subtitle() const
{
    if (!m_pHighScore || m_nRank <= 0)
        return "No Score";
    return "Rank in area " + std::to_string(m_nRank) + ". " + m_pHighScore->displayText();
}

int VRHighScoreAnnotation::compareScores(const VRHighScoreAnnotation& other) const
{
    // A pin without a score is compared as if its score were 0.
    const int64_t mine = m_pHighScore ? m_pHighScore->m_nScore : 0;
    const int64_t theirs = other.m_pHighScore ? other.m_pHighScore->m_nScore : 0;
    if (mine == theirs)
        return 0;
    const bool bDescending = m_pLeaderboardInfo && m_pLeaderboardInfo->m_bDescendingSortOrder;
    const bool bLower = mine < theirs;
    // For scores 100 and 200 the pin with 100 gets -1 on an ascending board and 1 on a descending
    // one. Without a board record the order is ascending.
    return bDescending ? (bLower ? 1 : -1) : (bLower ? -1 : 1);
}
