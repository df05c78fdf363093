// The favourite page.
#include "PageControllers/FanClub/VRFavoriteThisGameController.h"

#include "Common/VRPageAlert.h"

#include "ClientApplication/VRClientApplicationService.h"
#include "ClientApplication/VRGameProfilePageInfo.h"
#include "ControllerHelpers/VRViewHelper.h"
#include "ImageManagement/VRImageLoader.h"
#include "Profile/VRPlayedGame.h"
#include "Services/Bases/VRPathSegment.h"
#include "VRPaginatedSeries.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/Animation.h"
#include "ui/NavigationItem.h"

using namespace platform;
using namespace platform::ui;

// Shows a star that marks a game as favourite, and a review field that goes with it. Each time the
// page appears it asks the service for the player's review, and the reply picks one of two looks,
// favourite or not, which set mIsFavorite, the star image and the review area together. A press on
// the star or on "Submit" goes through updateState, which sends the request and names the action
// that receives the success. mIsFavorite flips when the service has agreed, not at the press.
// Requests raise the loading screen and their replies take it down, failures included.
const ClassInfo& VRFavoriteThisGameController::staticClass()
{
    return defineClassOnce<VRFavoriteThisGameController, VRFormControllerHelper>(
        "VRFavoriteThisGameController", [](ClassInfo& cls) {
            // The strings are the names that Selector::named and updateState look up, so a renamed
            // action must change in both places. A trailing colon marks an action that takes an
            // argument.
            cls.action<&VRFavoriteThisGameController::setFavoriteButton>("setFavoriteButton:");
            cls.action<&VRFavoriteThisGameController::setDescriptionLabel>("setDescriptionLabel:");
            cls.action<&VRFavoriteThisGameController::setReviewTextField>("setReviewTextField:");
            cls.action<&VRFavoriteThisGameController::setReviewArea>("setReviewArea:");
            cls.action<&VRFavoriteThisGameController::onFavoritePressed>("onFavoritePressed");
            cls.action<&VRFavoriteThisGameController::onSubmitReviewPressed>("onSubmitReviewPressed");
            cls.action<&VRFavoriteThisGameController::onReviewLoaded>("onReviewLoaded:");
            cls.action<&VRFavoriteThisGameController::onIsFavoriteChanged>("onIsFavoriteChanged:");
            cls.action<&VRFavoriteThisGameController::onReviewSubmitted>("onReviewSubmitted:");
            cls.action<&VRFavoriteThisGameController::onRequestFailed>("onRequestFailed:");
        });
}

std::optional<std::string> VRFavoriteThisGameController::gameId()
{
    // The context is cast to the general VRResource here, as the id is all that is needed;
    // gameName needs the narrower profile type to reach the name.
    if (const auto* game = dynamic_cast<const VRResource*>(VRViewController::pageContextOf(*this, "currentGameContext")))
        return game->resourceId();
    return VudaRovod::clientApplicationId();
}

std::string VRFavoriteThisGameController::gameName()
{
    // A context game without a name gives "" and does not fall through to the running game, whose
    // name would then stand beside another game's id.
    if (const auto* game = dynamic_cast<const VRGameProfilePageInfo*>(VRViewController::pageContextOf(*this, "currentGameContext")))
        return game->m_sName.value_or("");
    if (const Ref<VRGameProfilePageInfo> local = VudaRovod::localGameProfileInfo(); local && local->m_sName)
        return *local->m_sName;
    return VudaRovod::applicationDisplayName().value_or("");
}

void VRFavoriteThisGameController::viewWillAppear(bool bAnimated)
{
    VRFormControllerHelper::viewWillAppear(bAnimated);
    // The review area starts hidden and without animation, because whether the game is a favourite
    // is unknown until the reply arrives.
    setReviewAreaAvailable(false, false);
    showLoadingScreen();
    VRClientApplicationService::getPlayerReviewForGame(gameId(), std::nullopt,
                                                       VRDelegate(this, Selector::named("onReviewLoaded:")),
                                                       VRDelegate(this, Selector::named("onRequestFailed:")));
}

void VRFavoriteThisGameController::onReviewLoaded(Object* result)
{
    // The player's review of the game, as a review or as a played game.
    const auto* series = dynamic_cast<const VRPaginatedSeries*>(result);
    // A null result, or one that is not a series, leaves first null. Both casts below then fail
    // and the page shows the game as not a favourite.
    Object* first = series != nullptr ? series->objectAtIndex(0) : nullptr;
    // The optional carries two answers: no value means not a favourite, while a value of "" means
    // a favourite without a review. Testing the text for emptiness instead would lose the star of
    // a player who wrote nothing.
    std::optional<std::string> favouriteReview;
    if (const auto* review = dynamic_cast<const VRPlayerReview*>(first); review != nullptr && review->m_bFavorite)
        favouriteReview = review->m_sReview.value_or("");
    else if (const auto* played = dynamic_cast<const VRPlayedGame*>(first); played != nullptr && played->m_bFavorite)
        favouriteReview = played->m_sReview.value_or("");
    if (favouriteReview)
        onGameIsFavorite(*favouriteReview);
    else
        onGameIsNotFavorite();
    hideLoadingScreen();
}

// The review field's text is left alone, so a player who removes the star and sets it again finds
// the same words, which onRequestSucceeded reads back through reviewText.
void VRFavoriteThisGameController::onGameIsNotFavorite()
{
    mIsFavorite = false;
    if (mDescriptionLabel)
        mDescriptionLabel->setText(kNotFavorite);
    if (mFavoriteButton) {
        const Ref<Image> star = VRImageLoader::loadImage(VudaRovod::isLargeScreen() ? "VRFavoriteThisGameIconRateOff.png" : "VRButtonStarEmpty.png");
        // Both states get the same image, so the star keeps its look while a finger is on it.
        mFavoriteButton->setImage(star, StateNormal);
        mFavoriteButton->setImage(star, StateHighlighted);
    }
    setReviewAreaAvailable(false, true);
}

void VRFavoriteThisGameController::onGameIsFavorite(const std::string& review)
{
    mIsFavorite = true;
    if (mFavoriteButton) {
        const Ref<Image> star = VRImageLoader::loadImage(VudaRovod::isLargeScreen() ? "VRFavoriteThisGameIconRateOn.png" : "VRButtonStarFilled.png");
        mFavoriteButton->setImage(star, StateNormal);
        mFavoriteButton->setImage(star, StateHighlighted);
    }
    if (mReviewTextField)
        mReviewTextField->setText(review);
    if (mDescriptionLabel)
        mDescriptionLabel->setText("You've added " + gameName() +
                                   " to your Favorites. From now on when your friends view your list of games, this one will be "
                                   "marked with a star. Press the star again to remove it from your Favorites.");
    setReviewAreaAvailable(true, true);
}

void VRFavoriteThisGameController::onFavoritePressed()
{
    // The first argument keeps typed but unsubmitted text out of the request. The second asks for
    // the opposite of the present state, which onIsFavoriteChanged relies on when it flips the
    // flag.
    updateState(false, !mIsFavorite, "onIsFavoriteChanged:");
}

void VRFavoriteThisGameController::onIsFavoriteChanged(Object*)
{
    // Flipping matches what was requested, since onFavoritePressed asked for !mIsFavorite. It has
    // to come before onRequestSucceeded, which picks the look from the new value.
    mIsFavorite = !mIsFavorite;
    onRequestSucceeded();
}

void VRFavoriteThisGameController::onRequestSucceeded()
{
    if (mIsFavorite)
        onGameIsFavorite(reviewText());
    else
        onGameIsNotFavorite();
    hideLoadingScreen();
}

void VRFavoriteThisGameController::onSubmitReviewPressed()
{
    if (mReviewTextField)
        mReviewTextField->resignFirstResponder();
    // An empty review stops here with an alert, before the loading screen goes up.
    if (reviewText().empty()) {
        showAlert(kNoComment);
        return;
    }
    // The review travels with a request to make the game a favourite again. The flag needs no
    // change afterwards, as "Submit" is in the bar while the game is one.
    updateState(true, true, "onReviewSubmitted:");
}

void VRFavoriteThisGameController::onReviewSubmitted(Object*)
{
    hideLoadingScreen();
    showAlert(kSubmitted);
}

// Shared by the first load and by both kinds of change. mIsFavorite and the star stay as they
// were, so the page goes on showing the last state the service confirmed.
void VRFavoriteThisGameController::onRequestFailed(Object*)
{
    hideLoadingScreen();
}

// Sends one of two requests. Taking the favourite away ignores bIncludeReview; making one passes
// the review if it was asked for and is not empty, and nullopt otherwise. successAction must be a
// name registered in staticClass.
void VRFavoriteThisGameController::updateState(bool bIncludeReview, bool bMakeFavorite, const char* successAction)
{
    showLoadingScreen();
    const VRDelegate success(this, Selector::named(successAction));
    const VRDelegate failure(this, Selector::named("onRequestFailed:"));
    if (!bMakeFavorite) {
        VRClientApplicationService::unfavoriteGame(gameId(), success, failure);
        return;
    }
    const std::string review = reviewText();
    VRClientApplicationService::makeGameFavorite(gameId(), bIncludeReview && !review.empty() ? std::optional<std::string>(review) : std::nullopt,
                                                 success, failure);
}

// Moves or fades the review area and sets the "Submit" button to match. Without an area or a star
// the placement is skipped, but the button is still updated.
void VRFavoriteThisGameController::setReviewAreaAvailable(bool bAvailable, bool bAnimated)
{
    if (mReviewArea && mFavoriteButton) {
        View* area = mReviewArea.get();
        Button* star = mFavoriteButton.get();
        const double width = view()->bounds().size.width;
        const bool bLandscape = VudaRovod::isInLandscapeMode();
        const auto move = [area, star, width, bAvailable, bLandscape] {
            // In landscape the star and the area share the width. At width 480 with the area
            // available, the star is centred at 72, in the middle of the left 144, and the area's
            // left edge is at 144. Otherwise the star is centred at 240 and the area starts at
            // 480, just past the right edge.
            if (bLandscape) {
                const double share = bAvailable ? width * 0.3 : width;
                star->setCenter({bAvailable ? width * 0.3 * 0.5 : width * 0.5, star->center().y});
                area->setCenter({share + area->bounds().size.width / 2, area->center().y});
            } else {
                // In portrait nothing moves: the area fades in place, and touches are switched off
                // with it so that a transparent field cannot be tapped.
                area->setUserInteractionEnabled(bAvailable);
                area->setAlpha(bAvailable ? 1.0 : 0.0);
            }
        };
        if (bAnimated)
            Animator::animate(kSlideSeconds, move);
        else
            move();
    }
    if (bAvailable) {
        Ref<BarButtonItem> submit = BarButtonItem::withTitle("Submit", BarButtonItemStyle::Plain);
        submit->setTarget(this, Selector::named("onSubmitReviewPressed"));
        navigationItem().setRightBarButtonItem(submit);
    } else {
        // The keyboard has to go with the field, or it would stay up for a field the player can no
        // longer see.
        if (mReviewTextField)
            mReviewTextField->resignFirstResponder();
        navigationItem().setRightBarButtonItem(nullptr);
    }
}

std::string VRFavoriteThisGameController::getFormSubmissionUrl() const
{
    return "client_applications/" + VRPathSegment::escaped(VudaRovod::clientApplicationId().value_or("")) + "/users/review.xml";
}

void VRFavoriteThisGameController::addHiddenParameters(VRHttpNestedQueryStringWriter& parameters)
{
    VRFormControllerHelper::addHiddenParameters(parameters);
    // The scope nests the fields written after it under "client_application_user" until it ends
    // with the method, so the base's parameters are written before it opens.
    VRISerializer::Scope scope(&parameters, "client_application_user");
    const std::string review = reviewText();
    // An empty review is left out altogether, while "favorite" is sent either way, as "1" or "0".
    if (!review.empty())
        parameters.io("review", review);
    parameters.io("favorite", mIsFavorite ? "1" : "0");
}

void VRFavoriteThisGameController::onFormSubmitted()
{
    if (mReviewTextField)
        mReviewTextField->resignFirstResponder();
    hideLoadingScreen();
    mLastAlert = VRPageAlert::show(*this, "", "Your comment has been submitted successfully.", "OK");
}

void VRFavoriteThisGameController::showAlert(const std::string& message)
{
    mLastAlert = VRPageAlert::show(*this, "", message, "OK");
}

namespace {
// The initializer runs staticClass for its effect, registering the class while the program starts;
// the comma expression then yields true.
const bool s_bVRFavoriteThisGameControllerRegistered = (VRFavoriteThisGameController::staticClass(), true);
} // namespace
