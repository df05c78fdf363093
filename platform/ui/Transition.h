// Layer transitions: a change of a view's subviews shown arriving by a fade, or with the new
// content moving in over the old, pushing it out, or the old moving away to reveal the new, from
// either side, top or bottom. Runs on the toolkit clock with a duration and a timing curve; a
// delegate hears when it stops, as with animation blocks.
#pragma once

#include "ui/Animation.h"
#include "ui/View.h"

#include <functional>
#include <string>

namespace platform::ui {

enum class TransitionType { Fade = 0, MoveIn, Push, Reveal };
// Where the new content comes from (for Reveal: the side the old content leaves from).
enum class TransitionSubtype { FromRight = 0, FromLeft, FromTop, FromBottom };

struct Transition {
    TransitionType type = TransitionType::Fade;
    TransitionSubtype subtype = TransitionSubtype::FromRight;
    double duration = 0.25;                       // seconds
    AnimationCurve curve = AnimationCurve::Linear;
    std::string name;                             // handed to the delegate
    void* pContext = nullptr;                     // borrowed, handed back untouched
    AnimationDelegate* pDelegate = nullptr;       // borrowed; must outlive the transition
    std::function<void(bool)> completion;         // told whether it finished

    // Makes the changes to view's subviews at once and shows them by this transition: the
    // subviews the changes removed stay drawn, untouchable, until they have left.
    void apply(View& view, const std::function<void()>& changes) const;
};

extern const char* const TRANSITION_TYPE_NAMES[4];
extern const char* const TRANSITION_SUBTYPE_NAMES[4];

} // namespace platform::ui
