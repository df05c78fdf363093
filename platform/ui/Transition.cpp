// Layer transitions.
#include "ui/Transition.h"

#include <algorithm>
#include <vector>

namespace platform::ui {

// Swaps a view's subviews and animates from the old set to the new. apply lists the subviews
// before and after running the caller's changes, and the difference tells which left and which
// came. Those that left go into a temporary holder, the ghost; those that came get a starting
// alpha or place for a fade, move in or push. One animation block then takes both to their ends,
// and its stop handler clears the ghost away before telling the delegate and the completion.
const char* const TRANSITION_TYPE_NAMES[4] = {"fade", "moveIn", "push", "reveal"};
const char* const TRANSITION_SUBTYPE_NAMES[4] = {"fromRight", "fromLeft", "fromTop", "fromBottom"};

void Transition::apply(View& view, const std::function<void()>& changes) const
{
    // changes() may drop the last other reference to the view, which is used to the end of this
    // method.
    Ref<View> keep(&view);
    // Copied, because subviews() returns a reference to the very list that changes() alters.
    const std::vector<Ref<View>> before = view.subviews();
    changes();
    const std::vector<Ref<View>> after = view.subviews();
    auto contains = [](const std::vector<Ref<View>>& list, const Ref<View>& v) {
        return std::find(list.begin(), list.end(), v) != list.end();
    };
    std::vector<Ref<View>> removed;
    std::vector<Ref<View>> added;
    // A view that changes() moved to another parent stays there; only those left without a parent
    // go into the ghost.
    for (const Ref<View>& v : before)
        if (!contains(after, v) && v->superview() == nullptr)
            removed.push_back(v);
    for (const Ref<View>& v : after)
        if (!contains(before, v))
            added.push_back(v);

    // The old content stays drawn in a holder with the view's own coordinates: above the new
    // content, except when the new content moves in over it.
    auto ghost = makeRef<View>();
    ghost->setUserInteractionEnabled(false);
    ghost->setOpaque(false);
    ghost->setFrame({0, 0, view.bounds().size.width, view.bounds().size.height});
    ghost->setBounds(view.bounds());
    ghost->setCenter({view.bounds().midX(), view.bounds().midY()});
    for (const Ref<View>& v : removed)
        ghost->addSubview(v.get());
    if (type == TransitionType::MoveIn)
        view.insertSubview(ghost.get(), 0);
    else
        view.addSubview(ghost.get());

    const Size size = view.bounds().size;
    Point towards;  // the direction the content travels, in points
    switch (subtype) {
    // For a view 320 wide, FromRight gives -320: new content centred at x 100 starts at 420 and
    // travels back to 100, while a pushed ghost goes from 160 to -160.
    case TransitionSubtype::FromRight: towards = {-size.width, 0}; break;
    case TransitionSubtype::FromLeft: towards = {size.width, 0}; break;
    case TransitionSubtype::FromTop: towards = {0, size.height}; break;
    case TransitionSubtype::FromBottom: towards = {0, -size.height}; break;
    }
    // Starting places of the new content, set before the block so that it animates from them.
    std::vector<double> alphas;
    for (const Ref<View>& v : added) {
        alphas.push_back(v->alpha());
        if (type == TransitionType::Fade)
            v->setAlpha(0.0);
        else if (type == TransitionType::MoveIn || type == TransitionType::Push)
            v->setCenter({v->center().x - towards.x, v->center().y - towards.y});
    }
    const Point ghostCentre = ghost->center();
    AnimationDelegate* delegate = pDelegate;
    const std::function<void(bool)> done = completion;
    Animator& animator = Animator::shared();
    animator.beginAnimations(name, pContext);
    animator.setAnimationDuration(duration);
    animator.setAnimationCurve(curve);
    // Captures copies and not this, so the Transition may be gone by the time the block stops.
    animator.setAnimationDidStopHandler([ghost, removed, delegate, done](const std::string& n, bool bFinished, void* context) {
        // A view put back into some parent while the transition ran is no longer in the ghost and
        // must stay where it is.
        for (const Ref<View>& v : removed)
            if (v->superview() == ghost.get())
                v->removeFromSuperview();
        ghost->removeFromSuperview();
        if (delegate != nullptr)
            delegate->animationDidStop(n, bFinished, context);
        if (done)
            done(bFinished);
    });
    for (size_t i = 0; i < added.size(); ++i) {
        View& v = *added[i];
        if (type == TransitionType::Fade)
            v.setAlpha(alphas[i]);
        else if (type == TransitionType::MoveIn || type == TransitionType::Push)
            v.setCenter({v.center().x + towards.x, v.center().y + towards.y});
    }
    if (type == TransitionType::Fade)
        ghost->setAlpha(0.0);
    else if (type == TransitionType::Push || type == TransitionType::Reveal)
        ghost->setCenter({ghostCentre.x + towards.x, ghostCentre.y + towards.y});
    animator.commitAnimations();
}

} // namespace platform::ui
