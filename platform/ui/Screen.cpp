// The handheld's main screen.
#include "ui/Screen.h"

namespace platform::ui {

// Keeps one shared screen, created on first use, and derives the frame below the status bar from
// its size.
Screen& Screen::main()
{
    static Screen s_screen;
    return s_screen;
}

Rect Screen::applicationFrame(bool bStatusBarShown) const
{
    const double top = bStatusBarShown ? 20.0 : 0.0;
    return {0, top, m_size.width, m_size.height - top};
}

} // namespace platform::ui
