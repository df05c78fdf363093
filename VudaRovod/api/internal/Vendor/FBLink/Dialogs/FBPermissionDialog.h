// The permission dialog: asks the player to grant one extended permission. For "offline_access"
// the page's success leads into the login page and a new session instead of closing the dialog.
#pragma once

#include "FBLink/Dialogs/FBLoginDialog.h"

#include "runloop/RunLoop.h"

class FBPermissionDialog : public FBLoginDialog {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kOfflineAccess = "offline_access";
    static constexpr int64_t kRedirectDelayMicros = 10'000;

    explicit FBPermissionDialog(FBSession* session = nullptr) : FBLoginDialog(session) {}
    ~FBPermissionDialog() override;

    const std::string& permission() const { return m_sPermission; }
    void setPermission(const std::string& permission) { m_sPermission = permission; }

protected:
    void load() override;
    void dialogDidSucceed(const std::string& url) override;
    bool webViewShouldStartLoad(platform::ui::WebView& webView, const platform::UrlRequest& request,
                                platform::ui::WebNavigationType type, const std::string& sourceUrl) override;

private:
    void redirectToLogin();
    void redirectToLoginDelayed();

    std::string m_sPermission;
    platform::RunLoop::TimerId m_redirectTimer = 0;
    bool m_bRedirected = false;  // the login page replaced the permission page
};
