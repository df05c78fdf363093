// A scroll view: content larger than the view moved by dragging, with momentum after a flick,
// deceleration and rubber-band bounce on the toolkit clock, paging, animated offsets, scrolling
// a rectangle into view and to the top. A tap on a control inside reaches it; a drag that starts
// on it scrolls and cancels the control's touch.
#pragma once

#include "ui/View.h"

namespace platform::ui {

class ScrollView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    virtual void scrollViewDidEndDragging(ScrollView&, bool /*bWillDecelerate*/) {}
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
    virtual bool scrollViewShouldScrollToTop(ScrollView&) { return true; }
    virtual void scrollViewDidScrollToTop(ScrollView&) {}
};

class ScrollView : public View {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double DRAG_THRESHOLD = 10.0;       // points a touch moves before it drags
    static constexpr double DECELERATION_RATE = 0.998;   // velocity kept per millisecond
    static constexpr double BOUNCE_SECONDS = 0.4;        // the spring back after an overscroll
    static constexpr double ANIMATION_SECONDS = 0.3;     // animated offsets and page snaps

    ScrollView();

    Size contentSize() const { return m_contentSize; }
    virtual void setContentSize(Size size);
    Point contentOffset() const { return bounds().origin; }
    // Moves the content at once (stopping any motion), or in 0.3 s.
    void setContentOffset(Point offset, bool bAnimated = false);
    EdgeInsets contentInset() const { return m_inset; }
    virtual void setContentInset(const EdgeInsets& inset);

    bool isPagingEnabled() const { return m_bPaging; }
    void setPagingEnabled(bool b) { m_bPaging = b; }
    bool bounces() const { return m_bBounces; }
    void setBounces(bool b) { m_bBounces = b; }
    bool isScrollEnabled() const { return m_bScrollEnabled; }
    void setScrollEnabled(bool b) { m_bScrollEnabled = b; }
    bool showsIndicators() const { return m_bIndicators; }
    void setShowsIndicators(bool b) { m_bIndicators = b; }
    bool scrollsToTop() const { return m_bScrollsToTop; }
    void setScrollsToTop(bool b) { m_bScrollsToTop = b; }
    // Shows the indicators for a moment (they fade after 0.5 s).
    void flashScrollIndicators();
    // The indicators are drawn now.
    bool indicatorsVisible() const;

    void setDelegate(ScrollViewDelegate* delegate) { m_pDelegate = delegate; }  // borrowed

    bool isDragging() const { return m_bDragging; }
    bool isDecelerating() const { return m_motion.kind == Motion::Decelerate; }
    bool isMoving() const { return m_motion.kind != Motion::None; }
    // The offsets the content may rest at.
    Point minimumOffset() const;
    Point maximumOffset() const;

    // Scrolls the least that shows the rectangle (content coordinates).
    void scrollRectToVisible(const Rect& rect, bool bAnimated);
    // Scrolls to the top when allowed (the status bar's tap).
    void scrollToTop();

    // Moves the running motion to the toolkit clock's time; the compositor does this before
    // each frame.
    void advance();
    void willDraw() override { advance(); }
    void drawRect(GraphicsContext& context, const Rect& rect) override;
    bool drawsContent() const override { return false; }

    // A touch that went down on a view inside and moves far enough becomes this view's drag.
    bool shouldTakeOverTouch(const Touch& touch) override;
    void touchesBegan(const TouchList& touches) override;
    void touchesMoved(const TouchList& touches) override;
    void touchesEnded(const TouchList& touches) override;
    void touchesCancelled(const TouchList& touches) override;

private:
    struct Motion {
        enum Kind { None, Decelerate, Animate } kind = None;
        Point from;
        Point to;
        int64_t nStart = 0;      // microseconds on the toolkit clock
        double dSeconds = 0.0;   // Animate: its duration
        double dTau = 0.0;       // Decelerate: time constant, seconds
    };
    void setOffsetInternal(Point offset);
    Point clamp(Point offset) const;
    Point rubberBand(Point offset) const;
    void startMotion(Motion::Kind kind, Point to, double seconds);
    void endMotion();
    Point pageFor(Point released, Point velocity) const;

    Size m_contentSize;
    EdgeInsets m_inset;
    bool m_bPaging = false;
    bool m_bBounces = true;
    bool m_bScrollEnabled = true;
    bool m_bIndicators = true;
    bool m_bScrollsToTop = true;
    ScrollViewDelegate* m_pDelegate = nullptr;  // borrowed

    bool m_bTracking = false;   // a touch is down on this view
    bool m_bDragging = false;
    Point m_touchStart;         // window coordinates
    Point m_offsetStart;
    Point m_lastPoint;          // window coordinates
    int64_t m_nLastTime = 0;    // microseconds
    Point m_velocity;           // points per second, in offset direction
    Motion m_motion;
    int64_t m_nIndicatorsUntil = 0;  // microseconds; indicators shown until then
};

} // namespace platform::ui
