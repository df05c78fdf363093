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

#include "ValueOptions.h"

#include "clock/Clock.h"
#include "gl/Surface.h"
#include "runloop/RunLoop.h"
#include "ui/UiClock.h"
#include "ui/UiHost.h"
#include "ui/Window.h"

#include <GLES/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

const char* const kUsage =
    "usage: vudarovod-notice --text TEXT [--status failure] [--orientation N] [--inverted] [--at SECONDS] --screenshot FILE\n";
constexpr int64_t kFrameMicros = 1'000'000 / 30;
constexpr double kLongestWait = 3600.0;  // seconds

int usage(const std::string& reason)
{
    std::fprintf(stderr, "vudarovod-notice: %s\n%s", reason.c_str(), kUsage);
    return 64;
}

// A number of the whole text, or nothing.
std::optional<double> number(const std::string& text)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

struct Options {
    std::string text;
    bool bFailure = false;
    int orientation = 1;
    bool bInverted = false;
    double seconds = 1.0;
    std::string screenshot;
};

// The frame: the empty game screen, then the toolkit's window over it.
void drawFrame(platform::gl::Surface& surface)
{
    surface.bindFramebuffer();
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    platform::ui::UiHost::shared().draw();
    surface.present();
}

int run(const Options& options)
{
    std::string error;
    std::unique_ptr<platform::gl::Surface> surface =
        platform::gl::createHeadlessSurface(320, 480, platform::gl::ColourFormat::Rgba8888, &error);
    if (!surface || !surface->makeCurrent()) {
        std::fprintf(stderr, "vudarovod-notice: no headless surface: %s\n", error.c_str());
        return 1;
    }
    platform::FakeClock clock;
    platform::RunLoop loop(clock);
    platform::RunLoop* previousLoop = platform::RunLoop::installMain(&loop);
    platform::ui::setUiClock(&clock);
    platform::Ref<platform::ui::Window> window = platform::makeRef<platform::ui::Window>();
    platform::ui::UiHost::shared().setWindow(window.get());

    VudaRovod::createSharedInstance();
    VudaRovod::setDashboardOrientation(options.orientation);
    VudaRovod::sharedInstance()->mInvertedNotifications = options.bInverted;
    VRNotification::sharedInstance().showBackgroundNotice(VRNotificationData::dataWithText(options.text, 1).get(),
                                                          options.bFailure ? VRNotificationStatusFailure : VRNotificationStatusSuccess,
                                                          nullptr);
    // The call's frame, then one frame each 1/30 s until the time asked for.
    const auto total = static_cast<int64_t>(std::llround(options.seconds * 1'000'000));
    loop.pump();
    drawFrame(*surface);
    for (int64_t elapsed = 0; elapsed < total;) {
        const int64_t step = std::min(kFrameMicros, total - elapsed);
        clock.advanceMicros(step);
        elapsed += step;
        loop.pump();
        drawFrame(*surface);
    }
    int status = 0;
    if (!surface->writeScreenshot(options.screenshot, &error)) {
        std::fprintf(stderr, "vudarovod-notice: cannot write %s: %s\n", options.screenshot.c_str(), error.c_str());
        status = 1;
    }
    VudaRovod::destroySharedInstance();
    platform::ui::UiHost::shared().setWindow(nullptr);
    window = nullptr;
    platform::ui::setUiClock(nullptr);
    platform::RunLoop::installMain(previousLoop);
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
        else if (std::string(argv[i]) == "--help") {
            std::printf("%s", kUsage);
            return 0;
        } else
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
        const std::optional<double> value = number(*orientation);
        if (!value || *value != std::floor(*value) || *value < 1 || *value > 4)
            return usage("--orientation is 1 (portrait), 2 (upside down), 3 or 4 (landscape)");
        options.orientation = static_cast<int>(*value);
    }
    if (at) {
        const std::optional<double> value = number(*at);
        if (!value || *value < 0 || *value > kLongestWait)
            return usage("--at needs seconds from 0 to 3600");
        options.seconds = *value;
    }
    return run(options);
}
