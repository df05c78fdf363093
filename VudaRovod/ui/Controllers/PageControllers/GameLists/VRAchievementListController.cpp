// The achievements list.
#include "PageControllers/GameLists/VRAchievementListController.h"

#include "CustomViews/VRCountText.h"
#include "PageControllers/VRPageHelpers.h"

#include "Common/VRSharedCells.h"

#include "Achievement/VRAchievement.h"
#include "Achievement/VRAchievementService.h"
#include "ControllerLoader/VRResourceControllerMap.h"
#include "ImageManagement/VRImageLoader.h"
#include "Profile/VRPlayedGame.h"
#include "USer/VRUser.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "ui/TextLayout.h"

#include <algorithm>
#include <limits>

using namespace platform;
using namespace platform::ui;

// ----- the row

const ClassInfo& VRAchievementListCell::staticClass()
{
    // Each setter is published under a selector string, so a view can be attached by name at run
    // time. A string that no longer matches the name used by the caller still compiles, and the
    // view is then left unset.
    return defineClassOnce<VRAchievementListCell, VRTableCellHelper>("VRAchievementListCell", [](ClassInfo& cls) {
        cls.action<&VRAchievementListCell::setTitleLabel>("setTitleLabel:");
        cls.action<&VRAchievementListCell::setDescriptionLabel>("setDescriptionLabel:");
        cls.action<&VRAchievementListCell::setFirstIconContainer>("setFirstIconContainer:");
        cls.action<&VRAchievementListCell::setSecondIconContainer>("setSecondIconContainer:");
        cls.action<&VRAchievementListCell::setFirstUnlockedIcon>("setFirstUnlockedIcon:");
        cls.action<&VRAchievementListCell::setSecondUnlockedIcon>("setSecondUnlockedIcon:");
        cls.action<&VRAchievementListCell::setGamerScoreContainer>("setGamerScoreContainer:");
        cls.action<&VRAchievementListCell::setGamerScoreLabel>("setGamerScoreLabel:");
    });
}

// Besides keeping the label, records its height at the moment of attachment. onResourceChanged
// later overwrites the frame's height with that of the measured text, so the starting height could
// not be read back from the label. A null label sets the stored height to 0.
void VRAchievementListCell::setDescriptionLabel(Label* label)
{
    mDescriptionLabel.reset(label);
    mDescriptionHeight = label != nullptr ? label->frame().size.height : 0;
}

// Draws the local player's mark. An unlocked achievement gets the unlocked icon as default image
// and then the achievement's own icon by URL, with an empty URL when it has none; a locked one
// gets the lock image directly, and its URL is not used.
void VRAchievementListCell::showLocalState(VRImageView& icon, const VRAchievement& achievement)
{
    if (achievement.m_bIsUnlocked) {
        icon.setDefaultImage(VRImageLoader::loadImage(kUnlockedIcon).get());
        icon.setImageUrl(achievement.m_sIconUrl.value_or(""));
    } else {
        icon.setImage(VRImageLoader::loadImage(kLockedIcon).get());
    }
}

// Fills the row in a fixed order: marks, then the score's position, which fixes the label widths,
// then the texts, whose height at those widths gives the row height. Nothing is touched when the
// resource is not an achievement or one of the four icon outlets is missing; the score and text
// outlets are optional.
void VRAchievementListCell::onResourceChanged(Object* resource)
{
    const auto* achievement = dynamic_cast<const VRAchievement*>(resource);
    if (achievement == nullptr || !mFirstIconContainer || !mSecondIconContainer || !mFirstUnlockedIcon || !mSecondUnlockedIcon)
        return;
    const std::string compared = achievement->m_sComparedToUserId.value_or("");
    // A comparison needs a compared id that is not empty and differs from the local player's. A
    // player compared with himself therefore gets the single-icon row.
    const bool bComparing = !compared.empty() && compared != VudaRovod::lastLoggedInUserId();
    mSecondIconContainer->setHidden(!bComparing);
    // In a comparison the local player's mark moves to the second icon and the first shows the
    // other player's. Without one, the first icon is the local player's.
    if (bComparing) {
        showLocalState(*mSecondUnlockedIcon, *achievement);
        if (!achievement->m_bIsUnlockedByComparedToUser) {
            // The other player's mark has three cases: locked shows the lock; unlocked by both
            // shows the achievement's own icon; unlocked by the other player alone shows the
            // generic unlocked icon, so the achievement's own icon is kept back until the local
            // player has earned it.
            mFirstUnlockedIcon->setImage(VRImageLoader::loadImage(kLockedIcon).get());
        } else if (achievement->m_bIsUnlocked) {
            mFirstUnlockedIcon->setDefaultImage(VRImageLoader::loadImage(kUnlockedIcon).get());
            mFirstUnlockedIcon->setImageUrl(achievement->m_sIconUrl.value_or(""));
        } else {
            mFirstUnlockedIcon->setImage(VRImageLoader::loadImage(kUnlockedIcon).get());
        }
    } else {
        showLocalState(*mFirstUnlockedIcon, *achievement);
    }
    // The score sits to the left of the second container when comparing, otherwise to the left of
    // the first, so the labels get narrower once the second icon appears.
    const View& visible = bComparing ? *mSecondIconContainer : *mFirstIconContainer;
    if (mGamerScoreContainer) {
        Rect frame = mGamerScoreContainer->frame();
        // With the visible container at x 260 and a score 40 wide, the score lands at 260 - 40 - 5
        // = 215.
        frame.origin.x = visible.frame().origin.x - frame.size.width - 5;
        mGamerScoreContainer->setFrame(frame);
        for (Label* label : {mTitleLabel.get(), mDescriptionLabel.get()})
            if (label != nullptr) {
                Rect labelFrame = label->frame();
                // A label at x 60 beside a score at x 215 gets 215 - 60 - 10 = 145. One starting
                // at x 210 would come to -5, which the maximum turns into 0. The description is
                // measured at this width further down, so this step has to come first.
                labelFrame.size.width = std::max(0.0, frame.origin.x - labelFrame.origin.x - 10);
                label->setFrame(labelFrame);
            }
    }
    // Only the local player's unlock reveals a secret achievement; in a comparison the other
    // player's unlock leaves title and description hidden.
    const bool bHidden = achievement->m_bIsSecret && !achievement->m_bIsUnlocked;
    const std::string title = bHidden ? kSecretTitle : achievement->m_sTitle.value_or("");
    const std::string description = bHidden ? kSecretDescription : achievement->m_sDescription.value_or("");
    if (mTitleLabel)
        mTitleLabel->setText(title);
    // The least height of the row: the first icon container with its top margin repeated below it.
    // At y 8 and 44 high that is 2 * 8 + 44 = 60.
    double rowHeight = 2 * mFirstIconContainer->frame().origin.y + mFirstIconContainer->frame().size.height;
    if (mDescriptionLabel) {
        mDescriptionLabel->setText(description);
        Rect frame = mDescriptionLabel->frame();
        // The text is wrapped at the label's width with no limit on height. An empty description
        // goes back to the height stored at attachment, not to the one measured for the
        // achievement shown before.
        frame.size.height = description.empty()
                                ? mDescriptionHeight
                                : measureText(description, mDescriptionLabel->font(),
                                              {frame.size.width, std::numeric_limits<double>::infinity()},
                                              mDescriptionLabel->lineBreakMode())
                                      .height;
        mDescriptionLabel->setFrame(frame);
        // Keeps 10 below the description. At y 30 with a measured height of 42 the row needs 82
        // and outgrows an icon height of 60; a one-line text of 14 needs 54 and stays at 60.
        rowHeight = std::max(rowHeight, frame.origin.y + frame.size.height + 10);
    }
    Rect cellFrame = frame();
    cellFrame.size.height = rowHeight;
    setFrame(cellFrame);
    // Runs once the cell's frame has its new height, so that the subviews are laid out for it.
    layoutSubviews();
    if (mGamerScoreLabel)
        VRCountText::show(*mGamerScoreLabel, achievement->m_nGamerscore);
}

// ----- the list

const ClassInfo& VRAchievementListController::staticClass()
{
    return defineClassOnce<VRAchievementListController, VRTableSequenceControllerHelper>(
        "VRAchievementListController", [](ClassInfo& cls) {
            using Self = VRAchievementListController;
            VRPageHelpers::addTextSetter<Self, &Self::setApplicationName>(cls, "setApplicationName:");
            VRPageHelpers::addTextSetter<Self, &Self::setApplicationId>(cls, "setApplicationId:");
            VRPageHelpers::addTextSetter<Self, &Self::setApplicationIconUrl>(cls, "setApplicationIconUrl:");
            // The flag arrives as a boxed number. Null, an object of another type and 0 all give
            // false; any other integer gives true.
            cls.addAction(Selector::named("setDoesUserHaveApplication:"), [](Object& self, Object* value, Object*) {
                const auto* number = dynamic_cast<const Number*>(value);
                static_cast<VRAchievementListController&>(self).setDoesUserHaveApplication(number != nullptr && number->integerValue() != 0);
                return Ref<Object>();
            });
            cls.action<&VRAchievementListController::populateContextualDataFromPlayedGame>("populateContextualDataFromPlayedGame:");
        });
}

// Takes over name, id and icon together, even where they are unset, so nothing of an earlier game
// remains in them. An object that is not a played game changes nothing.
void VRAchievementListController::populateContextualDataFromPlayedGame(Object* playedGame)
{
    const auto* game = dynamic_cast<const VRPlayedGame*>(playedGame);
    if (game == nullptr)
        return;
    mApplicationName = game->m_sName;
    mApplicationId = game->m_sClientApplicationId;
    mApplicationIconUrl = game->m_sIconUrl;
    const std::string local = VudaRovod::lastLoggedInUserId();
    // Entries of another type or without a user id are skipped. With no entry for the local player
    // the flag keeps its earlier value, and with several the last one counts.
    for (const Ref<Object>& entry : game->m_userGameStats)
        if (const auto* stat = dynamic_cast<const VRUserGameStat*>(entry.get()))
            if (stat->m_sUserId && *stat->m_sUserId == local)
                mDoesUserHaveApplication = stat->m_bUserHasGame;
}

const ClassInfo* VRAchievementListController::getService()
{
    return &VRAchievementService::staticClass();
}

void VRAchievementListController::populateResourceMap(VRResourceControllerMap& map)
{
    map.addResource(VRAchievement::staticClass(), "AchievementList");
}

// Pages are counted from 1, so the first load is simply page 1.
void VRAchievementListController::doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    doIndexActionWithPage(1, onSuccess, onFailure);
}

void VRAchievementListController::doIndexActionWithPage(unsigned page, const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    // Without a comparison user the cast gives null and no second id is sent. The game's id goes
    // out as it stands, so it has to be set before the list loads.
    const auto* compared = dynamic_cast<const VRResource*>(getPageComparisonUser());
    VRAchievementService::getAchievementsForApplication(
        mApplicationId, compared != nullptr ? std::optional<std::string>(compared->resourceId()) : std::nullopt,
        page, onSuccess, onFailure);
}

std::string VRAchievementListController::getNoDataFoundMessage()
{
    return "There are no achievements for " + mApplicationName.value_or("");
}

// Asks only whether a comparison user exists, while the row also checks that the id differs from
// the local player's.
std::string VRAchievementListController::getLeadingCellControllerNameForSection(VRTableSectionDescription*)
{
    return getPageComparisonUser() != nullptr ? "DefaultLeading" : "";
}

// Puts the game's icon, with the default one as fallback, and its name on the left and the
// compared players on the right. A cell of another class is left alone.
void VRAchievementListController::onLeadingCellWasLoaded(VRTableCellHelper* cell, VRTableSectionDescription*)
{
    auto* leading = dynamic_cast<VRDefaultLeadingCell*>(cell);
    if (leading == nullptr)
        return;
    leading->enableLeftIconViewWithImageUrl(mApplicationIconUrl.value_or(""), kDefaultApplicationIcon);
    if (leading->headerLabel() != nullptr)
        leading->headerLabel()->setText(mApplicationName.value_or(""));
    leading->populateRightIconsAsComparison(dynamic_cast<VRUser*>(getPageComparisonUser()));
}

namespace {
// Registered before main: loaded as "AchievementList", page and row.
const bool s_bVRAchievementListControllerRegistered = (VRAchievementListController::staticClass(), VRAchievementListCell::staticClass(), true);
} // namespace
