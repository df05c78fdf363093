// vr-interface: the dashboard's interface files from the command line.
//   vr-interface FILE...                          prints each file's objects, one a line, indented two
//                                                 spaces per depth: class, " tag=N", " outlet=NAME"...;
//                                                 the first file it cannot read stops it, with
//                                                 FILE:LINE:COLUMN: reason on standard error
//   vr-interface --show NAME --screenshot FILE [--landscape] [--tabs A,B...]
//                                                 loads NAME as a screen, else a cell, else a view, and
//                                                 writes a headless screenshot of it, upright: 320 x 480
//                                                 portrait, 480 x 320 with --landscape; a screen
//                                                 that takes tabs (a tabbed page header) gets the tabs
//                                                 named (by default "Pending" and "History")
#include "ControllerHelpers/VRDashboardScreen.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "HelpOption.h"
#include "clock/Clock.h"
#include "gl/Surface.h"
#include "ui/Animation.h"
#include "ui/Compositor.h"
#include "objects/Values.h"
#include "ui/InterfaceFile.h"
#include "ui/UiClock.h"
#include "ui/Window.h"

#include <GLES/gl.h>

#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace platform;
using namespace platform::ui;

void usage(FILE* out)
{
    std::fprintf(out, "usage: vr-interface FILE...\n"
                      "       vr-interface --show NAME --screenshot FILE [--landscape] [--tabs A,B...]\n");
}

int printFiles(const std::vector<std::string>& files)
{
    for (const std::string& path : files) {
        std::string text, error;
        if (!InterfaceFile::readFile(path, text, &error)) {
            // A file that cannot be read has no position to report, so 0:0 keeps the
            // FILE:LINE:COLUMN shape.
            std::fprintf(stderr, "%s:0:0: %s\n", path.c_str(), error.c_str());
            return 1;
        }
        const InterfaceFile::Result result = InterfaceFile::read(text, nullptr);
        if (!result.ok()) {
            std::fflush(stdout);  // the trees of the files before it come first
            std::fprintf(stderr, "%s:%s\n", path.c_str(), result.error.text().c_str());
            return 1;
        }
        for (const InterfaceFile::Node& node : result.nodes) {
            // A node at depth 2 with tag 7 and an outlet called title gives four spaces, the
            // class, then " tag=7 outlet=title". Tag 0 counts as no tag and is not printed.
            std::string line(static_cast<size_t>(node.nDepth) * 2, ' ');
            line += node.sClass;
            if (node.nTag != 0)
                line += " tag=" + std::to_string(node.nTag);
            for (const std::string& outlet : node.outlets)
                line += " outlet=" + outlet;
            std::printf("%s\n", line.c_str());
        }
    }
    return 0;
}

// The dark stand-in for the game under the dashboard.
void clearToGame()
{
    // Clears obey the scissor box, so a box left over from drawing the last frame must not limit
    // this one.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.10f, 0.16f, 0.20f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

// The names of a comma-separated list ("A,B" gives A and B; empty names are skipped).
std::vector<std::string> splitNames(const std::string& list)
{
    // "A,,B" gives A and B, and an empty list gives no names. Spaces are not trimmed: "A, B" gives
    // a second name that starts with a space.
    std::vector<std::string> names;
    std::string name;
    std::istringstream in(list);
    while (std::getline(in, name, ','))
        if (!name.empty())
            names.push_back(name);
    return names;
}

// Sets up fake time and the screen facts, loads the object, plays a few frames and saves the last.
// Returns 1 when there is no surface, nothing of that name, or the picture cannot be written, else
// 0.
int show(const std::string& name, const std::string& screenshot, bool bLandscape, const std::vector<std::string>& tabs)
{
    std::string error;
    std::unique_ptr<gl::Surface> surface = gl::createHeadlessSurface(320, 480, gl::ColourFormat::Rgba8888, &error);
    if (!surface) {
        std::fprintf(stderr, "vr-interface: no surface: %s\n", error.c_str());
        return 1;
    }
    FakeClock clock;
    // The clock is replaced before anything is loaded, so animations start from the same fake time
    // and the picture does not depend on the machine's speed.
    setUiClock(&clock);
    const InterfaceOrientation orientation = bLandscape ? InterfaceOrientation::Landscape : InterfaceOrientation::Portrait;
    // Set before the load, so that a screen that asks for its orientation or bounds while it is
    // being built gets the values of this run. The lambda holds copies of them.
    VRDashboardScreen::setQuery([=] {
        VRDashboardScreen::Facts facts;
        facts.bLandscape = bLandscape;
        facts.orientation = orientation;
        facts.bounds = bLandscape ? Rect{0, 0, 480, 320} : Rect{0, 0, 320, 480};
        return facts;
    });
    auto window = makeRef<Window>();
    window->setOrientation(orientation);
    Ref<ViewController> controller = VRControllerLoader::load(name, nullptr);
    Ref<View> shown;
    if (controller) {
        shown.reset(controller->view());
        shown->setFrame(window->bounds());
        window->addSubview(shown.get());
        // Only a controller with this method takes tabs; for others the names are ignored. They go
        // in before viewWillAppear, so the screen already has its tabs when it appears.
        const Selector addTab = Selector::named("addTab:andSelectedCallback:");
        if (controller->respondsTo(addTab))
            for (const std::string& tab : tabs)
                controller->perform(addTab, String::make(tab).get());
        controller->viewWillAppear(false);
        if (controller->respondsTo(Selector::named("showLoadingScreen")))
            controller->perform("showLoadingScreen");
        controller->viewDidAppear(false);
    } else if (Ref<TableViewCell> cell = VRControllerLoader::loadCell(name, nullptr)) {
        // The cell keeps its height, moves to the top left corner and takes the window's width:
        // one of 100 x 44 becomes 320 x 44 in portrait and 480 x 44 in landscape.
        Rect frame = cell->frame();
        frame.origin = {0, 0};
        frame.size.width = window->bounds().size.width;
        cell->setFrame(frame);
        shown = cell;
        window->addSubview(shown.get());
    } else if (Ref<View> view = VRControllerLoader::loadView(name, nullptr)) {
        shown = view;
        window->addSubview(shown.get());
    } else {
        std::fprintf(stderr, "vr-interface: nothing named %s to show\n", name.c_str());
        // The fake clock is a local of this function, so the toolkit's pointer to it must be
        // cleared before the return.
        setUiClock(nullptr);
        return 1;
    }
    Compositor compositor(surface->width(), surface->height());
    // Fifteen steps of 33,333 microseconds, just under half a second, let animations begun on
    // appearing move on before the picture is taken. The time advances first, then the animator,
    // then the drawing, so each frame shows its own time.
    for (int nFrame = 0; nFrame < 15; ++nFrame) {
        clock.advanceMicros(1'000'000 / 30);
        Animator::shared().update();
        surface->bindFramebuffer();
        clearToGame();
        compositor.draw(*window);
        presentUpright(window.get(), *surface);
    }
    int status = 0;
    if (!surface->writeScreenshot(screenshot, &error)) {
        std::fprintf(stderr, "vr-interface: %s\n", error.c_str());  // the reason names the file
        status = 1;
    }
    shown->removeFromSuperview();
    if (controller)
        controller->viewDidDisappear(false);
    VRDashboardScreen::setQuery(nullptr);
    setUiClock(nullptr);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> files;
    std::string showName;
    std::string screenshot;
    bool bLandscape = false;
    // Tells "not given" from "given but empty": --tabs without --show is a usage error even with
    // an empty value, and with --show an empty value means no tabs rather than the default pair.
    std::optional<std::string> tabs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Options with a value take the next argument as it is, so "--show --help" looks for
        // something named --help. With no argument left they fall to the '-' branch below and give
        // the usage error.
        if (arg == "--show" && i + 1 < argc) {
            showName = argv[++i];
        } else if (arg == "--screenshot" && i + 1 < argc) {
            screenshot = argv[++i];
        } else if (arg == "--landscape") {
            bLandscape = true;
        } else if (arg == "--tabs" && i + 1 < argc) {
            tabs = argv[++i];
        } else if (tools::asksForHelp(arg)) {
            usage(stdout);
            return 0;
        } else if (!arg.empty() && arg[0] == '-') {
            usage(stderr);
            return 64;
        } else {
            files.push_back(arg);
        }
    }
    if (!showName.empty()) {
        if (screenshot.empty() || !files.empty()) {
            usage(stderr);
            return 64;
        }
        return show(showName, screenshot, bLandscape, splitNames(tabs.value_or("Pending,History")));
    }
    // In file mode the options that belong to --show are refused rather than ignored.
    if (files.empty() || bLandscape || !screenshot.empty() || tabs) {
        usage(stderr);
        return 64;
    }
    return printFiles(files);
}
