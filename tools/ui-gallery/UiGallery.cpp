// ui-gallery: shows a page of the dashboard's view toolkit over a stand-in game frame, with the
// host shell's options (headless, frames, virtual clock, scripted input, screenshot), in a
// portrait or landscape interface.
#include "GalleryPages.h"
#include "HelpOption.h"

#include "clock/Clock.h"
#include "events/ScriptedInput.h"
#include "events/SdlEventSource.h"
#include "gl/Surface.h"
#include "ui/Compositor.h"
#include "ui/UiClock.h"
#include "ui/Window.h"

#include <GLES/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

struct Options {
    bool bHeadless = false;
    // Negative means no limit. parse accepts only 1 and up, so the option itself cannot ask for
    // this.
    int nFrames = -1;
    bool bVirtualClock = false;
    std::string sInput;
    std::string sScreenshot;
    bool bPortrait = false;
    std::string sPage = "controls";
    bool bHelp = false; // --help: the usage asked for, no page shown
};

void usage(FILE* out)
{
    std::fprintf(out, "usage: ui-gallery [--headless] [--frames N] [--virtual-clock] [--input FILE] [--screenshot FILE]\n"
                      "                  [--portrait] [--page NAME]\npages:");
    for (const std::string& name : gallery::pageNames())
        std::fprintf(out, " %s", name.c_str());
    std::fprintf(out, "\n");
}

// True means the options are usable or help was asked for. An option that needs a value but comes
// last fails its bHasValue test and falls through to the final else, so "--frames" alone is a
// usage error, like an unknown word. Help ends the scan at once, so arguments after it are not
// checked.
bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool bHasValue = i + 1 < argc;
        if (tools::asksForHelp(arg)) {
            o.bHelp = true;
            return true;
        }
        if (arg == "--headless") {
            o.bHeadless = true;
        } else if (arg == "--virtual-clock") {
            o.bVirtualClock = true;
        } else if (arg == "--portrait") {
            o.bPortrait = true;
        } else if (arg == "--frames" && bHasValue) {
            char* end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            // "12x" leaves end at the x, and an empty string gives 0, so both fail. The upper
            // limit also rejects what strtol clamps on overflow and keeps the value within int for
            // the cast below.
            if (*end != '\0' || n < 1 || n > 10'000'000)
                return false;
            o.nFrames = static_cast<int>(n);
        } else if (arg == "--input" && bHasValue) {
            o.sInput = argv[++i];
        } else if (arg == "--screenshot" && bHasValue) {
            o.sScreenshot = argv[++i];
        } else if (arg == "--page" && bHasValue) {
            o.sPage = argv[++i];
        } else {
            return false;
        }
    }
    return true;
}

// The stand-in game frame under the page: a dark checkerboard, drawn with scissored clears.
void drawGameFrame(int nWidth, int nHeight)
{
    // glClear obeys the scissor box, so the test must be off for the base colour to cover
    // everything, and off again at the end so that the page's drawing is not cut to the last
    // square.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.10f, 0.16f, 0.20f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glClearColor(0.14f, 0.22f, 0.27f, 1.0f);
    // Squares in a row are 80 apart, and odd rows are shifted by one square: y = 0 starts at x 0,
    // y = 40 at x 40.
    for (int y = 0; y < nHeight; y += 40)
        for (int x = (y / 40) % 2 * 40; x < nWidth; x += 80) {
            glScissor(x, y, 40, 40);
            glClear(GL_COLOR_BUFFER_BIT);
        }
    glDisable(GL_SCISSOR_TEST);
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        usage(stderr);
        return 64;
    }
    if (options.bHelp) {
        usage(stdout);
        return 0;
    }
    using namespace platform;
    std::string error;
    ScriptedInput input;
    if (!options.sInput.empty() && !input.load(options.sInput, &error)) {
        std::fprintf(stderr, "ui-gallery: %s\n", error.c_str());
        return 1;
    }
    std::unique_ptr<gl::Surface> surface = options.bHeadless
        ? gl::createHeadlessSurface(320, 480, gl::ColourFormat::Rgba8888, &error)
        : gl::createWindowSurface(480, 320, 2, "ui-gallery", &error);
    if (!surface) {
        std::fprintf(stderr, "ui-gallery: no surface: %s\n", error.c_str());
        return 1;
    }
    std::unique_ptr<SdlEventSource> events;
    if (!options.bHeadless) {
        // The callback reads surface by reference; events is declared after surface and so is
        // destroyed before it.
        events = std::make_unique<SdlEventSource>([&surface] { return surface->letterbox(); });
        SdlEventSource::setTextInput(false);
    }
    // The fake clock has to be in place before buildPage, where spinners already start animating.
    FakeClock virtualClock;
    if (options.bVirtualClock)
        ui::setUiClock(&virtualClock);

    auto window = makeRef<ui::Window>();
    window->setOrientation(options.bPortrait ? ui::InterfaceOrientation::Portrait : ui::InterfaceOrientation::Landscape);
    window->setTextInputHandler(SdlEventSource::setTextInput);
    if (!gallery::buildPage(options.sPage, *window, error)) {
        std::fprintf(stderr, "ui-gallery: %s\n", error.c_str());
        return 2;
    }
    ui::Compositor compositor(surface->width(), surface->height());
    const auto start = std::chrono::steady_clock::now();
    bool bQuit = false;
    int nFrame = 0;
    for (; !bQuit && (options.nFrames < 0 || nFrame < options.nFrames); ++nFrame) {
        std::vector<HostEvent> frameEvents = input.eventsAt(nFrame);
        if (events)
            events->poll(frameEvents);
        for (const HostEvent& event : frameEvents) {
            // Quit does not break off the frame: the window still gets the event, the frame is
            // drawn, and the loop stops at its next test.
            if (event.m_nKind == HostEvent::QUIT)
                bQuit = true;
            window->handleHostEvent(event);
        }
        // Subtracting two rounded totals keeps the sum exact: the first steps are 33,333, 33,333
        // and 33,334 microseconds, 100,000 after three, where a fixed 33,333 would drift. Frame 0
        // is drawn at the starting time.
        if (options.bVirtualClock && nFrame > 0)
            virtualClock.advanceMicros(int64_t(nFrame) * 1'000'000 / 30 - int64_t(nFrame - 1) * 1'000'000 / 30);
        surface->bindFramebuffer();
        drawGameFrame(surface->width(), surface->height());
        compositor.draw(*window);
        ui::presentUpright(window.get(), *surface);
        // Each deadline is counted from start, so one late frame does not push back the ones after
        // it. With a virtual clock there is no wait at all.
        if (!options.bVirtualClock)
            std::this_thread::sleep_until(start + std::chrono::microseconds(int64_t(nFrame + 1) * 1'000'000 / 30));
    }
    int status = 0;
    if (!options.sScreenshot.empty() && !surface->writeScreenshot(options.sScreenshot, &error)) {
        std::fprintf(stderr, "ui-gallery: %s\n", error.c_str());  // the reason names the file
        status = 1;
    }
    window->removeFromSuperview();
    // Walks a copy, since removing a view changes the window's own list during the loop.
    for (const Ref<ui::View>& v : std::vector<Ref<ui::View>>(window->subviews()))
        v->removeFromSuperview();
    gallery::releasePages();
    // The virtual clock is a local of main, so the toolkit must let go of it before main returns.
    ui::setUiClock(nullptr);
    return status;
}
