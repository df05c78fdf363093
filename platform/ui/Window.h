// The window over the game: the root of the view tree, laid out as a portrait (320 x 480) or
// landscape (480 x 320) interface, which the screen shows upright. It turns the host's touches
// into touches of the view under them and keeps the one first responder.
#pragma once

#include "events/HostEvent.h"
#include "ui/View.h"

#include <functional>

#include <map>

namespace platform::ui {

enum class InterfaceOrientation { Portrait, Landscape };

// Posted around a change of the window's orientation (the platform's names), with the
// orientation as a number under the key (1 portrait, 3 landscape): the new one before the
// change, the old one after it.
extern const char* const ORIENTATION_WILL_CHANGE_NOTIFICATION;  // "UIApplicationWillChangeStatusBarOrientationNotification"
extern const char* const ORIENTATION_DID_CHANGE_NOTIFICATION;   // "UIApplicationDidChangeStatusBarOrientationNotification"
extern const char* const ORIENTATION_KEY;                        // "UIApplicationStatusBarOrientationUserInfoKey"
// The platform's number of an orientation.
int orientationNumber(InterfaceOrientation orientation);
// The platform's numbers: 1 portrait, 2 upside down, 3 and 4 landscape (turned either way).
bool isLandscapeNumber(int orientation);
// Landscape for 3 and 4, portrait for every other number.
InterfaceOrientation orientationOfNumber(int orientation);

class Window : public View {
    PLATFORM_OBJECT_CLASS()
public:
    // A window covering the main screen in portrait.
    Window();
    ~Window() override;

    InterfaceOrientation orientation() const { return m_orientation; }
    // Lays the window out for that orientation: 320 x 480 or 480 x 320 points (the main
    // screen's size turned), resizing the subviews that follow it. A change is posted before
    // and after through the notification centre.
    void setOrientation(InterfaceOrientation orientation);

    // The point of the window under a host touch given in screen pixels (origin top left). The
    // screen shows the window upright (presentUpright, Compositor.h): 480 x 320 for a landscape
    // window, 320 x 480 for a portrait one; a pixel is the point at its centre.
    Point pointFromScreen(int x, int y) const;

    // Hands a host event to the tree. True when the toolkit took it (a touch that went down on
    // one of its views, and everything that touch does until it lifts); the game gets the rest.
    bool handleHostEvent(const HostEvent& event);
    // The same in window coordinates, for tests and the host: a touch down, a move, a lift.
    bool touchDown(Point point, int nTapCount = 1);
    bool touchMove(Point point);
    bool touchUp(Point point);
    // The window itself takes no touches: a touch on no view of the tree goes to the game.
    View* hitTest(Point point) override;

    // Cancels the touch in progress (its view hears touchesCancelled).
    void cancelTouch();
    // The view the current touch went down on, or null.
    View* touchedView() const { return m_pTouch ? m_pTouch->view() : nullptr; }

    // The first responder, or null. makeFirstResponder(null) resigns the current one. While a
    // text input is first responder the keyboard stand-in shows and text input is on.
    Responder* firstResponder() const { return m_pFirstResponder; }
    bool makeFirstResponder(Responder* responder);
    // The keyboard stand-in of this window (made on first use).
    class Keyboard& keyboard();
    // The status bar stand-in of this window (made on first use, hidden until shown).
    class StatusBar& statusBar();
    // Told when text input turns on and off (the host starts and stops the SDL text events).
    void setTextInputHandler(std::function<void(bool)> handler) { m_textInputHandler = std::move(handler); }


    // The tree is taking this view away: forget it as first responder or touched view.
    void viewLeaving(View* view);

private:
    bool deliver(Touch::Phase phase, Point point);

    InterfaceOrientation m_orientation = InterfaceOrientation::Portrait;
    Ref<Touch> m_pTouch;                    // the touch in progress, or null
    Responder* m_pFirstResponder = nullptr; // borrowed; cleared when it leaves the tree
    Ref<View> m_pKeyboard;                  // the keyboard stand-in, made on first use
    Ref<View> m_pStatusBar;                 // the status bar stand-in, made on first use
    std::function<void(bool)> m_textInputHandler;
    void updateKeyboard();
};

} // namespace platform::ui
