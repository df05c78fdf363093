// The game's screen for tools, headless: an empty (black) game frame with the toolkit's window
// drawn over it, laid out landscape as the game's, on a virtual clock and a main loop of its own
// that move only when told, in the game's 1/30 s frames or by any amount. Screenshots are what the
// game's --screenshot writes: 480 x 320, or 320 x 480 while a portrait social screen is up.
#pragma once

#include "clock/Clock.h"
#include "gl/Surface.h"
#include "runloop/RunLoop.h"
#include "ui/Window.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tools {

class HeadlessGameScreen {
public:
    static constexpr int64_t kFrameMicros = 1'000'000 / 30;  // one game frame, rounded down

    HeadlessGameScreen() = default;
    HeadlessGameScreen(const HeadlessGameScreen&) = delete;
    HeadlessGameScreen& operator=(const HeadlessGameScreen&) = delete;
    // Takes the window, the clock and the loop out again.
    ~HeadlessGameScreen();

    // Makes the surface current and installs the virtual clock (for the toolkit too), its main
    // loop and the window over the game; false, with the reason, without a headless surface.
    bool open(std::string& error);

    platform::FakeClock& clock() { return m_Clock; }
    platform::RunLoop& loop() { return *m_pLoop; }
    platform::ui::Window& window() { return *m_pWindow; }

    // Moves the clock on; nothing runs until the next pump.
    void advance(int64_t micros) { m_Clock.advanceMicros(micros); }
    // Runs what is due on the main loop, then draws the frame: the black game, the window over it,
    // shown upright.
    void pumpAndDraw();
    // The frame drawn last.
    bool writeScreenshot(const std::string& path, std::string& error);

private:
    platform::FakeClock m_Clock;
    std::unique_ptr<platform::gl::Surface> m_pSurface;
    std::unique_ptr<platform::RunLoop> m_pLoop;
    platform::RunLoop* m_pPreviousLoop = nullptr;  // borrowed; put back at the end
    platform::Ref<platform::ui::Window> m_pWindow;
};

} // namespace tools
