// Text views dressed as fields.
#include "CustomViews/VRMultilineTextField.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"

#include <cmath>

using namespace platform;
using namespace platform::ui;

// Keeps a rounded text field lying behind the text of a scrolling text view. The field is a
// subview, so scrolling would carry it off with the text; setBounds therefore calls followOffset
// after each change to put it back at the content offset. awakeFromNib builds the field, and until
// then followOffset does nothing.
const ClassInfo& VRMultilineTextField::staticClass()
{
    return defineClassOnce<VRMultilineTextField, TextView>("VRMultilineTextField");
}

namespace {
// Registered before main: interface files name the class.
const bool s_bVRMultilineTextFieldRegistered = (VRMultilineTextField::staticClass(), true);
constexpr double kTopInset = 4.0;  // points
} // namespace

void VRMultilineTextField::awakeFromNib()
{
    (void)s_bVRMultilineTextFieldRegistered;
    TextView::awakeFromNib();
    if (mBackgroundTextField)
        mBackgroundTextField->removeFromSuperview();
    mBackgroundTextField = View::make<TextField>({{0, 0}, bounds().size});
    mBackgroundTextField->setBorderStyle(BorderStyle::RoundedRect);
    mBackgroundTextField->setUserInteractionEnabled(false);
    mBackgroundTextField->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    // Index 0 puts the field under the other subviews, so it cannot cover them.
    insertSubview(mBackgroundTextField.get(), 0);
    followOffset();
    // Sends the current inset through the override, so a top of 8 becomes 4 while the other sides
    // keep their values.
    setContentInset(contentInset());
}

void VRMultilineTextField::followOffset()
{
    if (!mBackgroundTextField)
        return;
    const Point offset = contentOffset();
    // Whole points only: an offset of 10.6 places the field at 10.
    mBackgroundTextField->setFrame({{std::floor(offset.x), std::floor(offset.y)}, mBackgroundTextField->frame().size});
}

void VRMultilineTextField::setBounds(const Rect& bounds)
{
    TextView::setBounds(bounds);
    followOffset();
}

void VRMultilineTextField::setContentInset(const EdgeInsets& inset)
{
    EdgeInsets adjusted = inset;
    adjusted.top = kTopInset;
    TextView::setContentInset(adjusted);
}
