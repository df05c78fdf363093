// The permission dialog.
#include "FBLink/Dialogs/FBPermissionDialog.h"

#include "objects/ClassDefinition.h"

// Asks for one extended permission and, for offline access, goes on to a fresh login in the same
// web view. webViewShouldStartLoad() catches the permission page's success link and starts a short
// timer, which runs redirectToLogin(). That sets m_bRedirected, and from then on success links
// take the login dialog's token path.
const platform::ClassInfo& FBPermissionDialog::staticClass()
{
    return platform::defineClassOnce<FBPermissionDialog, FBLoginDialog>("FBPermissionDialog");
}

FBPermissionDialog::~FBPermissionDialog()
{
    if (m_redirectTimer != 0)
        platform::RunLoop::main().cancelTimer(m_redirectTimer);
}

void FBPermissionDialog::load()
{
    if (session() == nullptr)
        return;
    loadURL(session()->endpoints().webURL("connect/prompt_permission.php"), "GET",
            {{"display", "touch"},
             {"api_key", session()->apiKey()},
             {"session_key", session()->sessionKey().value_or("")},
             {"ext_perm", m_sPermission},
             {"next", "fbconnect:success"},
             {"cancel", "fbconnect:cancel"}},
            {});
}

bool FBPermissionDialog::webViewShouldStartLoad(platform::ui::WebView& view, const platform::UrlRequest& request,
                                                platform::ui::WebNavigationType type, const std::string& sourceUrl)
{
    // Only the exact text "success" from the dialog's own page counts; other navigations get the
    // inherited handling.
    if (!m_bRedirected && m_sPermission == kOfflineAccess && fbconnectSpecifier(request.m_sUrl) == "success" &&
        isAskedByDialogPage(sourceUrl)) {
        redirectToLoginDelayed();
        return false;
    }
    return FBLoginDialog::webViewShouldStartLoad(view, request, type, sourceUrl);
}

void FBPermissionDialog::redirectToLoginDelayed()
{
    // A repeated success link while the timer is pending must not start a second redirect.
    if (m_redirectTimer != 0)
        return;
    platform::Ref<FBPermissionDialog> keep(this);
    m_redirectTimer = platform::RunLoop::main().callAfter(kRedirectDelayMicros, [keep] {
        keep->m_redirectTimer = 0;
        keep->redirectToLogin();
    }, this);
}

void FBPermissionDialog::redirectToLogin()
{
    // The dialog may have been dismissed during the 10 ms delay.
    if (isDismissed())
        return;
    m_bRedirected = true;
    // Named by class because a plain load() would open the permission page again.
    FBLoginDialog::load();
}

void FBPermissionDialog::dialogDidSucceed(const std::string& url)
{
    // Before the redirect a success carries no login token to trade, so the login step is skipped.
    if (m_bRedirected)
        FBLoginDialog::dialogDidSucceed(url);
    else
        FBDialog::dialogDidSucceed(url);
}
