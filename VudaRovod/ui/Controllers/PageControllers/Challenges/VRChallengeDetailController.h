// One challenge ("ChallengeDetail", titled "Challenge"): a header with the player's own record
// framed and, when the player may still play it in this game, the start button; below, the
// people who received the challenge. Starting warns first about a one-shot challenge and fetches
// the challenge's data when it has any; the game hears of the start only once the warning is gone
// and the data is in, whichever comes last.
#pragma once

#include "PageControllers/Challenges/VRChallengeDetailFrame.h"

#include "Challenge/VRChallengeToUser.h"
#include "ControllerHelpers/VRTableSequenceControllerHelper.h"

#include "ui/AlertView.h"
#include "ui/Button.h"

#include <optional>
#include <string>

class VRChallengeDetailController;

// The detail page's header: the record's frame and the start button.
class VRChallengeDetailHeaderController : public platform::ui::ViewController, public VRTableControllerHeader, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kBottomMargin = 20.0;  // points under the button, or under the frame

    VRChallengeDetailHeaderController() = default;

    void viewDidLoad() override;
    // Shows the page's record (the argument only says that one arrived).
    void setChallengeToUser(VRChallengeToUser* record);
    void resizeView(platform::ui::View* screenView) override;
    void _challengeDefinitionDownloadFailed() {}
    bool canReceiveCallbacksNow() const override { return true; }
    // The start button shows: the player received the challenge, has not finished it, and it is
    // this game's.
    static bool offersStart(const VRChallengeToUser& record);

    VRChallengeDetailController* challengeDetailController() const { return mChallengeDetailController; }
    void setChallengeDetailController(platform::Object* page);
    platform::ui::Button* startChallengeButton() const { return mStartChallengeButton.get(); }
    void setStartChallengeButton(platform::ui::Button* button) { mStartChallengeButton.reset(button); }
    VRChallengeDetailFrame* challengeDescriptionContainer() const { return mChallengeDescriptionContainer.get(); }
    void setChallengeDescriptionContainer(VRChallengeDetailFrame* frame) { mChallengeDescriptionContainer.reset(frame); }

private:
    // The bottom of the button when it shows, else of the view under it, in the header's view.
    double contentBottom(platform::ui::View* fallback);

    VRChallengeDetailController* mChallengeDetailController = nullptr;  // borrowed: the page owns its header
    platform::Ref<platform::ui::Button> mStartChallengeButton;
    platform::Ref<VRChallengeDetailFrame> mChallengeDescriptionContainer;
};

class VRChallengeDetailController : public VRTableSequenceControllerHelper, public platform::ui::AlertViewDelegate {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kTitle = "Challenge";
    static constexpr const char* kOneShotTitle = "One Shot Challenge";
    static constexpr const char* kOneShotMessage = "You only have one attempt to beat this challenge!";

    // Titled from the start: a title first given as the page appears is cut short by the bar.
    VRChallengeDetailController() { setTitle(kTitle); }
    ~VRChallengeDetailController() override;

    const std::string& challengeId() const { return mChallengeId; }
    void setChallengeId(std::optional<std::string> id) { mChallengeId = id.value_or(""); }
    const std::optional<std::string>& clientApplicationId() const { return mClientApplicationId; }
    void setClientApplicationId(std::optional<std::string> id) { mClientApplicationId = std::move(id); }
    VRChallengeToUser* userChallenge() const { return mUserChallenge.get(); }
    void setUserChallenge(VRChallengeToUser* record) { mUserChallenge.reset(record); }
    platform::ui::AlertView* oneShotAlertView() const { return mOneShotAlertView.get(); }
    platform::Data* challengeData() const { return mChallengeData.get(); }
    platform::ui::AlertView* lastAlert() const { return mLastAlert.get(); }

    // The start button's action.
    void acceptChallenge(platform::Object* sender);
    void startChallenge();
    void _challengeDataDownloaded(platform::Object* data);
    void _challengeDataDownloadFailed(platform::Object*);
    using platform::ui::ActionSheetDelegate::willDismissWithButtonIndex;  // the table's deletion sheet
    void willDismissWithButtonIndex(platform::ui::AlertView& alert, int index) override;

    const platform::ClassInfo* getService() override;
    void populateResourceMap(VRResourceControllerMap& map) override;
    void doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    void doIndexActionWithPage(unsigned page, const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    std::string getTableHeaderControllerName() override { return "ChallengeDetailHeader"; }
    bool usePlainTableSectionHeaders() override { return true; }
    // The list's section header, whose type fits the long title.
    platform::Ref<platform::ui::View> createPlainTableSectionHeader(int section) override;
    void onSectionsCreated(std::optional<Sections>& sections) override;
    void viewWillAppear(bool bAnimated) override;
    std::string getNoDataFoundMessage() override;
    void onResourcesDownloaded(VRPaginatedSeries* series) override;
    void onCellWasClicked(platform::Object* resource, IndexPath indexPath) override;
    bool canReceiveCallbacksNow() const override { return true; }

private:
    std::string mChallengeId;
    std::optional<std::string> mClientApplicationId;
    platform::Ref<VRChallengeToUser> mUserChallenge;
    platform::Ref<platform::ui::AlertView> mOneShotAlertView;
    // The page while its warning shows: the alert's delegate is borrowed, so the page lives
    // until the warning is dismissed.
    platform::Ref<VRChallengeDetailController> mKeptForWarning;
    platform::Ref<platform::Data> mChallengeData;
    platform::Ref<platform::ui::AlertView> mLastAlert;
};
