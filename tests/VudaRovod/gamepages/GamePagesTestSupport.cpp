// The community pages' test session.
#include "GamePagesTestSupport.h"

#include "WaitUntil.h"

#include "Common/VRDeadEndErrorController.h"

#include "ClientApplication/VRGameProfilePageInfo.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "ImageManagement/VRImageCache.h"
#include "Kernel/Settings/VRSettings.h"
#include "Provider/VRProvider.h"

#include "objects/ClassDefinition.h"
#include "ui/TableView.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

namespace vrtest {

using namespace platform;
using namespace platform::ui;

void GamePagesTest::SetUp()
{
    // The base session comes first because the window, the keychain and the loop used from here on
    // are its members, not this class's.
    DashboardTest::SetUp();
    // The real pages, not the dashboard tests' stand-ins.
    VRControllerLoader::setOverrideClassNamePrefix(std::nullopt);
    VRControllerLoader::setOverrideAssetFileSuffix(std::nullopt);
    // A fatal assertion ends this function alone, and GoogleTest still calls TearDown. After a
    // failure here m_pFrame is still null, which is why TearDown and top() check it.
    ASSERT_TRUE(m_server.isRunning()) << "the stand-in service did not start (is python3-oauthlib installed?)";
    // One server object is shared by the tests, so what an earlier test left in it is cleared
    // first. The consumer and the token are registered after the reset, with the same keys and
    // secrets the provider gets below; a mismatch would break the signatures.
    m_server.reset();
    m_server.addConsumer("ck", "cs");
    m_server.addToken("tk", "ts");
    VRSettings::Instance()->serverUrl = m_server.url("/");
    // A provider made after the address is known, holding the stand-in's token.
    m_pProvider = makeRef<VRProvider>("ck", "cs", m_keychain);
    m_pProvider->setAccessToken("tk", "ts");
    VudaRovod::setProvider(m_pProvider.get());
    // Pictures by name come from the cache: one picture per name, so rows can be compared.
    VRImageCache::initializeCache();
    // The application id, the display name and the profile must agree on one game. Tests compare
    // page texts that carry this name, such as "Invite Friends to play Ravelmoor".
    VudaRovod::setClientApplicationId(std::string("77"));
    VudaRovod::sharedInstance()->mDisplayName = "Ravelmoor";
    Ref<VRGameProfilePageInfo> game = VRGameProfilePageInfo::defaultInfo();
    game->setResourceId("77");
    game->m_sName = "Ravelmoor";
    VudaRovod::setLocalGameProfileInfo(game.get());
    m_pFrame = makeRef<VRFramedNavigationController>();
    m_pFrame->view()->setFrame({0, 0, 320, 480});
    m_pWindow->addSubview(m_pFrame->view());
    // The frame's view is put straight on the window with no parent controller to announce it, so
    // the appearance calls are made by hand: appearing, not animated.
    m_pFrame->beginAppearanceTransition(true, false);
    m_pFrame->endAppearanceTransition();
}

namespace {

// The open dashboard's root as the request layer asks it: its content is the pages' frame.
class PagesDashboardRoot final : public ViewController {
    PLATFORM_OBJECT_CLASS()
public:
    Ref<ViewController> m_pContent;
};

const ClassInfo& PagesDashboardRoot::staticClass()
{
    return defineClassOnce<PagesDashboardRoot, ViewController>("VRGamePagesTestDashboardRoot", [](ClassInfo& cls) {
        // The action makes the content reachable by selector name, so a caller needs no knowledge
        // of this C++ type, which is local to this file.
        cls.addAction(Selector::named("contentController"),
                      [](Object& self, Object*, Object*) { return Ref<Object>(static_cast<PagesDashboardRoot&>(self).m_pContent.get()); });
    });
}

} // namespace

void GamePagesTest::openAsDashboard()
{
    // SetUp must have made m_pFrame by now. The root shares ownership of it, so the pages pushed
    // later through either one land on the same stack.
    Ref<PagesDashboardRoot> root = makeRef<PagesDashboardRoot>();
    root->m_pContent = m_pFrame;
    VudaRovod::sharedInstance()->mVRRootController = root;
    VudaRovod::allowErrorScreens(true);
}

std::vector<std::string> GamePagesTest::failureReports()
{
    // The whole navigation stack is searched, so an error page covered by another page still
    // counts. Alerts are looked for among the window's direct subviews. Error pages come before
    // alerts in the result, whichever appeared first.
    std::vector<std::string> reports;
    for (const Ref<ViewController>& page : m_pFrame->viewControllers())
        if (auto* error = dynamic_cast<VRDeadEndErrorController*>(page.get()))
            reports.push_back("Error page: " + error->message());
    for (const Ref<View>& view : m_pWindow->subviews())
        if (auto* alert = dynamic_cast<AlertView*>(view.get()))
            reports.push_back("Alert: " + alert->message());
    return reports;
}

::testing::AssertionResult GamePagesTest::oneFailureReport(const std::string& start)
{
    // The reports are read once, so that the count and the text compared below belong to the same
    // moment.
    const std::vector<std::string> reports = failureReports();
    if (reports.size() != 1)
        return ::testing::AssertionFailure() << reports.size() << " failure reports instead of one: "
                                             << ::testing::PrintToString(reports);
    // rfind with position 0 can match at the start alone: "Alert: Sorry" gives 0 for "Alert: " and
    // npos for "Error page: ".
    if (reports[0].rfind(start, 0) != 0)
        return ::testing::AssertionFailure() << "the report does not begin with \"" << start << "\": " << reports[0];
    return ::testing::AssertionSuccess();
}

// The page must already be in the frame, and openAsDashboard must have been called, or the request
// layer has no dashboard to put its error page on. Each round sets the refusal, makes the change,
// waits for the reply and counts the reports.
void GamePagesTest::expectEachRefusalReportedOnce(ViewController* page, const std::string& path,
                                                  const std::function<void()>& change,
                                                  const std::function<void()>& checkPage)
{
    struct Row {
        int status;
        const char* report;  // the one report
    };
    for (const Row& row : {Row{500, "Error page: "}, Row{403, "Alert: "}}) {
        SCOPED_TRACE(row.status);
        // The route is replaced before the change is made, so that the request meets this round's
        // status.
        answer("POST", path, "", row.status);
        change();
        runUntilQuiet();
        settle();
        // A failure returns from this helper with the report still on screen; the caller's test
        // goes on unless it checks for fatal failures itself.
        ASSERT_TRUE(oneFailureReport(row.report));
        if (checkPage)
            checkPage();
        // Both kinds of report are cleared before the next round. If the error page of the 500
        // round stayed on the stack, the 403 round would count two reports instead of one.
        dismissAlerts();
        m_pFrame->popToViewController(page, false);
        runUntilQuiet();
        settle();
    }
}

void GamePagesTest::TearDown()
{
    dismissAlerts();
    // The pages go first: a page that polls stops when it goes, so no poll starts while the
    // requests still on their way are awaited (one left running at exit holds its page for ever).
    if (m_pFrame) {
        m_pFrame->view()->removeFromSuperview();
        m_pFrame = nullptr;
    }
    // The wait needs the provider and the loop, so it comes before the base session ends. The
    // image cache closes after it, since a late reply may still touch a picture.
    runUntilQuiet();
    VRImageCache::shutdownCache();
    DashboardTest::TearDown();
}

void GamePagesTest::show(ViewController* page)
{
    // The assertion leaves show() alone. open() passes null here when a name loads nothing, then
    // carries on and returns null to its caller, which has to check.
    ASSERT_NE(page, nullptr);
    m_pFrame->pushViewController(page, !m_pFrame->viewControllers().empty());
    settle();
}

void GamePagesTest::settle(double seconds)
{
    // Layout follows the loop run, so that positions and cells read next reflect what the
    // animations and replies changed.
    m_loop.run(seconds);
    m_pWindow->layoutIfNeeded();
}

void GamePagesTest::runUntil(const std::function<bool()>& done)
{
    // Replies cross a real connection while timers follow the virtual clock, so each turn serves
    // both: first the real loop, then 10 ms of virtual time. Nothing is returned, so callers that
    // depend on the condition assert it again afterwards.
    testing_support::waitUntil(done, [&] {
        m_loop.loop().runFor(5'000);
        m_loop.run(0.01);
    });
    settle();
}

void GamePagesTest::runUntilQuiet()
{
    // A missing provider counts as quiet, which lets TearDown run this after a SetUp that stopped
    // early.
    runUntil([] { return VudaRovod::provider() == nullptr || VudaRovod::provider()->pendingRequestCount() == 0; });
}

ViewController* GamePagesTest::top() const
{
    return m_pFrame ? m_pFrame->topViewController() : nullptr;
}

std::vector<TableViewCell*> GamePagesTest::cells(VRTableControllerHelper& page, int section)
{
    std::vector<TableViewCell*> found;
    TableView* table = page.tableView();
    if (table == nullptr)
        return found;
    // Layout comes first so that the table has its cells in place. The result has one entry per
    // row, so index i is row i.
    table->layoutIfNeeded();
    for (int row = 0; row < table->numberOfRowsInSection(section); ++row)
        found.push_back(table->cellForRow({section, row}));
    return found;
}

AlertView* GamePagesTest::shownAlert() const
{
    const std::vector<Ref<View>>& views = m_pWindow->subviews();
    // Later subviews lie above earlier ones, so the search runs from the back: with the frame,
    // alert A and alert B on the window, B is returned.
    for (auto it = views.rbegin(); it != views.rend(); ++it)
        if (auto* alert = dynamic_cast<AlertView*>(it->get()))
            return alert;
    return nullptr;
}

void GamePagesTest::dismissAlerts()
{
    // The top alert is looked up afresh on each turn because removing a view changes the list
    // being searched. The alerts are taken off without pressing any of their buttons.
    while (AlertView* alert = shownAlert())
        alert->removeFromSuperview();
}

std::vector<ServiceFixture::Request> GamePagesTest::requests(const std::string& method, const std::string& path)
{
    std::vector<ServiceFixture::Request> found;
    for (ServiceFixture::Request& request : m_server.requests())
        if (request.m_sMethod == method && request.m_sPath == path)
            found.push_back(std::move(request));
    return found;
}

std::vector<std::string> GamePagesTest::requestLines(size_t from)
{
    std::vector<std::string> lines;
    const std::vector<ServiceFixture::Request> all = m_server.requests();
    // With three requests received, from = 2 gives the third alone; an index at or past the end
    // gives an empty list.
    for (size_t i = from; i < all.size(); ++i)
        lines.push_back(all[i].m_sMethod + " " + all[i].m_sPath);
    return lines;
}

std::vector<std::pair<std::string, std::string>> GamePagesTest::sentParams(const ServiceFixture::Request& request)
{
    std::vector<std::pair<std::string, std::string>> own;
    // Order and repeated names are kept, which matters for lists such as "invite[receivers][]",
    // where params() would keep one value.
    for (const auto& parameter : request.m_params)
        if (parameter.first.rfind("oauth_", 0) != 0 && parameter.first.rfind("info_", 0) != 0)
            own.push_back(parameter);
    return own;
}

std::map<std::string, std::string> GamePagesTest::params(const ServiceFixture::Request& request)
{
    std::map<std::string, std::string> named;
    for (const auto& [name, value] : request.m_params)
        named[name] = value;
    return named;
}

void GamePagesTest::answer(const std::string& method, const std::string& path, const std::string& resources, int status)
{
    // The caller gives the inner elements alone. An empty string therefore means a well-formed
    // reply with an empty list, not an empty body.
    m_server.route({method, path, status, "<resources>" + resources + "</resources>",
                    {{"Content-Type", "application/xml; charset=utf-8"}}, "", 0});
}

std::string GamePagesTest::shown(const Label* label)
{
    if (label == nullptr)
        return "";
    // "" stands both for a missing label and for a visible one without text, while "-" tells a
    // hidden label apart from either.
    return label->isHidden() ? "-" : label->text();
}

std::string xmlUser(const std::string& id, const std::string& name, const std::string& lastGame)
{
    // The values go in as they are, so text holding & or < must be escaped by the caller.
    return "<user><id>" + id + "</id><name>" + name + "</name><last_played_game_name>" + lastGame +
           "</last_played_game_name></user>";
}

namespace {

void collectLabels(platform::ui::View& view, std::vector<platform::ui::Label*>& out)
{
    // The walk takes a view before its children and includes hidden labels, so that
    // drawsNoDataText can tell a hidden text from a missing one.
    if (auto* label = dynamic_cast<platform::ui::Label*>(&view))
        out.push_back(label);
    for (const auto& child : view.subviews())
        collectLabels(*child, out);
}

// The label's own drawing, straight ARGB words.
std::vector<uint32_t> drawing(platform::ui::Label& label)
{
    std::vector<uint32_t> out;
    cairo_surface_t* surface = label.renderContent();
    if (surface == nullptr)
        return out;
    // Cairo may still hold drawing back; the flush is required before the pixel memory is read
    // directly.
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t pixel = 0;
            // Rows are stride bytes apart, which can be more than width * 4. With a stride of
            // 1280, pixel (3, 2) starts at 2 * 1280 + 3 * 4 = 2572. The copy avoids reading a byte
            // buffer through a wider pointer type.
            std::memcpy(&pixel, data + y * stride + x * 4, 4);
            out.push_back(pixel);
        }
    // The surface is released here, so its data must not be used afterwards; the pixels have been
    // copied into out.
    cairo_surface_destroy(surface);
    return out;
}

} // namespace

::testing::AssertionResult GamePagesTest::drawsNoDataText(VRTableControllerHelper& page, const std::string& text)
{
    platform::ui::ViewController* empty = page.emptyTableController();
    if (empty == nullptr)
        return ::testing::AssertionFailure() << "no empty-data page is shown";
    std::vector<platform::ui::Label*> labels;
    collectLabels(*empty->view(), labels);
    platform::ui::Label* found = nullptr;
    std::string seen;
    for (platform::ui::Label* label : labels) {
        seen += " \"" + label->text() + "\"";
        // The first label with the text is the one judged by the checks below. The loop still goes
        // on, so that the failure message can list all the labels.
        if (label->text() == text && found == nullptr)
            found = label;
    }
    if (found == nullptr)
        return ::testing::AssertionFailure() << "no label of the empty-data page says it; its labels:" << seen;
    if (found->window() == nullptr)
        return ::testing::AssertionFailure() << "the label is not on the window";
    // The walk starts at the label itself and goes up to the topmost view, because a hidden or
    // fully clear ancestor hides the label too.
    for (platform::ui::View* view = found; view != nullptr; view = view->superview())
        if (view->isHidden() || view->alpha() <= 0)
            return ::testing::AssertionFailure() << "the label or a view above it is hidden";
    if (found->bounds().size.width < 1 || found->bounds().size.height < 1)
        return ::testing::AssertionFailure() << "the label has no room";
    // The same label is drawn with and without its text, so font, size and ground are equal and a
    // difference comes from the glyphs. The text is put back afterwards for later checks.
    const std::vector<uint32_t> withText = drawing(*found);
    found->setText("");
    const std::vector<uint32_t> without = drawing(*found);
    found->setText(text);
    size_t differing = 0;
    // The two drawings may differ in size, so the common part is compared. If either is empty, the
    // count stays 0 and the check fails.
    for (size_t i = 0; i < std::min(withText.size(), without.size()); ++i)
        differing += withText[i] != without[i] ? 1 : 0;
    // A handful of changed pixels does not count as text: 19 fails, 20 passes.
    if (differing < 20)
        return ::testing::AssertionFailure() << "the label draws no text (" << differing << " pixels)";
    return ::testing::AssertionSuccess();
}

} // namespace vrtest
