// The credential store.
#include "ZROAuthCredentialConcreteStore.h"

#include "ZRURLEscaping.h"

#include <array>
#include <cstdio>
#include <random>

// Keeps the OAuth credentials as named strings and derives from them what signing a request needs:
// the key and the list of protocol parameters. An access token takes precedence over a request
// token, both in the parameter that names the token and in the secret that goes into the key, so
// the two stay a pair. Timestamp and nonce are produced anew for each parameter list unless fixed
// values are set.
const char* const kZROAuthCredentialConsumerKey = "kZROAuthCredentialConsumerKey";
const char* const kZROAuthCredentialConsumerSecret = "kZROAuthCredentialConsumerSecret";
const char* const kZROAuthCredentialRequestToken = "kZROAuthCredentialRequestToken";
const char* const kZROAuthCredentialRequestTokenSecret = "kZROAuthCredentialRequestTokenSecret";
const char* const kZROAuthCredentialAccessToken = "kZROAuthCredentialAccessToken";
const char* const kZROAuthCredentialAccessTokenSecret = "kZROAuthCredentialAccessTokenSecret";
const char* const kZROAuthCredentialSessionHandle = "kZROAuthCredentialSessionHandle";
const char* const kZROAuthSignatureMethod = "kZROAuthSignatureMethod";

// The clock is kept by address, so it must outlive this store and the copies made from it.
ZROAuthCredentialConcreteStore::ZROAuthCredentialConcreteStore(Credentials credentials, const platform::Clock& clock)
    : m_store(std::move(credentials)), m_pClock(&clock)
{
}

// No value removes the entry, whereas an empty string is stored and later returned as a present
// value.
void ZROAuthCredentialConcreteStore::set(const std::string& key, const std::optional<std::string>& value)
{
    if (!value.has_value()) {
        m_store.erase(key);
        return;
    }
    m_store.insert_or_assign(key, value.value());
}

std::optional<std::string> ZROAuthCredentialConcreteStore::get(const std::string& key) const
{
    auto it = m_store.find(key);
    if (it == m_store.end())
        return std::nullopt;
    return it->second;
}

// The tokens are removed from the copy only, so this store stays logged in. What remains, such as
// the consumer pair and the signature method, is enough to sign without a token.
std::shared_ptr<ZROAuthCredentialConcreteStore> ZROAuthCredentialConcreteStore::consumerOnly() const
{
    auto copy = std::make_shared<ZROAuthCredentialConcreteStore>(*this);
    for (const char* key : {kZROAuthCredentialRequestToken, kZROAuthCredentialRequestTokenSecret, kZROAuthCredentialAccessToken,
                            kZROAuthCredentialAccessTokenSecret, kZROAuthCredentialSessionHandle})
        copy->set(key, std::nullopt);
    return copy;
}

// The access token decides even if its secret is missing: the result is then empty, not the
// request token's secret.
std::string ZROAuthCredentialConcreteStore::tokenSecret() const
{
    if (accessToken())
        return accessTokenSecret().value_or("");
    if (requestToken())
        return requestTokenSecret().value_or("");
    return {};
}

// The "&" is present even without a token secret, as OAuth 1.0 requires: a consumer secret "abc"
// alone gives "abc&". Each half is escaped on its own, before joining.
std::string ZROAuthCredentialConcreteStore::signingKey() const
{
    return ZRAddURIPercentEscapes(consumerSecret().value_or("")) + "&" + ZRAddURIPercentEscapes(tokenSecret());
}

std::string ZROAuthCredentialConcreteStore::timestamp() const
{
    if (m_fixedTimestamp)
        return *m_fixedTimestamp;
    const int64_t micros = m_pClock->wallMicros();
    // Whole seconds, the fraction cut off (also before 1970, where division rounds toward zero).
    return std::to_string(micros / 1'000'000);
}

std::string ZROAuthCredentialConcreteStore::makeUuid()
{
    // One generator per thread, seeded on first use, so concurrent callers need no lock.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::array<uint8_t, 16> bytes{};
    for (size_t i = 0; i < bytes.size(); i += 8) {
        const uint64_t word = generator();
        for (size_t b = 0; b < 8; ++b)
            bytes[i + b] = static_cast<uint8_t>(word >> (8 * b));
    }
    // Only the marker bits are overwritten and the rest stay random: 0xAB becomes 0x4B here, and
    // 0xFF becomes 0xBF in byte 8.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    // 32 hex digits, 4 hyphens and the terminating zero.
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

std::string ZROAuthCredentialConcreteStore::nonce() const
{
    return m_fixedNonce ? *m_fixedNonce : makeUuid();
}

ZRURLRequestParameter ZROAuthCredentialConcreteStore::oauthConsumerKeyParameter() const
{
    return ZRURLRequestParameter("oauth_consumer_key", consumerKey());
}

// Without a token the parameter is left out altogether, not sent empty, which is the case when
// asking for a request token.
std::optional<ZRURLRequestParameter> ZROAuthCredentialConcreteStore::oauthTokenParameter() const
{
    if (std::optional<std::string> token = accessToken())
        return ZRURLRequestParameter("oauth_token", std::move(token));
    if (std::optional<std::string> token = requestToken())
        return ZRURLRequestParameter("oauth_token", std::move(token));
    return std::nullopt;
}

ZRURLRequestParameter ZROAuthCredentialConcreteStore::oauthSignatureMethodParameter() const
{
    return ZRURLRequestParameter("oauth_signature_method", signatureMethod());
}

ZRURLRequestParameter ZROAuthCredentialConcreteStore::oauthTimestampParameter() const
{
    return ZRURLRequestParameter("oauth_timestamp", timestamp());
}

ZRURLRequestParameter ZROAuthCredentialConcreteStore::oauthNonceParameter() const
{
    return ZRURLRequestParameter("oauth_nonce", nonce());
}

ZRURLRequestParameter ZROAuthCredentialConcreteStore::oauthVersionParameter() const
{
    return ZRURLRequestParameter("oauth_version", std::string("1.0"));
}

// Each call takes a new timestamp and nonce, so the list that is signed must also be the one sent;
// a second call would not match the signature. It holds six parameters with a token and five
// without.
std::vector<ZRURLRequestParameter> ZROAuthCredentialConcreteStore::oauthParameters() const
{
    std::vector<ZRURLRequestParameter> parameters;
    parameters.push_back(oauthConsumerKeyParameter());
    if (std::optional<ZRURLRequestParameter> token = oauthTokenParameter())
        parameters.push_back(std::move(*token));
    parameters.push_back(oauthSignatureMethodParameter());
    parameters.push_back(oauthTimestampParameter());
    parameters.push_back(oauthNonceParameter());
    parameters.push_back(oauthVersionParameter());
    return parameters;
}
