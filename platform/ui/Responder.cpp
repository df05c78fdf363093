// Responders and touches.
#include "ui/Responder.h"

#include "objects/ClassDefinition.h"
#include "ui/View.h"
#include "ui/Window.h"

namespace platform::ui {

// Converts touch positions between views and gives responders their default behaviour. Touches
// climb the nextResponder chain until an override keeps them, and first responder requests go to
// the window, which holds the current one.
const ClassInfo& Touch::staticClass()
{
    return platform::defineClassOnce<Touch, Object>("Touch");
}

// Positions are stored in window coordinates; without a window they are returned unconverted,
// whatever pView is.
Point Touch::locationInView(const View* pView) const
{
    if (pView == nullptr || m_pWindow == nullptr)
        return m_location;
    return pView->convertPointFrom(m_location, m_pWindow);
}

Point Touch::previousLocationInView(const View* pView) const
{
    if (pView == nullptr || m_pWindow == nullptr)
        return m_previous;
    return pView->convertPointFrom(m_previous, m_pWindow);
}

const ClassInfo& Responder::staticClass()
{
    return platform::defineClassOnce<Responder, Object>("Responder");
}

// Only checks that the change is possible; the window carries it out and its answer is returned.
bool Responder::becomeFirstResponder()
{
    Window* window = responderWindow();
    if (window == nullptr || !canBecomeFirstResponder())
        return false;
    return window->makeFirstResponder(this);
}

// True when this is not the first responder, as there is nothing to give up. A refusal by
// canResignFirstResponder leaves it in place.
bool Responder::resignFirstResponder()
{
    Window* window = responderWindow();
    if (window == nullptr || window->firstResponder() != this)
        return true;
    if (!canResignFirstResponder())
        return false;
    return window->makeFirstResponder(nullptr);
}

bool Responder::isFirstResponder() const
{
    Window* window = responderWindow();
    return window != nullptr && window->firstResponder() == this;
}

// Passes the same list on unchanged; at the end of the chain the touches are dropped. The other
// three phases work alike.
void Responder::touchesBegan(const TouchList& touches)
{
    if (Responder* next = nextResponder())
        next->touchesBegan(touches);
}

void Responder::touchesMoved(const TouchList& touches)
{
    if (Responder* next = nextResponder())
        next->touchesMoved(touches);
}

void Responder::touchesEnded(const TouchList& touches)
{
    if (Responder* next = nextResponder())
        next->touchesEnded(touches);
}

void Responder::touchesCancelled(const TouchList& touches)
{
    if (Responder* next = nextResponder())
        next->touchesCancelled(touches);
}

} // namespace platform::ui
