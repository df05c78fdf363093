// Number badges.
#include "CustomViews/VRBadgeView.h"

#include "CustomViews/VRCountText.h"

#include "ImageManagement/VRImageLoader.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/Font.h"

#include <cmath>
#include <cstdlib>

using namespace platform;
using namespace platform::ui;

// Shows a number on a stretchable shape made of two end caps, a centre image and a label.
// commonInit builds these parts, called from badgeWithImages for badges made in code and from
// awakeFromNib in the coloured subclasses. setValue and setCount both go through setValueText,
// which stores the count, resizes the badge to the text and hides it for "0". Until commonInit has
// run there is no label, so a new text changes only the count and the visibility.
const ClassInfo& VRBadgeView::staticClass()
{
    return defineClassOnce<VRBadgeView, View>("VRBadgeView");
}

const ClassInfo& VRRedBadgeView::staticClass()
{
    return defineClassOnce<VRRedBadgeView, VRBadgeView>("VRRedBadgeView");
}

const ClassInfo& VRGreenBadgeView::staticClass()
{
    return defineClassOnce<VRGreenBadgeView, VRBadgeView>("VRGreenBadgeView");
}

namespace {
// Registered before main: interface files name the badges.
const bool s_bVRBadgeViewRegistered = (VRRedBadgeView::staticClass(), VRGreenBadgeView::staticClass(), true);
} // namespace

void VRBadgeView::loadColour(const char* colour, Ref<Image>& left, Ref<Image>& right, Ref<Image>& centre)
{
    const std::string name = colour;
    left = VRImageLoader::loadImage("VRBadgeLeft" + name + ".png");
    right = VRImageLoader::loadImage("VRBadgeRight" + name + ".png");
    centre = VRImageLoader::loadImage("VRBadgeCenter" + name + ".png");
}

Ref<VRBadgeView> VRBadgeView::badgeWithImages(const Ref<Image>& left, const Ref<Image>& right, const Ref<Image>& centre)
{
    auto badge = View::make<VRBadgeView>({{0, 0}, minimumSize()});
    badge->commonInit(left, right, centre);
    return badge;
}

Ref<VRBadgeView> VRBadgeView::redBadge()
{
    Ref<Image> left, right, centre;
    loadColour("Red", left, right, centre);
    return badgeWithImages(left, right, centre);
}

Ref<VRBadgeView> VRBadgeView::greenBadge()
{
    Ref<Image> left, right, centre;
    loadColour("Green", left, right, centre);
    return badgeWithImages(left, right, centre);
}

// Lays the parts out from the current bounds, so the badge needs its size before this call; the
// autoresizing masks then keep the caps at the ends while the centre and the label stretch. A null
// image is accepted: a missing cap takes no width and a missing centre uses the full height.
void VRBadgeView::commonInit(const Ref<Image>& left, const Ref<Image>& right, const Ref<Image>& centre)
{
    (void)s_bVRBadgeViewRegistered;
    // Taken off first so that a repeated call replaces the parts instead of stacking new ones over
    // them; on the first call all four are null.
    for (View* old : {static_cast<View*>(mLeftCap.get()), static_cast<View*>(mRightCap.get()),
                      static_cast<View*>(mCenter.get()), static_cast<View*>(mValueLabel.get())})
        if (old != nullptr)
            old->removeFromSuperview();
    setBackgroundColour(Colour::clear());
    setOpaque(false);
    setUserInteractionEnabled(false);
    const Size size = bounds().size;
    const Size leftSize = left ? left->size() : Size{};
    const Size rightSize = right ? right->size() : Size{};
    const double centreHeight = centre ? centre->size().height : size.height;
    const double y = std::floor((size.height - centreHeight) / 2);

    mLeftCap = View::make<ImageView>({{0, y}, leftSize});
    mLeftCap->setImage(left);
    mLeftCap->setAutoresizingMask(FlexibleRightMargin | FlexibleTopMargin | FlexibleBottomMargin);
    mRightCap = View::make<ImageView>({{size.width - rightSize.width, y}, rightSize});
    mRightCap->setImage(right);
    mRightCap->setAutoresizingMask(FlexibleLeftMargin | FlexibleTopMargin | FlexibleBottomMargin);
    mCenter = View::make<ImageView>({leftSize.width, y, size.width - leftSize.width - rightSize.width, centreHeight});
    mCenter->setImage(centre);
    mCenter->setContentMode(ContentMode::ScaleToFill);
    mCenter->setAutoresizingMask(FlexibleWidth | FlexibleHeight | FlexibleTopMargin | FlexibleBottomMargin);

    // The label reaches a quarter of the way into the caps. With caps 10 wide in a badge 30 wide
    // the inset is floor(7.5) = 7 and the label is 16 wide, 3 points over each cap.
    const double inset = std::floor(0.75 * leftSize.width);
    mValueLabel = View::make<Label>({inset, -1, size.width - 2 * inset, centreHeight});
    mValueLabel->setFont(Font::boldSystemFont(14));
    mValueLabel->setTextColour(Colour::white());
    mValueLabel->setBackgroundColour(Colour::clear());
    mValueLabel->setOpaque(false);
    mValueLabel->setTextAlignment(TextAlignment::Center);
    mValueLabel->setText("0");
    mValueLabel->setAutoresizingMask(FlexibleWidth | FlexibleHeight);

    addSubview(mLeftCap.get());
    addSubview(mRightCap.get());
    addSubview(mCenter.get());
    addSubview(mValueLabel.get());
    // Matches the label's starting "0", which setValueText hides as well.
    setHidden(true);
}

void VRBadgeView::setFrame(const Rect& frameIn)
{
    // The minimum is applied after the rectangle is standardized, and raising a size leaves the
    // origin alone, so a frame that is too small grows to the right and down.
    Rect frame = frameIn.standardized();
    frame.size.width = std::max(frame.size.width, minimumSize().width);
    frame.size.height = std::max(frame.size.height, minimumSize().height);
    View::setFrame(frame);
}

void VRBadgeView::setValue(int value)
{
    setValueText(std::to_string(value));
}

void VRBadgeView::setCount(uint64_t count)
{
    setValueText(VRCountText::badge(count));
    // Must follow setValueText, which overwrites mCount with the number parsed from the displayed
    // text; this puts the exact count back.
    mCount = count;
}

int VRBadgeView::value() const
{
    // Reads the displayed text, not mCount. atoi stops at the first character that is not part of
    // a number, so a text such as "12+" would give 12.
    return mValueLabel ? std::atoi(mValueLabel->text().c_str()) : 0;
}

void VRBadgeView::setValueText(const std::string& text)
{
    mCount = VRCountText::parse(text);
    if (mValueLabel) {
        // The label stretches with the badge, so widening the badge by the difference makes the
        // text fit. For a label 16 wide and a text 25 wide the difference is 9: the left edge
        // moves by ceil(4.5) = 5 and the width grows by 9, keeping the centre within half a point.
        // A shorter text gives a negative difference and shrinks the badge, down to the minimum
        // set in setFrame.
        const double difference = mValueLabel->font().widthOf(text) - mValueLabel->bounds().size.width;
        Rect f = frame();
        f.origin.x -= std::ceil(difference / 2);
        f.size.width += difference;
        setFrame(f);
        mValueLabel->setText(text);
    }
    setHidden(text == "0");
}

void VRRedBadgeView::awakeFromNib()
{
    VRBadgeView::awakeFromNib();
    Ref<Image> left, right, centre;
    loadColour("Red", left, right, centre);
    // Resets the text to "0" and hides the badge, so a number to be shown has to be set after
    // this.
    commonInit(left, right, centre);
}

void VRGreenBadgeView::awakeFromNib()
{
    VRBadgeView::awakeFromNib();
    Ref<Image> left, right, centre;
    loadColour("Green", left, right, centre);
    commonInit(left, right, centre);
}
