// Sending a challenge ("SendChallenge"): the friends who play the game, with check boxes, under
// the challenge's header ("SendChallengeHeader": its icon, title, text and the player's message);
// in completed mode, after a won multi-attempt challenge, under the result
// ("CompletedChallengeHeader"), whose action sends the result back with the challenger chosen.
// The game hears of the sending, of the page closing and of a wish to play again. After the
// first load, every later refresh waits 5 s behind the loading screen.
#pragma once

#include "Common/VRFramedNavigationProtocols.h"

#include "Challenge/VRChallengeToUser.h"
#include "ControllerHelpers/VRTableSequenceControllerHelper.h"
#include "CustomViews/VRDefaultTextField.h"
#include "ImageManagement/VRImageView.h"
#include "PageControllers/Profile/VRUserSelection.h"
#include "USer/VRUser.h"

#include "runloop/RunLoop.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/Label.h"

#include <optional>
#include <string>
#include <vector>

class VRChallengeDefinition;
class VRSendChallengeController;

// The send page's header: the challenge's icon, title and text, the message field, the send
// button and, when the game can make a stronger challenge, the try-again button. It asks for the
// definition itself and keeps itself and its page alive until the answer.
class VRSendChallengeHeaderController : public platform::ui::ViewController, public VRTableControllerHeader, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kBottomMargin = 20.0;  // points under the lowest control
    static constexpr const char* kLoadingTitle = "Loading...";

    VRSendChallengeHeaderController() = default;

    // From its interface file, after its view is loaded: "Loading..." until the definition arrives.
    void awakeFromNib();
    void viewDidLoad() override;
    void resizeView(platform::ui::View* screenView) override;
    bool canReceiveCallbacksNow() const override { return true; }

    void _newChallengeDefinitionDownloaded(platform::Object* series);
    void _challengeDefinitionDownloadFailed(platform::Object*);
    void setChallenge(VRChallengeDefinition* definition);
    // The game answers userRestartedCreateChallenge.
    static bool allowCreateStrongerChallenge();
    // The try-again button: the game hears createStrongerChallenge, then the page closes.
    void createStrongerChallenge();

    bool finishedDownloadingChallenge() const { return mFinishedDownloadingChallenge; }
    bool isKeptAlive() const { return static_cast<bool>(mSelfRetainer); }
    platform::ui::AlertView* lastAlert() const { return mLastAlert.get(); }

    VRSendChallengeController* sendChallengeController() const { return mSendChallengeController; }
    void setSendChallengeController(platform::Object* page);
    platform::ui::Label* titleLabel() const { return mTitleLabel.get(); }
    platform::ui::Label* descriptionLabel() const { return mDescriptionLabel.get(); }
    platform::ui::Button* sendChallengeButton() const { return mSendChallengeButton.get(); }
    platform::ui::Button* tryAgainButton() const { return mTryAgainButton.get(); }
    VRImageView* challengeIconImageView() const { return mChallengeIconImageView.get(); }
    platform::ui::View* descriptionContainer() const { return mDescriptionContainer.get(); }
    VRDefaultTextField* userMessageTextField() const { return mUserMessageTextField.get(); }
    void setTitleLabel(platform::ui::Label* v) { mTitleLabel.reset(v); }
    void setDescriptionLabel(platform::ui::Label* v) { mDescriptionLabel.reset(v); }
    void setSendChallengeButton(platform::ui::Button* v) { mSendChallengeButton.reset(v); }
    void setTryAgainButton(platform::ui::Button* v) { mTryAgainButton.reset(v); }
    void setChallengeIconImageView(VRImageView* v) { mChallengeIconImageView.reset(v); }
    void setDescriptionContainer(platform::ui::View* v) { mDescriptionContainer.reset(v); }
    void setUserMessageTextField(VRDefaultTextField* v) { mUserMessageTextField.reset(v); }

private:
    void dropRetainers();

    VRSendChallengeController* mSendChallengeController = nullptr;  // borrowed: the page owns its header
    platform::Ref<platform::ui::Label> mTitleLabel;
    platform::Ref<platform::ui::Label> mDescriptionLabel;
    platform::Ref<platform::ui::Button> mSendChallengeButton;
    platform::Ref<platform::ui::Button> mTryAgainButton;
    platform::Ref<VRImageView> mChallengeIconImageView;
    platform::Ref<platform::ui::View> mDescriptionContainer;
    platform::Ref<VRDefaultTextField> mUserMessageTextField;
    bool mFinishedDownloadingChallenge = false;
    platform::Ref<platform::Object> mSelfRetainer;    // this header while the definition downloads
    platform::Ref<platform::Object> mParentRetainer;  // its page meanwhile
    platform::Ref<platform::ui::AlertView> mLastAlert;
};

class VRSendChallengeController : public VRTableSequenceControllerHelper, public VRFramedNavigationControllerBehavior {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr int64_t kStallMicros = 5'000'000;  // a refresh after the first load waits so long

    VRSendChallengeController() = default;
    ~VRSendChallengeController() override;

    const std::string& challengeDefinitionId() const { return mChallengeDefinitionId; }
    void setChallengeDefinitionId(std::optional<std::string> id) { mChallengeDefinitionId = id.value_or(""); }
    const std::string& challengeText() const { return mChallengeText; }
    void setChallengeText(std::optional<std::string> text) { mChallengeText = text.value_or(""); }
    const std::string& hiddenText() const { return mHiddenText; }
    void setHiddenText(std::optional<std::string> text) { mHiddenText = text.value_or(""); }
    platform::Data* challengeData() const { return mChallengeData.get(); }
    void setChallengeData(platform::Data* data) { mChallengeData.reset(data); }
    platform::Data* resultData() const { return mResultData.get(); }
    void setResultData(platform::Data* data) { mResultData.reset(data); }
    VRChallengeToUser* userChallenge() const { return mUserChallenge.get(); }
    void setUserChallenge(VRChallengeToUser* record) { mUserChallenge.reset(record); }
    bool isCompleted() const { return mIsCompleted; }
    void setIsCompleted(bool completed) { mIsCompleted = completed; }
    const std::vector<platform::Ref<VRUser>>& selectedUsers() const { return mSelectedUsers.users(); }
    bool stallNextRefresh() const { return mStallNextRefresh; }
    bool isRefreshStalled() const { return mStallTimer != 0; }
    platform::ui::AlertView* lastAlert() const { return mLastAlert.get(); }

    // The send button, and the completed header's "Send Result As Challenge".
    void submitChallenge();
    void submitChallengeBack();
    void challengeSubmittedSuccess(platform::Object*);
    void challengeSubmittedFailure(platform::Object*);
    // The close button: the dashboard goes, the game hears sendChallengeScreenClosed.
    void cancel();
    void tryChallengeAgain();
    void toggleSelectionOfUser(VRUser* user);
    // The header's message field's text, or its placeholder when empty.
    std::string getUserMessage(platform::Object* header) const;

    bool shouldShowNavBar() override { return true; }
    bool canReceiveCallbacksNow() const override { return true; }
    const platform::ClassInfo* getService() override;
    void populateResourceMap(VRResourceControllerMap& map) override;
    void doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    void doIndexActionWithPage(unsigned page, const VRDelegate& onSuccess, const VRDelegate& onFailure) override;
    std::string getTableHeaderControllerName() override;
    void onTableHeaderCreated(platform::ui::ViewController* header) override;
    bool usePlainTableSectionHeaders() override { return true; }
    void onSectionsCreated(std::optional<Sections>& sections) override;
    std::string getNoDataFoundMessage() override;
    platform::Ref<platform::ui::ViewController> getNoDataFoundViewController() override;
    void onCellResourceChanged(VRTableCellHelper* cell, platform::Object* resource) override;
    void onCellWasClicked(platform::Object* resource, IndexPath indexPath) override;
    // "Challenge Friends" ("Challenge Result" in completed mode) unless the opener gave a title.
    void viewWillAppear(bool bAnimated) override;
    // Behind the loading screen; after the first load, 5 s later. The timer ends with the page.
    void _refreshData() override;

private:
    void send(const platform::Data* data, const std::optional<std::string>& inResponseTo);
    void showAlert(const std::string& title, const std::string& message);

    std::string mChallengeDefinitionId;
    std::string mChallengeText;
    std::string mHiddenText;
    platform::Ref<platform::Data> mChallengeData;
    platform::Ref<platform::Data> mResultData;
    platform::Ref<VRChallengeToUser> mUserChallenge;
    bool mIsCompleted = false;
    VRUserSelection mSelectedUsers;  // the chosen recipients, in the order chosen
    bool mStallNextRefresh = false;
    platform::RunLoop::TimerId mStallTimer = 0;  // the stalled refresh's; cancelled with the page
    platform::Ref<platform::ui::AlertView> mLastAlert;
};
