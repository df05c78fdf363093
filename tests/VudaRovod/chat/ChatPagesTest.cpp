// The chat room pages against the stand-in service's chat world: choosing a room (one instance
// goes straight in, several are listed without a second request, a full room and a room without
// instances end in their dead ends, a reply in a hidden tab only hides the loading screen); the
// "Last Visited Room" section (inserted, then replaced, never repeated); the rows (the head count
// in red with the full icon, the name with or without the game, the message row's height); the
// room (polled messages, newest at the bottom; the message box posting the typed text and keeping
// a refused one; rejoining on return and "Room Full!" when the place is lost); the requests the
// service received; and a room that goes while its replies are on the way.
#include "GamePagesTestSupport.h"
#include "HeadlessScreen.h"
#include "LabelDrawing.h"
#include "WaitUntil.h"

#include "PageControllers/Chat/VRChatRoomCells.h"
#include "PageControllers/Chat/VRChatRoomController.h"
#include "PageControllers/Chat/VRChatRoomMessageBoxController.h"
#include "PageControllers/Chat/VRSelectChatRoomDefinitionController.h"
#include "PageControllers/Chat/VRSelectChatRoomInstanceController.h"

#include "Chat/VRChatServices.h"
#include "Common/VRDeadEndErrorController.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "ImageManagement/VRImageLoader.h"
#include "Poller/VRPoller.h"

#include "notify/NotificationCenter.h"
#include "ui/Keyboard.h"
#include "ui/TableView.h"
#include "ui/TextLayout.h"

#include <functional>

namespace {

using namespace platform;
using namespace platform::ui;
using Strings = std::vector<std::string>;

// Ann last played Skerry; Bo played nothing. "Everyone" has one instance, "Ravelmoor" a full one
// and one with room, "Quiet" none. Two messages were said in "Everyone 1".
const char* const kWorld = R"({
  "users": {"101": {"name": "Ann", "game": "Skerry", "game_id": "88"}, "102": {"name": "Bo"}},
  "chat": {"definitions": [
      {"id": "d1", "name": "Everyone", "type": "global_room",
       "instances": [{"id": "i1", "name": "Everyone 1", "users": 3, "max": 20%s}]},
      {"id": "d2", "name": "Ravelmoor", "type": "application_room",
       "instances": [{"id": "i2", "name": "Ravelmoor 1", "users": 20, "max": 20},
                     {"id": "i3", "name": "Ravelmoor 2", "users": 5, "max": 20}]},
      {"id": "d3", "name": "Quiet", "type": "global_room", "instances": []}],
    "messages": {"i1": [{"id": "1", "user": "101", "message": "Hold the bridge!", "icon": "/pictures/plain.png", "owns": "1"},
                        {"id": "2", "user": "102", "message": "On my way"}]}%s}
})";

std::string world(const std::string& roomExtra = "", const std::string& chatExtra = "")
{
    std::string text = kWorld;
    text.replace(text.find("%s"), 2, roomExtra);
    text.replace(text.find("%s"), 2, chatExtra);
    return text;
}

class ChatPagesTest : public vrtest::GamePagesTest {
protected:
    void SetUp() override
    {
        GamePagesTest::SetUp();
        // No room joined in an earlier test.
        VRChatRoomInstanceService::shutdownService();
        m_server.social(world());
        m_nObserversBefore = NotificationCenter::defaultCenter().observerCount();
    }

    // The room list with global and game rooms, loaded.
    VRSelectChatRoomDefinitionController* openRooms()
    {
        Ref<ViewController> loaded = VRControllerLoader::load("SelectChatRoomDefinition", nullptr);
        auto* page = dynamic_cast<VRSelectChatRoomDefinitionController*>(loaded.get());
        EXPECT_NE(page, nullptr);
        if (page == nullptr)
            return nullptr;
        page->setIncludeGlobalRooms(true);
        page->setIncludeApplicationRooms(true);
        show(page);
        runUntil([&] { return page->hasSections(); });
        return page;
    }
    // Taps a row of the table page and waits for the replies.
    void tap(VRTableControllerHelper& page, int section, int row)
    {
        page.didSelectRow(*page.tableView(), {section, row});
        runUntilQuiet();
    }
    // The section titles and the rows' first labels of a room list.
    static std::vector<std::pair<std::string, Strings>> rowsOf(VRSelectChatRoomDefinitionController& page)
    {
        std::vector<std::pair<std::string, Strings>> found;
        for (const Ref<VRTableSectionDescription>& section : *page.sections()) {
            Strings names;
            for (const Ref<Object>& object : section->page()->objects()) {
                if (auto* definition = dynamic_cast<VRChatRoomDefinition*>(object.get()))
                    names.push_back(definition->m_sRoomName.value_or(""));
                else if (auto* instance = dynamic_cast<VRChatRoomInstance*>(object.get()))
                    names.push_back("room " + instance->m_sRoomName.value_or(""));
            }
            found.emplace_back(section->title(), names);
        }
        return found;
    }
    // Into "Everyone 1" through the room list; the room page.
    VRChatRoomController* enterEveryone()
    {
        VRSelectChatRoomDefinitionController* rooms = openRooms();
        if (rooms == nullptr)
            return nullptr;
        tap(*rooms, 0, 0);
        settle();
        return topAs<VRChatRoomController>();
    }

    size_t m_nObserversBefore = 0;
};

TEST_F(ChatPagesTest, ChoosingARoomGoesInDirectlyListsSeveralAndEndsFullOrEmptyRoomsInTheirDeadEnds)
{
    struct Case {
        const char* what;
        int row;                          // of the definition list
        const char* page;                 // the class on top after the tap
        std::string title;                // its title
        Strings requests;                 // after the list's own
    };
    const Case cases[] = {
        {"one instance", 0, "VRChatRoomController", "Everyone 1",
         {"GET /chat_room_instances.xml", "GET /chat_room_instances/join"}},
        {"several instances", 1, "VRSelectChatRoomInstanceController", "Ravelmoor", {"GET /chat_room_instances.xml"}},
        {"no instance", 2, "VRDeadEndErrorController", "Error", {"GET /chat_room_instances.xml"}},
    };
    VRSelectChatRoomDefinitionController* rooms = openRooms();
    ASSERT_NE(rooms, nullptr);
    EXPECT_EQ(rooms->title(), "Chat Rooms");
    EXPECT_EQ(rowsOf(*rooms), (std::vector<std::pair<std::string, Strings>>{{"", {"Everyone", "Ravelmoor", "Quiet"}}}));
    EXPECT_EQ(requestLines(0), (Strings{"GET /chat_room_definitions.xml"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_server.social(world());
        m_pFrame->popToRootViewControllerAnimated(false);
        settle();
        const size_t before = m_server.requests().size();
        // The definitions are the last section (a room visited heads the list).
        tap(*rooms, static_cast<int>(rooms->sections()->size()) - 1, c.row);
        settle();
        ASSERT_NE(top(), nullptr);
        EXPECT_EQ(top()->classInfo().name(), c.page);
        EXPECT_EQ(top()->title(), c.title);
        EXPECT_EQ(m_pFrame->loadingController(), nullptr);
        EXPECT_EQ(requestLines(before), c.requests);
        if (auto* error = topAs<VRDeadEndErrorController>()) {
            EXPECT_EQ(error->message(), VRSelectChatRoomDefinitionController::kRoomsFailed);
        }
    }

    // The instance list: the full room's count in red with the full icon, the other's in grey.
    m_pFrame->popToRootViewControllerAnimated(false);
    settle();
    tap(*rooms, static_cast<int>(rooms->sections()->size()) - 1, 1);
    settle();
    auto* instances = topAs<VRSelectChatRoomInstanceController>();
    ASSERT_NE(instances, nullptr);
    struct Row {
        std::string name, count;
        bool bRed;
        const char* icon;
    };
    const std::vector<Row> expected = {{"Ravelmoor 1", "20/20", true, "VRIconChatFull.png"},
                                       {"Ravelmoor 2", "5/20", false, "VRIconChat.png"}};
    const std::vector<TableViewCell*> rows = cells(*instances);
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        auto* cell = dynamic_cast<VRChatRoomInstanceCell*>(rows[i]);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->nameLabel()->text(), expected[i].name);
        EXPECT_EQ(cell->countLabel()->text(), expected[i].count);
        const Colour colour = cell->countLabel()->textColour();
        EXPECT_EQ(colour, expected[i].bRed ? (Colour{1, 0, 0, 1}) : Colour::grey(VRChatRoomInstanceCell::kCountGrey)) << expected[i].name;
        EXPECT_EQ(cell->iconView()->image(), VRImageLoader::loadImage(expected[i].icon).get()) << expected[i].name;
    }

    // The full room refuses the join: its dead end; the other lets the player in.
    const size_t before = m_server.requests().size();
    tap(*instances, 0, 0);
    settle();
    auto* full = topAs<VRDeadEndErrorController>();
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->message(), "The room you attempted to join is full. Please try another room.");
    m_pFrame->popViewControllerAnimated(false);
    settle();
    tap(*instances, 0, 1);
    settle();
    ASSERT_NE(topAs<VRChatRoomController>(), nullptr);
    EXPECT_EQ(top()->title(), "Ravelmoor 2");
    const std::vector<vrtest::ServiceFixture::Request> joins = requests("GET", "/chat_room_instances/join");
    ASSERT_GE(joins.size(), 2u);
    EXPECT_EQ(params(joins[joins.size() - 2])["chat_room_instance_id"], "i2");
    EXPECT_EQ(params(joins.back())["chat_room_instance_id"], "i3");
    EXPECT_EQ(requestLines(before), (Strings{"GET /chat_room_instances/join", "GET /chat_room_instances/join"}));
}

// A room's users and places are counts as everywhere in the dashboard, read from the reply's
// text and drawn in the form the row has room for: past 2^31, 2^32 and 2^63 each is its own (an
// int held them, so a room of 2^31 users and 2^32 places drew the largest int twice, cut with an
// ellipsis, and counted as full), a negative one is 0; a room is full when the two are equal.
TEST_F(ChatPagesTest, AnInstanceRowDrawsHugeAndNegativeCountsAsTheOtherCounts)
{
    struct Row {
        const char* users;
        const char* places;
        const char* drawn;
        bool bFull;
    };
    const Row rows[] = {
        {"2147483648", "4294967296", "2.1B/4.2B", false},
        {"4294967296", "4294967296", "4.2B/4.2B", true},
        {"9223372036854775808", "18446744073709551615", "9Qi/18Qi", false},
        {"-5", "20", "0/20", false},
    };
    Ref<TableViewCell> loaded = VRControllerLoader::loadCell("ChatRoomInstance", nullptr);
    auto* cell = dynamic_cast<VRChatRoomInstanceCell*>(loaded.get());
    ASSERT_NE(cell, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.users) + "/" + row.places);
        auto instance = makeRef<VRChatRoomInstance>();
        instance->perform("setNumUsersInRoom:", String::make(row.users).get());
        instance->perform("setMaxNumUsersInRoom:", String::make(row.places).get());
        cell->changeResource(instance.get());
        EXPECT_TRUE(vrtest::drawsWhole(*cell->countLabel(), row.drawn));
        EXPECT_EQ(cell->countLabel()->textColour(), row.bFull ? (Colour{1, 0, 0, 1}) : Colour::grey(VRChatRoomInstanceCell::kCountGrey));
    }
}

TEST_F(ChatPagesTest, TheRoomListAsksForTheKindsItWasOpenedFor)
{
    VRSelectChatRoomDefinitionController* rooms = openRooms();
    ASSERT_NE(rooms, nullptr);
    const std::vector<vrtest::ServiceFixture::Request> asked = requests("GET", "/chat_room_definitions.xml");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(sentParams(asked[0]), (std::vector<std::pair<std::string, std::string>>{{"include_global_rooms", "1"},
                                                                                       {"include_application_rooms", "1"},
                                                                                       {"include_developer_rooms", "0"},
                                                                                       {"include_last_visited_room", "1"}}));
    EXPECT_EQ(rooms->getNoDataFoundMessage(), "There are no available chat rooms");
}

TEST_F(ChatPagesTest, AJoinAnsweredInAHiddenTabOnlyHidesTheLoadingScreen)
{
    VRSelectChatRoomDefinitionController* rooms = openRooms();
    ASSERT_NE(rooms, nullptr);
    rooms->didSelectRow(*rooms->tableView(), {0, 0});
    EXPECT_NE(m_pFrame->loadingController(), nullptr);
    m_pFrame->setIsInHiddenTab(true);
    runUntilQuiet();
    EXPECT_EQ(top(), rooms);
    EXPECT_EQ(m_pFrame->loadingController(), nullptr);
}

TEST_F(ChatPagesTest, TheLastVisitedRoomGoesOnTopOnceAndIsReplacedOnLaterReturns)
{
    VRChatRoomController* room = enterEveryone();
    ASSERT_NE(room, nullptr);
    // Back on the list: the room just left heads it.
    m_pFrame->popViewControllerAnimated(false);
    settle();
    auto* rooms = topAs<VRSelectChatRoomDefinitionController>();
    ASSERT_NE(rooms, nullptr);
    using Rows = std::vector<std::pair<std::string, Strings>>;
    EXPECT_EQ(rowsOf(*rooms), (Rows{{"Last Visited Room", {"room Everyone 1"}}, {"", {"Everyone", "Ravelmoor", "Quiet"}}}));
    EXPECT_NE(dynamic_cast<VRChatRoomInstanceCell*>(cells(*rooms, 0).at(0)), nullptr);

    // Into another room and back: the one row is that room now, the section still one.
    tap(*rooms, 1, 1);
    settle();
    auto* instances = topAs<VRSelectChatRoomInstanceController>();
    ASSERT_NE(instances, nullptr);
    tap(*instances, 0, 1);
    settle();
    ASSERT_NE(topAs<VRChatRoomController>(), nullptr);
    m_pFrame->popToViewController(rooms, false);
    settle();
    EXPECT_EQ(rowsOf(*rooms), (Rows{{"Last Visited Room", {"room Ravelmoor 2"}}, {"", {"Everyone", "Ravelmoor", "Quiet"}}}));

    // Its row joins that room again.
    const size_t before = m_server.requests().size();
    tap(*rooms, 0, 0);
    settle();
    ASSERT_NE(topAs<VRChatRoomController>(), nullptr);
    EXPECT_EQ(top()->title(), "Ravelmoor 2");
    EXPECT_EQ(requestLines(before), (Strings{"GET /chat_room_instances/join"}));

    // A list the service heads with the last room itself keeps that one section.
    VRSelectChatRoomDefinitionController* fresh = openRooms();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(rowsOf(*fresh), (Rows{{"Last Visited Room", {"room Ravelmoor 2"}}, {"Chat Rooms", {"Everyone", "Ravelmoor", "Quiet"}}}));
}

TEST_F(ChatPagesTest, PolledMessagesShowNewestAtTheBottomWithTheSendersNameAndGame)
{
    VRChatRoomController* room = enterEveryone();
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->getNoDataFoundMessage(), "We're downloading messages in the background or no one has said anything yet.");
    // The poller brings the room's messages.
    Ref<VRPoller> poller = makeRef<VRPoller>(m_pProvider.get(), "users/@me/activities.xml");
    poller->registerResourceClass(VRChatMessage::staticClass());
    poller->pollNow();
    runUntil([&] { return !poller->isPolling() && room->getNumCellsInSection(0) == 2; });

    struct Row {
        std::string name, game, message;
    };
    // The newest (Bo's) at the bottom.
    const std::vector<Row> expected = {{"Ann | ", "Skerry", "Hold the bridge!"}, {"Bo", "", "On my way"}};
    const std::vector<TableViewCell*> rows = cells(*room);
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        auto* cell = dynamic_cast<VRChatRoomChatMessageCell*>(rows[i]);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->playerNameLabel()->text(), expected[i].name);
        EXPECT_EQ(cell->gameNameLabel()->text(), expected[i].game);
        EXPECT_EQ(cell->chatMessageLabel()->text(), expected[i].message);
        EXPECT_EQ(cell->owner(), room);
        // The name is never cut short; the game's name follows it, and the two share the
        // message's width.
        const Size text = measureText(expected[i].name, cell->playerNameLabel()->font(), Size{1e6, 100}, LineBreakMode::WordWrap);
        EXPECT_GT(text.width, 0.0);
        EXPECT_GE(cell->playerNameLabel()->frame().size.width, text.width) << expected[i].name;
        EXPECT_EQ(cell->playerNameLabel()->frame().minX(), cell->chatMessageLabel()->frame().minX());
        EXPECT_EQ(cell->gameNameLabel()->frame().minX(), cell->playerNameLabel()->frame().maxX());
        EXPECT_EQ(cell->gameNameLabel()->frame().size.width + cell->playerNameLabel()->frame().size.width,
                  cell->chatMessageLabel()->frame().size.width);
        EXPECT_GE(room->tableView()->rectForRow({0, static_cast<int>(i)}).size.height, VRChatRoomChatMessageCell::kMinimumHeight);
    }
    // The few rows stay in sight from the top.
    EXPECT_EQ(room->tableView()->contentOffset().y, 0.0);
    // Ann's game can be shown (the player owns it); Bo played nothing.
    EXPECT_TRUE(VRChatRoomChatMessageCell::shouldGameNameLink(*dynamic_cast<VRChatRoomChatMessageCell*>(rows[0])->message()));
    EXPECT_FALSE(VRChatRoomChatMessageCell::shouldGameNameLink(*dynamic_cast<VRChatRoomChatMessageCell*>(rows[1])->message()));
    EXPECT_EQ(requests("GET", "/users/@me/activities.xml").size(), 1u);
}

TEST_F(ChatPagesTest, AMessageRowGrowsWithItsTextAndIsNeverLowerThanFiftyNinePoints)
{
    Ref<TableViewCell> loaded = VRControllerLoader::loadCell("ChatRoomChatMessage", nullptr);
    auto* cell = dynamic_cast<VRChatRoomChatMessageCell*>(loaded.get());
    ASSERT_NE(cell, nullptr);
    struct Case {
        std::string message;
        bool bTaller;
    };
    for (const Case& c : {Case{"", false}, Case{"Hi", false},
                          Case{std::string(40, 'x') + " " + "The river freezes at the third wave, so build the guilds on the "
                                                              "far bank before it does and keep the mages back.", true}}) {
        Ref<VRChatMessage> message = makeRef<VRChatMessage>();
        message->m_sMessage = c.message;
        cell->changeResource(message.get());
        if (c.bTaller)
            EXPECT_GT(cell->frame().size.height, VRChatRoomChatMessageCell::kMinimumHeight) << c.message;
        else
            EXPECT_EQ(cell->frame().size.height, VRChatRoomChatMessageCell::kMinimumHeight) << c.message;
        EXPECT_GE(cell->frame().size.height, cell->chatMessageLabel()->frame().maxY() + VRChatRoomChatMessageCell::kBottomMargin);
    }
}

TEST_F(ChatPagesTest, TheMessageBoxPostsTheTypedTextAndARefusedMessageStaysInTheField)
{
    VRChatRoomController* room = enterEveryone();
    ASSERT_NE(room, nullptr);
    VRChatRoomMessageBoxController* box = room->messageBox();
    ASSERT_NE(box, nullptr);
    // The box is the frame's bottom view.
    ASSERT_NE(m_pFrame->customBottomView(), nullptr);
    EXPECT_EQ(box->view()->superview(), m_pFrame->customBottomView());
    EXPECT_EQ(box->view()->frame().size.height, VRChatRoomMessageBoxController::kHeight);
    TextField* field = box->textEntryField();
    ASSERT_NE(field, nullptr);

    // Sent: the field empties at once.
    const size_t before = m_server.requests().size();
    field->setText("Walls first");
    box->textFieldShouldReturn(*field);
    EXPECT_EQ(field->text(), "");
    runUntilQuiet();
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(box->pendingMessage(), "");
    EXPECT_EQ(requestLines(before), (Strings{"POST /chat_messages.xml"}));
    const std::vector<vrtest::ServiceFixture::Request> posted = requests("POST", "/chat_messages.xml");
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(sentParams(posted[0]), (std::vector<std::pair<std::string, std::string>>{{"chat_message[message]", "Walls first"}}));

    // Refused: the text comes back, before what was typed meanwhile, and the error shows.
    m_server.social(world("", R"(, "joined": {"42": "i1"}, "refuse_messages": true)"));
    field->setText("Towers next");
    box->textFieldShouldReturn(*field);
    EXPECT_EQ(field->text(), "");
    field->setText("and mages");
    runUntilQuiet();
    EXPECT_EQ(field->text(), "Towers next and mages");
    ASSERT_NE(box->lastErrorAlert(), nullptr);
    EXPECT_NE(box->lastErrorAlert()->message().find("Your message could not be delivered"), std::string::npos);

    // An empty field sends nothing.
    dismissAlerts();
    field->setText("");
    const size_t quiet = m_server.requests().size();
    box->textFieldShouldReturn(*field);
    runUntilQuiet();
    EXPECT_EQ(m_server.requests().size(), quiet);
}

TEST_F(ChatPagesTest, ComingBackRejoinsTheRoomAndALostPlacePopsItWithRoomFull)
{
    VRChatRoomController* room = enterEveryone();
    ASSERT_NE(room, nullptr);
    const Ref<VRChatRoomController> keep(room);
    struct Case {
        const char* what;
        std::string roomExtra;
        bool bStays;
    };
    for (const Case& c : {Case{"kept", "", true}, Case{"lost", R"(, "lost": true)", false}}) {
        SCOPED_TRACE(c.what);
        m_server.social(world(c.roomExtra, R"(, "joined": {"42": "i1"})"));
        // A page over the room, then back.
        m_pFrame->pushViewController(makeRef<ViewController>().get(), false);
        settle();
        const size_t before = m_server.requests().size();
        m_pFrame->popViewControllerAnimated(false);
        runUntilQuiet();
        const std::vector<vrtest::ServiceFixture::Request> joins = requests("GET", "/chat_room_instances/join");
        ASSERT_FALSE(joins.empty());
        EXPECT_EQ(params(joins.back())["chat_room_instance_id"], "i1");
        EXPECT_EQ(requestLines(before), (Strings{"GET /chat_room_instances/join"}));
        EXPECT_EQ(top() == room, c.bStays);
        if (c.bStays) {
            EXPECT_EQ(room->lastAlert(), nullptr);
        } else {
            ASSERT_NE(room->lastAlert(), nullptr);
            EXPECT_EQ(room->lastAlert()->title(), "Room Full!");
            EXPECT_EQ(room->lastAlert()->message(), "Sorry, you've lost your spot due to inactivity.");
        }
    }
}

TEST_F(ChatPagesTest, ARoomLetGoWithItsMessageOnTheWayIsKeptUntilTheReplyAndStopsObservingTheKeyboard)
{
    // The message's reply comes late, so it is surely still on its way when the room goes.
    m_server.social(world("", R"(, "message_delay": 2)"));
    Ref<VRChatRoomMessageBoxController> box;
    {
        VRChatRoomController* room = enterEveryone();
        ASSERT_NE(room, nullptr);
        box.reset(room->messageBox());
        ASSERT_TRUE(box);
        NotificationCenter::defaultCenter().post(KEYBOARD_WILL_SHOW_NOTIFICATION);
        settle();
        EXPECT_TRUE(room->isKeyboardShown());
        EXPECT_TRUE(box->isKeyboardShownInBox());
        // The box's button offers to hide the keyboard now; a second notice changes nothing.
        const double buttonY = box->hideKeyboardButton()->frame().origin.y;
        NotificationCenter::defaultCenter().post(KEYBOARD_WILL_SHOW_NOTIFICATION);
        settle();
        EXPECT_EQ(box->hideKeyboardButton()->imageForState(StateNormal), VRImageLoader::loadImage("VRKeyboardDown.png").get());
        EXPECT_EQ(box->hideKeyboardButton()->frame().origin.y, buttonY);
        box->textEntryField()->setText("Leaving now");
        box->textFieldShouldReturn(*box->textEntryField());
        // Gone before the reply: the room and the frame's bottom view.
        m_pFrame->popToRootViewControllerAnimated(false);
        settle();
    }
    // The reply still finds the box: the request holds it.
    EXPECT_GT(box->retainCount(), 1);
    runUntilQuiet();
    settle();
    EXPECT_EQ(box->retainCount(), 1);
    EXPECT_EQ(box->pendingMessage(), "");
    box = nullptr;
    // Nothing of the room listens any more; a keyboard now reaches nobody.
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount(), m_nObserversBefore);
    NotificationCenter::defaultCenter().post(KEYBOARD_WILL_HIDE_NOTIFICATION);
    NotificationCenter::defaultCenter().post(KEYBOARD_WILL_SHOW_NOTIFICATION);
    settle();
}

// Pixels at which two pictures differ, and how many of them lie at or below the row y.
struct PictureDifference {
    int nDiffering = 0;
    int nFromRow = 0;
};

PictureDifference differenceOf(const platform::gl::Picture& a, const platform::gl::Picture& b, int fromRow)
{
    PictureDifference found;
    for (int y = 0; y < std::min(a.nHeight, b.nHeight); ++y)
        for (int x = 0; x < std::min(a.nWidth, b.nWidth); ++x)
            if (!vrtest::isNear(a.at(x, y), b.at(x, y)[0], b.at(x, y)[1], b.at(x, y)[2], 8)) {
                ++found.nDiffering;
                found.nFromRow += y >= fromRow ? 1 : 0;
            }
    return found;
}

TEST_F(ChatPagesTest, TheFirstScrollLeavesTheNewestMessageDrawnWholeAboveTheMessageBox)
{
    vrtest::HeadlessScreen screen;
    if (!screen.isReady())
        GTEST_SKIP() << "no headless surface: " << screen.error();
    // Twelve messages, more than the room shows at once; the newest is Bo's.
    const int count = 12;
    const std::string newest = "Hold the east gate";
    std::string said;
    for (int i = 1; i <= count; ++i)
        said += std::string(i > 1 ? ", " : "") + R"({"id": ")" + std::to_string(i) + R"(", "user": ")" + (i % 2 ? "101" : "102") +
                R"(", "message": ")" + (i == count ? newest : "Wave " + std::to_string(i) + " is coming") + R"("})";
    m_server.social(world("", R"(, "messages": {"i1": [)" + said + "]}"));
    // Only the run loop turns: replies come in, while the clock, and so every slide, stands still.
    const auto pumpUntil = [&](const std::function<bool()>& done) {
        testing_support::waitUntil(done, [&] { m_loop.loop().runFor(5'000); });
    };
    struct Case {
        const char* what;
        bool bWhileSlidingIn;  // the messages come while the room slides in, before its box is placed
    };
    VRSelectChatRoomDefinitionController* rooms = openRooms();
    ASSERT_NE(rooms, nullptr);
    for (const Case& c : {Case{"messages while the room slides in", true}, Case{"messages once the room shows", false}}) {
        SCOPED_TRACE(c.what);
        m_pFrame->popToRootViewControllerAnimated(false);
        settle();
        // The first row: "Everyone", later the room last visited, "Everyone 1"; either joins it.
        rooms->didSelectRow(*rooms->tableView(), {0, 0});
        if (c.bWhileSlidingIn) {
            pumpUntil([&] { return topAs<VRChatRoomController>() != nullptr; });
            EXPECT_EQ(m_pFrame->customBottomView(), nullptr);
        } else {
            runUntilQuiet();
            settle();
        }
        auto* room = topAs<VRChatRoomController>();
        ASSERT_NE(room, nullptr);
        Ref<VRPoller> poller = makeRef<VRPoller>(m_pProvider.get(), "users/@me/activities.xml");
        poller->registerResourceClass(VRChatMessage::staticClass());
        poller->pollNow();
        pumpUntil([&] { return !poller->isPolling(); });
        ASSERT_EQ(room->getNumCellsInSection(0), static_cast<size_t>(count));
        settle(2);
        ASSERT_NE(m_pFrame->customBottomView(), nullptr);
        const int boxTop = static_cast<int>(
            m_pFrame->customBottomView()->convertRectTo(m_pFrame->customBottomView()->bounds(), nullptr).minY());
        TableView& table = *room->tableView();
        // The newest message's text as drawn: the screen with it and without it.
        const auto drawnText = [&]() -> PictureDifference {
            table.layoutIfNeeded();
            auto* cell = dynamic_cast<VRChatRoomChatMessageCell*>(table.cellForRow({0, count - 1}));
            if (cell == nullptr)
                return {};
            Label& label = *cell->chatMessageLabel();
            EXPECT_EQ(label.text(), newest);
            const platform::gl::Picture with = screen.draw(*m_pWindow);
            label.setText("");
            const platform::gl::Picture without = screen.draw(*m_pWindow);
            label.setText(newest);
            return differenceOf(with, without, boxTop);
        };
        const PictureDifference shown = drawnText();
        // The same row brought whole into sight above the box by hand.
        table.scrollToRow({0, count - 1}, TableViewScrollPosition::Bottom, false);
        const PictureDifference whole = drawnText();
        EXPECT_GT(whole.nDiffering, 20);
        EXPECT_EQ(whole.nFromRow, 0);
        EXPECT_GE(shown.nDiffering, whole.nDiffering * 95 / 100) << "the newest message is not drawn whole";
        EXPECT_EQ(shown.nFromRow, 0) << "the newest message is drawn under the box";
    }
}

} // namespace
