// What a tester of the screens over the game needs to hear, frame by frame: which screen is on
// top of the window (the front-most page a player sees: the top of a navigation stack, the
// selected tab, a presented controller, or the content of a controller that fills the window)
// and each alert or action sheet as it appears. Looked at after a frame's changes; it changes
// nothing it looks at.
#pragma once

#include "ui/ViewController.h"
#include "ui/Window.h"

#include <string>
#include <vector>

namespace platform::ui {

class ScreenWatch {
public:
    // The lines for what changed since the last look, in this order: the top screen as
    // `screen CLASS "TITLE"` (`screen none` once no screen is left), then `alert "TITLE" "MESSAGE"`
    // for each alert or action sheet that appeared (a sheet's message is empty; several appearing
    // at once are told back to front). The title is
    // the controller's, else its navigation item's. A screen whose title changes is told again.
    std::vector<std::string> look(const Window& window);

    // The front-most screen of the window, or null (borrowed).
    static ViewController* topScreen(const Window& window);

private:
    const ViewController* m_pTop = nullptr;  // compared by identity only, never followed
    std::string m_sTopLine;
    std::vector<Ref<View>> m_told;           // the alerts and sheets told (held, so an address is not reused)
};

} // namespace platform::ui
