// One call of the social network: a REST method sent as a signed multipart POST, or a plain GET
// of a URL with parameters (the session proxy that turns a login token into a session). Sent
// through its session's throttle, with the shared cookie store's cookies (and keeping the ones
// the reply sets); the reply is read as XML and handed to the delegate.
#pragma once

#include "FBLink/FBError.h"

#include "objects/Object.h"
#include "objects/Ref.h"
#include "objects/Values.h"
#include "url/UrlLoader.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class FBRequest;
class FBSession;

// Told about one request on the thread that sent it. Every method may be left out.
class FBRequestDelegate {
public:
    virtual ~FBRequestDelegate() = default;
    virtual void requestLoading(FBRequest&) {}
    virtual void requestDidReceiveResponse(FBRequest&, const platform::UrlResponse&) {}
    // The reply's value (a String, Dictionary, Array or FBNull; see FBXMLHandler).
    virtual void requestDidLoad(FBRequest&, platform::Object* /*result*/) {}
    virtual void requestDidFailWithError(FBRequest&, const FBError&) {}
    virtual void requestWasCancelled(FBRequest&) {}
};

// A file sent with a call: a picture as PNG ("photo") or other bytes ("data").
struct FBUpload {
    enum class Kind { Photo, Data };
    Kind m_kind = Kind::Data;
    std::string m_sBytes;

    static FBUpload photo(std::string pngBytes) { return {Kind::Photo, std::move(pngBytes)}; }
    static FBUpload data(std::string bytes) { return {Kind::Data, std::move(bytes)}; }
};

class FBRequest final : public platform::Object, private platform::UrlConnectionDelegate {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kAPIVersion = "1.0";
    static constexpr const char* kAPIFormat = "XML";
    static constexpr const char* kUserAgent = "FacebookLink";
    static constexpr const char* kStringBoundary = "7u0awVbx9vVYgOwvXownRmQdAgPQqqZJRcxx4g0v";
    static constexpr int64_t kTimeoutMicros = 180'000'000;

    // The session is borrowed (its owner keeps it; null stands for none), and so is the delegate.
    static platform::Ref<FBRequest> requestWithSession(FBSession* session, FBRequestDelegate* delegate = nullptr);
    // On the shared session.
    static platform::Ref<FBRequest> requestWithDelegate(FBRequestDelegate* delegate);
    static platform::Ref<FBRequest> request() { return requestWithDelegate(nullptr); }

    FBRequest(FBSession* session, FBRequestDelegate* delegate);
    ~FBRequest() override;  // cancels an open connection (the delegate hears nothing)

    // A signed REST call of the method with the parameters (copied; may be null) and an optional
    // file, handed to the session's throttle.
    void call(const std::string& method, const platform::Dictionary* params, std::optional<FBUpload> upload = std::nullopt);
    // Fills in the call's URL, parameters and signature without sending it (call() then hands it
    // to the throttle; a worker thread may connect() it itself). False without a session.
    bool prepareCall(const std::string& method, const platform::Dictionary* params, std::optional<FBUpload> upload);
    // A plain GET of the URL with the parameters in its query, through the throttle.
    void post(const std::string& url, const platform::Dictionary* params);
    // An open connection is cancelled and the delegate told requestWasCancelled; a request held
    // back by the throttle leaves its queue and the delegate is told the same. Otherwise nothing.
    void cancel();

    // Opens the connection now (the throttle calls it).
    void connect();

    bool loading() const { return m_connection != nullptr; }
    FBSession* session() const { return m_pSession; }
    FBRequestDelegate* delegate() const { return m_pDelegate; }
    void setDelegate(FBRequestDelegate* delegate) { m_pDelegate = delegate; }
    const std::string& url() const { return m_sUrl; }
    const std::optional<std::string>& method() const { return m_method; }
    const platform::Dictionary& params() const { return *m_params; }
    const std::optional<FBUpload>& upload() const { return m_upload; }
    platform::Object* userInfo() const { return m_userInfo.get(); }
    void setUserInfo(platform::Ref<platform::Object> info) { m_userInfo = std::move(info); }
    // The root element's name of the reply handed to requestDidLoad ("auth_getSession_response"),
    // empty before one arrived: the value alone does not say what the reply answers.
    const std::string& resultName() const { return m_sResultName; }
    // When the request was sent, on its session's clock (monotonic microseconds); 0 before.
    int64_t timestampMicros() const { return m_nTimestampMicros; }
    // "<FBRequest METHOD>", or the URL when there is no method.
    std::string description() const override;

    // The URL request connect() sends, as it would be sent now.
    platform::UrlRequest urlRequest() const;
    // The signature of the current parameters: the MD5 hex digest of the string-valued
    // parameters (never "sig") sorted by name ignoring case, as "name=value" pairs, then the secret.
    std::string generateSig() const;
    // The plain request's URL: the URL, then "?" (or "&" when it has a query) and the pairs with
    // both sides percent-escaped.
    std::string generateGetURL() const;

    // 32 lowercase hexadecimal digits of the MD5 digest of the bytes.
    static std::string md5HexDigest(std::string_view bytes);
    // The signature text (before hashing) of parameters with a secret.
    static std::string signatureBase(const platform::Dictionary& params, const std::string& secret);
    // The multipart body of the parameters (in the dictionary's order) and an optional file.
    static std::string multipartBody(const platform::Dictionary& params, const FBUpload* upload);
    // The reply's value and its root element's name, or the error: a parse error, or an
    // "error_response" root whose code, message and request arguments the error carries (in the
    // domain errorDomain).
    struct Parsed {
        platform::Ref<platform::Object> m_result;
        std::optional<FBError> m_error;
        std::string m_sRootName;
    };
    static Parsed parseXMLResponse(std::string_view bytes, const std::string& errorDomain);
    // A parameter's value as it is sent (a String's text, a Number's digits, else its description).
    static std::string valueText(const platform::Object* value);

    // The session's side of the throttle queue.
    bool isQueued() const { return m_bQueued; }
    void setQueued(bool queued) { m_bQueued = queued; }
    void forgetSession() { m_pSession = nullptr; }

private:
    static bool isSpecialMethod(const std::string& method);

    void didReceiveResponse(platform::UrlConnection& connection, const platform::UrlResponse& response) override;
    void didReceiveData(platform::UrlConnection& connection, std::string_view bytes) override;
    void didFinishLoading(platform::UrlConnection& connection) override;
    void didFail(platform::UrlConnection& connection, const platform::UrlError& error) override;
    void releaseConnection();

    FBSession* m_pSession;                 // borrowed; null once the session is gone
    FBRequestDelegate* m_pDelegate;        // borrowed
    std::string m_sUrl;
    std::optional<std::string> m_method;   // none for a plain request
    platform::Ref<platform::Object> m_userInfo;
    platform::Ref<platform::Dictionary> m_params;  // the request's own copy
    std::optional<FBUpload> m_upload;
    int64_t m_nTimestampMicros = 0;
    std::unique_ptr<platform::UrlConnection> m_connection;
    std::string m_sResultName;
    std::string m_sResponseText;
    int m_nStatus = 0;                     // the reply's HTTP status, 0 before it came
    std::string m_sErrorDomain;            // the REST API host's name
    bool m_bQueued = false;                // held back by the session's throttle
};
