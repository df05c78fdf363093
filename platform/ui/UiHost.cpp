// The toolkit as the host shell sees it.
#include "ui/UiHost.h"

#include "notify/NotificationCenter.h"

namespace platform::ui {

// Routes host events and frame drawing to the one window shown, and carries the text input handler
// over from window to window.
const char* const MEMORY_WARNING_NOTIFICATION = "UIApplicationDidReceiveMemoryWarningNotification";

UiHost& UiHost::shared()
{
    static UiHost s_host;
    return s_host;
}

void UiHost::setWindow(Window* window)
{
    // The outgoing window may be held elsewhere, so it must stop reporting text input to the host.
    if (m_pWindow)
        m_pWindow->setTextInputHandler({});
    m_pWindow.reset(window);
    if (m_pWindow)
        m_pWindow->setTextInputHandler(m_textInputHandler);
}

void UiHost::setTextInputHandler(std::function<void(bool)> handler)
{
    m_textInputHandler = std::move(handler);
    if (m_pWindow)
        m_pWindow->setTextInputHandler(m_textInputHandler);
}

bool UiHost::handleEvent(const HostEvent& event)
{
    // Handled before the check for a window, so the warning is posted even when none shows.
    if (event.m_nKind == HostEvent::MEMORY_WARNING) {
        NotificationCenter::defaultCenter().post(MEMORY_WARNING_NOTIFICATION);
        return false;
    }
    if (!isShowing())
        return false;
    // Handling the event may replace the window, which would otherwise be destroyed during its own
    // call.
    Ref<Window> keep = m_pWindow;
    return keep->handleHostEvent(event);
}

void UiHost::draw()
{
    if (!isShowing())
        return;
    if (!m_pCompositor)
        m_pCompositor = std::make_unique<Compositor>();
    m_pCompositor->draw(*m_pWindow);
}

} // namespace platform::ui
