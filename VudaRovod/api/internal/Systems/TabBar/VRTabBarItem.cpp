// One tab of the social screens' tab bar.
#include "TabBar/VRTabBarItem.h"

#include "ControllerHelpers/VRNavigationController.h"
#include "CustomViews/VRCountText.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "TabBar/VRTabBar.h"
#include "TabBar/VRTabBarCategory.h"
#include "VudaRovod.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/Animation.h"
#include "ui/Font.h"

#include <cmath>
#include <cstdlib>

using namespace platform;
using namespace platform::ui;

// Builds and runs one tab: its button, pictures, label, divider and badge, and the screen it
// shows. build picks the subviews by the bar's style, and later methods branch on that style or
// test for the views it left out. A tap goes to the bar's showTab; setActive loads the screen if
// needed, places it under the bar, shows or hides it and updates the look. While the tab is
// disabled, taps and setActive do nothing. The item holds its screen until dropViewController or
// its own end, and clears the screen's link back to it in both cases.
const ClassInfo& VRTabBarItem::staticClass()
{
    return defineClassOnce<VRTabBarItem, View>("VRTabBarItem");
}

VRTabBarItem::~VRTabBarItem()
{
    // Pulse handlers hold this token weakly. Once it is gone, an animation that stops later leaves
    // the item alone.
    mAlive.reset();
    // The link is cleared only while it still names this item, since the screen may have been
    // given to another tab.
    if (mViewController && VRTabBarCategory::owningTabBarItem(*mViewController) == this)
        VRTabBarCategory::setOwningTabBarItem(*mViewController, nullptr);
}

Ref<VRTabBarItem> VRTabBarItem::itemWithParent(VRTabBar& parent, std::optional<std::string> viewControllerName,
                                               std::optional<std::string> disabledViewControllerName, const std::string& name,
                                               const Ref<Image>& activeImage, const Ref<Image>& inactiveImage,
                                               const Ref<Image>& disabledImage)
{
    // The frame starts as large as the whole bar; layoutSubviews later cuts it down to the tab's
    // own place.
    auto item = View::make<VRTabBarItem>({{0, 0}, parent.bounds().size});
    item->mParent = &parent;
    item->mViewControllerName = std::move(viewControllerName);
    item->mDisabledViewControllerName = std::move(disabledViewControllerName);
    item->mName = name;
    item->mActiveImage = activeImage;
    item->mInactiveImage = inactiveImage;
    item->mDisabledImage = disabledImage;
    item->mDisabled = false;
    // Has to come last, because it reads the parent, the name and the pictures set above.
    item->build();
    return item;
}

void VRTabBarItem::build()
{
    const VRTabBar& bar = *mParent;
    const Size size = bounds().size;
    setBackgroundColour(Colour::clear());
    setOpaque(false);

    mButton = View::make<Button>({{0, 0}, size});
    mButton->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    // Touching down lights the hit overlay, and leaving the button or letting go outside fades it.
    // Letting go inside does not fade it directly: that is left to setActive, which ends in
    // didCancelHit.
    mButton->addHandler([this](Control&, ControlEvent) { didHit(); }, TouchDown);
    mButton->addHandler([this](Control&, ControlEvent) { didTapTabItem(); }, TouchUpInside);
    mButton->addHandler([this](Control&, ControlEvent) { didCancelHit(); }, TouchUpOutside | TouchDragExit);

    // Style 2 lays the active picture, transparent at first, over the inactive one, so changing
    // tabs only fades the upper picture. It makes no hit overlay and no label, so code that uses
    // either must first test the style or the pointer.
    if (bar.style() == 2) {
        mBackgroundView = View::make<ImageView>({{0, 0}, size});
        mBackgroundView->setContentMode(ContentMode::Center);
        mBackgroundView->setImage(mInactiveImage);
        mImageView = View::make<ImageView>({{0, 0}, size});
        mImageView->setContentMode(ContentMode::Center);
        // The picture lies above the button, so it must let touches through to it.
        mImageView->setUserInteractionEnabled(false);
        mImageView->setAlpha(0);
        mImageView->setImage(mActiveImage);
        addSubview(mBackgroundView.get());
        addSubview(mButton.get());
        addSubview(mImageView.get());
    } else {
        // The background runs past the tab's right edge by the overlap; layoutSubviews leaves room
        // for this after the last tab.
        mBackgroundView = View::make<ImageView>({0, 0, size.width + bar.overlap(), size.height});
        mBackgroundView->setContentMode(ContentMode::ScaleToFill);
        mBackgroundView->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        mBackgroundView->setImage(Ref<Image>(bar.inactiveItemBackgroundImage()));
        mHitImageView = ImageView::withImage(Ref<Image>(bar.hitOverlayImage()));
        mHitImageView->setHidden(true);
        mImageView = View::make<ImageView>({0, 0, size.width, size.height - kImageInset});
        mImageView->setContentMode(ContentMode::Center);
        mImageView->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        mImageView->setUserInteractionEnabled(false);
        mImageView->setImage(mInactiveImage);
        mNameLabel = View::make<Label>({0, size.height - kLabelHeight, size.width, kLabelHeight});
        mNameLabel->setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
        mNameLabel->setBackgroundColour(Colour::clear());
        mNameLabel->setOpaque(false);
        mNameLabel->setText(mName);
        // The bar gives the alignment as an int, and the clamp keeps the cast within 0 to 2: a 5
        // becomes 2.
        mNameLabel->setTextAlignment(static_cast<TextAlignment>(std::clamp(bar.textAlignment(), 0, 2)));
        mNameLabel->setFont(Font::boldSystemFont(bar.style() == 0 ? 10 : 14));
        mNameLabel->setTextColour(bar.inactiveTextColor());
        mNameLabel->setShadowColour(bar.inactiveShadowColor());
        if (!bar.inactiveShadowColor().isClear())
            mNameLabel->setShadowOffset({0, 1});
        if (bar.style() == 1) {
            // In style 1 the label fills the tab instead of a strip along the bottom. The
            // padding's origin places it and the padding's size is the total taken off: 320 by 49
            // with padding {4, 2, 8, 4} and no overlap gives {4, 2, 312, 45}.
            const Rect padding = bar.labelPadding();
            mNameLabel->setFrame({padding.origin.x, padding.origin.y, size.width - padding.size.width + bar.overlap(),
                                  size.height - padding.size.height});
        }
        addSubview(mBackgroundView.get());
        addSubview(mButton.get());
        addSubview(mHitImageView.get());
        addSubview(mImageView.get());
        addSubview(mNameLabel.get());
    }
    const double dividerWidth = bar.dividerImage() != nullptr ? bar.dividerImage()->width() : 0.0;
    mBorderImageView = View::make<ImageView>({-1, 0, dividerWidth, size.height});
    mBorderImageView->setAutoresizingMask(FlexibleRightMargin | FlexibleHeight);
    mBorderImageView->setImage(Ref<Image>(bar.dividerImage()));
    addSubview(mBorderImageView.get());
    // Added last, so the badge lies above everything else built here.
    mBadgeView = VRBadgeView::redBadge();
    addSubview(mBadgeView.get());
}

void VRTabBarItem::layoutSubviews()
{
    if (mParent == nullptr)
        return;
    const VRTabBar& bar = *mParent;
    const int index = bar.indexOfItem(this);
    const int count = static_cast<int>(bar.items().size());
    double width = 0;
    double x = 0;
    if (bar.style() == 2) {
        // In style 2 each tab is as wide as its own active picture and starts where the earlier
        // pictures end. With a left padding of 10 and earlier pictures 60 and 70 wide, the third
        // tab starts at 140. A tab without an active picture takes no width.
        width = mActiveImage ? mActiveImage->width() : 0.0;
        x = bar.leftPadding();
        for (int i = 0; i < index; ++i)
            if (const Image* image = bar.items()[i]->activeImage())
                x += image->width();
    } else if (count > 0) {
        // The overlap is taken off once for the whole bar, for the last background's extra width.
        // A bar 320 wide with an overlap of 20, no paddings and five tabs gives 60 each; the last
        // tab starts at 240 and its background ends at 320. A negative index is placed like the
        // first tab.
        width = (bar.bounds().size.width - bar.leftPadding() - bar.rightPadding() - bar.overlap()) / count;
        x = std::max(index, 0) * width + bar.leftPadding();
    }
    // Rounding keeps the edges on whole points: three tabs across 320, without paddings or
    // overlap, are 107 wide and start at 0, 107 and 213.
    setFrame({std::round(x), 0, std::round(width), frame().size.height});
    // Read after setFrame, so that everything below is placed by the new size.
    const Size size = bounds().size;

    if (mOverlayView) {
        mOverlayView->setFrame(bounds());
        for (const Ref<View>& sub : mOverlayView->subviews())
            sub->setFrame({(size.width - sub->frame().size.width) / 2, -5, sub->frame().size.width, sub->frame().size.height});
        bringSubviewToFront(mOverlayView.get());
    }
    if (mHitImageView)
        mHitImageView->setCenter({size.width / 2, size.height / 2 - 5});
    const Image* image = mImageView->image();
    const Size imageSize = image != nullptr ? image->size() : Size{};
    const double imageX = std::round(size.width / 2 - imageSize.width / 2);
    // The picture keeps its own size and is only moved. In style 0, a picture 30 high in a tab 49
    // high lands at round(7.5) - 5 = 3, which leaves room for the label below.
    if (bar.style() == 1)
        mImageView->setFrame({imageX, std::round((size.height - imageSize.height - kImageInset) / 2), imageSize.width, imageSize.height});
    else if (bar.style() == 0)
        mImageView->setFrame({imageX, std::round((size.height - imageSize.height - 4) / 2) - 5, imageSize.width, imageSize.height});
    else if (bar.style() == 2) {
        mImageView->setFrame(bounds());
        mBackgroundView->setFrame(bounds());
    }

    const Size badge = mBadgeView->frame().size;
    const Point offset = bar.badgeOffset();
    Point centre = bar.placeBadgeTopRight() ? Point{size.width - badge.width / 2 + offset.x, badge.height / 2 + offset.y}
                                            : Point{size.width / 2 + offset.x, size.height / 2 + offset.y};
    // A centre on a half point gives a badge of odd size whole edges: 47.3 becomes 47.5, and a
    // badge 19 wide then runs from 38 to 57.
    centre = {std::floor(centre.x) + 0.5, std::floor(centre.y) + 0.5};
    mBadgeView->setCenter(centre);

    // A centred label takes the tab's full width, which replaces the side padding build gave it in
    // style 1. Other alignments keep that padding.
    if (mNameLabel && bar.textAlignment() == static_cast<int>(TextAlignment::Center)) {
        const Rect label = mNameLabel->frame();
        mNameLabel->setFrame({0, label.origin.y, size.width, label.size.height});
    }
}

void VRTabBarItem::loadViewControllerIfNeeded()
{
    if (!mViewControllerName || mViewController)
        return;
    // The choice is made only when a screen is loaded. If the approval changes later, a screen
    // already loaded stays until it is dropped.
    const std::string name = mDisabledViewControllerName && !VudaRovod::hasUserApprovedVarod() ? *mDisabledViewControllerName
                                                                                                : *mViewControllerName;
    // The delegate is asked before the loader. An answer holding a null Ref still counts as an
    // answer: the loader is not tried, the tab stays without a screen, and the delegate is asked
    // again next time.
    if (mParent != nullptr && mParent->delegate() != nullptr)
        if (std::optional<Ref<ViewController>> made = mParent->delegate()->loadViewController(*mParent, name, *this)) {
            mViewController = *made;
            return;
        }
    mViewController = VRControllerLoader::load(name, nullptr);
}

void VRTabBarItem::layOutScreenView()
{
    if (!mViewController || !mViewController->isViewLoaded() || mParent == nullptr || mParent->superview() == nullptr)
        return;
    // The screen gets the container's area above the bar: 480 high with a bar of 49 leaves 431.
    const Size area = mParent->superview()->bounds().size;
    mViewController->view()->setFrame({0, 0, area.width, area.height - mParent->frame().size.height});
}

void VRTabBarItem::setActive(bool bActive)
{
    // A disabled tab ignores hiding as well as showing, so a tab that should be hidden must be
    // made inactive before it is disabled.
    if (mDisabled)
        return;
    // Taken before mActive is overwritten. It lets a second setActive(true) leave a running pulse
    // alone instead of starting another.
    const bool bChanged = mActive != bActive;
    mActive = bActive;
    if (bActive) {
        loadViewControllerIfNeeded();
        if (mViewController) {
            mViewController->beginAppearanceTransition(true, false);
            View* screen = mViewController->view();
            screen->setHidden(false);
            // Inserted only while it has no superview, and below the bar so that it cannot cover
            // it. Later showings just unhide it.
            if (screen->superview() == nullptr && mParent != nullptr && mParent->superview() != nullptr)
                mParent->superview()->insertSubviewBelow(screen, mParent);
            mViewController->endAppearanceTransition();
        }
        showDecoration(true, bChanged);
    } else {
        showDecoration(false, false);
        if (mViewController) {
            mViewController->beginAppearanceTransition(false, false);
            // Hidden rather than removed, so the next showing needs neither a load nor an
            // insertion.
            mViewController->view()->setHidden(true);
            mViewController->endAppearanceTransition();
        }
    }
    // The cast also gives null when the tab has no screen.
    if (auto* navigation = dynamic_cast<VRNavigationController*>(mViewController.get()))
        navigation->setIsInHiddenTab(!bActive);
    layOutScreenView();
    didCancelHit();
}

void VRTabBarItem::fadeImage(double alpha)
{
    Animator& animator = Animator::shared();
    animator.beginAnimations();
    animator.setAnimationDuration(kFadeSeconds);
    // Starts from the alpha now on screen, so a fade that interrupts a pulse does not jump.
    animator.setAnimationBeginsFromCurrentState(true);
    mImageView->setAlpha(alpha);
    animator.commitAnimations();
}

void VRTabBarItem::showDecoration(bool bActive, bool bChanged)
{
    if (mParent == nullptr)
        return;
    const VRTabBar& bar = *mParent;
    // Must return here, since style 2 has no label for the lines below to colour.
    if (bar.style() == 2) {
        fadeImage(bActive ? 1 : 0);
        return;
    }
    mBackgroundView->setImage(Ref<Image>(bActive ? bar.activeItemBackgroundImage() : bar.inactiveItemBackgroundImage()));
    mImageView->setImage(bActive ? mActiveImage : mInactiveImage);
    mNameLabel->setTextColour(bActive ? bar.activeTextColor() : bar.inactiveTextColor());
    mNameLabel->setShadowColour(bActive ? bar.activeShadowColor() : bar.inactiveShadowColor());
    // A pulse may have left the picture dimmed, so a tab going inactive is brought back to full
    // alpha.
    if (!bActive)
        fadeImage(1);
    else if (bar.pulse() && bChanged)
        animatePulse();
}

void VRTabBarItem::animatePulse()
{
    // The new number retires any earlier chain of pulses. If a tab is hidden and shown again
    // before a half pulse ends, the old handler holds 1 while the counter is at 2, so it stops and
    // only the new chain goes on.
    pulse(true, ++mPulseGeneration);
}

// Runs one half of the pulse, down or up; its stop handler starts the opposite half, so the pulse
// repeats until the handler finds a reason to stop.
void VRTabBarItem::pulse(bool bDown, unsigned generation)
{
    Animator& animator = Animator::shared();
    animator.beginAnimations("pulse");
    animator.setAnimationDuration(kPulseSeconds);
    animator.setAnimationBeginsFromCurrentState(bDown);
    const std::weak_ptr<char> alive = mAlive;
    animator.setAnimationDidStopHandler([this, alive, bDown, generation](const std::string&, bool, void*) {
        // The token is tested first because the other two tests read members, which are gone once
        // the item is.
        if (alive.expired() || !mActive || generation != mPulseGeneration)
            return;
        pulse(!bDown, generation);
    });
    mImageView->setAlpha(bDown ? kPulseLowAlpha : 1.0);
    animator.commitAnimations();
}

void VRTabBarItem::addDisabledOverlay()
{
    // Disabling a tab twice must not stack two overlays.
    removeDisabledOverlay();
    mOverlayView = View::make(mBackgroundView->frame());
    mOverlayView->setBackgroundColour(Colour::grey(kDisabledOverlayWhite, kDisabledOverlayAlpha));
    mOverlayView->setOpaque(false);
    mOverlayView->setUserInteractionEnabled(false);
    if (mParent != nullptr && mParent->disabledOverlayIconImage() != nullptr) {
        auto icon = ImageView::withImage(Ref<Image>(mParent->disabledOverlayIconImage()));
        icon->setContentMode(ContentMode::Center);
        const Size iconSize = icon->frame().size;
        icon->setFrame({(mOverlayView->bounds().size.width - iconSize.width) / 2, 5, iconSize.width, iconSize.height});
        mOverlayView->addSubview(icon.get());
        // The icon stands in for the tab's picture; removeDisabledOverlay shows the picture again.
        mImageView->setHidden(true);
    }
    addSubview(mOverlayView.get());
}

void VRTabBarItem::removeDisabledOverlay()
{
    if (!mOverlayView)
        return;
    mOverlayView->removeFromSuperview();
    mOverlayView = nullptr;
    mImageView->setHidden(false);
}

void VRTabBarItem::setDisabled(bool bDisabled)
{
    mDisabled = bDisabled;
    if (mParent == nullptr)
        return;
    const VRTabBar& bar = *mParent;
    if (bDisabled) {
        if (bar.style() == 2) {
            mBackgroundView->setImage(mDisabledImage ? mDisabledImage : mInactiveImage);
            return;
        }
        mBackgroundView->setImage(Ref<Image>(bar.disabledItemBackgroundImage()));
        mNameLabel->setTextColour(bar.disabledTextColor());
        mNameLabel->setShadowColour(bar.disabledShadowColor());
        // A disabled picture of its own is enough to mark the tab; without one, the inactive
        // picture is used under a grey overlay.
        if (mDisabledImage) {
            mImageView->setImage(mDisabledImage);
        } else {
            mImageView->setImage(mInactiveImage);
            addDisabledOverlay();
        }
        return;
    }
    if (bar.style() == 2) {
        mBackgroundView->setImage(mInactiveImage);
        return;
    }
    removeDisabledOverlay();
    // setActive does nothing while the tab is disabled, so mActive still holds the state from
    // before and the matching look comes back. Passing false starts no new pulse.
    showDecoration(mActive, false);
}

void VRTabBarItem::setBadgeValue(const std::string& value)
{
    mBadgeView->setCount(VRCountText::parse(value));
}

void VRTabBarItem::didHit()
{
    if (mDisabled || !mHitImageView)
        return;
    mHitImageView->setHidden(false);
    // didCancelHit fades the overlay to 0 without hiding it, so unhiding alone would not bring it
    // back.
    mHitImageView->setAlpha(1);
}

void VRTabBarItem::didCancelHit()
{
    if (!mHitImageView)
        return;
    Animator& animator = Animator::shared();
    animator.beginAnimations("fadeTabBarHit");
    mHitImageView->setAlpha(0);
    animator.commitAnimations();
}

void VRTabBarItem::didTapTabItem()
{
    if (mDisabled || mParent == nullptr)
        return;
    // Keeps the item alive until showTab returns, in case the tab is let go while its own button's
    // handler is still running.
    const Ref<VRTabBarItem> keep(this);
    mParent->showTab(this);
}

void VRTabBarItem::dropViewController()
{
    if (!mViewController)
        return;
    // The local Ref keeps the screen alive while its link is cleared and its view removed. The
    // item is without a screen from here on, so the next setActive(true) loads one again.
    const Ref<ViewController> screen = std::move(mViewController);
    if (VRTabBarCategory::owningTabBarItem(*screen) == this)
        VRTabBarCategory::setOwningTabBarItem(*screen, nullptr);
    // The screen's view goes with it: a hidden view of a dropped screen would stay in the
    // container for good.
    if (screen->isViewLoaded())
        screen->view()->removeFromSuperview();
}
