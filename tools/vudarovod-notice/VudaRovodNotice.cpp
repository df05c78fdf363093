// vudarovod-notice: shows one plain background notice through the client's dispatcher over an
// empty (black) game screen, headless, on a virtual clock that moves in the game's 1/30 s frames,
// and writes the 480 x 320 screen SECONDS after the notice was asked for, as the game's
// --screenshot writes it. The dashboard orientation and inverted notices place it as the client
// would.
//   vudarovod-notice --text TEXT [--status failure] [--orientation N] [--inverted] [--at SECONDS]
//                    --screenshot FILE
#include "Notifications/VRNotification.h"
#include "Notifications/VRNotificationData.h"
#include "VudaRovod.h"

#include "HeadlessGameScreen.h"
#include "HelpOption.h"
#include "ValueOptions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

const char* const kUsage =
    "usage: vudarovod-notice --text TEXT [--status failure] [--orientation N] [--inverted] [--at SECONDS] --screenshot FILE\n";
constexpr double kLongestWait = 3600.0;  // seconds

const tools::Usage usage{"vudarovod-notice", kUsage, 64};

struct Options {
    std::string text;
    bool bFailure = false;
    int orientation = 1;
    bool bInverted = false;
    double seconds = 1.0;
    std::string screenshot;
};

int run(const Options& options)
{
    std::string error;
    tools::HeadlessGameScreen screen;
    if (!screen.open(error)) {
        std::fprintf(stderr, "vudarovod-notice: no headless surface: %s\n", error.c_str());
        return 1;
    }
    VudaRovod::createSharedInstance();
    VudaRovod::setDashboardOrientation(options.orientation);
    VudaRovod::sharedInstance()->mInvertedNotifications = options.bInverted;
    VRNotification::sharedInstance().showBackgroundNotice(VRNotificationData::dataWithText(options.text, 1).get(),
                                                          options.bFailure ? VRNotificationStatusFailure : VRNotificationStatusSuccess,
                                                          nullptr);
    // The call's frame, then one frame each 1/30 s until the time asked for.
    const auto total = static_cast<int64_t>(std::llround(options.seconds * 1'000'000));
    screen.pumpAndDraw();
    for (int64_t elapsed = 0; elapsed < total;) {
        const int64_t step = std::min(tools::HeadlessGameScreen::kFrameMicros, total - elapsed);
        screen.advance(step);
        elapsed += step;
        screen.pumpAndDraw();
    }
    int status = 0;
    if (!screen.writeScreenshot(options.screenshot, error)) {
        std::fprintf(stderr, "vudarovod-notice: %s\n", error.c_str());  // the reason names the file
        status = 1;
    }
    VudaRovod::destroySharedInstance();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    std::optional<std::string> text, status, orientation, at, screenshot;
    for (int i = 1; i < argc; ++i) {
        std::string error;
        if (tools::readValueOption({{"--text", &text}, {"--status", &status}, {"--orientation", &orientation}, {"--at", &at},
                                    {"--screenshot", &screenshot}},
                                   i, argc, argv, error)) {
            if (!error.empty())
                return usage(error);
            continue;
        }
        if (std::string(argv[i]) == "--inverted")
            options.bInverted = true;
        else if (tools::asksForHelp(argv[i]))
            return tools::printHelp(kUsage);
        else
            return usage(std::string("unknown argument ") + argv[i]);
    }
    if (!text || !screenshot || screenshot->empty())
        return usage("--text and --screenshot are needed");
    options.text = *text;
    options.screenshot = *screenshot;
    if (status) {
        if (*status != "failure")
            return usage("--status takes only failure");
        options.bFailure = true;
    }
    if (orientation) {
        const std::optional<double> value = tools::decimalNumber(*orientation);
        if (!value || *value != std::floor(*value) || *value < 1 || *value > 4)
            return usage("--orientation is 1 (portrait), 2 (upside down), 3 or 4 (landscape)");
        options.orientation = static_cast<int>(*value);
    }
    if (at) {
        const std::optional<double> value = tools::decimalNumber(*at);
        if (!value || *value < 0 || *value > kLongestWait)
            return usage("--at needs seconds from 0 to 3600");
        options.seconds = *value;
    }
    return run(options);
}
