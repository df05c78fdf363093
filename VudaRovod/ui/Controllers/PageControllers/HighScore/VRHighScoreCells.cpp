// The high-score page's rows.
#include "PageControllers/HighScore/VRHighScoreCells.h"

#include "PageControllers/HighScore/VRHighScoreController.h"

#include "HighScore/VRHighScore.h"
#include "USer/VRUser.h"
#include "VudaRovod.h"
#include "Common/VRStringUtility.h"
#include "CustomViews/VRCountText.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

using namespace platform;
using namespace platform::ui;

namespace {

// Fills the high-score page's rows and passes their button taps on. When a row gets its resource,
// onResourceChanged writes the name, score and distance first, then sizes the score label and
// places the name by what the row turned out to hold, so the layout steps depend on the texts set
// before them. Being online or offline decides much of what shows. The rows start no request
// themselves: a tap is performed by selector on the owning table, if that table responds to it.
constexpr double kScoreGap = 10.0;  // points between the score and the button or mark after it

// Falls back to the raw text when the conversion yields nothing, so a text that does not decode
// still shows.
std::string decoded(const VRHighScore& score)
{
    return VRStringUtility::convertFromValidParameter(score.displayText()).value_or(score.displayText());
}

// The score as the label has room for: the service's text, or the number as counts are shown.
void showScore(Label& label, const VRHighScore& score)
{
    // A negative score must not reach the cast below: -1 as uint64_t would become
    // 18446744073709551615. It takes the text path, as does a score with its own display text.
    if (score.m_sDisplayText || score.m_nScore < 0)
        label.setText(decoded(score));
    else
        VRCountText::show(label, static_cast<uint64_t>(score.m_nScore));
}

} // namespace

const ClassInfo& VRHighScoreCell::staticClass()
{
    // Outlets and actions are reached through these strings, so a renamed setter needs its string
    // kept in step with whoever performs it.
    return defineClassOnce<VRHighScoreCell, VRTableCellHelper>("VRHighScoreCell", [](ClassInfo& cls) {
        cls.action<&VRHighScoreCell::setProfilePictureView>("setProfilePictureView:");
        cls.action<&VRHighScoreCell::setNameLabel>("setNameLabel:");
        cls.action<&VRHighScoreCell::setDistLabel>("setDistLabel:");
        cls.action<&VRHighScoreCell::setScoreLabel>("setScoreLabel:");
        cls.action<&VRHighScoreCell::setDisclosureIndicator>("setDisclosureIndicator:");
        cls.action<&VRHighScoreCell::setDownloadBlobButton>("setDownloadBlobButton:");
        cls.action<&VRHighScoreCell::setRelationshipIndicator>("setRelationshipIndicator:");
        cls.action<&VRHighScoreCell::downloadBlobClicked>("downloadBlobClicked");
    });
}

const ClassInfo& VRHighScoreNearMeLeadingCell::staticClass()
{
    return defineClassOnce<VRHighScoreNearMeLeadingCell, VRTableCellHelper>(
        "VRHighScoreNearMeLeadingCell", [](ClassInfo& cls) {
            cls.action<&VRHighScoreNearMeLeadingCell::setHeaderLabel>("setHeaderLabel:");
            cls.action<&VRHighScoreNearMeLeadingCell::setMapButton>("setMapButton:");
            cls.action<&VRHighScoreNearMeLeadingCell::clickedMap>("clickedMap");
        });
}

const ClassInfo& VREmptyDataSetTrailingCell::staticClass()
{
    return defineClassOnce<VREmptyDataSetTrailingCell, VRTableCellHelper>(
        "VREmptyDataSetTrailingCell", [](ClassInfo& cls) {
            cls.action<&VREmptyDataSetTrailingCell::setMessageLabel>("setMessageLabel:");
        });
}

void VRHighScoreCell::awakeFromNib()
{
    VRTableCellHelper::awakeFromNib();
    // Offline the page's onCellWasClicked returns early, so the row shows no selection for a tap
    // that leads nowhere.
    if (!VudaRovod::isOnline())
        setSelectionStyle(TableViewCellSelectionStyle::None);
}

void VRHighScoreCell::onResourceChanged(Object* resource)
{
    auto* score = dynamic_cast<VRHighScore*>(resource);
    if (score == nullptr)
        return;
    VRUser* user = score->m_pUser.get();
    // A score without a user still gets a row; the null user is also what the picture view and the
    // relationship indicator receive.
    const std::string name = user != nullptr ? user->name().value_or("") : std::string("Unregistered User");
    if (mProfilePictureView)
        mProfilePictureView->useProfilePictureFromUser(user);
    // Stays empty offline and for a distance of exactly 0.0; the layout at the end takes that as
    // "no distance line".
    std::string distance;
    if (!VudaRovod::isOnline()) {
        if (mNameLabel)
            mNameLabel->setText(std::to_string(score->m_nRank) + ". " + name);
        if (mScoreLabel)
            showScore(*mScoreLabel, *score);
        if (mDisclosureIndicator)
            mDisclosureIndicator->setHidden(true);
    } else {
        // Rank -1 stands for no numbered place. With score 0 the row reads "Not Ranked"; with
        // score 500 the name follows toHighRankText(); rank 3 gives "3. name".
        if (score->m_nRank == -1 && score->m_nScore == 0) {
            if (mNameLabel)
                mNameLabel->setText(name);
            if (mScoreLabel)
                mScoreLabel->setText("Not Ranked");
        } else if (score->m_nRank == -1) {
            if (mNameLabel)
                mNameLabel->setText(score->toHighRankText() + " " + name);
            if (mScoreLabel)
                showScore(*mScoreLabel, *score);
        } else {
            if (mNameLabel)
                mNameLabel->setText(std::to_string(score->m_nRank) + ". " + name);
            if (mScoreLabel)
                showScore(*mScoreLabel, *score);
        }
        if (score->m_fDistance != 0.0)
            distance = VRHighScoreController::distanceText(score->m_fDistance, VudaRovod::userDistanceUnit());
        if (mRelationshipIndicator)
            mRelationshipIndicator->setUser(user);
        if (mDisclosureIndicator)
            mDisclosureIndicator->setHidden(false);
    }

    if (mDisclosureIndicator && mDownloadBlobButton) {
        const auto* page = dynamic_cast<const VRHighScoreController*>(owningTable());
        const Ref<VRGameProfilePageInfo> localGame = VudaRovod::localGameProfileInfo();
        // A page without game info counts as the local game's, while a page with info counts as
        // another game's when no local game is known. Another game's scores offer no download.
        const bool bOtherGame = page != nullptr && page->gameProfileInfo() != nullptr &&
                                (!localGame || page->gameProfileInfo()->resourceId() != localGame->resourceId());
        if (bOtherGame) {
            mDownloadBlobButton->setHidden(true);
        } else if (mScoreLabel) {
            // The label ends kScoreGap before the button if the score has data, else before the
            // disclosure mark: a label at x 200 and a button at x 290 give a width of 80. A hidden
            // mark still supplies its frame, so this holds offline too.
            const double edge = score->hasBlob() ? mDownloadBlobButton->frame().origin.x : mDisclosureIndicator->frame().origin.x;
            Rect frame = mScoreLabel->frame();
            const double width = edge - kScoreGap - frame.origin.x;
            if (frame.size.width != width) {
                frame.size.width = width;
                mScoreLabel->setFrame(frame);
                // The number as the new width has room for.
                if (!VudaRovod::isOnline() || score->m_nRank != -1 || score->m_nScore != 0)
                    showScore(*mScoreLabel, *score);
            }
            mDownloadBlobButton->setHidden(!score->hasBlob());
        }
    } else if (mDownloadBlobButton) {
        mDownloadBlobButton->setHidden(true);
    }

    // With no distance the name is centred: height 60 and a 20 point name give y 20. With one, the
    // name moves up to 40 / 3 = 13.3 and a 15 point distance label goes to 45 x 2.5 / 3 = 37.5,
    // below the name's end at 33.3.
    const double height = bounds().size.height;
    if (mNameLabel && mDistLabel) {
        Rect nameFrame = mNameLabel->frame();
        if (distance.empty()) {
            mDistLabel->setHidden(true);
            mDistLabel->setText("");
            nameFrame.origin.y = (height - nameFrame.size.height) * 0.5;
        } else {
            mDistLabel->setText(distance);
            mDistLabel->setHidden(false);
            nameFrame.origin.y = (height - nameFrame.size.height) / 3.0;
            Rect distFrame = mDistLabel->frame();
            distFrame.origin.y = (height - distFrame.size.height) * 2.5 / 3.0;
            mDistLabel->setFrame(distFrame);
        }
        mNameLabel->setFrame(nameFrame);
    }
}

void VRHighScoreCell::downloadBlobClicked()
{
    // The table, not the row, owns the download, because it also has to show the loading screen
    // and receive the reply.
    VRTableControllerHelper* table = owningTable();
    const Selector download = Selector::named("downloadBlobForHighScore:");
    if (table != nullptr && resource() != nullptr && table->respondsTo(download))
        table->perform(download, resource());
}

void VRHighScoreNearMeLeadingCell::clickedMap()
{
    VRTableControllerHelper* table = owningTable();
    if (table != nullptr && table->respondsTo(Selector::named("_clickedMap")))
        table->perform("_clickedMap");
}

namespace {
// The comma expression runs the three definitions during static initialisation; its value, true,
// is only there to have something to initialise.
const bool s_bVRHighScoreCellsRegistered = (VRHighScoreCell::staticClass(), VRHighScoreNearMeLeadingCell::staticClass(),
                            VREmptyDataSetTrailingCell::staticClass(), true);
} // namespace
