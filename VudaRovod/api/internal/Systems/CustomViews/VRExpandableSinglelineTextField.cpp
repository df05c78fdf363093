// Fields that grow with their text.
#include "CustomViews/VRExpandableSinglelineTextField.h"

#include "ControllerHelpers/VRDashboardScreen.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/Properties.h"
#include "ui/TextLayout.h"
#include "ui/Utf8.h"

#include <algorithm>
#include <cmath>

using namespace platform;
using namespace platform::ui;

// Makes a text field grow and shrink with its wrapped text by laying an inner text view over it.
// awakeFromNib measures the line height and builds the inner view, which from then on holds the
// text and takes the focus. Typed edits and setText both lead to resizeFor, which works out the
// new height, sets the frame and tells the delegate. The inner view rounds its content height up
// to whole lines.
const ClassInfo& VRTextView::staticClass()
{
    return defineClassOnce<VRTextView, TextView>("VRTextView");
}

const ClassInfo& VRExpandableSinglelineTextField::staticClass()
{
    return defineClassOnce<VRExpandableSinglelineTextField, TextField>(
        "VRExpandableSinglelineTextField", [](ClassInfo& cls) {
            addSetter(cls, "setMinLines:", &VRExpandableSinglelineTextField::setMinLines);
            addSetter(cls, "setMaxLines:", &VRExpandableSinglelineTextField::setMaxLines);
            addSetter(cls, "setText:", &VRExpandableSinglelineTextField::setText);
        });
}

namespace {
// Registered before main: interface files name the classes.
const bool s_bVRExpandableSinglelineTextFieldRegistered = (VRTextView::staticClass(), VRExpandableSinglelineTextField::staticClass(), true);

constexpr double kWidthMargin = 14.0;        // points of the content width the text may not use
constexpr double kHeightMargin = 7.0;        // points added to the text's height
constexpr double kLargeHeightMargin = 15.0;  // on a large screen
} // namespace

void VRTextView::setContentSize(Size size)
{
    // With 20-point lines, a height of 41 becomes 60 and 40 stays 40. The tiny subtraction keeps
    // rounding noise just above a whole number from adding a line.
    if (mLineHeight > 0)
        size.height = std::ceil(size.height / mLineHeight - 1e-9) * mLineHeight;
    TextView::setContentSize(size);
}

void VRTextView::setContentInset(const EdgeInsets&)
{
    // The caller's inset is ignored, so whatever is passed, the text keeps the same position.
    TextView::setContentInset({VRDashboardScreen::isLargeScreen() ? 0.0 : 3.0, 0, 3, 0});
}

VRExpandableSinglelineTextField::~VRExpandableSinglelineTextField()
{
    // The inner view is reference-counted and may outlive this field, so its borrowed pointer back
    // is cleared.
    if (mInternalTextView)
        mInternalTextView->setDelegate(nullptr);
}

void VRExpandableSinglelineTextField::awakeFromNib()
{
    (void)s_bVRExpandableSinglelineTextFieldRegistered;
    TextField::awakeFromNib();
    mLineHeight = layoutText(kMeasuredLine, font(), UNLIMITED_WIDTH, LineBreakMode::WordWrap, 1).size.height;
    // Both limits start at 0, and a maximum of 0 would cap the text's height at nothing.
    mMinLines = std::max(1, mMinLines);
    mMaxLines = std::max(1, mMaxLines);
    mShouldModifySize = true;
    // A repeated call replaces the earlier inner view instead of stacking another.
    if (mInternalTextView)
        mInternalTextView->removeFromSuperview();
    mInternalTextView = View::make<VRTextView>(bounds());
    mInternalTextView->setBackgroundColour(Colour::clear());
    mInternalTextView->setOpaque(false);
    mInternalTextView->setFont(Font::make(font().face(), font().pointSize()));
    mInternalTextView->setLineHeight(mLineHeight);
    mInternalTextView->setContentInset({});
    // Lets the inner view follow when resizeFor changes the field's height.
    mInternalTextView->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    mInternalTextView->setDelegate(this);
    addSubview(mInternalTextView.get());
}

std::string VRExpandableSinglelineTextField::text() const
{
    return mInternalTextView ? mInternalTextView->text() : TextField::text();
}

void VRExpandableSinglelineTextField::setText(const std::string& text)
{
    // Until awakeFromNib has run there is no inner view, so the base field holds the text and no
    // resizing happens.
    if (!mInternalTextView) {
        TextField::setText(text);
        return;
    }
    mInternalTextView->setText(text);
    resizeFor(mInternalTextView->text());
}

bool VRExpandableSinglelineTextField::canBecomeFirstResponder() const
{
    return mInternalTextView ? mInternalTextView->canBecomeFirstResponder() : TextField::canBecomeFirstResponder();
}

bool VRExpandableSinglelineTextField::becomeFirstResponder()
{
    return mInternalTextView ? mInternalTextView->becomeFirstResponder() : TextField::becomeFirstResponder();
}

bool VRExpandableSinglelineTextField::resignFirstResponder()
{
    return mInternalTextView ? mInternalTextView->resignFirstResponder() : TextField::resignFirstResponder();
}

bool VRExpandableSinglelineTextField::shouldChangeTextInRange(TextView& view, TextRange range, const std::string& replacement)
{
    // The view still holds the old text here, so the edited text is built by hand. The range is
    // applied to code points, not bytes, and clamped: location 5 in "abc" becomes 3 with length 0,
    // so the replacement is appended.
    std::u32string chars = decodeUtf8(view.text());
    const size_t start = std::min(range.location, chars.size());
    const size_t length = std::min(range.length, chars.size() - start);
    chars.replace(start, length, decodeUtf8(replacement));
    resizeFor(encodeUtf8(chars));
    return true;
}

void VRExpandableSinglelineTextField::resizeFor(const std::string& text)
{
    if (!mShouldModifySize || !mInternalTextView)
        return;
    // The floor of 1 keeps the wrapping width positive in a very narrow view: 200 gives 186, while
    // 10 would give -4.
    const double width = std::max(1.0, mInternalTextView->bounds().size.width - kWidthMargin);
    // The added space means that empty text still has a character to measure.
    const Size measured = measureText(text + " ", mInternalTextView->font(), {width, UNLIMITED_WIDTH}, LineBreakMode::WordWrap);
    double height = std::min(measured.height, mMaxLines * mLineHeight);
    // Applied after the cap, so the minimum wins if the limits conflict. With 20-point lines, a
    // maximum of 4 and text measuring 120, the height is 80, then 87 with the ordinary margin.
    height = std::max(height, mMinLines * mLineHeight);
    height += VRDashboardScreen::isLargeScreen() ? kLargeHeightMargin : kHeightMargin;
    Rect f = frame();
    f.size.height = height;
    setFrame(f);
    // Told after the frame is set, even when the height came out unchanged.
    if (mDelegate != nullptr)
        mDelegate->multilineTextFieldDidResize(*this);
}
