// The community pages against the local stand-in service: the dashboard tests' facade (user 42
// logged in, the running game 77) with its provider pointed at the stand-in, a framed navigation
// controller on the window holding the pages, the virtual clock moved while replies are awaited,
// and readers for what a page shows (its rows, its labels, the alert on top).
#pragma once

#include "DashboardTestSupport.h"
#include "ServiceFixture.h"

#include "Common/VRFramedNavigationController.h"
#include "ControllerHelpers/VRTableControllerHelper.h"
#include "ControllerLoader/VRControllerLoader.h"

#include "ui/AlertView.h"
#include "ui/Label.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vrtest {

class GamePagesTest : public DashboardTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The frame becomes the open dashboard's content, with the error screens on, as in the game:
    // the request layer's own error pages then go onto it.
    void openAsDashboard();
    // The reports of failures on screen: the alerts on the window ("Alert: message") and the
    // error pages in the frame ("Error page: message"), bottom to top.
    std::vector<std::string> failureReports();
    // Exactly one failure report is on screen, and it begins with start ("Alert: ", "Error page: "
    // or more of the text); a failure lists the reports there are.
    ::testing::AssertionResult oneFailureReport(const std::string& start);
    // Each refusal of a change the page sends (by POST to the path) is reported once in the open
    // dashboard: a server failure (500) by the request layer's own error page, a refusal it leaves
    // to the page (403) by the page's alert. change makes the page send; checkPage, when given,
    // checks the page once the report is up.
    void expectEachRefusalReportedOnce(platform::ui::ViewController* page, const std::string& path,
                                       const std::function<void()>& change,
                                       const std::function<void()>& checkPage = {});
    // Pushes the page (without animation when it is the first) and lets it settle.
    void show(platform::ui::ViewController* page);
    // Loads the page by name, shows it and waits for its requests; null (a failure) when the name
    // makes no Page.
    template <class Page>
    Page* open(const std::string& name)
    {
        platform::Ref<platform::ui::ViewController> page = VRControllerLoader::load(name, nullptr);
        auto* typed = dynamic_cast<Page*>(page.get());
        EXPECT_NE(typed, nullptr) << name;
        show(page.get());
        runUntilQuiet();
        return typed;
    }
    // Runs the loop (replies in real time, the clock in 10 ms steps) until the condition holds,
    // then lets animations and pushes end.
    void runUntil(const std::function<bool()>& done);
    void settle(double seconds = 0.6);
    // Runs until no request of the provider is pending.
    void runUntilQuiet();
    // The page on top of the navigation stack.
    platform::ui::ViewController* top() const;
    template <class T>
    T* topAs() const
    {
        return dynamic_cast<T*>(top());
    }
    // The table page's cells of a section, laid out, in row order.
    std::vector<platform::ui::TableViewCell*> cells(VRTableControllerHelper& page, int section = 0);
    // The alert most recently put on the window and still there, or null.
    platform::ui::AlertView* shownAlert() const;
    void dismissAlerts();
    // Requests the stand-in received with that method and path (the path as sent, decoded).
    std::vector<ServiceFixture::Request> requests(const std::string& method, const std::string& path);
    // Every request the stand-in received as "METHOD PATH", in order, from the index on.
    std::vector<std::string> requestLines(size_t from = 0);
    // A request's own parameters in order, without the signature's and the client's ("oauth_...",
    // "info_...").
    static std::vector<std::pair<std::string, std::string>> sentParams(const ServiceFixture::Request& request);
    // A request's parameters by name (the last value of a name wins).
    static std::map<std::string, std::string> params(const ServiceFixture::Request& request);
    // The route answers that XML ("resources" body) from now on.
    void answer(const std::string& method, const std::string& path, const std::string& resources, int status = 200);
    // Label text of a label, "-" for a hidden one, "" for none.
    static std::string shown(const platform::ui::Label* label);
    // The page's empty-data page shows the text as the player sees it: a label of that text
    // inside it, on the window, neither it nor anything above it hidden or clear, and the text
    // drawn (the label drawn with and without it differs). A failure says what is shown instead.
    static ::testing::AssertionResult drawsNoDataText(VRTableControllerHelper& page, const std::string& text);

    ServiceFixture& m_server = ServiceFixture::shared();
    platform::Ref<VRFramedNavigationController> m_pFrame;
};

// XML pieces of the stand-in's replies.
std::string xmlUser(const std::string& id, const std::string& name, const std::string& lastGame = "");

} // namespace vrtest
