// The announcement pages against the stand-in service: the list of the running game (latest
// first, the newest date recorded for the player, all marked read), the latest date across every
// section of a reply, another game's list (asked for that game, nothing recorded), and the
// announcement page: its header's height and buy button, its bar's momentary segments (Reply
// and "Close") and what each does, locked and open.
#include "GamePagesTestSupport.h"

#include "PageControllers/Announcements/VRAnnouncementBrowserController.h"
#include "PageControllers/Announcements/VRAnnouncementDetailController.h"
#include "PageControllers/Forums/VRForumCells.h"
#include "PageControllers/Forums/VRPostNewMessage.h"

#include "Announcement/VRAnnouncement.h"
#include "Announcement/VRAnnouncementService.h"
#include "ClientApplication/VRGameProfilePageInfo.h"
#include "ControllerHelpers/VRTableSectionDescription.h"

#include "ui/NavigationItem.h"
#include "ui/SegmentedControl.h"

namespace {

using namespace platform;
using namespace platform::ui;

// 2010-03-01 00:00:00 UTC, the stand-in's newest announcement ("Newest").
constexpr double kNewest = 1267401600.0;

// The facade's dashboard, recording what the announcement page asks of it.
class RecordingScreens final : public VRFacadeScreens {
public:
    void dismissRootControllerOrItsModal() override { m_calls.push_back("dismissRootControllerOrItsModal"); }
    std::vector<std::string> m_calls;
};

// The linked game is assigned only when one is given, so an announcement without a link keeps the
// field as a new object has it and does not carry an empty id.
Ref<VRAnnouncement> announcementOf(const std::string& id, bool locked, const std::string& linkedGame = "")
{
    Ref<VRAnnouncement> made = makeRef<VRAnnouncement>();
    made->setResourceId(id);
    made->m_sTitle = "Winter update";
    made->setIsLocked(locked);
    if (!linkedGame.empty())
        made->m_sLinkedClientApplicationId = linkedGame;
    return made;
}

// The discussion id is fixed at 31, which goes with the announcement id "31" and the path
// "/discussions/31/posts.xml" that the tests below use.
std::string post(const std::string& id, const std::string& body)
{
    return "<post><id>" + id + "</id><body>" + body + "</body>" + vrtest::xmlUser("77", "Bryn") +
           "<created_at>2010-03-14T09:30:00Z</created_at><discussion_id>31</discussion_id></post>";
}

// Page 1 of 1 of a discussion: its first post is the announcement itself.
std::string firstPage(const std::string& posts)
{
    // The header is the same whatever posts follow: page 1 of 1, so there is no further page to
    // ask for, and two entries even when a test sends a single post.
    return "<pagination_header><current_offset>0</current_offset><current_page>1</current_page><total_pages>1</total_pages>"
           "<per_page>25</per_page><total_entries>2</total_entries></pagination_header>" +
           posts;
}

class AnnouncementPagesTest : public vrtest::GamePagesTest {
protected:
    // The facade may still point at m_screens, a member of this fixture, so it is released first.
    // The downloaded announcements are held by a shared service and would outlive the test; left
    // there, they would end the wait in download() before the next test's reply came.
    void TearDown() override
    {
        VudaRovod::installScreens(nullptr);
        VRAnnouncementService::clearLocalAnnouncements();
        vrtest::GamePagesTest::TearDown();
    }
    // The running game's announcements downloaded as after a login.
    void download()
    {
        VRAnnouncementService::downloadAnnouncements();
        // The list going from null to set is the sign that the reply arrived. An empty reply sets
        // it too, which the empty-list test relies on, but a second download in one test would not
        // be waited for.
        runUntil([] { return VRAnnouncementService::sharedInstance().announcements() != nullptr; });
        ASSERT_NE(VRAnnouncementService::sharedInstance().announcements(), nullptr);
    }
    // The close button is chosen before the page is shown, so that the bar is built with it. The
    // wait ends when the header view exists, which says nothing yet about an empty-table page. The
    // returned pointer owns nothing: the page lives only while the frame it was shown in holds it,
    // so it must not be used after the next pop to the root.
    VRAnnouncementDetailController* openDetail(VRAnnouncement* announcement, bool showClose)
    {
        Ref<VRAnnouncementDetailController> page = VRAnnouncementDetailController::announcementDetail(announcement);
        EXPECT_TRUE(page);
        page->setShowCloseButton(showClose);
        show(page.get());
        runUntil([&] { return page->tableHeaderView() != nullptr; });
        return page.get();
    }
    // Only the test of the bar's segments installs this; there a dismissal is written down and
    // nothing is really dismissed.
    RecordingScreens m_screens;
};

TEST_F(AnnouncementPagesTest, TheRunningGamesListShowsTheLatestFirstRecordsTheNewestDateAndMarksAllRead)
{
    download();
    // Two unread before the page opens, so that the zero checked afterwards is known to come from
    // showing the list.
    EXPECT_EQ(VRAnnouncementService::unreadAnnouncements(), 2u);
    Ref<VRAnnouncementBrowserController> page = VRAnnouncementBrowserController::announcementBrowser();
    ASSERT_TRUE(page);
    show(page.get());
    runUntil([&] { return page->hasSections(); });
    EXPECT_EQ(page->title(), "Announcements");

    std::vector<std::string> titles;
    for (TableViewCell* cell : cells(*page)) {
        auto* row = dynamic_cast<VRForumThreadCell*>(cell);
        ASSERT_NE(row, nullptr);
        titles.push_back(row->titleLabel()->text());
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Newest", "Middle", "Older"}));
    EXPECT_EQ(VudaRovod::lastAnnouncementDateForLocalUser(), kNewest);
    EXPECT_EQ(VRAnnouncementService::unreadAnnouncements(), 0u);
    // The list came from the download: it asked for nothing more.
    EXPECT_EQ(requestLines(), (std::vector<std::string>{"GET /client_applications/77/forums/announcements.xml"}));

    // A row opens its announcement.
    page->didSelectRow(*page->tableView(), {0, 0});
    settle();
    auto* detail = topAs<VRAnnouncementDetailController>();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->thread()->m_sTitle.value_or(""), "Newest");
    EXPECT_EQ(detail->topic()->m_sTitle.value_or(""), "Announcements");
}

TEST_F(AnnouncementPagesTest, TheLatestDateIsFoundAcrossEverySectionOfAReply)
{
    const auto dated = [](double date) {
        Ref<VRAnnouncement> made = makeRef<VRAnnouncement>();
        made->m_date = date;
        return made;
    };
    // The sections are built so that shortcuts fail: the largest date, 900, is in the second
    // section, so stopping after the first would give 300, and it is followed by an undated
    // announcement, so taking the last entry would give no date.
    Ref<VRPaginatedSeries> first = VRPaginatedSeries::paginatedSeriesFromArray({dated(100.0), dated(300.0)});
    Ref<VRPaginatedSeries> second = VRPaginatedSeries::paginatedSeriesFromArray({dated(200.0), dated(900.0), makeRef<VRAnnouncement>()});
    Ref<VRPaginatedSeries> reply = VRPaginatedSeries::paginatedSeriesFromArray(
        {VRTableSectionDescription::sectionWithTitle("Important", first), VRTableSectionDescription::sectionWithTitle("Recent", second)});
    EXPECT_EQ(VRAnnouncementBrowserController::latestDate(*reply), 900.0);
    // The same function also takes a plain series of announcements without sections, here with 300
    // as the latest.
    EXPECT_EQ(VRAnnouncementBrowserController::latestDate(*first), 300.0);
    // With no dated announcement there is no value at all, which a caller can tell apart from a
    // date of zero.
    EXPECT_EQ(VRAnnouncementBrowserController::latestDate(*VRPaginatedSeries::paginatedSeriesFromArray({makeRef<VRAnnouncement>()})),
              std::nullopt);
}

TEST_F(AnnouncementPagesTest, AnEmptyListLeavesTheDateAndAnotherGamesListRecordsNothing)
{
    // A known date is stored first, so that any write by either list below would show as a change
    // from 1000.
    VudaRovod::setLastAnnouncementDateForLocalUser(1000.0);
    // The empty answer has to be scripted before download() sends its request.
    answer("GET", "/client_applications/77/forums/announcements.xml", "");
    download();
    Ref<VRAnnouncementBrowserController> empty = VRAnnouncementBrowserController::announcementBrowser();
    show(empty.get());
    runUntil([&] { return empty->emptyTableController() != nullptr; });
    EXPECT_EQ(VudaRovod::lastAnnouncementDateForLocalUser(), 1000.0);
    EXPECT_EQ(VRAnnouncementService::unreadAnnouncements(), 0u);

    // Game 88's announcements, from a page of that game.
    Ref<VRGameProfilePageInfo> other = VRGameProfilePageInfo::defaultInfo();
    other->setResourceId("88");
    // The frame's game context decides whose announcements a browser made afterwards lists, so it
    // is changed before the second page is created.
    m_pFrame->changeGameContext(other.get());
    Ref<VRAnnouncementBrowserController> page = VRAnnouncementBrowserController::announcementBrowser();
    show(page.get());
    runUntil([&] { return page->hasSections(); });
    // The running game's download cannot serve game 88, so the page has to send a request of its
    // own.
    EXPECT_EQ(requests("GET", "/client_applications/88/forums/announcements.xml").size(), 1u);
    EXPECT_EQ(cells(*page).size(), 3u);
    // Three rows were shown and the stored date still stands: only the running game's list records
    // one.
    EXPECT_EQ(VudaRovod::lastAnnouncementDateForLocalUser(), 1000.0);
}

TEST_F(AnnouncementPagesTest, TheHeaderIsAtLeast124HighWithTheToolbarUnlessLockedAndTheBuyButtonOnlyForALinkedGame)
{
    struct Case {
        const char* name;
        bool locked;
        std::string linked;
        std::string body;
        bool buy;
    };
    const std::string longBody(900, 'w');
    // The link is set in one locked and one open case, so the buy button is seen to follow the
    // link and not the lock. The bodies are 6 and 905 characters long, well to either side of the
    // 100 that separates short from long below.
    for (const Case& c : {Case{"short, open", false, "", "Short.", false}, Case{"short, locked", true, "88", "Short.", true},
                          Case{"long, open", false, "88", "Long " + longBody, true}}) {
        SCOPED_TRACE(c.name);
        answer("GET", "/discussions/31/posts.xml", firstPage(post("p31", c.body) + post("p32", "Great news")));
        // The previous round's page is popped before the next one opens, so each case starts from
        // the frame's root with its own scripted posts.
        m_pFrame->popToRootViewControllerAnimated(false);
        VRAnnouncementDetailController* page = openDetail(announcementOf("31", c.locked, c.linked).get(), false);
        ASSERT_NE(page->firstPost(), nullptr);
        EXPECT_EQ(page->bodyLabel()->text(), c.body);
        EXPECT_EQ(page->titleLabel()->text(), "Winter update");
        const double height = page->detailWrapperView()->frame().size.height;
        const bool isLong = c.body.size() > 100;
        // A short body leaves the wrapper at exactly the minimum height, while a long one has to
        // push it beyond; the exact height of the long one depends on text layout and is not fixed
        // here.
        if (isLong) {
            EXPECT_GT(height, VRAnnouncementDetailController::kMinimumHeaderHeight);
        } else {
            EXPECT_EQ(height, VRAnnouncementDetailController::kMinimumHeaderHeight);
        }
        EXPECT_EQ(page->headerToolbarView()->isHidden(), c.locked);
        const double toolbar = page->headerToolbarView()->frame().size.height;
        // An open announcement's header is one point less than the wrapper and toolbar together,
        // so a wrapper of 124 with a toolbar of 44, say, would give 167. A locked one has its
        // toolbar hidden and must not leave room for it.
        EXPECT_EQ(page->tableHeaderView()->frame().size.height, c.locked ? height : height + toolbar - 1);
        EXPECT_EQ(!page->buyButton()->isHidden(), c.buy);
        // The first post is the header: the discussion holds the rest.
        ASSERT_TRUE(page->hasSections());
        ASSERT_EQ(page->sections()->size(), 1u);
        ASSERT_NE(page->sections()->front()->page(), nullptr);
        // Two posts were sent and one is left: p31 became the header and only p32 is listed, so
        // the announcement is not repeated as a reply to itself.
        EXPECT_EQ(page->sections()->front()->page()->count(), 1u);
    }
}

TEST_F(AnnouncementPagesTest, TheBarsMomentarySegmentsReplyAndCloseAsATable)
{
    // The recording screens have to be in place before a tap on "Close", because the page asks the
    // facade for the dismissal.
    VudaRovod::installScreens(&m_screens);
    struct Case {
        const char* name;
        bool locked, showClose;
        std::vector<std::string> segments;  // "reply" for the picture, else the title
        int tapped;                         // -1 for none
        const char* outcome;                // "reply", "dismiss" or ""
    };
    // A segment's index depends on what else is in the bar: "Close" is 1 beside the reply picture
    // but 0 when the announcement is locked and the reply segment is absent. The action therefore
    // has to follow the segment shown and not a fixed index.
    for (const Case& c : {Case{"open", false, false, {"reply"}, 0, "reply"},
                          Case{"open with close: reply", false, true, {"reply", "Close"}, 0, "reply"},
                          Case{"open with close: close", false, true, {"reply", "Close"}, 1, "dismiss"},
                          Case{"locked with close", true, true, {"Close"}, 0, "dismiss"},
                          Case{"locked", true, false, {}, -1, ""}}) {
        SCOPED_TRACE(c.name);
        // Calls from the round before are dropped, so that the lists compared below hold this tap
        // alone.
        m_screens.m_calls.clear();
        m_pFrame->popToRootViewControllerAnimated(false);
        VRAnnouncementDetailController* page = openDetail(announcementOf("31", c.locked).get(), c.showClose);
        SegmentedControl* segments = page->barSegments();
        // With nothing to offer, the bar has neither the control nor an item around it, and there
        // is nothing to tap.
        if (c.segments.empty()) {
            EXPECT_EQ(segments, nullptr);
            EXPECT_EQ(page->navigationItem().rightBarButtonItem(), nullptr);
            continue;
        }
        ASSERT_NE(segments, nullptr);
        ASSERT_NE(page->navigationItem().rightBarButtonItem(), nullptr);
        EXPECT_EQ(page->navigationItem().rightBarButtonItem()->customView(), segments);
        EXPECT_TRUE(segments->isMomentary());
        EXPECT_EQ(segments->segmentedControlStyle(), SegmentedControlStyle::Bar);
        std::vector<std::string> shown;
        for (int i = 0; i < segments->numberOfSegments(); ++i)
            shown.push_back(segments->imageForSegmentAtIndex(i) != nullptr ? "reply" : segments->titleForSegmentAtIndex(i));
        EXPECT_EQ(shown, c.segments);
        // A tap in the middle of the segment.
        const double width = segments->bounds().size.width / segments->numberOfSegments();
        // Segments are taken as equally wide. For index 1 of two in a bar 100 wide, the point is
        // 50 * 1.5 = 75, the middle of the second half. It is converted to the window's
        // coordinates because the touch is delivered to the window, which also checks that the
        // control can really be reached there.
        const Point at = segments->convertPointTo({width * (c.tapped + 0.5), segments->bounds().size.height / 2}, m_pWindow.get());
        m_pWindow->touchDown(at);
        m_pWindow->touchUp(at);
        settle();
        if (std::string(c.outcome) == "reply") {
            auto* form = topAs<VRPostNewMessage>();
            ASSERT_NE(form, nullptr);
            // The form must hold the very thread object of the page, so that the reply goes to
            // this announcement's discussion.
            EXPECT_EQ(form->thread(), page->thread());
            EXPECT_TRUE(m_screens.m_calls.empty());
        } else {
            // The recording screens only note the request, so the page staying on top shows that
            // it leaves the dismissal to the facade and does not pop itself.
            EXPECT_EQ(top(), page);
            EXPECT_EQ(m_screens.m_calls, (std::vector<std::string>{"dismissRootControllerOrItsModal"}));
        }
    }
}

TEST_F(AnnouncementPagesTest, AnEmptyDiscussionSaysWhetherItIsDisabled)
{
    for (bool locked : {false, true}) {
        // The only post sent is the announcement itself. It is used up by the header, which leaves
        // the discussion with no rows and brings up the empty page.
        answer("GET", "/discussions/31/posts.xml", firstPage(post("p31", "Only the announcement")));
        m_pFrame->popToRootViewControllerAnimated(false);
        VRAnnouncementDetailController* page = openDetail(announcementOf("31", locked).get(), false);
        // openDetail() waits for the header alone, so the empty page needs a wait of its own.
        runUntil([&] { return page->emptyTableController() != nullptr; });
        EXPECT_EQ(page->getNoDataFoundMessage(), locked ? "Discussion has been disabled for this announcement."
                                                        : "No one is discussing this announcement.");
        // Locked, the empty page is an empty view: nothing but the header shows.
        ASSERT_NE(page->emptyTableController(), nullptr);
        // The message differs by lock in both cases, but only the locked one must also draw
        // nothing below the header, hence the check for no subviews.
        if (locked) {
            EXPECT_TRUE(page->emptyTableController()->view()->subviews().empty());
        }
    }
}

} // namespace
