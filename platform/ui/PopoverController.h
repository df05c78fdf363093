// Popovers for large screens: a controller's view in a bordered panel beside a rectangle of
// another view, with a small arrow toward it; a tap outside the panel dismisses it (and tells the
// delegate). Registered under the name pages look it up by, "UIPopoverController"; made by name
// it starts without content (setContentViewController).
#pragma once

#include "ui/View.h"
#include "ui/ViewController.h"

namespace platform::ui {

class PopoverController;

class PopoverControllerDelegate {
public:
    virtual ~PopoverControllerDelegate() = default;
    // Dismissed by a tap outside it (not by dismissPopoverAnimated).
    virtual void popoverControllerDidDismissPopover(PopoverController&) {}
};

class PopoverController : public Object {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double BORDER = 8.0;   // points of frame around the content
    static constexpr double ARROW = 12.0;   // the arrow's length
    // The arrow directions (a mask); any = 15.
    enum ArrowDirection : unsigned { ArrowUp = 1, ArrowDown = 2, ArrowLeft = 4, ArrowRight = 8, ArrowAny = 15 };

    PopoverController() = default;
    ~PopoverController() override;

    ViewController* contentViewController() const { return m_pContent.get(); }
    void setContentViewController(ViewController* controller);
    // The content's size (clamped to the window when shown); 320 x 400 unless set.
    Size popoverContentSize() const { return m_contentSize; }
    void setPopoverContentSize(Size size) { m_contentSize = size; }
    PopoverControllerDelegate* delegate() const { return m_pDelegate; }
    void setDelegate(PopoverControllerDelegate* delegate) { m_pDelegate = delegate; }  // borrowed

    // Shows the content beside the rectangle of the view (in the view's window), on the side
    // with the most room among the allowed arrow directions.
    void presentPopoverFromRect(const Rect& rect, View& inView, unsigned arrowDirections, bool bAnimated);
    void dismissPopoverAnimated(bool bAnimated);
    bool isPopoverVisible() const { return static_cast<bool>(m_pCover); }
    // The panel shown (null while hidden), and the arrow's direction then.
    View* panelView() const { return m_pPanel.get(); }
    ArrowDirection arrowDirection() const { return m_arrow; }

    // A tap outside the panel.
    void dismissFromOutside();

private:
    void takeDown();

    Ref<ViewController> m_pContent;
    Size m_contentSize{320, 400};
    PopoverControllerDelegate* m_pDelegate = nullptr;  // borrowed
    Ref<View> m_pCover;  // the window-wide view under the panel that takes outside taps
    Ref<View> m_pPanel;
    ArrowDirection m_arrow = ArrowUp;
};

} // namespace platform::ui
