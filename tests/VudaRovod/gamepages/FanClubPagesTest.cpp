// The fan club, favourite and newsletter pages against the stand-in service: the club's rows by
// condition as a table, its one visit notice, the announcements badge, what its rows open; the
// favourite page's star (no review sent with it), an empty review refused, a review sent with its
// text; the newsletter's switch read from the service (its "off" scripted), turned on and off,
// refused (back where it was, with an alert), and turned on without an e-mail credential (a
// sheet, no request) then after securing the account.
#include "GamePagesTestSupport.h"

#include "PageControllers/FanClub/VRFanClubController.h"
#include "PageControllers/FanClub/VRFavoriteThisGameController.h"
#include "PageControllers/FanClub/VRNewsLetterController.h"
#include "PageControllers/Forums/VRForumThreadListController.h"

#include "Announcement/VRAnnouncementService.h"
#include "ClientApplication/VRGameProfilePageInfo.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "ImageManagement/VRImageLoader.h"

#include "ui/NavigationItem.h"

namespace {

using namespace platform;
using namespace platform::ui;

// Adds to the shared fixture what these pages need: a local game whose conditions a case can set,
// the club's rows read back as plain texts, and the favourite page opened over a scripted answer.
// The request paths in the tests carry game 77, and the favourite page asks for user 42.
class FanClubPagesTest : public vrtest::GamePagesTest {
protected:
    void TearDown() override
    {
        // The announcements are reached through static calls and outlive a test's pages, so they
        // are cleared here. Otherwise the two unread ones loaded by the badge test could still be
        // counted in a later one.
        VRAnnouncementService::clearLocalAnnouncements();
        vrtest::GamePagesTest::TearDown();
    }
    // Starts from the default profile, overwrites the fields the club looks at and installs the
    // result as the local game. Call it before the page is opened. Tests that skip this call
    // expect the same id 77 and the name Ravelmoor, so keep these values in step with them.
    void setGame(bool purchase, bool featured)
    {
        Ref<VRGameProfilePageInfo> game = VRGameProfilePageInfo::defaultInfo();
        game->setResourceId("77");
        game->m_sName = "Ravelmoor";
        game->m_bHasiPurchase = purchase;
        game->m_bHasFeaturedApplication = featured;
        game->m_sSuggestionsForumId = "12";
        VudaRovod::setLocalGameProfileInfo(game.get());
    }
    // A cell of another type becomes "?" instead of being skipped, so the rows after it keep their
    // positions and the comparison shows where the odd one stands.
    std::vector<std::string> titles(VRFanClubController& club)
    {
        std::vector<std::string> shown;
        for (TableViewCell* cell : cells(club)) {
            auto* row = dynamic_cast<VRFanClubCell*>(cell);
            shown.push_back(row != nullptr ? row->titleLabel()->text() : "?");
        }
        return shown;
    }
    // The answer is scripted before the page opens, because the page's first look at the user's
    // record takes it from there. The result may be null when another page came up, so callers
    // assert it first.
    VRFavoriteThisGameController* favourite(const std::string& review)
    {
        answer("GET", "/client_applications/77/users/42.xml", review);
        return open<VRFavoriteThisGameController>("FavoriteThisGame");
    }
};

TEST_F(FanClubPagesTest, TheClubsRowsDependOnThePurchaseTheWritingAndTheFeaturedGame)
{
    struct Case {
        bool purchase, writing, featured;
        std::vector<std::string> rows;
    };
    const std::string fav = "Add Game as Favorite", invite = "Invite a Friend to Play", news = "Developer Announcements",
                      letter = "Subscribe to Newsletter", idea = "Suggest a Feature", more = "More Games";
    // Each flag adds one row at a fixed place: the purchase puts the invitation second, writing
    // adds the suggestion after the newsletter, and a featured game adds "More Games" at the end.
    // The base case therefore has three rows and the last case, with all flags set, has six in
    // that order.
    for (const Case& c : {Case{false, false, false, {fav, news, letter}}, Case{true, false, false, {fav, invite, news, letter}},
                          Case{false, true, false, {fav, news, letter, idea}}, Case{false, false, true, {fav, news, letter, more}},
                          Case{true, true, true, {fav, invite, news, letter, idea, more}}}) {
        setGame(c.purchase, c.featured);
        // The right to write in forums is taken from the user's chat setting, and it alone decides
        // the suggestion row here.
        VudaRovod::setLoggedInUserHasChatEnabled(c.writing);
        // The previous case's club leaves the stack first, so the rows read below belong to a page
        // opened under this case's flags.
        m_pFrame->popToRootViewControllerAnimated(false);
        auto* club = open<VRFanClubController>("FanClub");
        ASSERT_NE(club, nullptr);
        // The flags are printed as digits on a failure: the second case, a purchase alone, shows
        // as 100.
        EXPECT_EQ(titles(*club), c.rows) << c.purchase << c.writing << c.featured;
        EXPECT_FALSE(club->isBannerAvailableNow());
    }
}

TEST_F(FanClubPagesTest, TheVisitIsToldOnceAndTheAnnouncementsBadgeShowsTheUnreadCount)
{
    // The download answers later, so the test waits for the list before it opens the club. The
    // count of 2 is checked on its own first, which keeps a failed download apart from a wrong
    // badge.
    VRAnnouncementService::downloadAnnouncements();
    runUntil([] { return VRAnnouncementService::sharedInstance().announcements() != nullptr; });
    ASSERT_EQ(VRAnnouncementService::unreadAnnouncements(), 2u);
    auto* club = open<VRFanClubController>("FanClub");
    ASSERT_NE(club, nullptr);
    const std::vector<TableViewCell*> rows = cells(*club);
    ASSERT_EQ(rows.size(), 4u);
    // Announcements stand at index 1 only while the game is not purchased. With the invitation row
    // they would move to index 2.
    auto* announcements = dynamic_cast<VRFanClubCell*>(rows[1]);
    ASSERT_NE(announcements, nullptr);
    EXPECT_EQ(announcements->controllerName(), "AnnouncementBrowser");
    EXPECT_EQ(announcements->badgeView()->value(), 2);
    // The images are compared by address, which holds only if the loader hands out the same object
    // for the same name.
    EXPECT_EQ(dynamic_cast<VRFanClubCell*>(rows[0])->iconView()->image(), VRImageLoader::loadImage("VRFanClubIconStar.png").get());

    // Back from the favourite page: the service is not told again.
    club->didSelectRow(*club->tableView(), {0, 0});
    settle();
    ASSERT_NE(topAs<VRFavoriteThisGameController>(), nullptr);
    runUntilQuiet();
    m_pFrame->popViewControllerAnimated(false);
    settle();
    runUntilQuiet();
    // Counted only after the service has gone quiet a second time, so a repeated notice sent on
    // the way back would be in the list.
    const std::vector<vrtest::ServiceFixture::Request> visits = requests("GET", "/client_application_users/fan_club");
    ASSERT_EQ(visits.size(), 1u);
    EXPECT_EQ(params(visits[0])["client_application_id"], "77");

    // Another game's club shows no count.
    Ref<VRGameProfilePageInfo> other = VRGameProfilePageInfo::defaultInfo();
    other->setResourceId("88");
    // Pages opened from here on belong to game 88. Nothing has cleared the two unread
    // announcements of game 77, so a badge of 0 shows that they are not counted for another game.
    m_pFrame->changeGameContext(other.get());
    auto* otherClub = open<VRFanClubController>("FanClub");
    ASSERT_NE(otherClub, nullptr);
    EXPECT_EQ(dynamic_cast<VRFanClubCell*>(cells(*otherClub)[1])->badgeView()->value(), 0);
    // The list now holds both visits, first 77 and then 88, so the last one is this club's.
    EXPECT_EQ(params(requests("GET", "/client_application_users/fan_club").back())["client_application_id"], "88");
}

TEST_F(FanClubPagesTest, TheSuggestionRowOpensTheSuggestionsForum)
{
    // With neither a purchase nor a featured game there is no invitation and no "More Games", so
    // the suggestion is the last of four rows. The tap on row 3 below depends on that.
    setGame(false, false);
    auto* club = open<VRFanClubController>("FanClub");
    ASSERT_NE(club, nullptr);
    ASSERT_EQ(titles(*club).back(), "Suggest a Feature");
    club->didSelectRow(*club->tableView(), {0, 3});
    settle();
    auto* threads = topAs<VRForumThreadListController>();
    ASSERT_NE(threads, nullptr);
    // The forum id is the one setGame put into the profile. The title "Suggestions" differs from
    // the row's own text, so it is not simply copied from the cell.
    EXPECT_EQ(threads->topic()->resourceId(), "12");
    EXPECT_EQ(threads->title(), "Suggestions");
    runUntilQuiet();
    EXPECT_EQ(requests("GET", "/topics/12/discussions.xml").size(), 1u);
}

TEST_F(FanClubPagesTest, TheStarAloneSendsNoReviewAndAReviewIsSentWithItsText)
{
    VRFavoriteThisGameController* page = favourite("");
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->isFavorite());
    EXPECT_EQ(page->descriptionLabel()->text(), VRFavoriteThisGameController::kNotFavorite);
    EXPECT_EQ(page->favoriteButton()->imageForState(StateNormal), VRImageLoader::loadImage("VRButtonStarEmpty.png").get());
    // "Submit" is in the bar only while the game is a favourite: it is missing here, appears after
    // the star and goes again when the star is taken back.
    EXPECT_EQ(page->navigationItem().rightBarButtonItem(), nullptr);
    settle();
    // The review area is put out of sight by its opacity, so alpha is what tells whether it can be
    // seen.
    EXPECT_EQ(page->reviewArea()->alpha(), 0.0);

    // The star: a favourite, without a review parameter.
    page->favoriteButton()->sendActionsForControlEvents(TouchUpInside);
    runUntil([&] { return page->isFavorite(); });
    // The star and the review are posted to the same path and differ only in their parameters, so
    // the tests below look at the count and the parameters together.
    std::vector<vrtest::ServiceFixture::Request> sent = requests("POST", "/client_applications/77/users/review.xml");
    ASSERT_EQ(sent.size(), 1u);
    // The whole list is compared, so a review parameter sent along would fail here even if it were
    // empty.
    EXPECT_EQ(sentParams(sent[0]), (std::vector<std::pair<std::string, std::string>>{{"client_application_user[favorite]", "1"}}));
    EXPECT_EQ(page->descriptionLabel()->text(),
              "You've added Ravelmoor to your Favorites. From now on when your friends view your list of games, this one will be "
              "marked with a star. Press the star again to remove it from your Favorites.");
    EXPECT_EQ(page->favoriteButton()->imageForState(StateHighlighted), VRImageLoader::loadImage("VRButtonStarFilled.png").get());
    EXPECT_EQ(page->reviewArea()->alpha(), 1.0);
    BarButtonItem* submit = page->navigationItem().rightBarButtonItem();
    ASSERT_NE(submit, nullptr);
    EXPECT_EQ(submit->title(), "Submit");

    // An empty review is refused without a request.
    submit->activate();
    ASSERT_NE(shownAlert(), nullptr);
    EXPECT_EQ(shownAlert()->message(), "You must enter a comment before submitting.");
    EXPECT_EQ(shownAlert()->buttonTitleAtIndex(0), "OK");
    dismissAlerts();
    // Waiting for quiet gives a wrongly sent request time to arrive. The count then stays at 1,
    // which is the star's own request.
    runUntilQuiet();
    EXPECT_EQ(requests("POST", "/client_applications/77/users/review.xml").size(), 1u);

    // A review goes with its text.
    page->reviewTextField()->setText("Towers & tides, wonderful");
    // The button is taken from the bar again, so the test does not depend on the earlier item
    // still being the one in use.
    page->navigationItem().rightBarButtonItem()->activate();
    runUntil([&] { return shownAlert() != nullptr; });
    ASSERT_NE(shownAlert(), nullptr);
    EXPECT_EQ(shownAlert()->message(), "Your comment has been submitted.");
    sent = requests("POST", "/client_applications/77/users/review.xml");
    ASSERT_EQ(sent.size(), 2u);
    // The ampersand is there on purpose: unescaped in a form-encoded body it would cut the value
    // off after "Towers ". The favourite flag goes with the review, after it.
    EXPECT_EQ(sentParams(sent[1]), (std::vector<std::pair<std::string, std::string>>{
                                       {"client_application_user[review]", "Towers & tides, wonderful"},
                                       {"client_application_user[favorite]", "1"}}));
}

TEST_F(FanClubPagesTest, AFavouriteShowsItsReviewAndTheStarTakesItAway)
{
    VRFavoriteThisGameController* page =
        favourite("<client_application_user><id>r1</id><favorite>1</favorite><review>Great game</review></client_application_user>");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isFavorite());
    EXPECT_EQ(page->reviewTextField()->text(), "Great game");
    // Calls the page's handler directly; the test above goes through the button's event.
    page->onFavoritePressed();
    runUntil([&] { return !page->isFavorite(); });
    const std::vector<vrtest::ServiceFixture::Request> sent = requests("POST", "/client_applications/77/users/review.xml");
    ASSERT_EQ(sent.size(), 1u);
    // Only the flag is sent. The review "Great game" is still known to the page, but taking the
    // star away does not post it again.
    EXPECT_EQ(sentParams(sent[0]), (std::vector<std::pair<std::string, std::string>>{{"client_application_user[favorite]", "0"}}));
    EXPECT_EQ(page->navigationItem().rightBarButtonItem(), nullptr);
    EXPECT_EQ(page->descriptionLabel()->text(), VRFavoriteThisGameController::kNotFavorite);
}

TEST_F(FanClubPagesTest, TheNewsletterSwitchFollowsTheServiceAndGoesBackWhenAChangeIsRefused)
{
    // With this credential the switch sends its request at once. Without it the page shows a
    // sheet, as the last test checks.
    VudaRovod::setLoggedInUserHasHttpBasicCredential(true);
    // Scripted off: no subscription.
    answer("GET", "/client_applications/77/news_letter_subscription.xml", "");
    auto* page = open<VRNewsLetterController>("NewsLetter");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->summaryLabel()->text(), "Subscribe to new updates!");
    EXPECT_EQ(page->descriptionLabel()->text(),
              "Subscribe to email updates from the developer of Ravelmoor.  Don't worry, your email address is stored securely "
              "and won't be shared with any third parties.");
    EXPECT_FALSE(page->subscriptionSwitch()->isOn());

    // One move of the switch: the position the user gives it, the service's status, the method
    // expected, the position it must end in and whether an alert appears.
    struct Step {
        bool on;
        int status;
        const char* method;
        bool after;
        bool alert;
    };
    // The steps build on each other and must stay in this order. The first leaves the switch on,
    // the refused DELETE puts it back on, and only then can the last step turn it off.
    for (const Step& step : {Step{true, 200, "POST", true, false}, Step{false, 500, "DELETE", true, true},
                             Step{false, 200, "DELETE", false, false}}) {
        SCOPED_TRACE(std::string(step.method) + " " + std::to_string(step.status));
        if (step.status != 200)
            answer(step.method, "/client_applications/77/news_letter_subscription.xml", "", step.status);
        else
            m_server.route({step.method, "/client_applications/77/news_letter_subscription.xml", 200, "<resources></resources>",
                            {{"Content-Type", "application/xml; charset=utf-8"}}, "", 0});
        // DELETE occurs in two steps and its requests add up, so each step compares with the count
        // before it: the last one goes from 1 to 2.
        const size_t before = requests(step.method, "/client_applications/77/news_letter_subscription.xml").size();
        // As with a tap, the switch moves first and then reports the change to the page.
        page->subscriptionSwitch()->setOn(step.on);
        page->subscriptionSwitch()->sendActionsForControlEvents(ValueChanged);
        runUntilQuiet();
        EXPECT_EQ(requests(step.method, "/client_applications/77/news_letter_subscription.xml").size(), before + 1);
        EXPECT_EQ(page->subscriptionSwitch()->isOn(), step.after);
        EXPECT_EQ(shownAlert() != nullptr, step.alert);
        if (step.alert) {
            EXPECT_EQ(shownAlert()->title(), VRNewsLetterController::kFailedTitle);
            EXPECT_EQ(shownAlert()->message(), VRNewsLetterController::kFailedMessage);
        }
        // An alert left open by the refused step would be taken for one of the next step, which
        // expects none.
        dismissAlerts();
    }
}

TEST_F(FanClubPagesTest, ARefusedNewsletterChangeIsReportedOnceInTheOpenDashboard)
{
    VudaRovod::setLoggedInUserHasHttpBasicCredential(true);
    openAsDashboard();
    answer("GET", "/client_applications/77/news_letter_subscription.xml", "");
    auto* page = open<VRNewsLetterController>("NewsLetter");
    ASSERT_NE(page, nullptr);
    // The first function makes the change and the second checks the page after a refusal. The
    // switch is set on anew each time, because a refusal has put it back to off.
    expectEachRefusalReportedOnce(
        page, "/client_applications/77/news_letter_subscription.xml",
        [&] {
            page->subscriptionSwitch()->setOn(true);
            page->subscriptionSwitch()->sendActionsForControlEvents(ValueChanged);
        },
        [&] { EXPECT_FALSE(page->subscriptionSwitch()->isOn()); });
}

TEST_F(FanClubPagesTest, WithoutAnEmailCredentialTheSwitchOffersToSecureTheAccountAndSubscribesAfterwards)
{
    VudaRovod::setLoggedInUserHasHttpBasicCredential(false);
    answer("GET", "/client_applications/77/news_letter_subscription.xml", "");
    auto* page = open<VRNewsLetterController>("NewsLetter");
    ASSERT_NE(page, nullptr);
    page->subscriptionSwitch()->setOn(true);
    page->subscriptionSwitch()->sendActionsForControlEvents(ValueChanged);
    // Checked without waiting: the switch must be back at off as soon as the event returns, while
    // the sheet is still unanswered.
    EXPECT_FALSE(page->subscriptionSwitch()->isOn());
    ActionSheet* sheet = page->lastSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), VRNewsLetterController::kSecureFirst);
    // The button that agrees is the sheet's destructive one, so its index, and not a fixed
    // position, is used here and for the choice below.
    EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->destructiveButtonIndex()), "Enable Account Retrieval");
    runUntilQuiet();
    EXPECT_TRUE(requests("POST", "/client_applications/77/news_letter_subscription.xml").empty());

    // Cancelled: nothing; chosen: the account is being secured.
    page->clickedButtonAtIndex(*sheet, sheet->cancelButtonIndex());
    EXPECT_FALSE(page->securingAccount());
    page->clickedButtonAtIndex(*sheet, sheet->destructiveButtonIndex());
    EXPECT_TRUE(page->securingAccount());
    sheet->removeFromSuperview();
    settle();
    // The form that adds an e-mail and password to the account; back from it with them, the page
    // subscribes instead of asking.
    ASSERT_NE(top(), nullptr);
    EXPECT_EQ(top()->classInfo().name(), "VRHttpCredentialsCreateController");
    // Taken before going back, to show that the return sends the subscription without reading the
    // state from the service again.
    const size_t asked = requests("GET", "/client_applications/77/news_letter_subscription.xml").size();
    // Stands for a form filled in successfully. It has to come before the pop, since the page
    // decides on its return whether it can subscribe.
    VudaRovod::setLoggedInUserHasHttpBasicCredential(true);
    m_pFrame->popViewControllerAnimated(false);
    settle();
    runUntilQuiet();
    EXPECT_EQ(top(), page);
    EXPECT_EQ(requests("POST", "/client_applications/77/news_letter_subscription.xml").size(), 1u);
    EXPECT_EQ(requests("GET", "/client_applications/77/news_letter_subscription.xml").size(), asked);
    EXPECT_TRUE(page->subscriptionSwitch()->isOn());
    // The mark is dropped once it has been used, so the page no longer counts as waiting for the
    // form.
    EXPECT_FALSE(page->securingAccount());
}

} // namespace
