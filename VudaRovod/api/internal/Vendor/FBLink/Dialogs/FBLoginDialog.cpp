// The login dialog.
#include "FBLink/Dialogs/FBLoginDialog.h"

#include "objects/ClassDefinition.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

// Logs a user in by trading a login token for a session. load() opens the login page; on its
// success dialogDidSucceed() cuts the token out of the URL, and connectToGetSession() sends it
// with this dialog as the request's delegate. requestDidLoad() checks the reply, begins and
// resumes the session and then dismisses, while a bad reply or a failed request dismisses with an
// error. m_getSessionRequest holds the one request in flight and is cleared before either outcome
// dismisses the dialog.
const platform::ClassInfo& FBLoginDialog::staticClass()
{
    return platform::defineClassOnce<FBLoginDialog, FBDialog>("FBLoginDialog");
}

FBLoginDialog::~FBLoginDialog()
{
    // The request calls back into this dialog, so it is detached before it is cancelled.
    if (m_getSessionRequest) {
        m_getSessionRequest->setDelegate(nullptr);
        m_getSessionRequest->cancel();
    }
}

void FBLoginDialog::load()
{
    if (session() == nullptr)
        return;
    loadURL(session()->endpoints().webURL("login.php"), "GET",
            {{"fbconnect", "1"}, {"connect_display", "touch"}, {"api_key", session()->apiKey()}, {"next", "fbconnect://success"}},
            {});
}

std::optional<std::string> FBLoginDialog::authToken(const std::string& url)
{
    const size_t query = url.find('?');
    if (query == std::string::npos)
        return std::nullopt;
    const size_t start = url.find("auth_token=", query);
    if (start == std::string::npos)
        return std::nullopt;
    const size_t from = start + 11;
    const size_t end = url.find('&', from);
    const std::string token = url.substr(from, end == std::string::npos ? std::string::npos : end - from);
    if (token.empty())
        return std::nullopt;
    return token;
}

void FBLoginDialog::dialogDidSucceed(const std::string& url)
{
    // The base version is not called: the dialog stays up until the session request has an answer.
    if (const std::optional<std::string> token = authToken(url))
        connectToGetSession(*token);
}

void FBLoginDialog::connectToGetSession(const std::string& token)
{
    if (session() == nullptr)
        return;
    // A newer token replaces the running request, whose late answer must not reach this dialog.
    if (m_getSessionRequest) {
        m_getSessionRequest->setDelegate(nullptr);
        m_getSessionRequest->cancel();
    }
    m_getSessionRequest = FBRequest::requestWithSession(session(), this);
    platform::Ref<platform::Dictionary> params = platform::Dictionary::make();
    params->setString("auth_token", token);
    // Without an application secret of its own, the client asks for a secret made for this
    // session.
    if (!session()->apiSecret())
        params->setString("generate_session_secret", "1");
    if (session()->getSessionProxy())
        m_getSessionRequest->post(*session()->getSessionProxy(), params.get());
    else
        m_getSessionRequest->call("facebook.auth.getSession", params.get());
}

std::optional<uint64_t> FBLoginDialog::userId(const std::optional<std::string>& text)
{
    // 20 digits are the most a 64-bit number can have. Checking each character also refuses the
    // signs and leading spaces that strtoull would accept.
    if (!text || text->empty() || text->size() > 20 ||
        !std::all_of(text->begin(), text->end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // strtoull sets errno on overflow but never clears it, so an old ERANGE would refuse a good
    // id. "99999999999999999999" passes the length check and is caught here.
    errno = 0;
    const unsigned long long value = std::strtoull(text->c_str(), nullptr, 10);
    if (errno == ERANGE || value == 0)
        return std::nullopt;
    return static_cast<uint64_t>(value);
}

bool FBLoginDialog::isSessionReply(const std::string& rootName, const platform::Object* result)
{
    // A null result or one of another type casts to null and is refused below.
    const auto* fields = dynamic_cast<const platform::Dictionary*>(result);
    if (rootName != kSessionReply || fields == nullptr)
        return false;
    // A reply that also reports an error is not taken for a session, whatever else it holds.
    return std::none_of(fields->begin(), fields->end(), [](const auto& field) { return field.first.rfind("error", 0) == 0; });
}

void FBLoginDialog::requestDidLoad(FBRequest& request, platform::Object* result)
{
    // Dismissing may drop the last outside reference, so this one keeps the dialog alive until the
    // method returns.
    platform::Ref<FBLoginDialog> keep(this);
    // With a refused reply fields stays null, every text() is then empty, and the check on the
    // user id fails the login.
    const auto* fields = isSessionReply(request.resultName(), result) ? dynamic_cast<const platform::Dictionary*>(result) : nullptr;
    auto text = [fields](const char* name) -> std::optional<std::string> {
        const std::string* value = fields != nullptr ? fields->string(name) : nullptr;
        return value != nullptr ? std::optional<std::string>(*value) : std::nullopt;
    };
    // Another reply (a page, an error beside the session), or one without a user or a session
    // key, is no session: the login failed.
    const std::optional<uint64_t> uid = userId(text("uid"));
    const std::optional<std::string> sessionKey = text("session_key");
    if (!uid || !sessionKey || sessionKey->empty()) {
        m_getSessionRequest = nullptr;
        FBError error;
        error.m_sDomain = FBError::kHttpDomain;
        error.m_nCode = FBError::kUnexpectedReply;
        error.m_sDescription = "The login service did not answer with a session.";
        dismissWithError(error, true);
        return;
    }
    // The expiry is seconds since 1970, read whole: a single-precision number loses minutes.
    const double expires = std::strtod(text("expires").value_or("0").c_str(), nullptr);
    // An expiry that is missing, "0", unreadable or not finite leaves this empty, so the session
    // begins without one.
    std::optional<double> expiration;
    if (expires != 0 && std::isfinite(expires))
        expiration = expires;
    m_getSessionRequest = nullptr;
    // The session begins before the dismissal because dialogWillDisappear() calls cancelLogin() on
    // a session that is not connected.
    session()->begin(*uid, sessionKey, text("secret"), expiration);
    session()->resume();
    dismissWithSuccess(true, true);
}

void FBLoginDialog::requestDidFailWithError(FBRequest&, const FBError& error)
{
    platform::Ref<FBLoginDialog> keep(this);
    m_getSessionRequest = nullptr;
    dismissWithError(error, true);
}

void FBLoginDialog::dialogWillDisappear()
{
    // Takes the focus from the page's email field, so the keyboard does not outlast the dialog.
    webView().stringByEvaluatingJavaScript("email.blur();");
    if (m_getSessionRequest) {
        m_getSessionRequest->setDelegate(nullptr);
        m_getSessionRequest->cancel();
        m_getSessionRequest = nullptr;
    }
    if (session() != nullptr && !session()->isConnected())
        session()->cancelLogin();
}
