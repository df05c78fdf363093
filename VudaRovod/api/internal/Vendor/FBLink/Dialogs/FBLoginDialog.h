// The login dialog: the login page of the service's web host; its success URL carries a login
// token, which the session proxy (or the REST server's getSession) turns into a session that is
// saved and resumed before the dialog closes. A reply that is no session (a status that is not
// 2xx, another page or reply, an error beside the session, no user or no session key) fails the
// dialog.
#pragma once

#include "FBLink/Dialogs/FBDialog.h"
#include "FBLink/FBRequest.h"

class FBLoginDialog : public FBDialog, protected FBRequestDelegate {
    PLATFORM_OBJECT_CLASS()
public:
    explicit FBLoginDialog(FBSession* session = nullptr) : FBDialog(session) {}
    ~FBLoginDialog() override;

    // The token of a success URL: the text after "auth_token=" up to the next "&"; none without it.
    static std::optional<std::string> authToken(const std::string& url);
    // The root element of a session reply, from the REST server and the session proxy alike.
    static constexpr const char* kSessionReply = "auth_getSession_response";
    // True for a reply of that root whose value is a dictionary with no field named "error...".
    static bool isSessionReply(const std::string& rootName, const platform::Object* result);
    // A session reply's user id: decimal digits naming a user (not 0); none for anything else.
    static std::optional<uint64_t> userId(const std::optional<std::string>& text);
    // The session request while it runs, or null.
    FBRequest* getSessionRequest() const { return m_getSessionRequest.get(); }

protected:
    void load() override;
    void dialogDidSucceed(const std::string& url) override;
    void dialogWillDisappear() override;
    void connectToGetSession(const std::string& token);

    // FBRequestDelegate
    void requestDidLoad(FBRequest& request, platform::Object* result) override;
    void requestDidFailWithError(FBRequest& request, const FBError& error) override;

private:
    platform::Ref<FBRequest> m_getSessionRequest;
};
