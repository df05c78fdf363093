// Responders and touches: objects that receive touches and keys, chained from a view to its
// controller or superview up to the window, with one first responder per window.
#pragma once

#include "objects/Object.h"
#include "ui/Geometry.h"

#include <cstdint>
#include <vector>

namespace platform::ui {

class View;
class Window;

// One finger on the screen, from touching down to lifting.
class Touch final : public Object {
    PLATFORM_OBJECT_CLASS()
public:
    enum class Phase { Began, Moved, Stationary, Ended, Cancelled };

    Phase phase() const { return m_phase; }
    int tapCount() const { return m_nTapCount; }
    int64_t timestamp() const { return m_nTimestamp; }  // microseconds on the window's clock
    // The view the touch went down on (kept while the touch lasts), and its window.
    View* view() const { return m_pView.get(); }
    Window* window() const { return m_pWindow; }
    // Where the touch is (and was at the event before), in the view's coordinates; in the
    // window's when view is null.
    Point locationInView(const View* pView) const;
    Point previousLocationInView(const View* pView) const;
    // Where the touch went down, in window coordinates.
    Point startLocation() const { return m_start; }

private:
    friend class Window;
    Phase m_phase = Phase::Began;
    int m_nTapCount = 1;
    int64_t m_nTimestamp = 0;
    Ref<View> m_pView;
    Window* m_pWindow = nullptr;  // borrowed; the window outlives its touches
    Point m_location;             // window coordinates
    Point m_previous;             // window coordinates
    Point m_start;                // window coordinates, where it went down
};

using TouchList = std::vector<Ref<Touch>>;

class Responder : public Object {
    PLATFORM_OBJECT_CLASS()
public:
    // The next object in the chain: a view's controller, else its superview; null at the end.
    virtual Responder* nextResponder() const { return nullptr; }

    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    // Asks to become the window's first responder; false when refused or not in a window.
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    // The window a responder belongs to (a view's window; controllers answer their view's).
    virtual Window* responderWindow() const { return nullptr; }

    // Touches not handled go up the chain.
    virtual void touchesBegan(const TouchList& touches);
    virtual void touchesMoved(const TouchList& touches);
    virtual void touchesEnded(const TouchList& touches);
    virtual void touchesCancelled(const TouchList& touches);

    // Called on the outgoing and the incoming responder as the first responder changes.
    virtual void didBecomeFirstResponder() {}
    virtual void didResignFirstResponder() {}
};

} // namespace platform::ui
