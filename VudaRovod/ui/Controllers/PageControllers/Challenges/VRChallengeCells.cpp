// The challenge rows.
#include "PageControllers/Challenges/VRChallengeCells.h"

#include "CustomViews/VRCountText.h"

#include <algorithm>

#include "PageControllers/Challenges/VRChallengePageSupport.h"

#include "ControllerHelpers/VRViewHelper.h"
#include "ImageManagement/VRImageLoader.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"

#include <cmath>
#include <set>

using namespace platform;
using namespace platform::ui;

namespace {

// Fills the challenge rows from their resources. Three of the cells find their views by tag
// through these helpers, which skip a view that is absent or of another type; the stats cell uses
// views set through its registered setters. Each onResourceChanged ignores a resource of the wrong
// class and must set or hide whatever an earlier row may have left, as cells are reused. One set
// of record ids, shared by all VRChallengeToUserCell objects, keeps the unviewed count from
// dropping twice for a record.
template <class T>
T* tagged(View* root, int tag)
{
    return dynamic_cast<T*>(VRViewHelper::findViewByTag(root, tag));
}

void setText(View* root, int tag, const std::string& text)
{
    if (auto* label = tagged<Label>(root, tag))
        label->setText(text);
}

// A result without an icon name clears the image and hides the view, so a reused cell cannot keep
// the icon of its last row.
void showResultIcon(ImageView* view, int result)
{
    if (view == nullptr)
        return;
    const std::optional<std::string> icon = VRChallengeToUser::getChallengeResultIconName(result);
    view->setImage(icon ? VRImageLoader::loadImage(*icon) : nullptr);
    view->setHidden(!icon);
}

// The set is created on first use and lives as long as the process, outlasting the cells and the
// record objects.
std::set<std::string>& countedRecords()
{
    static std::set<std::string> s_ids;
    return s_ids;
}

// Moves the header sideways only; its height on the row stays. Centres are measured in the parent
// view, so header and label need the same parent to line up. A label centred at 50 with an offset
// of 9 puts the header at 59.
void centreOn(Label* header, const Label* label, double offset = 0.0)
{
    if (header == nullptr || label == nullptr)
        return;
    header->setCenter({label->center().x + offset, header->center().y});
}

} // namespace

const ClassInfo& VRChallengeToUserCell::staticClass()
{
    return defineClassOnce<VRChallengeToUserCell, VRTableCellHelper>("VRChallengeToUserCell");
}

// The stored result is the recipient's. For anyone else a win and a loss change places, so a
// stored kWin reads as kLose for the sender; any other result passes unchanged.
int VRChallengeToUserCell::resultSeenByLocalUser(const VRChallengeToUser& record)
{
    int result = record.m_nResult;
    if (!VRChallengePages::isLocalUser(record.m_pRecipient.get())) {
        if (result == VRChallengeToUser::kWin)
            result = VRChallengeToUser::kLose;
        else if (result == VRChallengeToUser::kLose)
            result = VRChallengeToUser::kWin;
    }
    return result;
}

void VRChallengeToUserCell::takeOffUnviewedCount(VRChallengeToUser& record)
{
    // The flag stops a second count for the same object, while the id set below stops one for a
    // new object of the same record. Records of other games are left unflagged and uncounted.
    if (record.m_bHasDecrementedChallengeCount || !VRChallengePages::belongsToThisGame(VRChallengePages::definitionOf(record)))
        return;
    // Set before the id test, so an object whose record was already counted is flagged too and
    // leaves at the first test next time.
    record.setHasDecrementedChallengeCount(true);
    // A record without an id cannot be told from the next one; it counts once as this object.
    if (!record.resourceId().empty() && !countedRecords().insert(record.resourceId()).second)
        return;
    // The count is unsigned, so taking one from 0 would wrap round to a huge number; 0 stays 0.
    VudaRovod::changeCount(VudaRovod::kSettingUnviewedChallengesCount, [](uint32_t count) { return count > 0 ? count - 1 : 0; });
}

// Clears the ids only. Record objects already flagged stay flagged, so a record can count again
// only through a new object.
void VRChallengeToUserCell::forgetCountedRecords()
{
    countedRecords().clear();
}

// The row shows the other party: the recipient for a challenge the local user sent, otherwise the
// challenger. The status icon has three outcomes, tested in this order: the result when completed,
// the new icon when received and not yet viewed, and otherwise nothing.
void VRChallengeToUserCell::onResourceChanged(Object* resource)
{
    auto* record = dynamic_cast<VRChallengeToUser*>(resource);
    if (record == nullptr)
        return;
    const VRChallenge* challenge = VRChallengePages::challengeOf(*record);
    const VRChallengeDefinition* definition = VRChallengePages::definitionOf(*record);
    VRUser* challenger = VRChallengePages::challengerOf(*record);
    const bool sentByLocalUser = VRChallengePages::isLocalUser(challenger);

    auto* status = tagged<ImageView>(this, 5);
    // Hidden first, because a sent or already viewed challenge that is not completed passes both
    // branches below without touching the icon.
    if (status != nullptr)
        status->setHidden(true);
    if (View* sent = VRViewHelper::findViewByTag(this, 1))
        sent->setHidden(!sentByLocalUser);
    if (record->m_bIsCompleted) {
        showResultIcon(status, resultSeenByLocalUser(*record));
    } else if (!sentByLocalUser && !record->m_bHasBeenViewed) {
        if (status != nullptr) {
            status->setImage(VRImageLoader::loadImage(kNewIcon));
            status->setHidden(false);
        }
        // Outside the test for the icon view, so the count drops even when the row has no such
        // view.
        takeOffUnviewedCount(*record);
    }

    setText(this, 2, definition != nullptr ? definition->m_sTitle.value_or("") : "");
    std::string message;
    // The sender's own words win; a missing or empty message falls back to the challenge's
    // description.
    if (challenge != nullptr)
        message = challenge->m_sUserMessage && !challenge->m_sUserMessage->empty() ? *challenge->m_sUserMessage
                                                                                  : challenge->m_sChallengeDescription.value_or("");
    setText(this, 3, message);
    VRUser* shown = sentByLocalUser ? record->m_pRecipient.get() : challenger;
    const std::string name = shown != nullptr ? shown->name().value_or("") : "";
    setText(this, 8, (sentByLocalUser ? "To " : "From ") + name);
    if (auto* picture = tagged<VRImageView>(this, 4))
        picture->useProfilePictureFromUser(shown);
}

const ClassInfo& VRChallengeSentCell::staticClass()
{
    return defineClassOnce<VRChallengeSentCell, VRTableCellHelper>("VRChallengeSentCell");
}

// Takes the challenge itself and not a record of one recipient, so the row has no name, result or
// viewed state to show.
void VRChallengeSentCell::onResourceChanged(Object* resource)
{
    auto* challenge = dynamic_cast<VRChallenge*>(resource);
    if (challenge == nullptr)
        return;
    const VRChallengeDefinition* definition = challenge->m_pChallengeDefinition.get();
    VRChallengePages::showIcon(tagged<VRImageView>(this, 1), kMultiPeopleIcon, definition != nullptr ? definition->m_sIconUrl : std::nullopt);
    setText(this, 2, definition != nullptr ? definition->m_sTitle.value_or("") : "");
    setText(this, 3, challenge->m_sChallengeDescription.value_or(""));
}

const ClassInfo& VRChallengeDetailCell::staticClass()
{
    return defineClassOnce<VRChallengeDetailCell, VRTableCellHelper>("VRChallengeDetailCell");
}

// The result icon uses the stored result as it is, from the recipient's side, because the row is
// about that recipient. VRChallengeToUserCell turns it round for the sender instead.
void VRChallengeDetailCell::onResourceChanged(Object* resource)
{
    auto* record = dynamic_cast<VRChallengeToUser*>(resource);
    if (record == nullptr)
        return;
    VRUser* recipient = record->m_pRecipient.get();
    setText(this, 2, recipient != nullptr ? recipient->name().value_or("") : "");
    setText(this, 5, record->m_bIsCompleted ? record->formattedResultDescription().value_or("") : "Challenge not completed yet.");
    const VRChallengeDefinition* definition = VRChallengePages::definitionOf(*record);
    if (auto* attempts = tagged<Label>(this, 7)) {
        // Attempts show only for a type that allows several and once there has been at least one:
        // 1 gives "1 try", 3 gives "3 tries". Hiding is set either way, so a reused cell follows
        // its new record.
        const bool shown = definition != nullptr && definition->m_bMultiAttempt && record->m_nAttempts != 0;
        attempts->setHidden(!shown);
        if (shown)
            attempts->setText(std::to_string(record->m_nAttempts) + " " + (record->m_nAttempts < 2 ? "try" : "tries"));
    }
    if (auto* picture = tagged<VRImageView>(this, 1))
        picture->useProfilePictureFromUser(recipient);
    auto* icon = tagged<ImageView>(this, 4);
    if (record->m_bIsCompleted)
        showResultIcon(icon, record->m_nResult);
    else if (icon != nullptr)
        icon->setHidden(true);
}

const ClassInfo& VRChallengeDefinitionStatsCell::staticClass()
{
    using Self = VRChallengeDefinitionStatsCell;
    return defineClassOnce<Self, VRTableCellHelper>("VRChallengeDefinitionStatsCell", [](ClassInfo& cls) {
        cls.action<&Self::setTitleLabel>("setTitleLabel:");
        cls.action<&Self::setChallengeIcon>("setChallengeIcon:");
        cls.action<&Self::setWinsLabel>("setWinsLabel:");
        cls.action<&Self::setWinsHeader>("setWinsHeader:");
        cls.action<&Self::setLossesOrComparisonLabel>("setLossesOrComparisonLabel:");
        cls.action<&Self::setLossesOrComparisonHeader>("setLossesOrComparisonHeader:");
        cls.action<&Self::setTiesLabel>("setTiesLabel:");
        cls.action<&Self::setTiesHeader>("setTiesHeader:");
        cls.action<&Self::setWinnerIcon>("setWinnerIcon:");
    });
}

// First undoes what a winner row changes, then fills the columns. Without a comparison they hold
// the local user's wins and losses. With one, the wins column holds the compared user's wins and
// the other column the local user's, under a header changed to "Wins". The ties are the local
// user's in both cases.
void VRChallengeDefinitionStatsCell::onResourceChanged(Object* resource)
{
    auto* stats = dynamic_cast<VRChallengeDefinitionStats*>(resource);
    if (stats == nullptr)
        return;
    const VRChallengeDefinition* definition = stats->m_pChallengeDefinition.get();
    VRChallengePages::showIcon(mChallengeIcon.get(), VRChallengePages::kDefaultChallengeIcon,
                               definition != nullptr ? definition->m_sIconUrl : std::nullopt);
    if (mTitleLabel)
        mTitleLabel->setText(definition != nullptr ? definition->m_sTitle.value_or("") : "");
    if (mTiesLabel)
        VRCountText::show(*mTiesLabel, stats->m_nLocalUsersTies);

    // Every row starts from the plain layout: a reused cell may have shown a winner.
    if (mWinnerIcon)
        mWinnerIcon->setHidden(true);
    centreOn(mWinsHeader.get(), mWinsLabel.get());
    centreOn(mLossesOrComparisonHeader.get(), mLossesOrComparisonLabel.get());
    // The ties label is never recoloured here, so it still has the normal colour when the wins
    // label carries the winner's colour from an earlier row.
    const Colour normal = mTiesLabel ? mTiesLabel->textColour() : Colour::black();
    for (Label* label : {mWinsLabel.get(), mLossesOrComparisonLabel.get()})
        if (label != nullptr)
            label->setTextColour(normal);

    if (!stats->m_bComparison) {
        if (mWinsLabel)
            VRCountText::show(*mWinsLabel, stats->m_nLocalUsersWins);
        // Set on every plain row, since a comparison row leaves "Wins" in this header.
        if (mLossesOrComparisonHeader)
            mLossesOrComparisonHeader->setText("Losses");
        if (mLossesOrComparisonLabel)
            VRCountText::show(*mLossesOrComparisonLabel, stats->m_nLocalUsersLosses);
        return;
    }
    if (mWinsLabel)
        VRCountText::show(*mWinsLabel, stats->m_nComparedUsersWins);
    if (mLossesOrComparisonHeader)
        mLossesOrComparisonHeader->setText("Wins");
    if (mLossesOrComparisonLabel)
        VRCountText::show(*mLossesOrComparisonLabel, stats->m_nLocalUsersWins);
    if (stats->m_nComparedUsersWins == stats->m_nLocalUsersWins)
        return;  // a tie has no winner
    // Equal counts have already returned, so exactly one column wins. The four pointers below let
    // one piece of layout code serve either column, and each of them may be null.
    const bool comparedUserWins = stats->m_nComparedUsersWins > stats->m_nLocalUsersWins;
    Label* winnerHeader = comparedUserWins ? mWinsHeader.get() : mLossesOrComparisonHeader.get();
    Label* winnerLabel = comparedUserWins ? mWinsLabel.get() : mLossesOrComparisonLabel.get();
    Label* otherHeader = comparedUserWins ? mLossesOrComparisonHeader.get() : mWinsHeader.get();
    Label* otherLabel = comparedUserWins ? mLossesOrComparisonLabel.get() : mWinsLabel.get();
    const double iconWidth = mWinnerIcon && mWinnerIcon->image() != nullptr ? mWinnerIcon->image()->size().width : 0.0;
    // Half the icon's width plus the gap. An icon 15 wide gives round(7.5) + 3 = 11. With the
    // winner's label centred at 100, the header goes to 100 + 11 - 2 = 109 and the icon to 109 -
    // 22 = 87. Without an image the width counts as 0 and the shift is 3.
    const double shift = std::round(0.5 * iconWidth) + kWinnerIconGap;
    centreOn(winnerHeader, winnerLabel, shift - kWinnerHeaderNudge);
    if (mWinnerIcon && winnerHeader != nullptr) {
        // Placed from the header's new centre, so the header has to be moved first.
        mWinnerIcon->setCenter({winnerHeader->center().x - 2.0 * shift, winnerHeader->center().y});
        mWinnerIcon->setHidden(false);
    }
    centreOn(otherHeader, otherLabel);
    if (winnerLabel != nullptr)
        winnerLabel->setTextColour(winnerColour());
}

namespace {
// Registered before main: the list pages' resource maps name the rows.
const bool s_bVRChallengeCellsRegistered = (VRChallengeToUserCell::staticClass(), VRChallengeSentCell::staticClass(),
                            VRChallengeDetailCell::staticClass(), VRChallengeDefinitionStatsCell::staticClass(), true);
} // namespace
