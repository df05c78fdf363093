// The two approval screens that ask whether the player wants the service at all: the server's
// page "Approve VR" (a single web page screen: loaded unseen behind the game, shown once it loaded
// or after 5 seconds, and replaced by the native screen when it fails or is still not there 4
// seconds after showing; its "vudarovod:approve" and "vudarovod:decline" links answer, besides the
// web page's own links, and only when the service's own page fires them), and the native screen
// "%@ is VudaRovod Enabled!". Approving hands over to the account set-up; declining closes the
// dashboard and tells the denied delegate. Main thread only.
#pragma once

#include "Common/VRCallbackable.h"
#include "Common/VRDelegate.h"
#include "ControllerHelpers/VRViewController.h"
#include "Web/VRWebViewController.h"

#include "runloop/RunLoop.h"
#include "ui/Label.h"
#include "ui/web/WebView.h"

#include <string>

// What both screens do with the player's answer.
class VRApprovalDecision {
public:
    virtual ~VRApprovalDecision() = default;
    // The delegates are kept as copies (the boxes a caller by name hands over, or plain ones).
    void setApprovedDelegate(const VRDelegate& approved, const VRDelegate& denied);
    const VRDelegate& approvedDelegate() const { return mApprovedDelegate; }
    const VRDelegate& deniedDelegate() const { return mDeniedDelegate; }

protected:
    // The facade stores the approval and the account set-up follows.
    void approve();
    // The facade stores the refusal, the dashboard closes, the denied delegate is told.
    void decline();

    VRDelegate mApprovedDelegate;
    VRDelegate mDeniedDelegate;
};

class VRUserVarodApprovalController : public VRViewController, public VRCallbackable, public VRApprovalDecision {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kAppNameFormat = "%@ is VudaRovod Enabled!";

    VRUserVarodApprovalController() = default;

    platform::ui::Label* appNameLabel() const { return mAppNameLabel.get(); }
    void setAppNameLabel(platform::ui::Label* label) { mAppNameLabel.reset(label); }

    void clickedUseVarod();
    void clickedDontUseVarod();

    bool canReceiveCallbacksNow() const override { return true; }
    void viewDidLoad() override;
    void viewWillAppear(bool bAnimated) override;

private:
    platform::Ref<platform::ui::Label> mAppNameLabel;
};

class VRWebApprovalController : public VRWebViewController, public VRCallbackable, public VRApprovalDecision {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kTitle = "Approve VR";
    static constexpr const char* kPathFormat = "web_views/simple_intro/%@";
    static constexpr int64_t kShowTimeoutMicros = 5'000'000;     // shown by then, loaded or not
    static constexpr int64_t kShowAfterLoadMicros = 1'000'000;   // after the page finished
    static constexpr int64_t kNativeTimeoutMicros = 4'000'000;   // after showing, still not loaded

    VRWebApprovalController() = default;
    ~VRWebApprovalController() override;

    // The page's path and the screen's title.
    std::string getAction() override { return pagePath(); }
    std::string getTitle() override { return kTitle; }
    // The web page's actions and "approve" and "decline".
    std::map<std::string, std::string> getDispatchDictionary() override;
    // Starts loading the page unseen and the 5-second timer.
    void loadWebContent() override;
    // Shows the intro frame as the dashboard's content, once.
    void show();
    void switchToNativeIfNotYetLoaded();
    void _webActionApprove();
    void _webActionDecline();

    bool isShown() const { return isShownFlag; }
    bool isLoaded() const { return isLoadedFlag; }
    // The page's address: the path with the game's name escaped.
    static std::string pagePath();

    bool canReceiveCallbacksNow() const override { return true; }
    void viewDidLoad() override;
    void viewWillAppear(bool bAnimated) override;
    void viewDidAppear(bool bAnimated) override;

    void webViewDidFinishLoad(platform::ui::WebView&) override;
    void webViewDidFailLoad(platform::ui::WebView&, const platform::UrlError& error) override;

private:
    void pageFinished();
    void switchToNative(const std::string& reason);
    void stopWaiting();

    platform::RunLoop::TimerId loadingTimeoutTimer = 0;
    bool isShownFlag = false;
    bool isLoadedFlag = false;
    bool mSwitchedToNative = false;
};
