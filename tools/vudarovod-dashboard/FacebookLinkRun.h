// The dashboard tool's --facebook-login: the outside login service's session made as the account
// screens make it (the settings' application key, the service's session proxy), resumed from the
// data folder when it was saved there, else the service's login dialog shown over the dashboard;
// --facebook-logout-at logs it out as the client's logout does, by name. It prints
// `facebook resumed UID`, `facebook login UID`, `facebook dialog succeeded|cancelled|failed CODE`,
// `facebook logout` and, after a logout, `facebook cookies login N service M` (the cookies left
// for the login host's pages and for the service's host).
#pragma once

#include "FBLink/Dialogs/FBDialog.h"
#include "FBLink/FBSession.h"

#include <optional>

namespace tools {

class FacebookLinkRun final : private FBSessionDelegate, private FBDialogDelegate {
public:
    ~FacebookLinkRun() override;
    // Makes the session and resumes it or shows the dialog.
    void start();
    // Called every frame with the run's time: logs out once the time has come.
    void tick(double seconds);
    void setLogoutAt(std::optional<double> seconds) { m_logoutAt = seconds; }

private:
    void sessionDidLogin(FBSession& session, uint64_t uid) override;
    void sessionDidLogout(FBSession& session) override;
    void dialogDidSucceed(FBDialog&) override;
    void dialogDidCancel(FBDialog&) override;
    void dialogDidFailWithError(FBDialog&, const FBError& error) override;

    platform::Ref<FBSession> m_session;
    platform::Ref<FBDialog> m_dialog;
    std::optional<double> m_logoutAt;
    bool m_bResuming = false;
};

} // namespace tools
