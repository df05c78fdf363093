// One tab of a VRTabBar: a button over the tab's pictures, title and badge, and the screen the
// tab shows, loaded by its loader name the first time the tab becomes active and kept until it is
// unloaded. A tab without a screen name is a plain segment. While the player has not approved the
// service, a tab with a disabled-screen name loads that screen instead.
#pragma once

#include "CustomViews/VRBadgeView.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/View.h"
#include "ui/ViewController.h"

#include <memory>
#include <optional>
#include <string>

class VRTabBar;

class VRTabBarItem : public platform::ui::View {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kImageInset = 12.0;       // points below the picture for the title
    static constexpr double kLabelHeight = 20.0;       // points
    static constexpr double kFadeSeconds = 0.1;        // the picture's fade in and out
    static constexpr double kPulseSeconds = 1.75;      // each way
    static constexpr double kPulseLowAlpha = 0.5;
    static constexpr double kDisabledOverlayWhite = 47.0 / 255;
    static constexpr double kDisabledOverlayAlpha = 91.0 / 255;

    VRTabBarItem() = default;
    ~VRTabBarItem() override;

    // A tab of the bar (borrowed) laid out by the bar's style: the screen's loader name (none for
    // a segment), the title and the three pictures (any may be null).
    static platform::Ref<VRTabBarItem> itemWithParent(VRTabBar& parent, std::optional<std::string> viewControllerName,
                                                      std::optional<std::string> disabledViewControllerName,
                                                      const std::string& name, const platform::Ref<platform::ui::Image>& activeImage,
                                                      const platform::Ref<platform::ui::Image>& inactiveImage,
                                                      const platform::Ref<platform::ui::Image>& disabledImage);

    // Becoming active loads and shows the screen (and lights the tab); becoming inactive hides
    // the screen and keeps it. A disabled tab ignores both.
    void setActive(bool bActive);
    bool isActive() const { return mActive; }
    void setDisabled(bool bDisabled);
    bool isDisabled() const { return mDisabled; }
    // The badge shows the text's integer value (0 hides it).
    void setBadgeValue(const std::string& value);

    // Touch feedback and taps.
    void didHit();
    void didCancelHit();
    void didTapTabItem();
    // Fades the picture between full and half opacity, each way in 1.75 s, while active.
    void animatePulse();

    // Lets the screen go (the bar's unloading): out of the view tree, forgetting this tab.
    void dropViewController();

    VRTabBar* parent() const { return mParent; }
    void forgetParent() { mParent = nullptr; }
    const std::optional<std::string>& viewControllerName() const { return mViewControllerName; }
    const std::optional<std::string>& vudaRovodDisabledViewControllerName() const { return mDisabledViewControllerName; }
    platform::ui::ViewController* viewController() const { return mViewController.get(); }
    const std::string& name() const { return mName; }
    platform::ui::Image* activeImage() const { return mActiveImage.get(); }
    platform::ui::Image* inactiveImage() const { return mInactiveImage.get(); }
    platform::ui::Image* disabledImage() const { return mDisabledImage.get(); }
    platform::ui::Button* button() const { return mButton.get(); }
    platform::ui::ImageView* imageView() const { return mImageView.get(); }
    platform::ui::Label* nameLabel() const { return mNameLabel.get(); }
    VRBadgeView* badgeView() const { return mBadgeView.get(); }
    platform::ui::ImageView* borderImageView() const { return mBorderImageView.get(); }
    platform::ui::ImageView* backgroundView() const { return mBackgroundView.get(); }
    platform::ui::ImageView* hitImageView() const { return mHitImageView.get(); }
    platform::ui::View* overlayView() const { return mOverlayView.get(); }

    void layoutSubviews() override;

private:
    void build();
    void loadViewControllerIfNeeded();
    // The active or inactive look (a change to active starts the pulse when the bar pulses).
    void showDecoration(bool bActive, bool bChanged);
    void fadeImage(double alpha);
    void pulse(bool bDown, unsigned generation);
    void addDisabledOverlay();
    void removeDisabledOverlay();
    void layOutScreenView();

    VRTabBar* mParent = nullptr;  // borrowed; the bar holds this tab
    platform::Ref<platform::ui::Button> mButton;
    platform::Ref<platform::ui::ImageView> mImageView;
    platform::Ref<platform::ui::Label> mNameLabel;  // styles 0 and 1
    platform::Ref<VRBadgeView> mBadgeView;
    platform::Ref<platform::ui::ImageView> mBorderImageView;
    platform::Ref<platform::ui::ImageView> mBackgroundView;
    platform::Ref<platform::ui::ImageView> mHitImageView;  // styles 0 and 1
    platform::Ref<platform::ui::View> mOverlayView;        // while disabled
    bool mActive = false;
    bool mDisabled = false;
    std::optional<std::string> mViewControllerName;
    std::optional<std::string> mDisabledViewControllerName;
    platform::Ref<platform::ui::ViewController> mViewController;  // null until loaded
    std::string mName;
    platform::Ref<platform::ui::Image> mActiveImage;
    platform::Ref<platform::ui::Image> mInactiveImage;
    platform::Ref<platform::ui::Image> mDisabledImage;
    unsigned mPulseGeneration = 0;                      // the pulse that may go on
    std::shared_ptr<char> mAlive = std::make_shared<char>(0);  // watched by animations' handlers
};
