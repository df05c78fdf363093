// Views: the retained tree the toolkit draws over the game. A view has a frame in its
// superview, its own bounds, a transform about its centre, colour and visibility, and ordered
// subviews; it lays them out, converts points between views, finds the view under a touch and,
// when it draws itself, keeps what it drew as a texture until it asks to be redrawn.
#pragma once

#include "ui/Animation.h"
#include "ui/Colour.h"
#include "ui/Geometry.h"
#include "ui/Responder.h"

#include <cstdint>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace platform::ui {

class GraphicsContext;
class Window;

// Which margins and sizes follow the superview's size changes.
enum AutoresizingMask : unsigned {
    AutoresizingNone = 0,
    FlexibleLeftMargin = 1 << 0,
    FlexibleWidth = 1 << 1,
    FlexibleRightMargin = 1 << 2,
    FlexibleTopMargin = 1 << 3,
    FlexibleHeight = 1 << 4,
    FlexibleBottomMargin = 1 << 5,
};

// How a view's drawn content or picture fits its bounds.
enum class ContentMode {
    ScaleToFill = 0, ScaleAspectFit, ScaleAspectFill, Redraw, Center, Top, Bottom, Left, Right,
    TopLeft, TopRight, BottomLeft, BottomRight,
};

class View : public Responder {
    PLATFORM_OBJECT_CLASS()
public:
    // A view made in code starts with an empty frame, a clear background, opaque, visible,
    // interactive, resizing its subviews, content mode ScaleToFill and tag 0.
    View();
    ~View() override;

    // A new view of class T (made in code) with that frame.
    template <class T = View>
    static Ref<T> make(const Rect& frame)
    {
        Ref<T> view = makeRef<T>();
        view->setFrame(frame);
        return view;
    }

    // Geometry. The frame is the bounding box of the transformed bounds in the superview;
    // setting it keeps the transform and sets the centre and the bounds' size.
    Rect frame() const;
    virtual void setFrame(const Rect& frame);
    Rect bounds() const { return m_bounds; }
    virtual void setBounds(const Rect& bounds);
    Point center() const { return m_center; }
    virtual void setCenter(Point center);
    AffineTransform transform() const { return m_transform; }
    virtual void setTransform(const AffineTransform& transform);

    // Appearance.
    double alpha() const { return m_dAlpha; }
    virtual void setAlpha(double alpha);  // clamped to 0..1
    bool isHidden() const { return m_bHidden; }
    virtual void setHidden(bool bHidden);
    bool isOpaque() const { return m_bOpaque; }
    void setOpaque(bool bOpaque) { m_bOpaque = bOpaque; }
    Colour backgroundColour() const { return m_background; }
    virtual void setBackgroundColour(const Colour& colour);
    bool clipsToBounds() const { return m_bClipsToBounds; }
    void setClipsToBounds(bool bClips) { m_bClipsToBounds = bClips; }
    ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ContentMode mode);

    int tag() const { return m_nTag; }
    void setTag(int nTag) { m_nTag = nTag; }
    bool isUserInteractionEnabled() const { return m_bUserInteraction; }
    void setUserInteractionEnabled(bool bEnabled) { m_bUserInteraction = bEnabled; }
    unsigned autoresizingMask() const { return m_nAutoresizing; }
    void setAutoresizingMask(unsigned mask) { m_nAutoresizing = mask & 0x3F; }
    bool autoresizesSubviews() const { return m_bAutoresizesSubviews; }
    void setAutoresizesSubviews(bool b) { m_bAutoresizesSubviews = b; }

    // The tree. A view holds its subviews (back to front); the superview is borrowed.
    View* superview() const { return m_pSuperview; }
    const std::vector<Ref<View>>& subviews() const { return m_subviews; }
    // The window at the root of the tree, or null.
    Window* window() const;
    // Adds view on top; a view already elsewhere is moved here first.
    void addSubview(View* view);
    void insertSubview(View* view, size_t index);
    void insertSubviewAbove(View* view, View* sibling);
    void insertSubviewBelow(View* view, View* sibling);
    void removeFromSuperview();
    void bringSubviewToFront(View* view);
    void sendSubviewToBack(View* view);
    void exchangeSubviews(size_t i, size_t j);
    // True when view is this view or one below it.
    bool isDescendantOf(const View* view) const;
    // This view when it carries the tag, else the first match depth first through the
    // subviews in their order; null when none.
    View* viewWithTag(int nTag);

    // Layout: a request marks the view, and the next pass (before drawing, or
    // layoutIfNeeded()) calls layoutSubviews on every marked view, from the root down.
    void setNeedsLayout() { m_bNeedsLayout = true; }
    bool needsLayout() const { return m_bNeedsLayout; }
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    // The size that suits the view within size; by default its current size.
    virtual Size sizeThatFits(Size size) const;
    // Sets the frame's size to sizeThatFits(the current size), keeping the origin.
    void sizeToFit();

    // Drawing. A view that draws itself answers drawsContent() and draws in drawRect with the
    // context of its bounds; what it drew stays until setNeedsDisplay().
    virtual bool drawsContent() const { return false; }
    // Called on every shown view before each frame is drawn (timed drawing asks for a redraw here).
    virtual void willDraw() {}
    virtual void drawRect(GraphicsContext& context, const Rect& rect);
    void setNeedsDisplay() { m_bNeedsDisplay = true; }
    bool needsDisplay() const { return m_bNeedsDisplay; }

    // Conversion between the coordinates of two views of one tree (null: the window's).
    Point convertPointTo(Point point, const View* view) const;
    Point convertPointFrom(Point point, const View* view) const;
    Rect convertRectTo(const Rect& rect, const View* view) const;
    Rect convertRectFrom(const Rect& rect, const View* view) const;

    // The deepest visible, interactive view under the point (this view's coordinates). Hidden
    // views, views of alpha below 0.01, non-interactive views and points outside the view
    // refuse it, so a subview sticking out of its superview gets no touches there.
    virtual View* hitTest(Point point);
    virtual bool pointInside(Point point) const;
    // Asked of the views above the one a touch went down on, nearest first, as the touch moves:
    // a view that answers true takes the touch over (the first view hears touchesCancelled).
    virtual bool shouldTakeOverTouch(const Touch&) { return false; }

    // The responder chain: the view's controller, else the superview.
    Responder* nextResponder() const override;
    Window* responderWindow() const override { return window(); }
    // The controller whose view this is (borrowed; set by the controller).
    Responder* viewController() const { return m_pViewController; }
    void setViewController(Responder* controller) { m_pViewController = controller; }

    // The two ways a view is made: in code the constructor's defaults hold; from an interface
    // file the loader calls applyInterfaceDefaults() right after making it, then sets the file's
    // properties, then awakeFromNib() on every object of the file.
    virtual void applyInterfaceDefaults() {}
    virtual void awakeFromNib() {}

    // Hooks of tree changes.
    virtual void willMoveToSuperview(View*) {}
    virtual void didMoveToSuperview() {}
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(View*) {}
    virtual void willRemoveSubview(View*) {}

    // From this view's coordinates to its superview's.
    AffineTransform transformToSuperview() const;

    // What is drawn now while animations run (the model values otherwise).
    Point presentationCenter() const;
    Rect presentationBounds() const;
    AffineTransform presentationTransform() const;
    double presentationAlpha() const;
    Colour presentationBackgroundColour() const;
    Rect presentationFrame() const;
    AffineTransform presentationTransformToSuperview() const;
    // The animations of this view's properties now running (kept by the animator).
    std::vector<Animator::Running>& runningAnimations() { return m_animations; }

    // Texture kept by the compositor for a self-drawing view (GL names; 0 when none).
    struct Content {
        uint64_t nOwner = 0;     // the compositor (and so the GL context) the texture belongs to
        unsigned nTexture = 0;
        int nTextureWidth = 0;   // pixels, powers of two
        int nTextureHeight = 0;
        int nWidth = 0;          // pixels drawn
        int nHeight = 0;
        int nX = 0;              // where the pixels drawn start in the bounds, in pixels from
        int nY = 0;              // their origin (a view too large for one texture draws a part)
    };
    // The largest side of a texture the compositor makes, in pixels.
    static constexpr int MAX_CONTENT_SIDE = 4096;
    Content& content() { return m_content; }
    // Draws the view's content into a new Cairo surface of its bounds' size, which the caller
    // owns (null for an empty view, or one with a side over MAX_CONTENT_SIDE); clears the redraw
    // request.
    cairo_surface_t* renderContent();
    // The same for a part of the bounds only (in the bounds' coordinates, whole points, within
    // MAX_CONTENT_SIDE a side): the surface has the part's size.
    cairo_surface_t* renderContent(const Rect& part);

protected:
    // Moves and resizes this view after its superview's size changed from oldSize.
    virtual void resizeWithOldSuperviewSize(Size oldSize);

private:
    void boundsSizeChanged(Size oldSize);
    void detach();
    void notifyWindowChanged();
    // The transform from this view's coordinates to the root's superview (the screen's).
    AffineTransform transformToScreen() const;
    const View* root() const;

    Point m_center;                       // in the superview's coordinates
    Rect m_bounds;                        // own coordinates
    AffineTransform m_transform;          // about the centre
    double m_dAlpha = 1.0;
    bool m_bHidden = false;
    bool m_bOpaque = true;
    Colour m_background = Colour::clear();
    bool m_bClipsToBounds = false;
    ContentMode m_contentMode = ContentMode::ScaleToFill;
    int m_nTag = 0;
    bool m_bUserInteraction = true;
    unsigned m_nAutoresizing = AutoresizingNone;
    bool m_bAutoresizesSubviews = true;
    bool m_bNeedsLayout = true;
    bool m_bNeedsDisplay = true;

    View* m_pSuperview = nullptr;          // borrowed; it holds this view
    std::vector<Ref<View>> m_subviews;     // back to front
    Responder* m_pViewController = nullptr; // borrowed; the controller clears it before it goes
    Content m_content;
    std::vector<Animator::Running> m_animations;  // at most one per property
};

// The names of the content modes in interface files, in the order of their values.
extern const char* const CONTENT_MODE_NAMES[13];

// GL textures of views that went away without a context, with the compositor that made each;
// that compositor deletes them on its next frame.
struct PendingTexture {
    uint64_t nOwner;
    unsigned nTexture;
};
std::vector<PendingTexture>& pendingTextureDeletions();

} // namespace platform::ui
