// Making the game a favourite ("FavoriteThisGame"): a star that makes it one or takes it away
// (the star alone sends no review), and, while it is one, the player's review with a "Submit"
// button. The page reads the player's review of the game each time it shows.
#pragma once

#include "ControllerHelpers/VRFormControllerHelper.h"
#include "CustomViews/VRMultilineTextField.h"

#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/Label.h"

class VRFavoriteThisGameController : public VRFormControllerHelper {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kSlideSeconds = 0.325;
    static constexpr const char* kNotFavorite =
        "Love the game? Press the star below to make it a Favorite. You'll help support the developer and share your "
        "Favorites with your friends.";
    static constexpr const char* kNoComment = "You must enter a comment before submitting.";
    static constexpr const char* kSubmitted = "Your comment has been submitted.";

    VRFavoriteThisGameController() = default;

    bool isFavorite() const { return mIsFavorite; }
    platform::ui::Button* favoriteButton() const { return mFavoriteButton.get(); }
    platform::ui::Label* descriptionLabel() const { return mDescriptionLabel.get(); }
    VRMultilineTextField* reviewTextField() const { return mReviewTextField.get(); }
    platform::ui::View* reviewArea() const { return mReviewArea.get(); }
    void setFavoriteButton(platform::ui::Button* button) { mFavoriteButton.reset(button); }
    void setDescriptionLabel(platform::ui::Label* label) { mDescriptionLabel.reset(label); }
    void setReviewTextField(VRMultilineTextField* field) { mReviewTextField.reset(field); }
    void setReviewArea(platform::ui::View* view) { mReviewArea.reset(view); }
    // The last alert the page showed.
    platform::ui::AlertView* lastAlert() const { return mLastAlert.get(); }

    // The star.
    void onFavoritePressed();
    // The "Submit" button.
    void onSubmitReviewPressed();
    void setReviewAreaAvailable(bool bAvailable, bool bAnimated);

    void viewWillAppear(bool bAnimated) override;
    std::string getFormSubmissionUrl() const override;
    std::string singularResourceName() const override { return ""; }
    void registerActionsNow() override {}
    void addHiddenParameters(VRHttpNestedQueryStringWriter& parameters) override;
    void onFormSubmitted() override;
    bool canReceiveCallbacksNow() const override { return true; }

    // Replies.
    void onReviewLoaded(platform::Object* series);
    void onIsFavoriteChanged(platform::Object*);
    void onReviewSubmitted(platform::Object*);
    void onRequestFailed(platform::Object*);

private:
    void onGameIsFavorite(const std::string& review);
    void onGameIsNotFavorite();
    void onRequestSucceeded();
    void updateState(bool bIncludeReview, bool bMakeFavorite, const char* successAction);
    std::string reviewText() const { return mReviewTextField ? mReviewTextField->text() : std::string(); }
    // The game of the page's navigation: its id (the running game's when none) and its name.
    std::optional<std::string> gameId();
    std::string gameName();
    void showAlert(const std::string& message);

    platform::Ref<platform::ui::Button> mFavoriteButton;
    platform::Ref<platform::ui::Label> mDescriptionLabel;
    platform::Ref<VRMultilineTextField> mReviewTextField;
    platform::Ref<platform::ui::View> mReviewArea;
    platform::Ref<platform::ui::AlertView> mLastAlert;
    bool mIsFavorite = false;
};
