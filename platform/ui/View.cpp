// Views: geometry, the tree, layout, conversion and hit testing.
#include "ui/View.h"

#include "objects/ClassDefinition.h"
#include "ui/Assertion.h"
#include "ui/GraphicsContext.h"
#include "ui/Properties.h"
#include "ui/Window.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace platform::ui {

// Implements the view tree and the geometry on top of it. Setters of animatable properties first
// report the change to the shared Animator while it records, then store the model value; the
// presentation getters look in the running animations and fall back to that stored value. A change
// of bounds size marks layout and passes down to the subviews through their autoresizing masks.
// Tree changes go through insertSubview and detach, which keep the subview list and the borrowed
// superview pointer in step and call the hooks. Point conversion and hit testing use the model
// geometry.
std::vector<PendingTexture>& pendingTextureDeletions()
{
    // Never destroyed: views held by other statics may still go at exit.
    static auto* s_pTextures = new std::vector<PendingTexture>();
    return *s_pTextures;
}

const char* const CONTENT_MODE_NAMES[13] = {"scaleToFill", "scaleAspectFit", "scaleAspectFill", "redraw", "center", "top",
                                            "bottom", "left", "right", "topLeft", "topRight", "bottomLeft", "bottomRight"};

const ClassInfo& View::staticClass()
{
    // The setters are bound by member pointer, so a call to a virtual one reaches a subclass's
    // override.
    return platform::defineClassOnce<View, Responder>("View", [](ClassInfo& cls) {
        addSetter(cls, "setFrame:", &View::setFrame);
        addSetter(cls, "setBounds:", &View::setBounds);
        addSetter(cls, "setCenter:", &View::setCenter);
        addSetter(cls, "setTransform:", &View::setTransform);
        addSetter(cls, "setAlpha:", &View::setAlpha);
        addSetter(cls, "setHidden:", &View::setHidden);
        addSetter(cls, "setOpaque:", &View::setOpaque);
        addSetter(cls, "setBackgroundColor:", &View::setBackgroundColour);
        addSetter(cls, "setClipsToBounds:", &View::setClipsToBounds);
        addSetter(cls, "setTag:", &View::setTag);
        addSetter(cls, "setUserInteractionEnabled:", &View::setUserInteractionEnabled);
        addSetter(cls, "setAutoresizingMask:", &View::setAutoresizingMask);
        addSetter(cls, "setAutoresizesSubviews:", &View::setAutoresizesSubviews);
        addEnumSetter(cls, "setContentMode:", &View::setContentMode, CONTENT_MODE_NAMES);
    });
}

View::View() = default;

View::~View()
{
    if (!m_animations.empty())
        Animator::shared().viewGone(*this);
    // Subviews held elsewhere outlive this view and must not keep a pointer to it.
    for (Ref<View>& sub : m_subviews)
        sub->m_pSuperview = nullptr;
    if (m_content.nTexture != 0)
        pendingTextureDeletions().push_back({m_content.nOwner, m_content.nTexture});
}

Rect View::frame() const
{
    // The box is built around 0,0 because the transform works about the centre. Bounds of 100 by
    // 50 turned a quarter with the centre at 200,200 give a frame of 50 by 100 at 175,150. The
    // bounds' origin plays no part.
    const Rect local{-m_bounds.size.width / 2, -m_bounds.size.height / 2, m_bounds.size.width, m_bounds.size.height};
    if (m_transform.isIdentity())
        return local.offsetBy(m_center.x, m_center.y);
    return m_transform.applyToRect(local).offsetBy(m_center.x, m_center.y);
}

void View::setFrame(const Rect& frameIn)
{
    const Rect r = frameIn.standardized();
    setCenter({r.midX(), r.midY()});
    // Under any other transform only the centre follows the frame, and the bounds keep their size.
    if (m_transform.isIdentity()) {
        Rect b = m_bounds;
        b.size = r.size;
        setBounds(b);
    }
}

void View::setBounds(const Rect& boundsIn)
{
    Rect b = boundsIn;
    // Negative sizes become 0, and with 0.0 as the first argument a NaN does too.
    b.size.width = std::max(0.0, b.size.width);
    b.size.height = std::max(0.0, b.size.height);
    if (b == m_bounds)
        return;
    const Size oldSize = m_bounds.size;
    // Must come before the store, as it needs the old model value. The value on screen goes along
    // as well, since the two differ while an earlier animation of the property runs. The other
    // animated setters follow the same order.
    if (Animator::shared().isRecording())
        Animator::shared().record(*this, Animator::Property::Bounds, presentationBounds(), m_bounds, b);
    // Stored before the subviews are resized, because they read the new size back from their
    // superview.
    m_bounds = b;
    // A new origin alone only moves the content, so the subviews keep their frames.
    if (!(oldSize == b.size))
        boundsSizeChanged(oldSize);
    else
        setNeedsLayout();
}

void View::boundsSizeChanged(Size oldSize)
{
    setNeedsLayout();
    if (m_contentMode == ContentMode::Redraw || drawsContent())
        setNeedsDisplay();
    if (m_bAutoresizesSubviews) {
        // A copy, since resizing calls virtual methods that may change the list.
        const std::vector<Ref<View>> subviews = m_subviews;
        for (const Ref<View>& sub : subviews)
            sub->resizeWithOldSuperviewSize(oldSize);
    }
}

void View::setCenter(Point center)
{
    if (Animator::shared().isRecording() && !(center == m_center))
        Animator::shared().record(*this, Animator::Property::Center, presentationCenter(), m_center, center);
    m_center = center;
}

void View::setTransform(const AffineTransform& transform)
{
    if (Animator::shared().isRecording() && !(transform == m_transform))
        Animator::shared().record(*this, Animator::Property::Transform, presentationTransform(), m_transform, transform);
    m_transform = transform;
}

void View::setAlpha(double alphaIn)
{
    // std::clamp would let a NaN through, so anything not finite becomes fully opaque.
    const double alpha = std::isfinite(alphaIn) ? std::clamp(alphaIn, 0.0, 1.0) : 1.0;
    if (Animator::shared().isRecording() && alpha != m_dAlpha)
        Animator::shared().record(*this, Animator::Property::Alpha, presentationAlpha(), m_dAlpha, alpha);
    m_dAlpha = alpha;
}

namespace {

// T must be the type the animator holds for the property, as std::get picks the value by it.
template <class T>
T presented(const std::vector<Animator::Running>& running, Animator::Property property, const T& model)
{
    for (const Animator::Running& r : running)
        if (r.property == property)
            return std::get<T>(Animator::shared().valueNow(r));
    return model;
}

} // namespace

Point View::presentationCenter() const
{
    return presented(m_animations, Animator::Property::Center, m_center);
}

Rect View::presentationBounds() const
{
    return presented(m_animations, Animator::Property::Bounds, m_bounds);
}

AffineTransform View::presentationTransform() const
{
    return presented(m_animations, Animator::Property::Transform, m_transform);
}

double View::presentationAlpha() const
{
    return presented(m_animations, Animator::Property::Alpha, m_dAlpha);
}

Colour View::presentationBackgroundColour() const
{
    return presented(m_animations, Animator::Property::Background, m_background);
}

// Bounds, centre and transform can each be animating on their own, so the frame is put together
// from their three current values.
Rect View::presentationFrame() const
{
    const Rect b = presentationBounds();
    const Point c = presentationCenter();
    const Rect local{-b.size.width / 2, -b.size.height / 2, b.size.width, b.size.height};
    return presentationTransform().applyToRect(local).offsetBy(c.x, c.y);
}

AffineTransform View::presentationTransformToSuperview() const
{
    const Rect b = presentationBounds();
    const Point c = presentationCenter();
    const double bx = b.origin.x + b.size.width / 2;
    const double by = b.origin.y + b.size.height / 2;
    return AffineTransform::translation(-bx, -by).concat(presentationTransform()).concat(AffineTransform::translation(c.x, c.y));
}

void View::setHidden(bool bHidden)
{
    m_bHidden = bHidden;
}

void View::setBackgroundColour(const Colour& colour)
{
    if (Animator::shared().isRecording() && !(colour == m_background))
        Animator::shared().record(*this, Animator::Property::Background, presentationBackgroundColour(), m_background, colour);
    m_background = colour;
}

void View::setContentMode(ContentMode mode)
{
    m_contentMode = mode;
    setNeedsDisplay();
}

// Each axis has a leading margin, a size and a trailing margin; the change of the superview's
// size is shared among the flexible ones in proportion to their current lengths (equally when
// they are all zero), and nothing moves when none is flexible.
void View::resizeWithOldSuperviewSize(Size oldSize)
{
    if (m_pSuperview == nullptr || m_nAutoresizing == AutoresizingNone)
        return;
    const Size newSize = m_pSuperview->bounds().size;
    Rect f = frame();
    // Example: the total grows from 300 to 400 with lead 50, length 100 and trail 150, size and
    // trail flexible. The change of 100 is shared over 250, so the length gains 40 and the trail
    // 60, leaving origin 50 and length 140.
    auto resizeAxis = [](double& origin, double& length, double oldTotal, double newTotal, bool bLead, bool bSize,
                         bool bTrail) {
        const double delta = newTotal - oldTotal;
        if (delta == 0.0 || !(bLead || bSize || bTrail))
            return;
        const double lead = origin;
        const double trail = oldTotal - origin - length;
        double parts[3] = {bLead ? lead : 0.0, bSize ? length : 0.0, bTrail ? trail : 0.0};
        const bool flexible[3] = {bLead, bSize, bTrail};
        double sum = 0.0;
        int count = 0;
        for (int i = 0; i < 3; ++i)
            if (flexible[i]) {
                // A margin is negative when the view sticks out of its superview; it counts as
                // zero so that it takes no share.
                sum += std::max(0.0, parts[i]);
                ++count;
            }
        double share[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i)
            if (flexible[i])
                share[i] = sum > 0.0 ? delta * std::max(0.0, parts[i]) / sum : delta / count;
        origin += share[0];
        length = std::max(0.0, length + share[1]);
    };
    const unsigned m = m_nAutoresizing;
    resizeAxis(f.origin.x, f.size.width, oldSize.width, newSize.width, (m & FlexibleLeftMargin) != 0,
               (m & FlexibleWidth) != 0, (m & FlexibleRightMargin) != 0);
    resizeAxis(f.origin.y, f.size.height, oldSize.height, newSize.height, (m & FlexibleTopMargin) != 0,
               (m & FlexibleHeight) != 0, (m & FlexibleBottomMargin) != 0);
    // Goes through the setters, so the resize is recorded in an open animation block and passes on
    // to this view's own subviews.
    setFrame(f);
}

Window* View::window() const
{
    const View* top = root();
    // A tree not placed in a window has a plain view at its root, for which the cast gives null.
    return const_cast<Window*>(dynamic_cast<const Window*>(top));
}

const View* View::root() const
{
    const View* view = this;
    while (view->m_pSuperview != nullptr)
        view = view->m_pSuperview;
    return view;
}

void View::notifyWindowChanged()
{
    didMoveToWindow();
    const std::vector<Ref<View>> subviews = m_subviews;
    for (const Ref<View>& sub : subviews)
        sub->notifyWindowChanged();
}

void View::detach()
{
    View* parent = m_pSuperview;
    if (parent == nullptr)
        return;
    // Done while the view is still linked, because window() finds the window by walking up the
    // superviews.
    if (Window* w = window())
        w->viewLeaving(this);
    parent->willRemoveSubview(this);
    willMoveToSuperview(nullptr);
    // The parent's reference may be the last one, and erasing it would destroy the view before the
    // hooks below run.
    Ref<View> keep(this);
    auto& siblings = parent->m_subviews;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [this](const Ref<View>& v) { return v.get() == this; }),
                   siblings.end());
    m_pSuperview = nullptr;
    didMoveToSuperview();
    notifyWindowChanged();
}

void View::insertSubview(View* view, size_t index)
{
    UI_ASSERT(view != nullptr, "a null subview");
    UI_ASSERT(view != this && !isDescendantOf(view), "a view cannot hold itself or its ancestor");
    // Taking in an ancestor would close a loop, and the walks up the superviews would not end.
    if (view == nullptr || view == this || isDescendantOf(view))
        return;
    Ref<View> keep(view);
    // A move within the same parent only reorders the list: no hooks run and no layout is asked
    // for. The index counts the siblings with the view already taken out.
    if (view->m_pSuperview == this) {
        auto& subs = m_subviews;
        subs.erase(std::find(subs.begin(), subs.end(), keep));
        subs.insert(subs.begin() + static_cast<std::ptrdiff_t>(std::min(index, subs.size())), keep);
        return;
    }
    view->detach();
    view->willMoveToSuperview(this);
    // The index is limited here, after the detach and the hook, since either may have changed the
    // list.
    m_subviews.insert(m_subviews.begin() + static_cast<std::ptrdiff_t>(std::min(index, m_subviews.size())), keep);
    view->m_pSuperview = this;
    view->setNeedsLayout();
    setNeedsLayout();
    view->didMoveToSuperview();
    didAddSubview(view);
    // detach() has already announced the loss of the old place, so a view moved between parents of
    // one window hears didMoveToWindow twice.
    if (window() != nullptr)
        view->notifyWindowChanged();
}

void View::addSubview(View* view)
{
    insertSubview(view, m_subviews.size());
}

void View::insertSubviewAbove(View* view, View* sibling)
{
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [sibling](const Ref<View>& v) { return v.get() == sibling; });
    if (it == m_subviews.end()) {
        addSubview(view);
        return;
    }
    // With A, B, C, putting A above B starts from 2 and drops to 1, as A leaves from below; the
    // result is B, A, C.
    size_t index = static_cast<size_t>(it - m_subviews.begin()) + 1;
    if (view->m_pSuperview == this && view != sibling) {
        // Removing the view first shifts the sibling's index when the view was below it.
        auto self = std::find_if(m_subviews.begin(), m_subviews.end(), [view](const Ref<View>& v) { return v.get() == view; });
        if (self < it)
            --index;
    }
    insertSubview(view, index);
}

void View::insertSubviewBelow(View* view, View* sibling)
{
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [sibling](const Ref<View>& v) { return v.get() == sibling; });
    // With an unknown sibling the view goes to the back, where insertSubviewAbove puts it at the
    // front.
    if (it == m_subviews.end()) {
        insertSubview(view, 0);
        return;
    }
    size_t index = static_cast<size_t>(it - m_subviews.begin());
    if (view->m_pSuperview == this) {
        auto self = std::find_if(m_subviews.begin(), m_subviews.end(), [view](const Ref<View>& v) { return v.get() == view; });
        if (self < it)
            --index;
    }
    insertSubview(view, index);
}

void View::removeFromSuperview()
{
    detach();
}

void View::bringSubviewToFront(View* view)
{
    if (view != nullptr && view->m_pSuperview == this)
        insertSubview(view, m_subviews.size());
}

void View::sendSubviewToBack(View* view)
{
    if (view != nullptr && view->m_pSuperview == this)
        insertSubview(view, 0);
}

void View::exchangeSubviews(size_t i, size_t j)
{
    // Swaps places only, without hooks; an index out of range leaves the order as it is.
    if (i < m_subviews.size() && j < m_subviews.size())
        std::swap(m_subviews[i], m_subviews[j]);
}

bool View::isDescendantOf(const View* view) const
{
    for (const View* v = this; v != nullptr; v = v->m_pSuperview)
        if (v == view)
            return true;
    return false;
}

View* View::viewWithTag(int nTag)
{
    if (m_nTag == nTag)
        return this;
    for (const Ref<View>& sub : m_subviews)
        if (View* found = sub->viewWithTag(nTag))
            return found;
    return nullptr;
}

void View::layoutIfNeeded()
{
    if (m_bNeedsLayout) {
        // Cleared before the call, so a request made inside layoutSubviews stays for the next
        // pass. Subviews come after their parent and so are laid out with the sizes it just gave
        // them.
        m_bNeedsLayout = false;
        layoutSubviews();
    }
    const std::vector<Ref<View>> subviews = m_subviews;
    for (const Ref<View>& sub : subviews)
        sub->layoutIfNeeded();
}

Size View::sizeThatFits(Size) const
{
    return m_bounds.size;
}

void View::sizeToFit()
{
    const Size size = sizeThatFits(m_bounds.size);
    const Rect f = frame();
    setFrame({f.origin, size});
}

void View::drawRect(GraphicsContext&, const Rect&) {}

AffineTransform View::transformToSuperview() const
{
    // The middle of the bounds lands on the centre. With bounds at 0,100 of 200 by 100 and the
    // centre at 100,50, the point 0,100 maps to 0,0: moving the bounds' origin scrolls the
    // content.
    const double bx = m_bounds.origin.x + m_bounds.size.width / 2;
    const double by = m_bounds.origin.y + m_bounds.size.height / 2;
    return AffineTransform::translation(-bx, -by).concat(m_transform).concat(AffineTransform::translation(m_center.x, m_center.y));
}

AffineTransform View::transformToScreen() const
{
    AffineTransform t;
    // Concat applies the left transform first, so the steps must be joined from this view
    // outwards.
    for (const View* v = this; v != nullptr; v = v->m_pSuperview)
        t = t.concat(v->transformToSuperview());
    return t;
}

Point View::convertPointTo(Point point, const View* view) const
{
    // Both views must share a root, since the point passes through the coordinates outside it.
    const Point screen = transformToScreen().apply(point);
    const View* target = view != nullptr ? view : root();
    return target->transformToScreen().inverted().apply(screen);
}

Point View::convertPointFrom(Point point, const View* view) const
{
    const View* source = view != nullptr ? view : root();
    return source->convertPointTo(point, this);
}

Rect View::convertRectTo(const Rect& rect, const View* view) const
{
    const View* target = view != nullptr ? view : root();
    // The two transforms are joined before the rectangle is boxed. Boxing once on the way up and
    // again on the way down would enlarge it under a rotation.
    const AffineTransform t = transformToScreen().concat(target->transformToScreen().inverted());
    return t.applyToRect(rect);
}

Rect View::convertRectFrom(const Rect& rect, const View* view) const
{
    const View* source = view != nullptr ? view : root();
    return source->convertRectTo(rect, this);
}

bool View::pointInside(Point point) const
{
    return m_bounds.contains(point);
}

View* View::hitTest(Point point)
{
    if (m_bHidden || !m_bUserInteraction || m_dAlpha < 0.01 || !pointInside(point))
        return nullptr;
    // The last subview is drawn in front, so it is asked first. The model values are used: a view
    // in motion is hit at its destination, not where it is seen.
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it) {
        View* sub = it->get();
        const Point local = sub->transformToSuperview().inverted().apply(point);
        if (View* hit = sub->hitTest(local))
            return hit;
    }
    return this;
}

Responder* View::nextResponder() const
{
    if (m_pViewController != nullptr)
        return m_pViewController;
    return m_pSuperview;
}

cairo_surface_t* View::renderContent()
{
    // Sizes are rounded up so that a partly covered edge keeps its pixels: 10.2 points take 11.
    return renderContent({m_bounds.origin, {std::ceil(m_bounds.size.width), std::ceil(m_bounds.size.height)}});
}

cairo_surface_t* View::renderContent(const Rect& part)
{
    // Cleared before drawing, so a request made in drawRect survives, and before the size check,
    // so a view with nothing to draw is not left marked.
    m_bNeedsDisplay = false;
    const int w = static_cast<int>(std::ceil(part.size.width));
    const int h = static_cast<int>(std::ceil(part.size.height));
    if (w <= 0 || h <= 0 || w > MAX_CONTENT_SIDE || h > MAX_CONTENT_SIDE)
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    // Brings the part's origin to the surface's corner: with a part starting at y 4096, a point at
    // y 4100 is drawn in row 4.
    cairo_translate(cr, -part.origin.x, -part.origin.y);
    {
        // The scope ends the context before the cairo_t it draws with is destroyed.
        GraphicsContext context(cr);
        drawRect(context, m_bounds);  // the whole view, as ever: the surface keeps the part
    }
    cairo_destroy(cr);
    // Cairo asks for a flush before the surface's pixels are read directly.
    cairo_surface_flush(surface);
    return surface;
}

} // namespace platform::ui
