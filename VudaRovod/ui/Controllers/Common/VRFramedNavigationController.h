// The navigation controller every dashboard tab lives in: a content frame drawn around the page,
// an optional banner strip above it and bottom view below it, the navigation bar only where the
// page wants it, and a record per page of the user it is about, the user it compares with and the
// game it concerns. Pages ask it for that context ("currentUser", "comparisonUser",
// "currentGameContext") instead of passing it along.
#pragma once

#include "Common/VRFrameViews.h"
#include "Common/VRFramedControllerInfo.h"

#include "ControllerHelpers/VRNavigationController.h"

#include "notify/NotificationCenter.h"

#include <string>
#include <vector>

class VRBannerCell;

class VRFramedNavigationController : public VRNavigationController, public VRFramedContentWrapperViewDelegate {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kSlideSeconds = 0.325;       // the banner, bar and bottom view sliding
    static constexpr double kNavBarAdjustSeconds = 0.22;
    static constexpr const char* kSlidingOut = "slidingOut";
    static constexpr const char* kSlidingIn = "slidingIn";
    static constexpr const char* kNavBarAdjustment = "navBarAdjustment";
    static constexpr double kBannerHeight = 58.0;        // points; 78 on a large screen
    static constexpr double kLargeBannerWidth = 640.0;
    static constexpr double kLargeBannerHeight = 78.0;
    static constexpr double kBannerOverlap = 9.0;        // the content frame reaches under the banner
    static constexpr double kLargeScreenFrameExtra = 7.0;

    struct VisibilityFlags {
        bool showBanner = false;
        bool showBottomView = false;
        bool showNavBar = false;
        friend bool operator==(const VisibilityFlags&, const VisibilityFlags&) = default;
    };

    VRFramedNavigationController();
    ~VRFramedNavigationController() override;
    // A new frame holding the page as its root.
    static platform::Ref<VRFramedNavigationController> initWithRootViewController(platform::ui::ViewController* root);

    // Pushing: with the top record's users (the local user on an empty frame), with a user, or
    // the local user compared with a user. The page inherits the game of the page below.
    void pushViewController(platform::ui::ViewController* controller, bool bAnimated) override;
    void pushViewController(platform::ui::ViewController* controller, bool bAnimated, platform::Object* inContextOfUser);
    void pushViewControllerInContextOfLocalUserComparedTo(platform::ui::ViewController* controller, bool bAnimated,
                                                          platform::Object* comparedTo);
    // Popping removes one record per page taken off.
    platform::Ref<platform::ui::ViewController> popViewControllerAnimated(bool bAnimated) override;
    std::vector<platform::Ref<platform::ui::ViewController>> popToViewController(platform::ui::ViewController* controller,
                                                                                 bool bAnimated) override;
    std::vector<platform::Ref<platform::ui::ViewController>> popToRootViewControllerAnimated(bool bAnimated) override;

    // The top record's context (null on an empty frame).
    platform::Object* currentUser() const;
    platform::Object* comparisonUser() const;
    platform::Object* currentGameContext() const;
    void changeGameContext(platform::Object* info);
    const std::vector<VRFramedControllerInfo>& controllerInfos() const { return mControllerInfos; }

    void refreshBanner();
    void refreshProfile();
    void refreshBottomView();
    void adjustForKeyboard(bool bShown, double height);
    void setNavigationBarHidden(bool bHidden, bool bAnimated) override;
    void showLoadingIndicator() override;
    // The friend picker's answer: the top page compares the local user with the picked one.
    void pickerFinishedWithSelectedUser(platform::Object* user);
    bool frameWasSet(platform::ui::View& view) override;
    // The banner the page wants now, fed its resource; null when none.
    platform::Ref<VRBannerCell> loadBannerFromController(platform::ui::ViewController& page);
    void compareButtonPressed() {}

    VRContentFrameView* frameView() const { return mFrameView.get(); }
    VRBannerFrame* bannerView() const { return mBannerView.get(); }
    platform::ui::View* customBottomView() const { return mCustomBottomView.get(); }
    const VisibilityFlags& visibilityShould() const { return mVisibilityShould; }
    const VisibilityFlags& visibilityDoes() const { return mVisibilityDoes; }
    bool isKeyboardShown() const { return mIsKeyboardShown; }
    double keyboardHeight() const { return mKeyboardHeight; }

    // What a page gets: banner, bottom view, navigation bar.
    virtual VisibilityFlags _visibilityFlagsForController(platform::ui::ViewController& page);
    // The page's insets inside the frame.
    VREdgeInsets _calculateInsetsFor(platform::ui::ViewController& page);

    void viewDidLoad() override;
    void viewDidAppear(bool bAnimated) override;
    void viewDidDisappear(bool bAnimated) override;
    void willShowViewController(platform::ui::NavigationController&, platform::ui::ViewController& page, bool bAnimated) override;
    void didShowViewController(platform::ui::NavigationController&, platform::ui::ViewController& page, bool bAnimated) override;

private:
    struct Rects {
        platform::ui::Rect banner;
        platform::ui::Rect frame;
        platform::ui::Rect navBar;
        platform::ui::Rect bottom;
    };
    void _pushViewController(platform::ui::ViewController* controller, bool bAnimated, platform::Object* user,
                             platform::Object* comparedTo);
    void _changeUserTo(platform::Object* user, platform::Object* comparedTo, bool bNotify);
    void _userChanged(const platform::Notification& notification);
    void _trimRecords();
    // A push or pop is over: lays out what the keyboard changed meanwhile.
    void _endPushOrPop();
    VRFramedControllerInfo* recordOf(const platform::ui::ViewController& page);
    Rects _genRects(const VisibilityFlags& flags);
    void _repositionViews();
    void _positionViewsForController(platform::ui::ViewController& page);
    bool _slideStuffOutForVC(platform::ui::ViewController& page);
    bool _slideStuffInForVC(platform::ui::ViewController& page);
    void _postSlideOut(platform::ui::ViewController& page);
    void _postSlideIn(platform::ui::ViewController&) {}
    void _makeNavBarCoherent();
    void _safeSetContentInsets(platform::ui::ViewController& page);
    void animationDidStop(const std::string& name);

    platform::Ref<VRContentFrameView> mFrameView;
    platform::Ref<VRBannerFrame> mBannerView;
    platform::Ref<platform::ui::View> mCustomBottomView;
    VisibilityFlags mVisibilityShould;
    VisibilityFlags mVisibilityDoes{false, false, true};
    bool mViewControllerSpecificallyWantsTheNavBarHidden = false;
    bool mIsKeyboardShown = false;
    double mKeyboardHeight = 0.0;  // points
    std::vector<VRFramedControllerInfo> mControllerInfos;  // one per page, in stack order
    bool mIsPushingOrPopping = false;
    bool mKeyboardLayoutPending = false;  // the keyboard came or went during a push or pop
    bool mShownDuringPush = false;  // the page being pushed has shown already (no slide to wait for)
    platform::NotificationCenter::ObserverId mUserChangedObserver = 0;
    platform::NotificationCenter::ObserverId mKeyboardHideObserver = 0;
};
