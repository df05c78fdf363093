// The news ticker strip.
#include "TabbedDashboard/VRTickerView.h"

#include "ImageManagement/VRImageLoader.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/Animation.h"
#include "ui/Font.h"

using namespace platform;
using namespace platform::ui;

// Shows a strip with a bar, a clipping area and a close button, and slides one message label
// across it. Both initWithDelegate and applyInterfaceDefaults build the subviews through
// _commonInit. setText holds mScrollInProgress until the animation's stop handler reaches
// scrollFinished, which releases the strip and tells the delegate, who can then supply the next
// message.
const ClassInfo& VRTickerView::staticClass()
{
    return defineClassOnce<VRTickerView, View>("VRTickerView");
}

namespace {
// The loader finds it as the "Ticker" view.
const bool s_bVRTickerViewRegistered = (VRTickerView::staticClass(), true);

// "IPad" on a large screen, else nothing.
std::string sizeSuffix()
{
    // Goes in before the extension, as in "VRTickerBarIPad.png" or "VRTickerBar.png".
    return VudaRovod::isLargeScreen() ? "IPad" : "";
}
} // namespace

Ref<VRTickerView> VRTickerView::initWithDelegate(VRTickerViewDelegate* delegate, const Rect& frame)
{
    (void)s_bVRTickerViewRegistered;
    Ref<VRTickerView> ticker = View::make<VRTickerView>(frame);
    ticker->_commonInit();
    ticker->setDelegate(delegate);
    return ticker;
}

void VRTickerView::applyInterfaceDefaults()
{
    View::applyInterfaceDefaults();
    _commonInit();
}

VRTickerView::~VRTickerView()
{
    mDelegate = nullptr;
}

void VRTickerView::_commonInit()
{
    setBackgroundColour(Colour::clear());
    const Rect b = bounds();
    const Ref<Image> closeImage = VRImageLoader::loadImage("VRTickerClose" + sizeSuffix() + ".png");
    // A missing close image counts as zero width: the bar then spans the whole strip and the
    // button has no width.
    const double closeWidth = closeImage ? closeImage->size().width : 0.0;

    Ref<Image> barImage = VRImageLoader::loadImage("VRTickerBar" + sizeSuffix() + ".png");
    mBackgroundView = View::make<ImageView>({b.origin.x, b.origin.y, b.size.width - closeWidth, b.size.height});
    if (barImage)
        mBackgroundView->setImage(barImage->stretchable(40, 0));
    addSubview(mBackgroundView.get());

    const bool bLarge = VudaRovod::isLargeScreen();
    // Both layouts leave 29 points free on the right (63 - 34 and 54 - 25). On a small screen a
    // strip 320 wide gets a crop view from 25 to 291.
    mCropView = View::make<View>({bLarge ? 34.0 : 25.0, 0, frame().size.width - (bLarge ? 63.0 : 54.0), b.size.height});
    mCropView->setClipsToBounds(true);
    mCropView->setBackgroundColour(Colour::clear());
    addSubview(mCropView.get());

    mXButton = Button::withType(ButtonType::Custom);
    mXButton->setFrame({b.size.width - closeWidth, b.origin.y, closeWidth, b.size.height});
    mXButton->setAutoresizingMask(FlexibleLeftMargin | FlexibleRightMargin);
    mXButton->setNormalImage(closeImage);
    // The handler reads mDelegate at the press, so a delegate changed after setup is respected. It
    // captures a plain this because a Ref would form a cycle with the button this view owns.
    mXButton->addHandler(
        [this](Control&, ControlEvent) {
            if (mDelegate != nullptr)
                mDelegate->onXPressed();
        },
        TouchUpInside);
    addSubview(mXButton.get());
}

std::string VRTickerView::text() const
{
    return mLabel ? mLabel->text() : std::string();
}

void VRTickerView::setText(const std::string& text)
{
    if (mScrollInProgress)
        return;  // this message is skipped
    mScrollInProgress = true;
    if (mLabel)
        mLabel->removeFromSuperview();

    // This is the full strip's width, while the label sits in the narrower crop view, so the text
    // starts out of sight beyond the crop view's right edge.
    const double tickerWidth = bounds().size.width;
    const double height = bounds().size.height;
    mLabel = View::make<Label>({0, 0, 0, height});
    Ref<Font> font = Font::italicSystemFont(kFontSize);
    mLabel->setFont(font ? font : Font::systemFont(kFontSize));
    mLabel->setBackgroundColour(Colour::clear());
    mLabel->setTextColour(Colour::white());
    mLabel->setShadowColour(Colour::grey(0.5));
    mLabel->setShadowOffset({0, -1});
    mLabel->setText(text);
    // The huge width keeps the limit from wrapping or shortening the text, so its full one-line
    // width is measured.
    const double textWidth = mLabel->sizeThatFits({1.0e6, height}).width;
    mLabel->setFrame({tickerWidth, 0, textWidth, height});
    mCropView->addSubview(mLabel.get());

    // Duration grows with the distance, keeping the speed constant: text 205 wide on a strip 320
    // wide takes 525 / 75 = 7 seconds.
    mScrollSeconds = scrollSecondsFor(textWidth, tickerWidth);
    Animator& animator = Animator::shared();
    animator.beginAnimations(kScrollAnimation);
    animator.setAnimationDuration(mScrollSeconds);
    animator.setAnimationCurve(AnimationCurve::Linear);
    // The handler's references keep the view and the label alive until the animation stops.
    const Ref<VRTickerView> keep(this);
    const Ref<Label> label = mLabel;
    animator.setAnimationDidStopHandler([keep, label](const std::string&, bool, void*) {
        // A stop reported for an earlier label must not end the scroll of a newer one.
        if (keep->mLabel == label)
            keep->scrollFinished();
    });
    // Set between begin and commit, so this is the move that animates; the frame given before
    // beginAnimations is its start.
    mLabel->setFrame({-textWidth, 0, textWidth, height});
    animator.commitAnimations();
}

void VRTickerView::scrollFinished()
{
    // Cleared before the delegate is told, because a setText called from textFinishedScrolling
    // would otherwise be dropped.
    mScrollInProgress = false;
    if (mLabel)
        mLabel->removeFromSuperview();  // kept for text() until the next message
    if (mDelegate != nullptr)
        mDelegate->textFinishedScrolling();
}
