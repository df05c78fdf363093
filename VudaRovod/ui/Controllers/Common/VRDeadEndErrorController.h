// The dead-end error page: a screen that only says what went wrong ("Error" in the bar, the
// message in its label), with an offline button for the dashboard that cannot reach the service
// and a close button when it shows inside a modal navigation. Table screens show it as their
// empty-data footer ("EmptyDataSet"). Two variants: the page that waits to be online again
// ("You're Offline") and the server maintenance notice ("Maintenance").
#pragma once

#include "Common/VRCallbackable.h"
#include "Common/VRPointer.h"
#include "ControllerHelpers/VRViewController.h"
#include "CustomViews/VRDefaultButton.h"

#include "ui/Label.h"

#include <string>

class VRReachabilityObserver;

// The page's view ("VRDeadEndErrorView" in the interface files): the message label (tag 1) grows
// to its wrapped text, never lower than the interface file made it, down to the page's foot or,
// when it shows, the offline button (tag 2); a text longer than that ends its last line with an
// ellipsis, as titles do.
class VRDeadEndErrorView : public platform::ui::View {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr int kMessageTag = 1;
    static constexpr int kOfflineButtonTag = 2;
    static constexpr double kBottomMargin = 8.0;  // points kept free under the text

    VRDeadEndErrorView() = default;
    void layoutSubviews() override;

private:
    double m_dMadeHeight = -1.0;  // the label's height as made, points; -1 until first laid out
};

class VRDeadEndErrorController : public VRViewController {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kHeightShare = 0.4;  // of the main screen's height

    VRDeadEndErrorController() = default;

    // "DeadEndError" with the message; the same with the offline button showing; and the
    // must-be-online page ("MustBeOnlineError") with the message.
    static platform::Ref<VRDeadEndErrorController> deadEndErrorWithMessage(const std::string& message);
    static platform::Ref<VRDeadEndErrorController> deadEndErrorWithMessageAndOfflineButton(const std::string& message);
    static platform::Ref<VRDeadEndErrorController> mustBeOnlineErrorWithMessage(const std::string& message);

    const std::string& message() const { return mMessage; }
    void setMessage(const std::string& message);
    platform::ui::Label* messageView() const { return mMessageView.get(); }
    void setMessageView(platform::ui::Label* label) { mMessageView.reset(label); }
    VRDefaultButton* offlineButton() const { return mOfflineButton.get(); }
    void setOfflineButton(VRDefaultButton* button);

    // The dashboard goes offline; the dashboard closes.
    void offlinePressed();
    void dismiss();

    // A view as the interface file draws it: the message centred in a label.
    void loadView() override;
    // The frame: the main screen's width, 0.4 of its height, at the origin; a close button on the
    // left inside a modal navigation.
    void viewDidLoad() override;
    // The title "Error"; the label shows the message.
    void viewWillAppear(bool bAnimated) override;

protected:
    // True when the page's navigation controller is shown modally (over the game or inside the
    // dashboard).
    bool isInModalNavigation() const;

private:
    // Once the page is in a navigation controller: the close button on the left inside a modal.
    void addCloseButtonInModal();
    bool mCloseButtonDecided = false;
    std::string mMessage;
    platform::Ref<platform::ui::Label> mMessageView;
    platform::Ref<VRDefaultButton> mOfflineButton;
};

// "You're Offline": pops itself as soon as the service can be reached by any network.
class VRMustBeOnlineErrorController : public VRDeadEndErrorController, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    VRMustBeOnlineErrorController();
    ~VRMustBeOnlineErrorController() override;

    bool canReceiveCallbacksNow() const override { return true; }
    void viewWillAppear(bool bAnimated) override;
    // A status (a Number) other than 0 pops the page, animated.
    void _onReachabilityStatusChanged(platform::Object* status);
    bool isObserving() const;

private:
    class Link;
    platform::Ref<Link> mLink;  // the observer's target; it forgets the page when the page goes
    VRPointer<VRReachabilityObserver> mReachabilityObserver;
};

// "Maintenance": the server's notice of an interruption, from the reply of a request refused for
// maintenance.
class VRServerMaintenanceNoticeController : public VRDeadEndErrorController {
    PLATFORM_OBJECT_CLASS()
public:
    VRServerMaintenanceNoticeController() = default;
    // "ServerMaintenanceNotice" with the text of the reply's server_interruption_notice.
    static platform::Ref<VRServerMaintenanceNoticeController> maintenanceControllerWithHtmlData(const std::string& reply);
    void viewWillAppear(bool bAnimated) override;
};
