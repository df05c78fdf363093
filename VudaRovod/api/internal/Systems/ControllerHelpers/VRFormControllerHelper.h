// The base of the dashboard's form screens: fields described as a view data map (parameter name
// to view tag) nested under the form's resource name, sent through the provider as one request
// with a "Submitting" notice; the server's field errors in one alert; tag-bound actions; the
// return key walking from field to field and submitting from the last; and on small screens the
// form's scroll container shortened above the keyboard while it shows. Main thread only.
#pragma once

#include "Common/VRCallbackable.h"
#include "Common/VRDelegate.h"
#include "ControllerHelpers/VRViewController.h"
#include "ControllerLoader/VRViewDataMap.h"
#include "Http/VRHttpService.h"
#include "Kernel/IO/VRHttpNestedQueryStringWriter.h"
#include "notify/NotificationCenter.h"
#include "ui/AlertView.h"
#include "ui/ScrollView.h"
#include "ui/TextField.h"
#include "ui/TextView.h"

#include <map>
#include <vector>
#include <string>

class VRFormControllerHelper : public VRViewController,
                               public platform::ui::TextFieldDelegate,
                               public platform::ui::TextViewDelegate,
                               public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kKeyboardAnimationSeconds = 0.3;

    VRFormControllerHelper() = default;
    ~VRFormControllerHelper() override;

    // Overridables, with their defaults. The last four must be overridden: the defaults report
    // "Controller '%s' forgot to override '%s'" through the assertion handler.
    virtual void onBeforeFormSubmitted() {}
    virtual void onPresentingErrorDialog() {}
    virtual void populateViewDataMap(VRViewDataMap&) {}
    std::string getLoadingScreenText() const override { return "Submitting"; }
    virtual bool shouldUseOAuth() const { return true; }
    // Parameters outside the resource's scope, after the fields.
    virtual void addHiddenParameters(VRHttpNestedQueryStringWriter&) {}
    virtual bool shouldShowLoadingScreenWhileSubmitting() const { return true; }
    virtual bool shouldDismissKeyboardWhenSubmitting() const { return true; }
    virtual std::string getHTTPMethod() const { return "POST"; }
    virtual void onFormSubmitted();
    virtual std::string singularResourceName() const;
    virtual void registerActionsNow();
    virtual std::string getFormSubmissionUrl() const;

    // Binds a delegate to a view tag; a tag keeps its first action.
    void registerActionForTag(const VRDelegate& action, int tag);
    // A control's or bar button's action: the delegate of the sender's tag, with no argument.
    void onTriggerAction(platform::Object* sender);
    void onTriggerBarAction(platform::Object* sender);
    // Starts a submission unless one runs.
    virtual void onSubmitForm(platform::Object* sender);
    bool isSubmitting() const { return mIsSubmitting; }

    // Replies reach the form only while it is in a navigation controller.
    bool canReceiveCallbacksNow() const override { return navigationController() != nullptr; }

    void viewDidLoad() override;
    void viewDidAppear(bool bAnimated) override;
    void viewWillDisappear(bool bAnimated) override;
    void viewDidDisappear(bool bAnimated) override;

    void textFieldDidBeginEditing(platform::ui::TextField& field) override;
    void textFieldDidEndEditing(platform::ui::TextField& field) override;
    bool textFieldShouldReturn(platform::ui::TextField& field) override;
    void textViewDidBeginEditing(platform::ui::TextView& view) override;
    void textViewDidEndEditing(platform::ui::TextView& view) override;

    void _KeyboardDidShow(const platform::Notification& notification);
    void _KeyboardDidHide(const platform::Notification& notification);
    void _requestRespondedBehavior(platform::Object* reply, platform::Object*);
    void _requestErroredBehavior(platform::Object* request, platform::Object*);

    // The message of the error alert for a failed request's body, or "" when it has no errors.
    static std::string errorLinesFromBody(const std::string& body);
    // A 430 reply holds the request back until the player links what the service asks for (the
    // extended-credential screens, which wait while the dashboard shows): the alert says what.
    static constexpr const char* kCredentialNeededTitle = "Permission Needed";
    // The message for the networks of the reply ("twitter", "fbconnect"); afterDashboard when the
    // screens come once the dashboard has closed.
    static std::string credentialNeededMessage(const std::vector<std::string>& networks, bool afterDashboard);

    platform::ui::ScrollView* scrollContainer() const { return mScrollContainerView.get(); }
    bool isKeyboardShown() const { return mIsKeyboardShown; }
    VRViewDataMap* viewDataMap() const { return mViewDataMap.get(); }
    // The last error alert shown (kept for whoever inspects the form).
    platform::ui::AlertView* lastErrorAlert() const { return m_pLastAlert.get(); }

protected:
    void submitForm();
    void _scrollToActiveTextField();

private:
    std::map<int, VRDelegate> mTagActions;
    platform::Ref<platform::ui::ScrollView> mScrollContainerView;
    platform::ui::View* mActiveTextField = nullptr;  // borrowed; the field being edited
    VRPointer<VRViewDataMap> mViewDataMap;
    VRPointer<VRHttpService> mHttpService;
    bool mIsKeyboardShown = false;
    double mViewHeightWithoutKeyboard = 0;
    double mViewOriginYWithoutKeyboardiPad = 0;  // kept for large screens; not used here
    bool mIsSubmitting = false;
    bool m_bObservingKeyboard = false;
    platform::Ref<platform::ui::AlertView> m_pLastAlert;
};
