// View tree walks.
#include "ControllerHelpers/VRViewHelper.h"

#include "Session/VRByName.h"
#include "objects/Selector.h"

#include <algorithm>

using namespace platform::ui;

namespace VRViewHelper {

// Walks view trees recursively, mostly depth-first with a parent tested before its children, and
// stops at the first match. The functions keep no state between calls and accept a null view, so
// callers can pass a lookup's result straight on. Those that change views work on the live tree:
// they hand out delegates, set return keys or end editing.
View* findViewByTag(View* view, int tag)
{
    if (view == nullptr)
        return nullptr;
    if (view->tag() == tag)
        return view;
    for (const platform::Ref<View>& sub : view->subviews())
        if (View* found = findViewByTag(sub.get(), tag))
            return found;
    return nullptr;
}

View* findSuperviewByClass(View* view, const platform::ClassInfo& cls)
{
    for (; view != nullptr; view = view->superview())
        if (view->isKindOf(cls))
            return view;
    return nullptr;
}

ScrollView* findFirstScrollView(View* view)
{
    if (view == nullptr)
        return nullptr;
    // The outermost scroll view on a branch wins, because the walk does not go below a match.
    if (auto* scroll = dynamic_cast<ScrollView*>(view))
        return scroll;
    for (const platform::Ref<View>& sub : view->subviews())
        if (ScrollView* found = findFirstScrollView(sub.get()))
            return found;
    return nullptr;
}

bool resignFirstResponder(View* view)
{
    if (view == nullptr)
        return false;
    if (view->isFirstResponder()) {
        view->resignFirstResponder();
        // True means that a first responder was found and told to resign; whether it agreed is not
        // checked.
        return true;
    }
    for (const platform::Ref<View>& sub : view->subviews())
        if (resignFirstResponder(sub.get()))
            return true;
    return false;
}

void setAsDelegateForAllTextFields(TextFieldDelegate* fieldDelegate, TextViewDelegate* textViewDelegate, View* view)
{
    if (view == nullptr)
        return;
    // The loop runs over a copy of the list, which also holds a reference to each subview, so a
    // change to the list during the walk cannot invalidate the iteration.
    for (const platform::Ref<View>& sub : std::vector<platform::Ref<View>>(view->subviews())) {
        if (auto* field = dynamic_cast<TextField*>(sub.get())) {
            if (field->delegate() == nullptr && fieldDelegate != nullptr)
                field->setDelegate(fieldDelegate);
        } else if (auto* textView = dynamic_cast<TextView*>(sub.get())) {
            if (textView->delegate() == nullptr && textViewDelegate != nullptr)
                textView->setDelegate(textViewDelegate);
        }
        // The walk goes on below text fields and text views too, since they can have subviews of
        // their own.
        setAsDelegateForAllTextFields(fieldDelegate, textViewDelegate, sub.get());
    }
}

void setReturnKeyForAllTextFields(ReturnKeyType returnKeyType, View* view)
{
    if (view == nullptr)
        return;
    TextField* remembered = nullptr;
    // The tags must run from 1 without a gap: with fields tagged 1, 2 and 4, the search ends at 3
    // and field 4 is not touched.
    for (int tag = 1;; ++tag) {
        View* tagged = view->viewWithTag(tag);
        if (tagged == nullptr)
            break;
        if (auto* field = dynamic_cast<TextField*>(tagged)) {
            field->setReturnKeyType(ReturnKeyType::Next);
            remembered = field;
        } else {
            // If fields 1 and 2 are followed by a button tagged 3, nothing is remembered at the
            // end, so field 2 keeps the Next key.
            remembered = nullptr;
        }
    }
    if (remembered != nullptr)
        remembered->setReturnKeyType(returnKeyType);
}

Size sizeThatFitsTight(const View* view)
{
    Size size{0, 0};
    if (view == nullptr)
        return size;
    for (const platform::Ref<View>& sub : view->subviews()) {
        const Rect frame = sub->frame();
        // The size is measured from the view's origin, not from the leftmost subview: one at x 10
        // with width 300 gives 310. Starting at zero means subviews at negative positions cannot
        // make the result negative.
        size.width = std::max(size.width, frame.origin.x + frame.size.width);
        size.height = std::max(size.height, frame.origin.y + frame.size.height);
    }
    return size;
}

View* framedPageView(View* view)
{
    // By name: the frame's views belong to the dashboard's screens, above this library.
    if (VRByName::isKindOf(view, "VRFramedContentWrapperView") && view->respondsTo(platform::Selector::named("wrappedView")))
        if (auto* wrapped = dynamic_cast<View*>(view->perform("wrappedView").get()))
            return wrapped;
    // A wrapper that answers with null or with something that is not a view also ends here, so the
    // caller then gets the wrapper itself.
    return view;
}

} // namespace VRViewHelper
