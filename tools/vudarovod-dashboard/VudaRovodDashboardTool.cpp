// vudarovod-dashboard: starts the social client as the game's command 3 does (see
// vudarovod-session), waits for its first bootstrap (as long as vudarovod-session gives it; a
// bootstrap still under way then fails the run with status 1), then shows the dashboard as the game's
// dashboard button does, or the screens named by --open pushed in order, headless over a black
// game frame on a virtual clock that moves in the game's 1/30 s frames. Scripted touches and
// typing come in the game's --input format (frames counted from 0), accelerometer readings too;
// a name may carry parameters as a page link does ("HighScore?leaderboardId=5"). It prints one line per event
// a tester needs: `screen CLASS "TITLE"` when the top screen changes (`screen none` when none is
// left), `alert "TITLE" "MESSAGE"` for each alert or action sheet shown, `open URL` for each page
// handed to the system, and `picked ID "NAME"` for a friend picked in a friend picker it opened. The service's replies are awaited in real time before the clock moves
// on, so that a run's frames do not depend on how fast the service answers (10 s a frame at
// most; after a wait that ran out, the frames go on without waiting). --web PATH opens the
// service's page at PATH in a single web page screen ("Web Page") over the screens of --open.
//   vudarovod-dashboard --resources DIR --data-dir DIR [--approve] [--offline] [--web PATH] [--open NAME]...
//                       [--input FILE] [--screenshot-at SECONDS=FILE]... [--seconds N] [--labels]
//                       [--facebook-login] [--facebook-logout-at SECONDS]
// With --labels each screen line is followed by `label "TEXT"` for every label the screen shows
// that holds text, in view order (a line break written as \n). Exit status 1 also when the
// client's saved values could not all be written to the data folder (another program holding it).
#include "VudaRovod.h"

#include "FacebookLinkRun.h"

#include "ControllerLoader/VRControllerLoader.h"
#include "USer/VRUser.h"
#include "Web/VRWebViewController.h"

#include "HeadlessGameScreen.h"
#include "SocialToolSession.h"
#include "HelpOption.h"
#include "ValueOptions.h"

#include "accelerometer/Accelerometer.h"
#include "events/ScriptedInput.h"
#include "launcher/Launcher.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "reachability/FakeReachability.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ScreenWatch.h"
#include "ui/UiHost.h"
#include "ui/web/HtmlWebView.h"
#include "url/UrlLoader.h"
#include "url/FakeUrlLoader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

const char* const kUsage =
    "usage: vudarovod-dashboard --resources DIR --data-dir DIR [--approve] [--offline] [--web PATH] [--open NAME]...\n"
    "                           [--input FILE] [--screenshot-at SECONDS=FILE]... [--seconds N] [--labels]\n"
    "                           [--facebook-login] [--facebook-logout-at SECONDS]\n";
constexpr long kLongestRun = 3600;             // seconds
constexpr double kDefaultSeconds = 5.0;
constexpr int64_t kReplyWait = 10'000'000;      // real microseconds a frame waits for replies at most

const tools::Usage usage{"vudarovod-dashboard", kUsage, 64};

// Pages handed to the system are printed, never opened.
class PrintingLauncher final : public platform::Launcher {
public:
    bool openUrl(const std::string& url) override
    {
        std::printf("open %s\n", url.c_str());
        return true;
    }
};

// The friend picker's delegate when the tool opens it: a pick is printed as `picked ID "NAME"`;
// a cancel shows in the screen lines.
class PickerDelegate final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    void picked(platform::Object* user)
    {
        if (const auto* picked = dynamic_cast<const VRUser*>(user))
            std::printf("picked %s \"%s\"\n", picked->resourceId().c_str(), picked->name().value_or("").c_str());
    }
    void cancelled() {}
};

const platform::ClassInfo& PickerDelegate::staticClass()
{
    return platform::defineClassOnce<PickerDelegate, platform::Object>(
        "VRDashboardToolPickerDelegate", [](platform::ClassInfo& cls) {
            cls.action<&PickerDelegate::picked>("pickerFinishedWithSelectedUser:")
                .action<&PickerDelegate::cancelled>("pickerCancelled");
        });
}

// The single web page of --web: the service's page at the path.
class ToolWebPage final : public VRWebViewController {
    PLATFORM_OBJECT_CLASS()
public:
    ToolWebPage() = default;
    explicit ToolWebPage(std::string path) : m_sPath(std::move(path)) {}
    std::string getAction() override { return m_sPath; }
    std::string getTitle() override { return "Web Page"; }

private:
    std::string m_sPath;
};

const platform::ClassInfo& ToolWebPage::staticClass()
{
    return platform::defineClassOnce<ToolWebPage, VRWebViewController>("VRDashboardToolWebPage");
}

// Screens that open themselves through a class action of their own, given a delegate.
struct SelfOpening {
    const char* pClass;
    const char* pOpener;
};
const std::map<std::string, SelfOpening> kSelfOpening = {
    {"FriendPicker", {"VRFriendPickerController", "launchPickerWithDelegate:"}},
};

struct Options {
    std::string resources;
    std::string dataDir;
    bool bApprove = false;
    bool bOffline = false;
    bool bLabels = false;
    std::vector<std::string> open;
    std::string web;  // a page's path, or empty
    std::string input;
    std::map<int, std::vector<std::string>> screenshots;  // by frame
    int nFrames = 0;                                       // frames drawn: 0 .. nFrames - 1
    bool bFacebookLogin = false;
    std::optional<double> facebookLogoutAt;                // seconds within the run
};

// The texts of the labels shown at or below the view, in view order.
void collectLabels(const platform::ui::View& view, std::vector<std::string>& texts)
{
    if (view.isHidden() || view.alpha() <= 0.0)
        return;
    if (const auto* label = dynamic_cast<const platform::ui::Label*>(&view); label != nullptr && !label->text().empty()) {
        std::string text;
        for (const char c : label->text())
            text += c == '\n' ? std::string("\\n") : std::string(1, c);
        texts.push_back(text);
    }
    for (const platform::Ref<platform::ui::View>& sub : view.subviews())
        collectLabels(*sub, texts);
}

// A screen by name, "NAME?key=value&key=value" giving it parameters as a page link does.
platform::Ref<platform::ui::ViewController> loadScreen(const std::string& name)
{
    const size_t query = name.find('?');
    if (query == std::string::npos)
        return VRControllerLoader::load(name, nullptr);
    platform::Ref<platform::Dictionary> params = platform::Dictionary::make();
    std::string rest = name.substr(query + 1);
    while (!rest.empty()) {
        const size_t amp = rest.find('&');
        const std::string piece = rest.substr(0, amp);
        const size_t eq = piece.find('=');
        params->setString(piece.substr(0, eq), eq == std::string::npos ? std::string() : piece.substr(eq + 1));
        rest = amp == std::string::npos ? std::string() : rest.substr(amp + 1);
    }
    return VRControllerLoader::loadWithParamsDictionary(name.substr(0, query), *params, nullptr);
}

// The screens named, pushed in order: the first opens itself when it can (the others are pushed
// onto its navigation controller), else all go into a framed navigation controller, shown as the
// dashboard's content once it holds them. False, with the reason, when a name gives no screen.
bool openScreens(const std::string& web, const std::vector<std::string>& names, platform::ui::Window& window,
                 platform::Object* pickerDelegate, std::string& error)
{
    platform::ui::NavigationController* opened = nullptr;
    platform::Ref<platform::ui::NavigationController> made;
    const auto frame = [&made] {
        if (!made) {
            made.reset(dynamic_cast<platform::ui::NavigationController*>(
                platform::ClassRegistry::instance().create("VRFramedNavigationController").get()));
            if (!made)
                made = platform::makeRef<platform::ui::NavigationController>();
        }
        return made.get();
    };
    for (const std::string& name : names) {
        const auto self = kSelfOpening.find(name);
        const platform::ClassInfo* cls =
            self != kSelfOpening.end() ? platform::ClassRegistry::instance().find(self->second.pClass) : nullptr;
        if (opened == nullptr && !made && cls != nullptr && cls->respondsToClassAction(platform::Selector::named(self->second.pOpener))) {
            cls->performClassAction(platform::Selector::named(self->second.pOpener), pickerDelegate);
            platform::ui::ViewController* top = platform::ui::ScreenWatch::topScreen(window);
            opened = top != nullptr ? top->navigationController() : nullptr;
            if (opened == nullptr)
                opened = dynamic_cast<platform::ui::NavigationController*>(VudaRovod::getActiveNavigationController());
            continue;
        }
        platform::Ref<platform::ui::ViewController> screen = loadScreen(name);
        if (!screen) {
            error = "nothing named " + name + " to open";
            return false;
        }
        if (opened != nullptr) {
            opened->pushViewController(screen.get(), false);
            continue;
        }
        frame()->pushViewController(screen.get(), false);
    }
    if (!web.empty()) {
        platform::Ref<ToolWebPage> page = platform::makeRef<ToolWebPage>(web);
        if (opened != nullptr)
            opened->pushViewController(page.get(), false);
        else
            frame()->pushViewController(page.get(), false);
    }
    if (made)
        VudaRovod::presentRootControllerWithModal(made.get());
    return true;
}

int run(const Options& options)
{
    std::string error;
    platform::ScriptedInput input;
    if (!options.input.empty() && !input.load(options.input, &error)) {
        std::fprintf(stderr, "vudarovod-dashboard: %s\n", error.c_str());
        return 1;
    }
    tools::HeadlessGameScreen screen;
    if (!screen.open(error)) {
        std::fprintf(stderr, "vudarovod-dashboard: no headless surface: %s\n", error.c_str());
        return 1;
    }
    PrintingLauncher launcher;
    platform::Launcher* previousLauncher = platform::Launcher::install(&launcher);
    // Offline, the network is down: no host can be reached and every request fails so.
    std::unique_ptr<platform::FakeUrlLoader> noNetwork;
    platform::UrlLoader* previousLoader = nullptr;
    if (options.bOffline) {
        platform::Reachability::installFactory([](const std::string&) { return std::make_unique<platform::FakeReachability>(0); });
        noNetwork = std::make_unique<platform::FakeUrlLoader>(screen.loop());
        platform::FakeUrlLoader::Reply down;
        down.m_error = platform::UrlError::make(platform::UrlErrorCode::NotConnectedToInternet, "offline");
        noNetwork->setDefaultReply(down);
        previousLoader = platform::UrlLoader::install(noNetwork.get());
    }
    int status = 0;
    {
        tools::SocialToolSession session;
        if (!session.open(options.resources, options.dataDir, error)) {
            std::fprintf(stderr, "vudarovod-dashboard: %s\n", error.c_str());
            status = 1;
        } else {
            if (options.bApprove)
                tools::SocialToolSession::approve();
            platform::Ref<PickerDelegate> picker = platform::makeRef<PickerDelegate>();
            session.start(nullptr);
            const platform::Clock& real = platform::SystemClock::instance();
            if (!session.awaitBootstrap(screen.loop(), real, real.monotonicMicros())) {
                // A bootstrap still under way (a reply that trickles in) would hold every frame.
                std::fprintf(stderr, "vudarovod-dashboard: the bootstrap did not end within %s\n",
                             tools::SocialToolSession::bootstrapWaitText().c_str());
                status = 1;
            } else if (options.open.empty() && options.web.empty()) {
                VudaRovod::launchDashboard();
            } else if (!openScreens(options.web, options.open, screen.window(), picker.get(), error)) {
                std::fprintf(stderr, "vudarovod-dashboard: %s\n", error.c_str());
                status = 1;
            }
            std::optional<tools::FacebookLinkRun> facebook;
            if (options.bFacebookLogin) {
                facebook.emplace();
                facebook->setLogoutAt(options.facebookLogoutAt);
                facebook->start();
            }
            platform::ui::ScreenWatch watch;
            // The input's readings reach whoever holds the accelerometer.
            platform::ScriptedAccelerometer accelerometer;
            platform::ScopedAccelerometer installed(accelerometer);
            // A reply that trickles in would hold every frame for the whole wait: once a frame's
            // wait has run out, the frames go on without waiting for replies.
            bool bAwaitReplies = true;
            for (int nFrame = 0; status == 0 && nFrame < options.nFrames; ++nFrame) {
                for (const platform::HostEvent& event : input.eventsAt(nFrame)) {
                    if (event.m_nKind == platform::HostEvent::ACCELERATION)
                        accelerometer.simulate(event.m_fAccel[0], event.m_fAccel[1], event.m_fAccel[2], nFrame / 30.0);
                    else
                        platform::ui::UiHost::shared().handleEvent(event);
                }
                if (nFrame > 0)  // frame n happens at exactly n / 30 s
                    screen.advance(int64_t(nFrame) * 1'000'000 / 30 - int64_t(nFrame - 1) * 1'000'000 / 30);
                if (bAwaitReplies && !platform::UrlLoader::awaitRunningConnections(kReplyWait)) {
                    std::fprintf(stderr, "vudarovod-dashboard: a reply did not come within %lld seconds; the frames go on"
                                         " without waiting for replies\n", static_cast<long long>(kReplyWait / 1'000'000));
                    bAwaitReplies = false;
                }
                platform::ui::HtmlWebView::awaitLayouts(kReplyWait);  // pages laid out as they come
                if (facebook)
                    facebook->tick(nFrame / 30.0);
                screen.pumpAndDraw();
                for (const std::string& line : watch.look(screen.window())) {
                    std::printf("%s\n", line.c_str());
                    platform::ui::ViewController* top = platform::ui::ScreenWatch::topScreen(screen.window());
                    if (!options.bLabels || line.rfind("screen ", 0) != 0 || top == nullptr || !top->isViewLoaded())
                        continue;
                    std::vector<std::string> texts;
                    collectLabels(*top->view(), texts);
                    for (const std::string& text : texts)
                        std::printf("label \"%s\"\n", text.c_str());
                }
                const auto shots = options.screenshots.find(nFrame);
                if (shots == options.screenshots.end())
                    continue;
                for (const std::string& file : shots->second) {
                    if (!screen.writeScreenshot(file, error)) {
                        std::fprintf(stderr, "vudarovod-dashboard: %s\n", error.c_str());  // the reason names the file
                        status = 1;
                    }
                }
            }
            // The saved data's end before standard output is written out (at the exit), which a
            // reader that never reads holds for good.
            facebook.reset();
            if (!session.closeSavedData())
                status = 1;
        }
    }
    if (noNetwork) {
        platform::UrlLoader::install(previousLoader);
        platform::Reachability::installFactory({});
    }
    platform::Launcher::install(previousLauncher);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    std::optional<std::string> resources, dataDir, input, seconds, web, facebookLogoutAt;
    std::vector<std::string> shots;
    for (int i = 1; i < argc; ++i) {
        std::string error;
        if (tools::readValueOption({{"--resources", &resources}, {"--data-dir", &dataDir}, {"--input", &input}, {"--seconds", &seconds},
                                    {"--web", &web}, {"--facebook-logout-at", &facebookLogoutAt}},
                                   i, argc, argv, error) ||
            tools::readRepeatedOption({{"--open", &options.open}, {"--screenshot-at", &shots}}, i, argc, argv, error)) {
            if (!error.empty())
                return usage(error);
            continue;
        }
        const std::string arg = argv[i];
        if (arg == "--approve")
            options.bApprove = true;
        else if (arg == "--offline")
            options.bOffline = true;
        else if (arg == "--labels")
            options.bLabels = true;
        else if (arg == "--facebook-login")
            options.bFacebookLogin = true;
        else if (tools::asksForHelp(arg))
            return tools::printHelp(kUsage);
        else
            return usage("unknown argument " + arg);
    }
    if (!resources || !dataDir || resources->empty() || dataDir->empty())
        return usage("--resources and --data-dir are needed");
    options.resources = *resources;
    options.dataDir = *dataDir;
    options.input = input.value_or("");
    options.web = web.value_or("");
    if (web && web->empty())
        return usage("--web needs a page's path");
    if (input && input->empty())
        return usage("--input needs a file");
    // Without --seconds the run lasts until the last picture, and 5 seconds at least.
    double runSeconds = kDefaultSeconds;
    if (seconds) {
        const std::optional<long> parsed = tools::wholeNumber(*seconds, 1, kLongestRun);
        if (!parsed)
            return usage("--seconds needs a whole number of seconds from 1 to 3600");
        runSeconds = static_cast<double>(*parsed);
    }
    const double longest = seconds ? runSeconds : static_cast<double>(kLongestRun);
    for (const std::string& shot : shots) {
        const size_t equals = shot.find('=');
        const std::optional<double> at = equals != std::string::npos ? tools::decimalNumber(shot.substr(0, equals)) : std::nullopt;
        if (!at || *at < 0 || *at > longest || equals + 1 >= shot.size())
            return usage("--screenshot-at needs SECONDS=FILE, the seconds within the run");
        options.screenshots[static_cast<int>(std::lround(*at * 30))].push_back(shot.substr(equals + 1));
        if (!seconds)
            runSeconds = std::max(runSeconds, *at);
    }
    if (facebookLogoutAt) {
        const std::optional<double> at = tools::decimalNumber(*facebookLogoutAt);
        if (!at || *at < 0 || *at > longest || !options.bFacebookLogin)
            return usage("--facebook-logout-at needs --facebook-login and the seconds within the run");
        options.facebookLogoutAt = *at;
        if (!seconds)
            runSeconds = std::max(runSeconds, *at);
    }
    options.nFrames = static_cast<int>(std::lround(runSeconds * 30)) + 1;
    return run(options);
}
