// The challenge pages' rows, each filling the views of its interface file by tag: a received or
// sent challenge record ("ChallengeToUser"), a challenge the player sent to several people
// ("ChallengeSent"), a challenge type with its win, loss and tie counts
// ("ChallengeDefinitionStats"), and one recipient of a challenge ("ChallengeDetail").
#pragma once

#include "Challenge/VRChallengeDefinitionStats.h"
#include "Challenge/VRChallengeToUser.h"
#include "ControllerHelpers/VRTableCellHelper.h"
#include "ImageManagement/VRImageView.h"

#include "ui/ImageView.h"
#include "ui/Label.h"

#include <string>

// Tags: 1 sent marker, 2 title, 3 message, 4 picture, 5 status icon, 8 name.
class VRChallengeToUserCell : public VRTableCellHelper {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kNewIcon = "VRChallengeIconNew.png";

    VRChallengeToUserCell() = default;
    bool hasConstantHeight() const override { return true; }
    void onResourceChanged(platform::Object* resource) override;

    // A new record of this game takes one off the unviewed count, once per record id for the
    // process's life (a reload brings new objects for the same records).
    static void takeOffUnviewedCount(VRChallengeToUser& record);
    // Forgets which records were taken off (a new session, a test).
    static void forgetCountedRecords();
    // The result as the local user sees it: a recipient's loss is the sender's win.
    static int resultSeenByLocalUser(const VRChallengeToUser& record);
};

// Tags: 1 icon (VRImageView), 2 title, 3 description.
class VRChallengeSentCell : public VRTableCellHelper {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kMultiPeopleIcon = "VRMultiPeopleChallengeIcon.png";

    VRChallengeSentCell() = default;
    bool hasConstantHeight() const override { return true; }
    void onResourceChanged(platform::Object* resource) override;
};

// Tags: 1 picture, 2 name, 4 result icon, 5 result text, 7 attempts.
class VRChallengeDetailCell : public VRTableCellHelper {
    PLATFORM_OBJECT_CLASS()
public:
    VRChallengeDetailCell() = default;
    bool hasConstantHeight() const override { return true; }
    void onResourceChanged(platform::Object* resource) override;
};

// A challenge type's counts: without a compared user the local user's wins and losses; with one
// the other user's wins beside the local user's, the column with more wins marked as the winner.
class VRChallengeDefinitionStatsCell : public VRTableCellHelper {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kWinnerHeaderNudge = 2.0;  // points the winner's header moves left of its label's centre
    static constexpr double kWinnerIconGap = 3.0;      // points between the winner icon and its header

    VRChallengeDefinitionStatsCell() = default;
    bool hasConstantHeight() const override { return true; }
    void onResourceChanged(platform::Object* resource) override;
    // The winner's label colour.
    static platform::ui::Colour winnerColour() { return platform::ui::Colour::rgb255(6, 37, 11); }

    platform::ui::Label* titleLabel() const { return mTitleLabel.get(); }
    VRImageView* challengeIcon() const { return mChallengeIcon.get(); }
    platform::ui::Label* winsLabel() const { return mWinsLabel.get(); }
    platform::ui::Label* winsHeader() const { return mWinsHeader.get(); }
    platform::ui::Label* lossesOrComparisonLabel() const { return mLossesOrComparisonLabel.get(); }
    platform::ui::Label* lossesOrComparisonHeader() const { return mLossesOrComparisonHeader.get(); }
    platform::ui::Label* tiesLabel() const { return mTiesLabel.get(); }
    platform::ui::Label* tiesHeader() const { return mTiesHeader.get(); }
    platform::ui::ImageView* winnerIcon() const { return mWinnerIcon.get(); }
    void setTitleLabel(platform::ui::Label* v) { mTitleLabel.reset(v); }
    void setChallengeIcon(VRImageView* v) { mChallengeIcon.reset(v); }
    void setWinsLabel(platform::ui::Label* v) { mWinsLabel.reset(v); }
    void setWinsHeader(platform::ui::Label* v) { mWinsHeader.reset(v); }
    void setLossesOrComparisonLabel(platform::ui::Label* v) { mLossesOrComparisonLabel.reset(v); }
    void setLossesOrComparisonHeader(platform::ui::Label* v) { mLossesOrComparisonHeader.reset(v); }
    void setTiesLabel(platform::ui::Label* v) { mTiesLabel.reset(v); }
    void setTiesHeader(platform::ui::Label* v) { mTiesHeader.reset(v); }
    void setWinnerIcon(platform::ui::ImageView* v) { mWinnerIcon.reset(v); }

private:
    platform::Ref<platform::ui::Label> mTitleLabel;
    platform::Ref<VRImageView> mChallengeIcon;
    platform::Ref<platform::ui::Label> mWinsLabel;
    platform::Ref<platform::ui::Label> mWinsHeader;
    platform::Ref<platform::ui::Label> mLossesOrComparisonLabel;
    platform::Ref<platform::ui::Label> mLossesOrComparisonHeader;
    platform::Ref<platform::ui::Label> mTiesLabel;
    platform::Ref<platform::ui::Label> mTiesHeader;
    platform::Ref<platform::ui::ImageView> mWinnerIcon;
};
