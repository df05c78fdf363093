// The base of the forms that log in with a credential or add one to the logged-in account: the
// device's identifier sent with every submission, the completion (a fresh bootstrap after a log-in,
// at once after adding a credential), the completion page or delegate, and leaving the account
// flow to the nearest page below it that is no account form. Main thread only.
#pragma once

#include "ControllerHelpers/VRFormControllerHelper.h"

#include "ui/Label.h"
#include "ui/NavigationController.h"

#include <string>

class VRAccountSetupBaseController : public VRFormControllerHelper {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kLoggedInTitle = "Switch Accounts";
    static constexpr const char* kLoggedInMessage = "You are now logged into VudaRovod as:\n %s";
    static constexpr const char* kLoginFailedTitle = "Error";
    static constexpr const char* kLoginFailedMessage =
        "There was an error logging in to VudaRovod. Please verify you are online and try again.";

    VRAccountSetupBaseController() = default;

    // NO: the form logs in with the credential; YES: it adds the credential to the account.
    bool addingAdditionalCredential() const { return mAddingAdditionalCredential; }
    void setAddingAdditionalCredential(bool adding) { mAddingAdditionalCredential = adding; }
    void setCancelDelegate(const VRDelegate& delegate) { mCancelDelegate = delegate; }
    void setCompletionDelegate(const VRDelegate& delegate) { mCompletionDelegate = delegate; }
    const VRDelegate& cancelDelegate() const { return mCancelDelegate; }
    const VRDelegate& completionDelegate() const { return mCompletionDelegate; }
    platform::ui::Label* privacyDisclosure() const { return privacyDisclosureLabel.get(); }
    void setPrivacyDisclosure(platform::ui::Label* label) { privacyDisclosureLabel.reset(label); }

    // The page shown when the flow completes; none by default (the flow is left instead).
    virtual platform::Ref<platform::ui::ViewController> controllerToPushOnCompletion() { return nullptr; }
    // The message page telling whom the player is now logged in as, back button hidden.
    static platform::Ref<platform::ui::ViewController> getStandardLoggedInController();
    // Pushes a message page with that title label and message over the screen (animated).
    static void pushMessagePage(platform::ui::ViewController& from, const std::string& titleLabel, const std::string& message);
    // Loads the account form of that name and pushes it with this flow's cancel and completion delegates.
    void pushAccountForm(const std::string& name);
    // The text of the text field with the tag below the view ("" when there is none).
    static std::string textOfField(platform::ui::View* view, int tag);
    // A message page with a page title (none when empty), a title label and a message.
    static platform::Ref<platform::ui::ViewController> messagePage(const std::string& pageTitle, const std::string& titleLabel,
                                                                   const std::string& message);

    virtual void cancelSetup();
    void popOutOfAccountFlow();
    void pushCompletionControllerOrPopOut();
    // Null unless a credential is being added; then the top-most page of the navigation stack
    // (never its root) that is no account form.
    platform::ui::ViewController* getControllerToPopTo() const;
    bool isInModalController() const;
    void onBootstrapDone(platform::Object* result = nullptr, platform::Object* = nullptr);
    void onBootstrapFailed(platform::Object* result = nullptr, platform::Object* = nullptr);

    // Form hooks: the udid at the top level, the login gate open for log-ins, and the completion.
    bool shouldUseOAuth() const override { return mAddingAdditionalCredential; }
    void addHiddenParameters(VRHttpNestedQueryStringWriter& writer) override;
    void onFormSubmitted() override;
    void registerActionsNow() override {}

protected:
    // The active first-launch frame goes full screen (or back).
    static void setIntroFullscreen(bool bFullscreen);
    // Moves a view's top to y, keeping its size.
    static void moveTopTo(platform::ui::View* view, double y);
    // The log-in forms' fields: the login, sent under `loginName`, at tag 1 and the password at tag 2.
    static void addLoginFields(VRViewDataMap& map, const char* loginName);
    // This base's hidden parameters, then the type of the credential the form sends.
    void addCredentialParameters(VRHttpNestedQueryStringWriter& writer, const char* credentialType);

private:
    platform::Ref<platform::ui::Label> privacyDisclosureLabel;
    bool mAddingAdditionalCredential = false;
    VRDelegate mCancelDelegate;
    VRDelegate mCompletionDelegate;
};
