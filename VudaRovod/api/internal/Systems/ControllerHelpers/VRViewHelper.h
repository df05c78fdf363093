// Walks over a screen's view tree: views by tag and class, the first scroll view, the first
// responder, the text fields' delegates and return keys, the tight size of the subviews.
#pragma once

#include "ui/ScrollView.h"
#include "ui/TextField.h"
#include "ui/TextView.h"
#include "ui/View.h"

namespace VRViewHelper {

// The view itself when its tag matches, else the first match depth-first through the subviews
// in order; null when none (or for a null view).
platform::ui::View* findViewByTag(platform::ui::View* view, int tag);
// The view itself or its nearest ancestor of the class (subclasses count); null when none.
platform::ui::View* findSuperviewByClass(platform::ui::View* view, const platform::ClassInfo& cls);
// The view itself when it is a scroll view, else the first one depth-first; null when none.
platform::ui::ScrollView* findFirstScrollView(platform::ui::View* view);
// Depth-first from the view itself: the first view that is the first responder is told to
// resign; false when there is none.
bool resignFirstResponder(platform::ui::View* view);
// Every text field and text view below the view (not the view itself), at any depth, that has no
// delegate gets the one given; fields that have one keep it. Null delegates are not given.
void setAsDelegateForAllTextFields(platform::ui::TextFieldDelegate* fieldDelegate,
                                   platform::ui::TextViewDelegate* textViewDelegate, platform::ui::View* view);
// The views tagged 1, 2, 3... until a tag has no view: each text field gets the Next key and is
// remembered; any other tagged view forgets the remembered field. The remembered field at the end
// gets the given key.
void setReturnKeyForAllTextFields(platform::ui::ReturnKeyType returnKeyType, platform::ui::View* view);
// The largest x + width and y + height over the direct subviews (zero for none or null).
platform::ui::Size sizeThatFitsTight(const platform::ui::View* view);
// A page's own view: in the dashboard's frame a page's view is the frame's wrapper, whose whole
// area the frame draws its border over, around the view the page made; else the view itself.
platform::ui::View* framedPageView(platform::ui::View* view);

} // namespace VRViewHelper
