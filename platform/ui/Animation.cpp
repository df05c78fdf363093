// Animations on the toolkit's clock.
#include "ui/Animation.h"

#include "clock/Clock.h"
#include "ui/UiClock.h"
#include "ui/View.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {

// One coordinate of a cubic Bézier from 0 to 1 with inner control values p1, p2.
double bezier(double p1, double p2, double t)
{
    const double u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

// Derivative of bezier by t, which the Newton steps in animationCurveValue divide by.
double bezierSlope(double p1, double p2, double t)
{
    const double u = 1 - t;
    return 3 * u * u * p1 + 6 * u * t * (p2 - p1) + 3 * t * t * (1 - p2);
}

double lerp(double a, double b, double k)
{
    return a + (b - a) * k;
}

} // namespace

// Solves for the parameter t at which the curve's x equals the time share, then returns its y
// there. EaseIn at x = 0.5, for example, finds t near 0.374 and returns about 0.315.
double animationCurveValue(AnimationCurve curve, double x)
{
    x = std::clamp(x, 0.0, 1.0);
    double x1 = 0, y1 = 0, x2 = 1, y2 = 1;
    switch (curve) {
    case AnimationCurve::EaseInOut:
        x1 = 0.42, y1 = 0, x2 = 0.58, y2 = 1;
        break;
    case AnimationCurve::EaseIn:
        x1 = 0.42, y1 = 0, x2 = 1, y2 = 1;
        break;
    case AnimationCurve::EaseOut:
        x1 = 0, y1 = 0, x2 = 0.58, y2 = 1;
        break;
    case AnimationCurve::Linear:
        return x;
    }
    // The curve's parameter where its x is the time share: Newton steps, then halving.
    double t = x;
    for (int i = 0; i < 8; ++i) {
        const double err = bezier(x1, x2, t) - x;
        const double slope = bezierSlope(x1, x2, t);
        if (std::fabs(err) < 1e-12)
            return bezier(y1, y2, t);
        // The slope can vanish at an end, as for EaseOut at t = 0, where x1 is 0. Dividing by it
        // would throw t far off, so halving takes over.
        if (std::fabs(slope) < 1e-9)
            break;
        t = std::clamp(t - err / slope, 0.0, 1.0);
    }
    // Halving cannot miss, because x rises steadily with t when x1 and x2 lie between 0 and 1. It
    // also serves when eight Newton steps were not enough.
    double lo = 0, hi = 1;
    t = x;
    for (int i = 0; i < 60; ++i) {
        if (bezier(x1, x2, t) < x)
            lo = t;
        else
            hi = t;
        t = (lo + hi) / 2;
    }
    return bezier(y1, y2, t);
}

Animator& Animator::shared()
{
    // Never destroyed: views that go while the process ends still tell it, and a block running
    // then (a tool photographs a page mid-slide and quits) stays reachable with the views it
    // holds, which hold it back, instead of being left as a cycle nothing points to.
    static Animator* const s_pAnimator = new Animator;
    return *s_pAnimator;
}

void Animator::beginAnimations(const std::string& name, void* pContext)
{
    auto group = std::make_shared<Group>();
    group->sName = name;
    group->pContext = pContext;
    m_open.push_back(group);
}

// This and the setters below change the innermost open block and do nothing when none is open.
// record already reads the duration and bFromCurrent, so set those before the changes they should
// govern; delay and curve are read only as the block plays.
void Animator::setAnimationDuration(double seconds)
{
    if (!m_open.empty())
        m_open.back()->dDuration = std::max(0.0, seconds);
}

void Animator::setAnimationDelay(double seconds)
{
    if (!m_open.empty())
        m_open.back()->dDelay = std::max(0.0, seconds);
}

void Animator::setAnimationCurve(AnimationCurve curve)
{
    if (!m_open.empty())
        m_open.back()->curve = curve;
}

void Animator::setAnimationBeginsFromCurrentState(bool b)
{
    if (!m_open.empty())
        m_open.back()->bFromCurrent = b;
}

void Animator::setAnimationDelegate(AnimationDelegate* delegate)
{
    if (!m_open.empty())
        m_open.back()->pDelegate = delegate;
}

void Animator::setAnimationDidStopHandler(StopHandler handler)
{
    if (!m_open.empty())
        m_open.back()->handler = std::move(handler);
}

// Moves the innermost block from m_open to m_groups. Its time counts from here, not from
// beginAnimations; until now valueNow has held its changes at their start values. A commit without
// an open block is ignored.
void Animator::commitAnimations()
{
    if (m_open.empty())
        return;
    std::shared_ptr<Group> group = m_open.back();
    m_open.pop_back();
    group->bCommitted = true;
    group->nStart = uiClock().monotonicMicros();
    m_groups.push_back(group);
}

void Animator::animate(double seconds, const std::function<void()>& changes, std::function<void(bool)> completion,
                       double delay, AnimationCurve curve)
{
    Animator& a = shared();
    a.beginAnimations();
    a.setAnimationDuration(seconds);
    a.setAnimationDelay(delay);
    a.setAnimationCurve(curve);
    if (completion)
        a.setAnimationDidStopHandler([completion](const std::string&, bool bFinished, void*) { completion(bFinished); });
    // Runs before animate returns, so references it captures need not outlive the call. The
    // completion runs from a later update and must keep alive what it uses.
    if (changes)
        changes();
    a.commitAnimations();
}

// Starts one property of a view moving in the innermost block, which must be open. A view has at
// most one running animation for each property, so the search below can stop at the first match.
void Animator::record(View& view, Property property, const Value& presentation, const Value& oldModel, const Value& newModel)
{
    std::shared_ptr<Group> group = m_open.back();
    auto& running = view.runningAnimations();
    // A later animation takes the property over: the earlier block did not finish.
    for (auto it = running.begin(); it != running.end(); ++it)
        if (it->property == property) {
            it->group->bFinished = false;
            --it->group->nRunning;
            running.erase(it);
            break;
        }
    if (group->dDuration <= 0.0) {
        // Nothing to draw between; the block still reports. A view left with no animation is
        // not watched any more: it may go before the next frame.
        if (running.empty())
            m_animating.erase(std::remove(m_animating.begin(), m_animating.end(), &view), m_animating.end());
        return;
    }
    // Say alpha is fading from 0 to 1 and shows 0.5 when a new block sets it back to 0: from the
    // current state it starts at 0.5, otherwise it jumps to the model's 1 first.
    running.push_back({property, group->bFromCurrent ? presentation : oldModel, newModel, group});
    ++group->nRunning;
    if (std::find(m_animating.begin(), m_animating.end(), &view) == m_animating.end())
        m_animating.push_back(&view);
}

Animator::Value Animator::valueNow(const Running& r) const
{
    const Group& g = *r.group;
    double k = 0.0;
    if (g.bCommitted) {
        // With a delay of 0.5 and a duration of 2, 1.5 seconds after the commit gives a share of
        // (1.5 - 0.5) / 2 = 0.5. During the delay the share is negative and the curve clamps it to
        // 0.
        const double elapsed = static_cast<double>(uiClock().monotonicMicros() - g.nStart) / 1e6 - g.dDelay;
        k = animationCurveValue(g.curve, g.dDuration > 0 ? elapsed / g.dDuration : 1.0);
    }
    return std::visit(
        [&](const auto& from) -> Value {
            using T = std::decay_t<decltype(from)>;
            // Both ends must hold the same type; std::get throws if they differ.
            const T& to = std::get<T>(r.to);
            if constexpr (std::is_same_v<T, double>) {
                return lerp(from, to, k);
            } else if constexpr (std::is_same_v<T, Point>) {
                return Point{lerp(from.x, to.x, k), lerp(from.y, to.y, k)};
            } else if constexpr (std::is_same_v<T, Rect>) {
                return Rect{lerp(from.origin.x, to.origin.x, k), lerp(from.origin.y, to.origin.y, k),
                            lerp(from.size.width, to.size.width, k), lerp(from.size.height, to.size.height, k)};
            } else if constexpr (std::is_same_v<T, AffineTransform>) {
                return AffineTransform{lerp(from.a, to.a, k), lerp(from.b, to.b, k),   lerp(from.c, to.c, k),
                                       lerp(from.d, to.d, k), lerp(from.tx, to.tx, k), lerp(from.ty, to.ty, k)};
            } else {
                return Colour{lerp(from.r, to.r, k), lerp(from.g, to.g, k), lerp(from.b, to.b, k), lerp(from.a, to.a, k)};
            }
        },
        r.from);
}

void Animator::update()
{
    const int64_t now = uiClock().monotonicMicros();
    // A copy, since views left without animations are removed from m_animating inside the loop.
    const std::vector<View*> views = m_animating;
    for (View* view : views) {
        auto& running = view->runningAnimations();
        for (auto it = running.begin(); it != running.end();) {
            const Group& g = *it->group;
            const int64_t end = g.nStart + static_cast<int64_t>(std::llround((g.dDelay + g.dDuration) * 1e6));
            // An uncommitted block still has nStart 0 and would look long over, so bCommitted is
            // tested too.
            if (g.bCommitted && now >= end) {
                --it->group->nRunning;
                it = running.erase(it);
            } else {
                ++it;
            }
        }
        if (running.empty())
            m_animating.erase(std::find(m_animating.begin(), m_animating.end(), view));
    }
    // Blocks whose animations all ended (or were taken over), and those that had nothing to
    // animate once their time is over.
    std::vector<std::shared_ptr<Group>> stopped;
    for (const auto& g : m_groups) {
        const int64_t end = g->nStart + static_cast<int64_t>(std::llround((g->dDelay + g->dDuration) * 1e6));
        if (g->nRunning == 0 && (!g->bFinished || now >= end))
            stopped.push_back(g);
    }
    // Reported only after the search, since a handler may commit new blocks and so change
    // m_groups.
    for (const auto& g : stopped)
        finishGroup(g);
}

// The group is marked and leaves m_groups before its callbacks run, so a callback that calls
// update again cannot cause a second report. The delegate hears before the handler.
void Animator::finishGroup(const std::shared_ptr<Group>& group)
{
    if (group->bReported)
        return;
    group->bReported = true;
    m_groups.erase(std::remove(m_groups.begin(), m_groups.end(), group), m_groups.end());
    if (group->pDelegate != nullptr)
        group->pDelegate->animationDidStop(group->sName, group->bFinished, group->pContext);
    if (group->handler)
        group->handler(group->sName, group->bFinished, group->pContext);
}

// Includes changes recorded in blocks that are not yet committed.
size_t Animator::runningCount() const
{
    size_t n = 0;
    for (View* view : m_animating)
        n += view->runningAnimations().size();
    return n;
}

// Must run before the view is destroyed, because m_animating holds a bare pointer to it. The
// blocks it took part in report false, at the first update after their other animations end.
void Animator::viewGone(View& view)
{
    for (auto& r : view.runningAnimations()) {
        --r.group->nRunning;
        r.group->bFinished = false;
    }
    view.runningAnimations().clear();
    m_animating.erase(std::remove(m_animating.begin(), m_animating.end(), &view), m_animating.end());
}

} // namespace platform::ui
