// Animations on the toolkit's clock: named blocks with a duration, a delay and a timing curve,
// in which changes of a view's frame, bounds, centre, transform, alpha and background colour
// are drawn moving from where they were to their new values while the model takes the new value
// at once. A delegate hears when each block stops, with finished false when a later animation
// took one of its properties over.
#pragma once

#include "ui/Colour.h"
#include "ui/Geometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace platform::ui {

class View;

// The timing curves as cubic Bézier curves from (0, 0) to (1, 1):
// EaseInOut (0.42, 0) (0.58, 1), EaseIn (0.42, 0) (1, 1), EaseOut (0, 0) (0.58, 1), Linear.
enum class AnimationCurve { EaseInOut = 0, EaseIn, EaseOut, Linear };

// The curve's progress (0..1) at a share of the duration (0..1).
double animationCurveValue(AnimationCurve curve, double t);

// Told when a block stops. name and context are those given to beginAnimations.
class AnimationDelegate {
public:
    virtual ~AnimationDelegate() = default;
    virtual void animationDidStop(const std::string& name, bool bFinished, void* pContext) = 0;
};

class Animator {
public:
    using StopHandler = std::function<void(const std::string& name, bool bFinished, void* pContext)>;

    static Animator& shared();

    // Opens a block (blocks nest; the settings go to the innermost). Changes made until the
    // matching commitAnimations() animate with its settings.
    void beginAnimations(const std::string& name = "", void* pContext = nullptr);
    void setAnimationDuration(double seconds);  // default 0.2
    void setAnimationDelay(double seconds);     // default 0
    void setAnimationCurve(AnimationCurve curve);  // default EaseInOut
    // Start from what is drawn now, rather than from the model's old value.
    void setAnimationBeginsFromCurrentState(bool b);
    // Borrowed; must outlive the block's end.
    void setAnimationDelegate(AnimationDelegate* delegate);
    void setAnimationDidStopHandler(StopHandler handler);
    void commitAnimations();
    // A block around the changes, with a completion told whether it finished.
    static void animate(double seconds, const std::function<void()>& changes,
                        std::function<void(bool)> completion = {}, double delay = 0.0,
                        AnimationCurve curve = AnimationCurve::EaseInOut);

    // While disabled, changes inside blocks apply at once (blocks still report).
    void setAnimationsEnabled(bool b) { m_bEnabled = b; }
    bool areAnimationsEnabled() const { return m_bEnabled; }
    bool isRecording() const { return !m_open.empty() && m_bEnabled; }

    // Ends the animations that are over and tells the delegates of blocks that stopped. The
    // compositor calls it before each frame; tests call it after moving the clock.
    void update();
    // Animations still running, over all views.
    size_t runningCount() const;

    struct Group;
    // The view property animation records (used by View).
    enum class Property { Center, Bounds, Transform, Alpha, Background };
    using Value = std::variant<Point, Rect, AffineTransform, double, Colour>;
    struct Running {
        Property property;
        Value from;
        Value to;
        std::shared_ptr<Group> group;
    };
    // Records the change of a view's property inside the open block.
    void record(View& view, Property property, const Value& presentation, const Value& oldModel, const Value& newModel);
    // The value drawn now for one running animation.
    Value valueNow(const Running& running) const;
    // A view that goes away takes its animations along.
    void viewGone(View& view);

private:
    Animator() = default;
    void finishGroup(const std::shared_ptr<Group>& group);

    std::vector<std::shared_ptr<Group>> m_open;     // innermost last
    std::vector<std::shared_ptr<Group>> m_groups;   // committed, not yet reported
    std::vector<View*> m_animating;                 // borrowed; views with running animations
    bool m_bEnabled = true;
};

struct Animator::Group {
    std::string sName;
    void* pContext = nullptr;  // borrowed, handed back untouched
    double dDuration = 0.2;    // seconds
    double dDelay = 0.0;       // seconds
    AnimationCurve curve = AnimationCurve::EaseInOut;
    bool bFromCurrent = false;
    AnimationDelegate* pDelegate = nullptr;  // borrowed
    StopHandler handler;
    int64_t nStart = 0;        // microseconds on the toolkit clock, set at commit
    bool bCommitted = false;
    int nRunning = 0;          // property animations still running
    bool bFinished = true;     // false once one was taken over
    bool bReported = false;
};

} // namespace platform::ui
