// The social screens' own tab bar: a strip of VRTabBarItem tabs over a background picture. Each
// tab names a screen that is made by name the first time it is shown, kept while other tabs are
// in front and dropped again to save memory. Style 0 is plain tabs with a title under a picture,
// style 1 a row of overlapping segment buttons, style 2 picture-only tabs (the dashboard's).
// Main thread only.
#pragma once

#include "TabBar/VRTabBarDelegate.h"
#include "TabBar/VRTabBarItem.h"
#include "ui/Colour.h"
#include "ui/Geometry.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/TextLayout.h"
#include "ui/View.h"

#include <optional>
#include <string>
#include <vector>

class VRTabBar : public platform::ui::View {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kHideAnimation = "hideVRTabBar";
    static constexpr const char* kShowAnimation = "showVRTabBar";
    static constexpr const char* kOnlyTabMessage = "Couldn't unload VRTabBarItem %s because it's the only one!";

    // Style 0, restacking on every selection, no padding or overlap, centred titles, clear,
    // following its superview's width and bottom, white titles (half grey inactive, quarter grey
    // disabled), the badge at the tab's top right moved by (20, -15).
    VRTabBar();
    ~VRTabBar() override;
    static platform::Ref<VRTabBar> barWithFrame(const platform::ui::Rect& frame);

    // Adding. A tab with a screen goes to the end of the tabs, just above the background, and the
    // bar lays out again; a segment has no screen.
    VRTabBarItem* addViewController(const std::string& viewControllerName, const std::string& name,
                                    const platform::Ref<platform::ui::Image>& activeImage,
                                    const platform::Ref<platform::ui::Image>& inactiveImage,
                                    const platform::Ref<platform::ui::Image>& disabledImage);
    VRTabBarItem* addViewController(const std::string& viewControllerName, std::optional<std::string> disabledViewControllerName,
                                    const std::string& name, const platform::Ref<platform::ui::Image>& activeImage,
                                    const platform::Ref<platform::ui::Image>& inactiveImage,
                                    const platform::Ref<platform::ui::Image>& disabledImage);
    VRTabBarItem* addSegmentNamed(const std::string& name, const platform::Ref<platform::ui::Image>& activeImage,
                                  const platform::Ref<platform::ui::Image>& inactiveImage,
                                  const platform::Ref<platform::ui::Image>& disabledImage);

    // Showing: every other tab becomes inactive, the tab active and selected; its screen's
    // delegate calls follow, a second tap on the selected tab (or showAtRoot) takes a navigation
    // stack back to its root, animated; with notifyDelegate the selection is told by item, name
    // and index; then the tabs are restacked.
    void showTab(VRTabBarItem* item, bool bShowAtRoot = false, bool bNotifyDelegate = true);
    // The index must be valid.
    void showTabAtIndex(int index, bool bShowAtRoot = false, bool bNotifyDelegate = true);
    // Every tab of that name, in turn (the last stays selected).
    void showTabNamed(const std::string& name, bool bShowAtRoot = false, bool bNotifyDelegate = true);
    // Every tab whose screen has that loader name.
    void showTabViewControllerNamed(const std::string& viewControllerName, bool bShowAtRoot = false,
                                    bool bNotifyDelegate = true);

    // Disabling: the tab keeps its state (a selected tab stays selected); the delegate hears of it
    // with the selected tab.
    void disableTab(VRTabBarItem* item, bool bNotifyDelegate = true);
    void disableTabAtIndex(int index, bool bNotifyDelegate = true);
    void disableTabNamed(const std::string& name, bool bNotifyDelegate = true);
    void disableTabViewControllerNamed(const std::string& viewControllerName, bool bNotifyDelegate = true);
    void enableAllTabs();

    // Unloading: a navigation stack goes back to its root unanimated, the delegate hears of it and
    // the tab lets its screen go.
    void unloadTabBarItem(VRTabBarItem* item);
    // Each loaded tab of that screen name; the selected one is shown again with a new screen. The
    // only tab is left loaded, with a message.
    void unloadTabBarItemNamed(const std::string& viewControllerName);
    // Every loaded tab but the selected one (the controller does it on each memory warning).
    void unloadAllInactiveTabs();
    void forceUnloadAllTabs();

    // The first tab of that name shows the number on its badge (0 hides it).
    void setBadgeValue(uint64_t count, const std::string& itemName);
    platform::ui::ViewController* selectedViewController() const;
    // Slides the bar down out of sight (the selected screen taking the whole superview) or back.
    void hideTabBar();
    void showTabBar();
    // Stacks the tabs so they overlap toward the selected one (only with changeZOrderOnTap).
    void updateZOrder();

    const std::vector<platform::Ref<VRTabBarItem>>& items() const { return mItems; }
    int indexOfItem(const VRTabBarItem* item) const;
    VRTabBarItem* selectedTab() const { return mSelectedTab; }
    VRTabBarDelegate* delegate() const { return mDelegate; }
    // Borrowed; clear it before the delegate goes.
    void setDelegate(VRTabBarDelegate* delegate) { mDelegate = delegate; }

    int style() const { return mStyle; }
    void setStyle(int style) { mStyle = style; }
    platform::ui::Image* backgroundImage() const { return mBackgroundImageView->image(); }
    void setBackgroundImage(const platform::Ref<platform::ui::Image>& image) { mBackgroundImageView->setImage(image); }
    platform::ui::ImageView* backgroundImageView() const { return mBackgroundImageView.get(); }
    platform::ui::Colour inactiveTextColor() const { return mInactiveTextColor; }
    void setInactiveTextColor(const platform::ui::Colour& colour) { mInactiveTextColor = colour; }
    platform::ui::Colour inactiveShadowColor() const { return mInactiveShadowColor; }
    void setInactiveShadowColor(const platform::ui::Colour& colour) { mInactiveShadowColor = colour; }
    platform::ui::Colour activeTextColor() const { return mActiveTextColor; }
    void setActiveTextColor(const platform::ui::Colour& colour) { mActiveTextColor = colour; }
    platform::ui::Colour activeShadowColor() const { return mActiveShadowColor; }
    void setActiveShadowColor(const platform::ui::Colour& colour) { mActiveShadowColor = colour; }
    platform::ui::Colour disabledTextColor() const { return mDisabledTextColor; }
    void setDisabledTextColor(const platform::ui::Colour& colour) { mDisabledTextColor = colour; }
    platform::ui::Colour disabledShadowColor() const { return mDisabledShadowColor; }
    void setDisabledShadowColor(const platform::ui::Colour& colour) { mDisabledShadowColor = colour; }
    platform::ui::Point badgeOffset() const { return mBadgeOffset; }
    void setBadgeOffset(platform::ui::Point offset) { mBadgeOffset = offset; }
    bool placeBadgeTopRight() const { return mPlaceBadgeTopRight; }
    void setPlaceBadgeTopRight(bool b) { mPlaceBadgeTopRight = b; }
    platform::ui::Image* dividerImage() const { return mDividerImage.get(); }
    void setDividerImage(const platform::Ref<platform::ui::Image>& image) { mDividerImage = image; }
    platform::ui::Image* activeItemBackgroundImage() const { return mActiveItemBackgroundImage.get(); }
    void setActiveItemBackgroundImage(const platform::Ref<platform::ui::Image>& image) { mActiveItemBackgroundImage = image; }
    platform::ui::Image* inactiveItemBackgroundImage() const { return mInactiveItemBackgroundImage.get(); }
    void setInactiveItemBackgroundImage(const platform::Ref<platform::ui::Image>& image) { mInactiveItemBackgroundImage = image; }
    platform::ui::Image* disabledItemBackgroundImage() const { return mDisabledItemBackgroundImage.get(); }
    void setDisabledItemBackgroundImage(const platform::Ref<platform::ui::Image>& image) { mDisabledItemBackgroundImage = image; }
    platform::ui::Image* hitOverlayImage() const { return mHitOverlayImage.get(); }
    void setHitOverlayImage(const platform::Ref<platform::ui::Image>& image) { mHitOverlayImage = image; }
    platform::ui::Image* disabledOverlayIconImage() const { return mDisabledOverlayIconImage.get(); }
    void setDisabledOverlayIconImage(const platform::Ref<platform::ui::Image>& image) { mDisabledOverlayIconImage = image; }
    double leftPadding() const { return mLeftPadding; }
    void setLeftPadding(double points) { mLeftPadding = points; }
    double rightPadding() const { return mRightPadding; }
    void setRightPadding(double points) { mRightPadding = points; }
    double overlap() const { return mOverlap; }
    void setOverlap(double points) { mOverlap = points; }
    platform::ui::Rect labelPadding() const { return mLabelPadding; }
    void setLabelPadding(const platform::ui::Rect& padding) { mLabelPadding = padding; }
    bool pulse() const { return mPulse; }
    void setPulse(bool b) { mPulse = b; }
    int textAlignment() const { return mTextAlignment; }
    void setTextAlignment(int alignment) { mTextAlignment = alignment; }
    bool changeZOrderOnTap() const { return mChangeZOrderOnTap; }
    void setChangeZOrderOnTap(bool b) { mChangeZOrderOnTap = b; }

    void layoutSubviews() override;
    // From an interface file: the same defaults as in code.
    void applyInterfaceDefaults() override;

protected:
    // The defaults every initialiser sets.
    virtual void setDefaults();

private:
    void insertItem(const platform::Ref<VRTabBarItem>& item);
    void notifyDisabled(bool bNotifyDelegate);

    platform::Ref<platform::ui::ImageView> mBackgroundImageView;  // always the bottom-most subview
    std::vector<platform::Ref<VRTabBarItem>> mItems;               // left to right
    VRTabBarItem* mSelectedTab = nullptr;                          // borrowed; one of mItems
    VRTabBarDelegate* mDelegate = nullptr;                         // borrowed
    int mStyle = 0;
    platform::ui::Colour mInactiveTextColor;
    platform::ui::Colour mInactiveShadowColor;  // clear: no shadow
    platform::ui::Colour mActiveTextColor;
    platform::ui::Colour mActiveShadowColor;
    platform::ui::Colour mDisabledTextColor;
    platform::ui::Colour mDisabledShadowColor;
    platform::ui::Point mBadgeOffset;
    bool mPlaceBadgeTopRight = true;
    platform::Ref<platform::ui::Image> mDividerImage;
    platform::Ref<platform::ui::Image> mActiveItemBackgroundImage;
    platform::Ref<platform::ui::Image> mInactiveItemBackgroundImage;
    platform::Ref<platform::ui::Image> mDisabledItemBackgroundImage;
    platform::Ref<platform::ui::Image> mHitOverlayImage;
    platform::Ref<platform::ui::Image> mDisabledOverlayIconImage;
    double mLeftPadding = 0.0;   // points
    double mRightPadding = 0.0;  // points
    double mOverlap = 0.0;       // points
    platform::ui::Rect mLabelPadding;  // style 1: origin = left and top inset, size = width and height to take off
    bool mPulse = false;
    int mTextAlignment = 1;      // 1 centred
    bool mChangeZOrderOnTap = true;
};
