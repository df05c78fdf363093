// Request signing: escaping, parameter strings, the credential store in each token state, and
// signed requests of every method checked against python3-oauthlib's signature functions (run
// by oauth_oracle.py over the request exactly as it goes on the wire).
#include "../../support/CommandOutput.h"
#include "zroauthconnection/ZROAuthCredentialConcreteStore.h"
#include "zroauthconnection/ZROAuthSignatureParameter.h"
#include "zroauthconnection/ZROAuthURLRequest.h"
#include "zroauthconnection/ZRURLEscaping.h"

#include "Kernel/IO/VRHttpNestedQueryStringWriter.h"
#include "Kernel/Settings/VRSettings.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using Parameters = std::vector<ZRURLRequestParameter>;

// The request as it goes on the wire, in the form the oracle reads.
std::string wireText(const platform::UrlRequest& request)
{
    // The method and URL share the first line, each header takes one line, and an empty line ends
    // the headers. The body follows unchanged, so its own line feeds and NUL bytes survive.
    std::string text = request.m_sMethod + " " + request.m_sUrl + "\n";
    for (const auto& [name, value] : request.m_headers)
        text += name + ": " + value + "\n";
    return text + "\n" + request.m_sBody;
}

// "ok", or what python3-oauthlib finds wrong with the request's signature.
std::string oracleVerdict(const platform::UrlRequest& request, const std::string& consumerSecret,
                          const std::string& tokenSecret)
{
    // mkstemp writes the chosen name over the six X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char path[] = "/tmp/ravelmoor-oauth-XXXXXX";
    const int fd = mkstemp(path);
    close(fd);
    { std::ofstream(path, std::ios::binary) << wireText(request); }
    // Single quotes keep the shell from acting on characters such as the "&" in the consumer
    // secret, so neither secret may itself contain a single quote. With 2>&1 a Python traceback
    // becomes part of the verdict and shows up in the failing comparison.
    const std::string command = std::string("/usr/bin/python3 '") + RAVELMOOR_TEST_DIR + "/oauth_oracle.py' " + path +
                                " '" + consumerSecret + "' '" + tokenSecret + "' 2>&1";
    std::string output;
    // If the pipe cannot be opened the output stays empty, which is not "ok", so the caller's
    // check fails instead of passing unnoticed.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        // One pass reads at most 511 characters. A longer line arrives in pieces, which the append
        // joins again.
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            output += buffer;
        pclose(pipe);
    }
    // The file may go only now: pclose has waited for the script, which reads the request from it.
    std::remove(path);
    // Strips the line end that a printed answer carries, so that callers can compare with plain
    // "ok".
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

// The value of the one parameter of that name in a query or form text.
std::string parameterIn(const std::string& text, const std::string& name)
{
    // The first match wins. "<absent>" means the name is there but has no value, as after a
    // malformed escape, while "<missing>" means the name does not occur. Names are compared
    // undecoded, so an escaped name must be asked for in its escaped form.
    for (const ZRURLRequestParameter& parameter : ZRURLRequestParameter::parametersFromString(text)) {
        if (parameter.name() == name)
            return parameter.value().value_or("<absent>");
    }
    return "<missing>";
}

// 8-4-4-4-12 uppercase hexadecimal digits of a version 4 UUID.
bool isUppercaseUuid(const std::string& text)
{
    // Checking the length first keeps the fixed indexes 14 and 19 at the end within the text.
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The hyphens follow from the group lengths: 8, then 8+1+4 = 13, 13+1+4 = 18 and 18+1+4 =
        // 23, which leaves 12 digits up to 36.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    // Index 14 opens the third group and holds the version digit. Index 19 opens the fourth, whose
    // two top bits are 10 in a version 4 UUID, which leaves 8, 9, A or B.
    return text[14] == '4' && (text[19] == '8' || text[19] == '9' || text[19] == 'A' || text[19] == 'B');
}

std::string queryOf(const std::string& url)
{
    // Splits at the first question mark, so later ones stay in the query. A URL without one gives
    // empty text, in which parameterIn then reports "<missing>".
    const size_t question = url.find('?');
    return question == std::string::npos ? std::string() : url.substr(question + 1);
}

// Gives each test its own settings instance, which the client parameters are compared with, and a
// clock that stands still, so that timestamps can be written down as literals.
class OAuthSigningTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VRSettings::Initialize();
        m_clock.advanceMicros(0);
    }
    void TearDown() override { VRSettings::Shutdown(); }

    // Builds a store in one of four token states, since the two flags are independent. The key and
    // the secrets contain characters that need escaping, and the two token secrets differ, so a
    // signing key shows which of them went into it and whether it was escaped.
    ZROAuthCredentialConcreteStore store(bool requestToken, bool accessToken)
    {
        ZROAuthCredentialConcreteStore credentials(
            {{kZROAuthCredentialConsumerKey, "key ~*"}, {kZROAuthCredentialConsumerSecret, "secret&/é"}}, m_clock);
        credentials.setSignatureMethod(std::string("HMAC-SHA1"));
        if (requestToken) {
            credentials.setRequestToken(std::string("request-token"));
            credentials.setRequestTokenSecret(std::string("request secret"));
        }
        if (accessToken) {
            credentials.setAccessToken(std::string("access-token"));
            credentials.setAccessTokenSecret(std::string("access+secret="));
        }
        return credentials;
    }

    // The second value counts microseconds: 1,765,432,100,987,654 is 1765432100.987654 seconds.
    // The large fraction is what makes the timestamp check useful, because rounding would give
    // 1765432101 where cutting off gives 1765432100.
    platform::FakeClock m_clock{0, 1'765'432'100'987'654};
};

TEST(ZRURLEscapingTest, UnreservedBytesStayAndEveryOtherByteIsEscapedInUppercaseHex)
{
    // Escaping works on UTF-8 bytes and not on characters, so "é" gives two escapes, "€" three and
    // "𝄞" four. A space becomes %20 and not "+", and "*" is escaped too, unlike in form encoding.
    const std::pair<const char*, const char*> cases[] = {
        {"AZaz09-._~", "AZaz09-._~"},
        {" ", "%20"},
        {"*", "%2A"},
        {"+", "%2B"},
        {":/?=,!$&'()*+;[]@#", "%3A%2F%3F%3D%2C%21%24%26%27%28%29%2A%2B%3B%5B%5D%40%23"},
        {"%", "%25"},
        {"\"<>\\^`{|}", "%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {"é", "%C3%A9"},
        {"€", "%E2%82%AC"},
        {"𝄞", "%F0%9D%84%9E"},
        {"", ""},
    };
    for (const auto& [text, escaped] : cases)
        EXPECT_EQ(ZRAddURIPercentEscapes(text), escaped) << text;
    // The explicit length is needed: built from the bare literal, the string would end at the NUL
    // and hold only "a".
    EXPECT_EQ(ZRAddURIPercentEscapes(std::string("a\0b", 3)), "a%00b");
}

TEST(ZRURLEscapingTest, IPAddressesAndNormalisedUrls)
{
    // The table fixes the function's own rule: exactly four non-empty numbers, where 254 passes in
    // each place but 255 is refused as the first.
    const std::pair<const char*, bool> addresses[] = {
        {"127.0.0.1", true}, {"254.254.254.254", true}, {"255.0.0.1", false}, {"1.2.3", false},
        {"1.2.3.4.5", false}, {"1.2.3.a", false}, {"1..2.3", false}, {"", false}, {"example.com", false},
    };
    for (const auto& [text, expected] : addresses)
        EXPECT_EQ(ZRIsIPAddress(text), expected) << text;
    // A slash is added only where the text ends right after the host or port. With a query
    // straight after the host the URL stays as written.
    const std::pair<const char*, const char*> urls[] = {
        {"http://example.com", "http://example.com/"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/"},
        {"https://h/path", "https://h/path"},
        {"https://h?x=1", "https://h?x=1"},
        {"https://h/", "https://h/"},
    };
    for (const auto& [url, normalised] : urls)
        EXPECT_EQ(ZRAbsoluteNormalizedString(url), normalised) << url;
}

// Mended: the base string took the URL as written, and a URL with capitals, user information or
// its scheme's default port signed a text no server rebuilds from the request (401 every time).
// The signed URL is the one python3-oauthlib rebuilds from the same text.
TEST(ZRURLEscapingTest, TheSignedUrlIsTheOneOAuthlibRebuilds)
{
    // Scheme and host are lowered, while the path keeps its capitals and escapes. User information
    // ends at the last "@" of the authority, so "user:p@ss@h" leaves "h". Ports count as numbers:
    // "0081" is signed as 81, and "0080" drops out as the default for http. Port 443 stays on http
    // and 80 on https, since neither is that scheme's default.
    const std::pair<const char*, const char*> urls[] = {
        {"https://api.ravelmoor.test/v1/users/@me/x.xml", "https://api.ravelmoor.test/v1/users/@me/x.xml"},
        {"HTTP://Example.COM:80/r%20v/X?id=123#frag", "http://example.com/r%20v/X"},
        {"https://user:pw@EXAMPLE.com:443/a", "https://example.com/a"},
        {"http://user:p@ss@h/x", "http://h/x"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/"},
        {"http://EXAMPLE.com:8080", "http://example.com:8080/"},
        {"http://h:0081/x", "http://h:81/x"},
        {"http://Host:0080/x", "http://host/x"},
        {"http://h:/x", "http://h/x"},
        {"http://h:443/x", "http://h:443/x"},
        {"https://h:80/x", "https://h:80/x"},
        {"http://h?x=1", "http://h/"},
        {"http://h#f", "http://h/"},
        {"HtTpS://[::1]:443/a/b/", "https://[::1]/a/b/"},
        {"http://[FE80::1]:8080/Path", "http://[fe80::1]:8080/Path"},
    };
    char path[] = "/tmp/ravelmoor-urls-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        // The stream lives in a block of its own so that its destructor flushes and closes the
        // list before Python opens it.
        std::ofstream list(path);
        for (const auto& [url, normalised] : urls)
            list << url << "\n";
    }
    // One Python process answers for the whole list, one line for each URL in the same order. The
    // script stands in single quotes on the command line, line feeds included, so it must not use
    // a single quote itself.
    const std::string oracle = capture(
        std::string("/usr/bin/python3 -c 'import sys\nfrom oauthlib.oauth1.rfc5849 import signature\n"
                    "for line in open(sys.argv[1]): print(signature.base_string_uri(line.rstrip()))' ") + path);
    std::remove(path);
    std::istringstream theirs(oracle);
    for (const auto& [url, normalised] : urls) {
        std::string expected;
        // Answers are matched to URLs by position alone, so the test stops at the first missing
        // line.
        ASSERT_TRUE(std::getline(theirs, expected)) << "python3-oauthlib gave no answer for " << url;
        // The code is held against the library and the library against the table, so a failure
        // tells whether the implementation or the expected text is the one that is off.
        EXPECT_EQ(ZRSignatureBaseStringURI(url), expected) << url;
        EXPECT_EQ(expected, normalised) << url;
    }
    // A piped request still names its URL whole, query and all.
    EXPECT_EQ(ZRAbsoluteNormalizedString("HTTP://H:80/x?a=1"), "HTTP://H:80/x?a=1");
}

TEST(ZRURLRequestParameterTest, ParameterStringsAreBuiltAndParsed)
{
    // An absent value is written like an empty one, with the equals sign kept.
    EXPECT_EQ(ZRURLRequestParameter("name", std::nullopt).URLEncodedParameterString(), "name=");
    EXPECT_EQ(ZRURLRequestParameter("a b", std::string("c&d")).URLEncodedParameterString(), "a%20b=c%26d");
    // Repeated names and the order of the list are kept here. Sorting belongs to
    // signedParameterString.
    EXPECT_EQ(ZRURLRequestParameter::parameterStringForParameters(
                  {{"x", std::string("1")}, {"y", std::nullopt}, {"x", std::string("0")}}),
              "x=1&y=&x=0");
    EXPECT_EQ(ZRURLRequestParameter::parameterStringForParameters({}), "");
    // The description goes on with an address that changes from run to run, so only the fixed part
    // before it is looked for.
    EXPECT_NE(ZRURLRequestParameter("n", std::string("v")).description().find("ZRURLRequestParameter: 0x"), std::string::npos);

    // Values are decoded, names are not; "+" is no space.
    const Parameters parsed = ZRURLRequestParameter::parametersFromString("a=1&b=x%20y+z&a%20b=%C3%A9&empty=&bad=%G1");
    ASSERT_EQ(parsed.size(), 5u);
    EXPECT_EQ(parsed[0].name(), "a");
    EXPECT_EQ(parsed[0].value(), "1");
    EXPECT_EQ(parsed[1].value(), "x y+z");
    EXPECT_EQ(parsed[2].name(), "a%20b");
    EXPECT_EQ(parsed[2].value(), "é");
    EXPECT_EQ(parsed[3].value(), "");
    EXPECT_FALSE(parsed[4].value().has_value()) << "a malformed escape decodes to nothing";

    // A later duplicate replaces an earlier one, so "a" ends as 3. "bad" is left out altogether,
    // because its value does not decode.
    const auto dictionary = ZRURLRequestParameter::parameterDictionaryFromString("a=1&b=2&a=3&bad=%ZZ");
    EXPECT_EQ(dictionary, (std::map<std::string, std::string>{{"a", "3"}, {"b", "2"}}));
    EXPECT_TRUE(ZRURLRequestParameter::parametersFromString("").empty());
}

TEST(ZRURLRequestParameterTest, CompareOrdersByNameThenValueByByte)
{
    // "2" comes after "10" because bytes are compared and not numbers, and "B" (0x42) comes before
    // "a" (0x61). An absent value equals an empty one. "é" starts with 0xC3 and must come after
    // "z" (0x7A), which holds only if bytes are compared as unsigned.
    const struct {
        ZRURLRequestParameter a, b;
        int expected;
    } cases[] = {
        {{"a", std::string("1")}, {"b", std::string("0")}, -1},
        {{"a", std::string("2")}, {"a", std::string("10")}, 1},
        {{"B", std::string("")}, {"a", std::string("")}, -1},
        {{"a", std::nullopt}, {"a", std::string("")}, 0},
        {{"a", std::string("é")}, {"a", std::string("z")}, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.compare(c.b), c.expected) << c.a.description() << " " << c.b.description();
        // Swapping the operands must turn the sign round, as any ordering used for sorting
        // requires.
        EXPECT_EQ(c.b.compare(c.a), -c.expected);
    }
}

TEST_F(OAuthSigningTest, SigningKeyAndOAuthParametersInEachTokenState)
{
    // The key is the escaped consumer secret, "&" and the escaped token secret. The "&" stays when
    // there is no token, and with both tokens present the access token and its secret win.
    const struct {
        const char* name;
        bool request, access;
        const char* key;
        const char* token;  // null: no oauth_token
    } states[] = {
        {"no token", false, false, "secret%26%2F%C3%A9&", nullptr},
        {"request token", true, false, "secret%26%2F%C3%A9&request%20secret", "request-token"},
        {"access token", false, true, "secret%26%2F%C3%A9&access%2Bsecret%3D", "access-token"},
        {"both", true, true, "secret%26%2F%C3%A9&access%2Bsecret%3D", "access-token"},
    };
    for (const auto& state : states) {
        const ZROAuthCredentialConcreteStore credentials = store(state.request, state.access);
        EXPECT_EQ(credentials.signingKey(), state.key) << state.name;
        const Parameters first = credentials.oauthParameters();
        const Parameters second = credentials.oauthParameters();
        std::vector<std::string> names;
        for (const ZRURLRequestParameter& parameter : first)
            names.push_back(parameter.name());
        std::vector<std::string> expected = {"oauth_consumer_key", "oauth_signature_method", "oauth_timestamp",
                                             "oauth_nonce", "oauth_version"};
        // The token goes straight after the consumer key and pushes the other parameters back by
        // one, which is what shift makes up for below.
        if (state.token != nullptr)
            expected.insert(expected.begin() + 1, "oauth_token");
        ASSERT_EQ(names, expected) << state.name;
        const size_t shift = state.token != nullptr ? 1 : 0;
        EXPECT_EQ(first[0].value(), "key ~*");
        if (state.token != nullptr) {
            EXPECT_EQ(first[1].value(), state.token) << state.name;
        }
        EXPECT_EQ(first[1 + shift].value(), "HMAC-SHA1");
        EXPECT_EQ(first[2 + shift].value(), "1765432100") << "whole seconds, the fraction cut off";
        EXPECT_TRUE(isUppercaseUuid(*first[3 + shift].value())) << *first[3 + shift].value();
        EXPECT_NE(first[3 + shift].value(), second[3 + shift].value()) << "a fresh nonce per call";
        EXPECT_EQ(first[4 + shift].value(), "1.0");
    }
    // Only the request token is removed and its secret stays set, yet tokenSecret() comes back
    // empty: a secret counts only together with its token.
    ZROAuthCredentialConcreteStore credentials = store(true, false);
    credentials.setRequestToken(std::nullopt);
    EXPECT_FALSE(credentials.requestToken().has_value()) << "an absent value removes the key";
    EXPECT_EQ(credentials.tokenSecret(), "");
}

TEST_F(OAuthSigningTest, TheFourClientParametersEndEveryRequestsOwnList)
{
    ZROAuthURLRequest request("http://127.0.0.1/x", {{"first", std::string("1")}});
    const Parameters& parameters = request.parameters();
    ASSERT_EQ(parameters.size(), 5u);
    const VRSettings& settings = *VRSettings::Instance();
    EXPECT_EQ(parameters[1].name(), "info_client_application_version");
    EXPECT_EQ(parameters[1].value(), settings.clientBundleVersion);
    EXPECT_EQ(parameters[2].name(), "info_client_application_bundle_id");
    EXPECT_EQ(parameters[2].value(), settings.clientBundleIdentifier);
    EXPECT_EQ(parameters[3].name(), "info_client_vudarovod_version");
    // Unlike the other three, this value is compared with a literal and not with a setting.
    EXPECT_EQ(parameters[3].value(), "6102010");
    EXPECT_EQ(parameters[4].name(), "info_client_device_locale");
    EXPECT_EQ(parameters[4].value(), settings.clientLocale);
    EXPECT_EQ(request.HTTPMethod(), "GET");
}

// Parameters that exercise every escaping and ordering rule.
Parameters awkwardParameters()
{
    // Raw, "a." sorts before "a/", but escaped, "a%2F" sorts before "a.", so a signer that sorts
    // before escaping fails. The repeated "same" forces a comparison by value, and "empty" must
    // still be signed as a bare "empty=".
    return {
        {"text", std::string("a b~c*d+e/f=g&h")},
        {"same", std::string("2")},
        {"same", std::string("10")},
        {"same", std::string("é")},
        {"a.", std::string("dot")},
        {"a/", std::string("slash")},
        {"empty", std::nullopt},
        {"unicode", std::string("Ünïcødé €")},
    };
}

TEST_F(OAuthSigningTest, EveryMethodsSignatureIsWhatOAuthlibComputes)
{
    // A missing library fails the test instead of skipping it, so the signature comparison cannot
    // drop out of a run unnoticed.
    if (std::system("/usr/bin/python3 -c 'import oauthlib' >/dev/null 2>&1") != 0)
        GTEST_FAIL() << "python3-oauthlib is not installed (scripts/packages.txt lists it)";
    const auto check = [this](const char* url, const char* method, bool blob, bool withToken) {
        ZROAuthCredentialConcreteStore credentials = store(false, withToken);
        Parameters parameters = awkwardParameters();
        // The length of 8 is given because the first byte is NUL, and the bare literal would make
        // an empty blob.
        if (blob)
            parameters.push_back(ZRURLRequestParameter::withBlob("blob", std::string("\x00\x01\xFF data", 8), "blob"));
        ZROAuthURLRequest request(url, parameters);
        // The method has to be set before signing, since it is the first part of the signed base
        // string.
        request.setHTTPMethod(method);
        const platform::UrlRequest signedRequest =
            request.urlRequestSignedWithSecret(credentials.signingKey(), "HMAC-SHA1", credentials.oauthParameters());
        // The oracle gets the raw secrets, while signingKey() holds them already escaped. An empty
        // token secret matches a key that ends in "&".
        EXPECT_EQ(oracleVerdict(signedRequest, "secret&/é", withToken ? "access+secret=" : ""), "ok")
            << method << (blob ? " multipart " : " ") << url << (withToken ? " with token" : "") << "\n"
            << wireText(signedRequest);
        // The OAuth parameters travel in the query or the body, so no Authorization header may
        // appear as well.
        EXPECT_EQ(signedRequest.header("Authorization"), nullptr);
    };
    const struct {
        const char* method;
        bool blob;
    } kinds[] = {{"GET", false}, {"PUT", false}, {"DELETE", false}, {"POST", false}, {"POST", true}};
    // Two token states, two URLs and five kinds of request make 20 checks. The URL without a path
    // must be signed as if it ended in a slash.
    for (bool withToken : {false, true}) {
        for (const char* url : {"http://127.0.0.1:8080/api/resource", "http://127.0.0.1:8080"}) {
            for (const auto& kind : kinds)
                check(url, kind.method, kind.blob, withToken);
        }
    }
    // URLs written as no server rebuilds them from the request (capitals, user information, the
    // scheme's default port), with a query and with a form body.
    for (const char* url : {"HTTP://Example.COM:80/api/Resource", "https://player:pw@API.Example.com:443"}) {
        for (const char* method : {"GET", "POST"})
            check(url, method, false, true);
    }
}

TEST_F(OAuthSigningTest, QueryAndBodyKeepListOrderWhileTheSignatureSortsEscapedPairs)
{
    ZROAuthCredentialConcreteStore credentials = store(false, false);
    ZROAuthURLRequest request("http://127.0.0.1/r", awkwardParameters());
    // With an empty OAuth list, the signature is the only OAuth parameter in the query.
    const platform::UrlRequest get = request.urlRequestSignedWithSecret(credentials.signingKey(), "HMAC-SHA1", {});
    const std::string query = queryOf(get.m_sUrl);
    EXPECT_EQ(query.rfind("text=a%20b~c%2Ad%2Be%2Ff%3Dg%26h&same=2&same=10&same=%C3%A9&a.=dot&a%2F=slash&empty=&", 0), 0u)
        << query;
    EXPECT_TRUE(get.m_sBody.empty());

    // The signed string sorts the escaped forms byte by byte: "a%2F" before "a." and "%C3%A9"
    // before "10" ('%' is below '.' and the digits), "10" before "2".
    const std::string signedString = ZROAuthURLRequest::signedParameterString(awkwardParameters());
    EXPECT_EQ(signedString.rfind("a%2F=slash&a.=dot&empty=&same=%C3%A9&same=10&same=2&text=", 0), 0u) << signedString;

    // The signature's "+", "/" and "=" travel escaped: the raw value never shows in the query.
    const std::string signature = parameterIn(query, "oauth_signature");
    // A SHA-1 digest has 20 bytes, which Base64 turns into 28 characters with one "=" at the end.
    // Each signature therefore has a character to escape, and the search for the raw form below
    // cannot match by chance.
    ASSERT_EQ(signature.size(), 28u);
    EXPECT_EQ(query.find("oauth_signature=" + signature), std::string::npos);
    EXPECT_NE(query.find("oauth_signature=" + ZRAddURIPercentEscapes(signature)), std::string::npos);
}

TEST_F(OAuthSigningTest, BaseStringCoversTheBlobSignatureAndNeverTheBlob)
{
    ZROAuthCredentialConcreteStore credentials = store(false, false);
    const std::string secret = credentials.signingKey();
    // The parameter string is taken in the order given, "b" before "a", so callers must sort it
    // first. Only the URL is normalised here, gaining its slash.
    EXPECT_EQ(ZROAuthSignatureParameter::signatureBaseString("b=2&a=1", "GET", "http://127.0.0.1"),
              "GET&http%3A%2F%2F127.0.0.1%2F&b%3D2%26a%3D1");
    ZROAuthURLRequest request("http://127.0.0.1/upload",
                              {ZRURLRequestParameter::withBlob("blob", "SECRET-BYTES", "blob")});
    request.setHTTPMethod("POST");
    const platform::UrlRequest post = request.urlRequestSignedWithSecret(secret, "HMAC-SHA1", {});
    // "SECRET-BYTES" is 12 bytes long, and the blob's signature is the HMAC of that count written
    // as decimal text, made with the same signing key.
    const std::string lengthSignature = ZROAuthSignatureParameter::HMAC_SHA1SignatureForText("12", secret);
    EXPECT_NE(post.m_sBody.find("name=\"blob_signature\"\r\n\r\n" + lengthSignature + "\r\n"), std::string::npos);

    // Rebuilds the signed list by hand: the blob, first in the list, goes out and its signature
    // comes in. Appending it at the end is enough, since signedParameterString sorts.
    std::vector<ZRURLRequestParameter> signedList(request.parameters());
    signedList.erase(signedList.begin());
    signedList.emplace_back("blob_signature", lengthSignature);
    const std::string base = ZROAuthSignatureParameter::signatureBaseString(
        ZROAuthURLRequest::signedParameterString(signedList), "POST", "http://127.0.0.1/upload");
    EXPECT_NE(base.find("blob_signature"), std::string::npos);
    // The letters of "SECRET" pass through escaping unchanged, so this search would find the
    // blob's bytes if they had been signed.
    EXPECT_EQ(base.find("SECRET"), std::string::npos);
    EXPECT_NE(post.m_sBody.find("oauth_signature\"\r\n\r\n" +
                                ZROAuthSignatureParameter::HMAC_SHA1SignatureForText(base, secret) + "\r\n"),
              std::string::npos);
}

TEST_F(OAuthSigningTest, MultipartBodyAndHeadersByteForByte)
{
    ZROAuthURLRequest request("http://127.0.0.1/upload",
                              {{"name", std::string("a b")}, ZRURLRequestParameter::withBlob("data", "\x01\x02", "png"),
                               {"none", std::nullopt}});
    request.setHTTPMethod("POST");
    // PLAINTEXT puts the key itself into oauth_signature, so the expected end of the body can be
    // written out without computing a hash.
    const platform::UrlRequest post = request.urlRequestSignedWithSecret("k&", "PLAINTEXT", {});
    const std::string b = "--hhfm9yi5zvd7qmuhc0jg\r\n";
    const std::string expectedStart =
        b + "Content-Disposition: form-data; name=\"name\"\r\n\r\na b\r\n" +
        b + "Content-Disposition: form-data; name=\"data\"; filename=\"data.png\"\r\nContent-Type: png\r\n"
            "Content-Transfer-Encoding: binary\r\n\r\n\x01\x02\r\n" +
        b +  // no value and no blob: only the boundary line
        b;
    // Only the start and the end are compared, because the client parameters between them depend
    // on the settings.
    EXPECT_EQ(post.m_sBody.substr(0, expectedStart.size()), expectedStart);
    const std::string expectedEnd = b + "Content-Disposition: form-data; name=\"oauth_signature\"\r\n\r\nk&\r\n"
                                        "--hhfm9yi5zvd7qmuhc0jg--";
    // Guards the subtraction below, which is unsigned and would wrap round for a body shorter than
    // the expected end.
    ASSERT_GE(post.m_sBody.size(), expectedEnd.size());
    EXPECT_EQ(post.m_sBody.substr(post.m_sBody.size() - expectedEnd.size()), expectedEnd) << "PLAINTEXT signs with the secret";
    ASSERT_NE(post.header("Content-Type"), nullptr);
    EXPECT_EQ(*post.header("Content-Type"), "multipart/form-data,boundary=hhfm9yi5zvd7qmuhc0jg");
    ASSERT_NE(post.header("Content-Length"), nullptr);
    // The length counts bytes of the finished body, boundary lines and closing marker included.
    EXPECT_EQ(*post.header("Content-Length"), std::to_string(post.m_sBody.size()));
    EXPECT_EQ(post.m_sUrl, "http://127.0.0.1/upload");

    ZROAuthURLRequest form("http://127.0.0.1/form", {{"x", std::string("1 2")}});
    form.setHTTPMethod("POST");
    const platform::UrlRequest formPost = form.urlRequestSignedWithSecret("k&", "HMAC-SHA1", {});
    EXPECT_EQ(*formPost.header("Content-Type"), "application/x-www-form-urlencoded");
    // A form body escapes a space as %20, just as the signed string does, and the client
    // parameters follow the request's own.
    EXPECT_EQ(formPost.m_sBody.rfind("x=1%202&info_client_application_version=", 0), 0u) << formPost.m_sBody;
    EXPECT_EQ(*formPost.header("Content-Length"), std::to_string(formPost.m_sBody.size()));
    EXPECT_EQ(ZROAuthURLRequest::getBoundaryMarkerStart(), b);
    EXPECT_EQ(ZROAuthURLRequest::getBoundaryMarkerEnd(), "--hhfm9yi5zvd7qmuhc0jg--");
}

TEST_F(OAuthSigningTest, AnUnsupportedMethodIsReportedNotThrownAndOtherMethodsGetNoQueryOrBody)
{
    ZROAuthURLRequest request("http://127.0.0.1/r", {{"x", std::string("1")}});
    const platform::UrlRequest unsupported = request.urlRequestSignedWithSecret("k&", "RSA-SHA1", {});
    // The signature's value is absent, which is written as "oauth_signature=" and read back as
    // empty text. A dropped parameter would give "<missing>" instead.
    EXPECT_EQ(parameterIn(queryOf(unsupported.m_sUrl), "oauth_signature"), "") << "sent with no signature";
    EXPECT_EQ(ZROAuthSignatureParameter("", "k&", "GET", "http://h/", "MD5").value(), std::nullopt);

    // The same request object is signed again after a change of method, so nothing from the
    // earlier GET may linger in the URL.
    request.setHTTPMethod("HEAD");
    const platform::UrlRequest head = request.urlRequestSignedWithSecret("k&", "HMAC-SHA1", {});
    EXPECT_EQ(head.m_sUrl, "http://127.0.0.1/r");
    EXPECT_TRUE(head.m_sBody.empty());
    ASSERT_TRUE(request.urlRequest().has_value());
    EXPECT_EQ(request.urlRequest()->m_sMethod, "HEAD");
}

TEST(QueryWriterParametersTest, TheWritersParametersReachTheSigningLayerInOrder)
{
    VRPointer<VRHttpNestedQueryStringWriter> writer(new VRHttpNestedQueryStringWriter());
    int score = 42;
    writer->io("score", score);
    VRData bytes;
    bytes.push_back(7);
    // The closing zero byte shows that the blob keeps its full length, since a copy made as a C
    // string would lose it.
    bytes.push_back(0);
    writer->addBlobParameter("file", bytes);
    // The value must come out as raw "a&b". Escaping is left to the signing layer, and doing it
    // here as well would escape the text twice.
    writer->addAsciiParameter("name", "a&b");
    const Parameters parameters = writer->getQueryParametersAsZRURLRequestParameters();
    ASSERT_EQ(parameters.size(), 3u);
    EXPECT_EQ(parameters[0].name(), "score");
    EXPECT_EQ(parameters[0].value(), "42");
    EXPECT_EQ(parameters[1].name(), "file");
    EXPECT_TRUE(parameters[1].isBlob());
    EXPECT_EQ(parameters[1].blob(), std::string("\x07\x00", 2));
    EXPECT_EQ(parameters[1].blobDataType(), "blob");
    EXPECT_EQ(parameters[2].value(), "a&b");
    EXPECT_TRUE(VRPointer<VRHttpNestedQueryStringWriter>(new VRHttpNestedQueryStringWriter())
                    ->getQueryParametersAsZRURLRequestParameters()
                    .empty());
}

} // namespace
