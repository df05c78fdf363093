// The select-user widget against the stand-in service: the device's players listed under the
// "Device Users" header, a tapped player told to the delegate, a removal confirmed with the
// player's name before the unauthenticated request, a cancelled one sending nothing, the loading
// cover, and the widget's options (no header, no editing, a given list).
#include "../../support/WaitUntil.h"
#include "ApiTestSupport.h"

#include "CustomViews/VRSelectUserWidget.h"
#include "PageControllers/Profile/VRUserCell.h"
#include "USer/VRUser.h"
#include "device/DeviceIdentifier.h"
#include "runloop/RunLoop.h"
#include "ui/ActionSheet.h"
#include "ui/InterfaceFile.h"
#include "ui/Label.h"
#include "ui/TableView.h"
#include "ui/Window.h"

#include <algorithm>
#include <functional>
#include <map>

namespace {

using namespace platform;
using namespace platform::ui;

// The texts of the labels of a view tree, depth first.
void labelTexts(const View& view, std::vector<std::string>& texts)
{
    // A label's own text goes in before those of its subviews, so the result follows the tree from
    // the top.
    if (const auto* label = dynamic_cast<const Label*>(&view))
        texts.push_back(label->text());
    for (const Ref<View>& sub : view.subviews())
        labelTexts(*sub, texts);
}

// Matches a label's whole text, not a part of it, so a message has to be given in full.
bool showsText(const View& view, const std::string& text)
{
    std::vector<std::string> texts;
    labelTexts(view, texts);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Keeps the ids of the chosen players in the order they were told, as copies, so that the test can
// compare them after the call.
class Chooser : public VRSelectUserWidgetDelegate {
public:
    void selectUserWidgetDidSelectUser(VRSelectUserWidget&, VRUser& user) override { chosen.push_back(user.resourceId()); }
    std::vector<std::string> chosen;
};

class SelectUserWidgetTest : public vrtest::PipelineTest {
protected:
    void SetUp() override
    {
        // The base comes first, as the players are then registered with its server. They belong to
        // this device's identifier, the one a removal is later expected to carry.
        vrtest::PipelineTest::SetUp();
        m_sUdid = DeviceIdentifier::current();
        m_server.deviceUsers(m_sUdid, {{{"id", "11"}, {"name", "Aster"}}, {{"id", "12"}, {"name", "Bryn"}}});
    }
    void TearDown() override
    {
        if (m_pWidget) {
            // The chooser is declared after the widget and so is destroyed before it; clearing the
            // delegate keeps the widget from holding a pointer to a dead object.
            m_pWidget->setDelegate(nullptr);
            m_pWidget->removeFromSuperview();
        }
        // Released before the base takes down what the widget's requests run on.
        m_pWidget = nullptr;
        vrtest::PipelineTest::TearDown();
    }
    // Builds the widget from interface text, as a screen's file would, and puts it in the window.
    // The options are appended directly behind the frame attribute, so they need a leading space,
    // as in " hideHeader=YES".
    Ref<VRSelectUserWidget> widget(const std::string& options = "")
    {
        const InterfaceFile::Result file =
            InterfaceFile::read("VRSelectUserWidget frame=\"0 0 320 300\"" + options + "\nend\n", nullptr);
        EXPECT_TRUE(file.ok()) << file.error.text();
        // The parsed file is local to this call, so the fixture takes its own reference to keep
        // the widget alive afterwards.
        m_pWidget.reset(dynamic_cast<VRSelectUserWidget*>(file.objects.at(0).get()));
        m_pWindow->addSubview(m_pWidget.get());
        m_pWidget->setDelegate(&m_chooser);
        return m_pWidget;
    }
    // Turns the main loop in short slices until the condition holds, then a little longer for work
    // the reply has queued, and lays the window out so that the table's cells can be read. It does
    // not report whether the condition was met; callers check the result themselves.
    void runUntil(const std::function<bool()>& done)
    {
        testing_support::waitUntil(done, [&] { RunLoop::main().runFor(10'000); });
        runBriefly();
        m_pWindow->layoutIfNeeded();
    }
    VRSelectUserController& controller() { return *m_pWidget->widgetController(); }
    TableView& table() { return *controller().tableView(); }
    // Reads the names from the cells, not from the model, so it proves what the table displays. A
    // row with another kind of cell is left out, while a player's cell without a label leaves a
    // marker in the list.
    std::vector<std::string> shownNames()
    {
        std::vector<std::string> names;
        for (int row = 0; row < table().numberOfRowsInSection(0); ++row)
            if (auto* cell = dynamic_cast<VRUserCell*>(table().cellForRow({0, row})))
                names.push_back(cell->nameLabel() != nullptr ? cell->nameLabel()->text() : "(no name label)");
        return names;
    }
    void loadList()
    {
        // The request log grows over the whole test, so a second load has to wait for one more
        // entry than before; waiting for a non-empty log would end at once. The cover must be gone
        // too, since a logged request does not mean its reply has been shown.
        const size_t before = requestsTo("/users/for_device.xml").size();
        m_pWidget->reloadUserList();
        runUntil([&] { return requestsTo("/users/for_device.xml").size() > before && !isLoading(); });
    }
    // The cover counts only while it is in a view tree; one that exists but has been taken out
    // does not.
    bool isLoading() { return controller().loadingView() != nullptr && controller().loadingView()->superview() != nullptr; }

    std::string m_sUdid;
    Ref<Window> m_pWindow = makeRef<Window>();
    Ref<VRSelectUserWidget> m_pWidget;
    Chooser m_chooser;
};

TEST_F(SelectUserWidgetTest, ListsTheDevicesPlayersUnderTheirHeaderAndTellsTheTappedOne)
{
    widget();
    ASSERT_NE(m_pWidget->widgetController(), nullptr);
    EXPECT_TRUE(m_pWidget->backgroundColour().isClear());
    EXPECT_EQ(controller().view()->frame(), Rect(0, 0, 320, 300));
    EXPECT_EQ(controller().tableViewStyle(), TableViewStyle::Plain);
    m_pWidget->reloadUserList();
    // A black cover with a large white spinner while the list loads.
    ASSERT_TRUE(isLoading());
    EXPECT_EQ(controller().loadingView()->backgroundColour(), Colour::black().withAlpha(0.75));
    ASSERT_EQ(controller().loadingView()->subviews().size(), 1u);
    auto* spinner = dynamic_cast<ActivityIndicator*>(controller().loadingView()->subviews()[0].get());
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->style(), ActivityIndicatorStyle::WhiteLarge);
    // The middle of the 320 by 300 widget.
    EXPECT_EQ(spinner->center(), (Point{160, 150}));
    runUntil([&] { return !isLoading(); });

    const std::vector<vrtest::ServiceFixture::Request> asked = requestsTo("/users/for_device.xml");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].m_sToken, "-");
    ASSERT_TRUE(controller().sections().has_value());
    ASSERT_EQ(controller().sections()->size(), 1u);
    VRTableSectionDescription& section = *controller().sections()->front();
    EXPECT_EQ(section.title(), "Device Users");
    auto* header = dynamic_cast<View*>(section.headerView());
    ASSERT_NE(header, nullptr) << "SelectUserWidgetHeaderVr.nib is installed";
    auto* title = dynamic_cast<Label*>(header->viewWithTag(1));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Device Users");
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"Aster", "Bryn"}));

    // Calls the table's delegate method directly in place of a touch. Row 1 is Bryn, so the id
    // passed on through the widget to the chooser is 12.
    controller().didSelectRow(table(), {0, 1});
    EXPECT_EQ(m_chooser.chosen, (std::vector<std::string>{"12"}));
}

TEST_F(SelectUserWidgetTest, ARemovalIsConfirmedWithTheNameThenSentWithoutAuthentication)
{
    widget();
    loadList();
    ASSERT_EQ(shownNames().size(), 2u);
    m_pWidget->setEditing(true);
    EXPECT_TRUE(table().isEditing());
    EXPECT_TRUE(controller().canEditRow(table(), {0, 0}));

    // Cancelled: nothing goes.
    controller().commitEditingStyle(table(), TableViewCellEditingStyle::Delete, {0, 1});
    // The sheet is made by the commit, so it can be fetched only after it. Asking to delete
    // removes nothing yet; the player goes when the sheet is answered.
    ActionSheet* sheet = controller().deletionSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(showsText(*sheet, "You are about to remove Bryn from this device. If Bryn is not secured then the account will be lost!"));
    EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->cancelButtonIndex()), "Cancel");
    EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->destructiveButtonIndex()), "Remove");
    // The sheet is closed without animation, and the answer is then handed to the controller
    // directly, with the index the sheet itself gives for that button.
    sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
    controller().clickedButtonAtIndex(*sheet, sheet->cancelButtonIndex());
    // Gives a request sent by mistake time to reach the server, without which the empty log would
    // prove little.
    runBriefly();
    EXPECT_TRUE(requestsTo("/users/remove_from_device.xml").empty());

    controller().commitEditingStyle(table(), TableViewCellEditingStyle::Delete, {0, 0});
    // Fetched again, because the second commit puts up its own sheet with the other player's name.
    sheet = controller().deletionSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(showsText(*sheet, "You are about to remove Aster from this device. If Aster is not secured then the account will be lost!"));
    sheet->dismissWithClickedButtonIndex(sheet->destructiveButtonIndex(), false);
    controller().clickedButtonAtIndex(*sheet, sheet->destructiveButtonIndex());
    // Checked before the loop has run again: the row disappears at once, without waiting for the
    // service's reply.
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"Bryn"}));
    runUntil([&] { return !requestsTo("/users/remove_from_device.xml").empty(); });
    const std::vector<vrtest::ServiceFixture::Request> removal = requestsTo("/users/remove_from_device.xml");
    ASSERT_EQ(removal.size(), 1u);
    EXPECT_EQ(removal[0].m_sMethod, "GET");
    EXPECT_EQ(removal[0].m_sVerdict, "ok");
    EXPECT_EQ(removal[0].m_sToken, "-");
    // Collected by name, so the order of the parameters does not matter. A missing one reads as an
    // empty string and fails its comparison.
    std::map<std::string, std::string> parameters;
    for (const auto& [name, value] : removal[0].m_params)
        parameters[name] = value;
    EXPECT_EQ(parameters["user_id"], "11");
    EXPECT_EQ(parameters["udid"], m_sUdid);
    // The service forgot the player: the list from it now holds one.
    loadList();
    // This list comes from the service again, unlike the one above, so it shows that the removal
    // took effect there as well.
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"Bryn"}));
}

TEST_F(SelectUserWidgetTest, WithoutItsHeaderAndEditingAGivenListShowsAsItIs)
{
    widget(" hideHeader=YES disallowEdit=YES");
    EXPECT_TRUE(m_pWidget->hideHeader());
    auto given = VRPaginatedSeries::paginatedSeries();
    // Each name serves as the id too, as no request in this test needs a real one.
    for (const char* name : {"Cato", "Dara", "Eld"}) {
        auto user = makeRef<VRUser>();
        user->setResourceId(name);
        user->setName(std::string(name));
        given->addObject(user);
    }
    m_pWidget->setUserResources(given.get());
    // No request is waited for here, so the layout that runUntil would do has to be asked for.
    m_pWindow->layoutIfNeeded();
    ASSERT_TRUE(controller().sections().has_value());
    EXPECT_EQ(controller().sections()->front()->title(), "");
    EXPECT_EQ(controller().sections()->front()->headerView(), nullptr);
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"Cato", "Dara", "Eld"}));
    // The same row can be edited in the removal test; here the widget's option refuses it.
    EXPECT_FALSE(controller().canEditRow(table(), {0, 0}));
    // A given list takes the place of the download, so not even the device's list is asked for.
    EXPECT_TRUE(m_server.requests().empty());
}

} // namespace
