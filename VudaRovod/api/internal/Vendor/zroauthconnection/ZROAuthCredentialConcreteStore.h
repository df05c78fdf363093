// The consumer credentials and the session's tokens, and what signing takes from them: the
// signing key and the OAuth parameters of each request.
#pragma once

#include "ZRURLRequestParameter.h"

#include "clock/Clock.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The keys of the store; each equals its own name.
extern const char* const kZROAuthCredentialConsumerKey;
extern const char* const kZROAuthCredentialConsumerSecret;
extern const char* const kZROAuthCredentialRequestToken;
extern const char* const kZROAuthCredentialRequestTokenSecret;
extern const char* const kZROAuthCredentialAccessToken;
extern const char* const kZROAuthCredentialAccessTokenSecret;
extern const char* const kZROAuthCredentialSessionHandle;
extern const char* const kZROAuthSignatureMethod;

class ZROAuthCredentialConcreteStore {
public:
    using Credentials = std::map<std::string, std::string>;
    using NonceSource = std::function<std::string()>;

    // The clock (borrowed) gives the timestamps; by default the system's.
    explicit ZROAuthCredentialConcreteStore(Credentials credentials = {},
                                            const platform::Clock& clock = platform::SystemClock::instance());

    std::optional<std::string> consumerKey() const { return get(kZROAuthCredentialConsumerKey); }
    std::optional<std::string> consumerSecret() const { return get(kZROAuthCredentialConsumerSecret); }
    std::optional<std::string> requestToken() const { return get(kZROAuthCredentialRequestToken); }
    std::optional<std::string> requestTokenSecret() const { return get(kZROAuthCredentialRequestTokenSecret); }
    std::optional<std::string> accessToken() const { return get(kZROAuthCredentialAccessToken); }
    std::optional<std::string> accessTokenSecret() const { return get(kZROAuthCredentialAccessTokenSecret); }
    std::optional<std::string> sessionHandle() const { return get(kZROAuthCredentialSessionHandle); }
    std::optional<std::string> signatureMethod() const { return get(kZROAuthSignatureMethod); }

    // An absent value removes the key.
    void setRequestToken(const std::optional<std::string>& value) { set(kZROAuthCredentialRequestToken, value); }
    void setRequestTokenSecret(const std::optional<std::string>& value) { set(kZROAuthCredentialRequestTokenSecret, value); }
    void setAccessToken(const std::optional<std::string>& value) { set(kZROAuthCredentialAccessToken, value); }
    void setAccessTokenSecret(const std::optional<std::string>& value) { set(kZROAuthCredentialAccessTokenSecret, value); }
    void setSessionHandle(const std::optional<std::string>& value) { set(kZROAuthCredentialSessionHandle, value); }
    void setSignatureMethod(const std::optional<std::string>& value) { set(kZROAuthSignatureMethod, value); }
    void set(const std::string& key, const std::optional<std::string>& value);
    std::optional<std::string> get(const std::string& key) const;

    // The access token's secret when an access token is held, else the request token's secret
    // when a request token is held, else "".
    std::string tokenSecret() const;
    // A copy without the tokens and the session handle: what signs a request with the consumer's
    // credentials alone.
    std::shared_ptr<ZROAuthCredentialConcreteStore> consumerOnly() const;

    // Escaped consumer secret, "&", escaped token secret.
    std::string signingKey() const;
    // Whole seconds since 1970-01-01 UTC, as decimal text.
    std::string timestamp() const;
    // A fresh uppercase 36-character UUID text.
    std::string nonce() const;
    // consumer key, token (only when one is held), signature method, timestamp, a fresh nonce,
    // version "1.0", in that order.
    std::vector<ZRURLRequestParameter> oauthParameters() const;

    ZRURLRequestParameter oauthConsumerKeyParameter() const;
    std::optional<ZRURLRequestParameter> oauthTokenParameter() const;
    ZRURLRequestParameter oauthSignatureMethodParameter() const;
    ZRURLRequestParameter oauthTimestampParameter() const;
    ZRURLRequestParameter oauthNonceParameter() const;
    ZRURLRequestParameter oauthVersionParameter() const;

    // Fixes the timestamp or the nonce (a tool printing a reproducible request); empty clears.
    void setFixedTimestamp(std::optional<std::string> timestamp) { m_fixedTimestamp = std::move(timestamp); }
    void setFixedNonce(std::optional<std::string> nonce) { m_fixedNonce = std::move(nonce); }

    // A new random version 4 UUID in its canonical uppercase text, 8-4-4-4-12 digits.
    static std::string makeUuid();

private:
    Credentials m_store;
    const platform::Clock* m_pClock;  // borrowed
    std::optional<std::string> m_fixedTimestamp;
    std::optional<std::string> m_fixedNonce;
};
