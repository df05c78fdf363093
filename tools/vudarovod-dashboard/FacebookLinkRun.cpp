// The dashboard tool's run of the outside login service.
#include "FacebookLinkRun.h"

#include "AccountSetup/VRFBDialog.h"

#include "Kernel/Settings/VRSettings.h"

#include "objects/ClassRegistry.h"
#include "url/CookieStore.h"

#include <cstdio>

namespace tools {

// Drives one login session from start() to an optional logout in tick(), with the session's and
// dialog's delegate calls printing what happens. start() must run before a logout falls due, as
// tick() then uses the session unchecked. The destructor takes this object off the dialog and the
// session, since other references may keep either alive and they would call a delegate that is
// gone.
FacebookLinkRun::~FacebookLinkRun()
{
    if (m_dialog)
        m_dialog->setDelegate(nullptr);
    if (m_session)
        m_session->removeDelegate(this);
}

void FacebookLinkRun::start()
{
    const VRSettings* settings = VRSettings::Instance();
    const std::string key = settings != nullptr ? settings->facebookApplicationKey.value_or("") : "";
    const std::string callback = settings != nullptr ? settings->facebookCallbackUrl.value_or("") : "";
    // The two parts are joined as they stand, so the callback setting has to bring its own
    // trailing slash.
    m_session = FBSession::sessionForApplication(key, callback + "fbconnect/get_session", this);
    // A login reported while resume() runs is muted by this flag, so a resumed session prints only
    // the "resumed" line.
    m_bResuming = true;
    const bool bResumed = m_session->resume();
    m_bResuming = false;
    if (bResumed) {
        std::printf("facebook resumed %llu\n", static_cast<unsigned long long>(m_session->uid()));
        return;
    }
    platform::Ref<VRFBDialog> dialog = platform::makeRef<VRFBDialog>(m_session.get());
    dialog->setDelegate(this);
    dialog->showInView(nullptr);
    // Kept so that the destructor can detach from it.
    m_dialog = dialog;
}

void FacebookLinkRun::tick(double seconds)
{
    if (!m_logoutAt || seconds < *m_logoutAt)
        return;
    // Cleared first, so the logout happens once: with a time of 2.0, the first tick at or after
    // 2.0 acts and later ones return early.
    m_logoutAt.reset();
    // As the client's logout reaches the shared session: by class name.
    if (const platform::ClassInfo* cls = platform::ClassRegistry::instance().find("FBSession")) {
        // If the class or its shared session is not found, no logout is made, but the cookie line
        // below is still printed.
        if (platform::Ref<platform::Object> shared = cls->performClassAction(platform::Selector::named("session")))
            shared->perform("logout");
    }
    const FBEndpoints endpoints = m_session->endpoints();
    const VRSettings* settings = VRSettings::Instance();
    const std::string service = settings != nullptr ? settings->serverUrl.value_or("") : "";
    platform::CookieStore& cookies = platform::CookieStore::shared();
    // Counted after the logout call, so the numbers show what it left behind.
    std::printf("facebook cookies login %zu service %zu\n", cookies.countCookies(endpoints.webURL("")),
                cookies.countCookies(service));
}

void FacebookLinkRun::sessionDidLogin(FBSession&, uint64_t uid)
{
    if (!m_bResuming)
        std::printf("facebook login %llu\n", static_cast<unsigned long long>(uid));
}

void FacebookLinkRun::sessionDidLogout(FBSession&)
{
    std::printf("facebook logout\n");
}

void FacebookLinkRun::dialogDidSucceed(FBDialog&)
{
    std::printf("facebook dialog succeeded\n");
}

void FacebookLinkRun::dialogDidCancel(FBDialog&)
{
    std::printf("facebook dialog cancelled\n");
}

void FacebookLinkRun::dialogDidFailWithError(FBDialog&, const FBError& error)
{
    std::printf("facebook dialog failed %d %s\n", error.m_nCode, error.m_sDescription.c_str());
}

} // namespace tools
