// Signed calls: the signature against Python's hashlib, the multipart bytes of one call, the
// session proxy's escaped GET, the XML reader's values and error replies reaching the delegate.
#include "FBLinkTestSupport.h"

#include "FBLink/FBXMLHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

using fbtest::Environment;
using fbtest::RecordingDelegate;

// One call parameter as the signature table writes it down. hashlibSignatures prints it, type flag
// included, for the Python oracle, and dictionaryOf turns the same entry into a String or a Number
// for the client, so both digests start from one list and can be compared.
struct Param {
    std::string name;
    std::string value;
    bool isText = true;  // false: a number, which takes no part in the signature
};

// Quotes a string for the oracle's JSON input. The quote and the backslash get a backslash and
// other bytes, UTF-8 included, pass unchanged, so table values must hold no control characters: a
// raw newline is not valid inside a JSON string and would also split the one-line case.
std::string json(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// The oracle's digests, one per case.
std::vector<std::string> hashlibSignatures(const std::vector<std::pair<std::vector<Param>, std::string>>& cases)
{
    const std::string input = ::testing::TempDir() + "/fblink-sig-cases.jsonl";
    {
        // The inner block closes the stream, which flushes the file before the Python process
        // reads it.
        std::ofstream out(input);
        // The binding copies each case, so sorting params leaves the caller's table in its written
        // order.
        for (auto [params, secret] : cases) {
            // In the order the client's dictionary keeps them (by name, byte for byte), which
            // decides between names that differ only in case.
            std::stable_sort(params.begin(), params.end(), [](const Param& a, const Param& b) { return a.name < b.name; });
            // One JSON object per line. The case with uid, name and sig comes out as {"params":
            // [["name", "Aster", true], ["sig", "deadbeef", true], ["uid", "42", false]],
            // "secret": "s"}.
            out << "{\"params\": [";
            for (size_t i = 0; i < params.size(); ++i)
                out << (i ? ", " : "") << "[" << json(params[i].name) << ", " << json(params[i].value) << ", "
                    << (params[i].isText ? "true" : "false") << "]";
            out << "], \"secret\": " << json(secret) << "}\n";
        }
    }
    const std::string command = "/usr/bin/python3 " RAVELMOOR_TEST_DIR "/sig_oracle.py < " + input;
    std::vector<std::string> digests;
    // If popen fails or the interpreter does not start, no digests are collected; the caller has
    // to compare the count with its cases.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char line[128];
        // An MD5 digest in hex has 32 characters, so a line with its newline fits the buffer, and
        // cutting at 32 drops the newline.
        while (std::fgets(line, sizeof line, pipe) != nullptr)
            digests.emplace_back(std::string(line).substr(0, 32));
        pclose(pipe);
    }
    return digests;
}

// Builds the client's side of a case. The class of the value carries the isText flag: a String
// takes part in the signature, a Number does not. The text of a number must be readable by
// std::stoll, which throws otherwise.
platform::Ref<platform::Dictionary> dictionaryOf(const std::vector<Param>& params)
{
    platform::Ref<platform::Dictionary> dictionary = platform::Dictionary::make();
    for (const Param& p : params) {
        if (p.isText)
            dictionary->setString(p.name, p.value);
        else
            dictionary->set(p.name, platform::Number::fromInteger(std::stoll(p.value)));
    }
    return dictionary;
}

TEST(FBRequestTest, SignaturesOfATableOfParameterSetsMatchHashlib)
{
    // Names sort by byte, not by letter: the second case goes to the digest as 9, A, B, [y, _x, a,
    // b, ~z. A sort that ignored case would mix A with a and give another digest.
    const std::vector<std::pair<std::vector<Param>, std::string>> cases = {
        {{{"method", "facebook.users.getInfo"}, {"api_key", "k"}, {"v", "1.0"}}, "secret"},
        // Names that differ only in case, and names around the letters ("_", "[", "~", digits).
        {{{"B", "1"}, {"a", "2"}, {"A", "3"}, {"b", "4"}, {"_x", "5"}, {"[y", "6"}, {"~z", "7"}, {"9", "8"}}, "s"},
        // Numbers stay out; "sig" never counts.
        {{{"uid", "42", false}, {"name", "Aster"}, {"sig", "deadbeef"}}, "s"},
        // UTF-8, separators and spaces inside values, an empty value, no secret.
        {{{"message", "Caf\xc3\xa9 & co = 100% \"sure\""}, {"empty", ""}, {"tags", "a b+c"}}, ""},
        {{}, "only the secret"},
    };
    const std::vector<std::string> expected = hashlibSignatures(cases);
    // The loop below indexes expected by case, so a missing or short answer from the oracle has to
    // stop the test here.
    ASSERT_EQ(expected.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const platform::Ref<platform::Dictionary> params = dictionaryOf(cases[i].first);
        EXPECT_EQ(FBRequest::md5HexDigest(FBRequest::signatureBase(*params, cases[i].second)), expected[i]) << "case " << i;
    }
}

// Checks the choice of the signing secret: the session's if it has one, else the application's,
// else an empty string. The two facebook.auth methods take the application's secret even while the
// session holds its own.
TEST(FBRequestTest, CallsAreSignedWithTheSecretTheirKindTakes)
{
    Environment environment;
    // With a session secret, an ordinary call uses it; the special methods use the application's.
    platform::Ref<FBSession> session = platform::makeRef<FBSession>("k", "app-secret", std::nullopt, environment.m_loop);
    session->begin(7, "sk", "session-secret", std::nullopt);
    const struct {
        const char* method;
        const char* secret;
        bool hasSessionFields;
    } cases[] = {
        {"facebook.users.getInfo", "session-secret", true},
        {"facebook.auth.getSession", "app-secret", false},
        {"facebook.auth.createToken", "app-secret", false},
    };
    for (const auto& c : cases) {
        platform::Ref<FBRequest> request = FBRequest::requestWithSession(session.get());
        // The finished parameters, sig included, can be read from params() right after
        // prepareCall, so the test needs no reply and no turn of the loop.
        ASSERT_TRUE(request->prepareCall(c.method, nullptr, std::nullopt));
        const platform::Dictionary& params = request->params();
        // The three session fields come and go together: an ordinary call carries session_key,
        // call_id and ss, and the methods that set up a session carry none of them.
        EXPECT_EQ(params.get("session_key") != nullptr, c.hasSessionFields) << c.method;
        EXPECT_EQ(params.get("call_id") != nullptr, c.hasSessionFields) << c.method;
        EXPECT_EQ(params.get("ss") != nullptr, c.hasSessionFields) << c.method;
        // params already holds sig at this point. Computing the digest again still gives the same
        // value because signatureBase leaves that name out.
        EXPECT_EQ(*params.string("sig"), FBRequest::md5HexDigest(FBRequest::signatureBase(params, c.secret))) << c.method;
    }
    // Without a session secret the application's signs; without either the parameters alone.
    session->begin(7, "sk", std::nullopt, std::nullopt);
    platform::Ref<FBRequest> plain = FBRequest::requestWithSession(session.get());
    plain->prepareCall("facebook.users.getInfo", nullptr, std::nullopt);
    // ss marks a call signed with a session secret. This session was begun without one, so the
    // field must be absent although session_key exists.
    EXPECT_EQ(plain->params().get("ss"), nullptr);
    EXPECT_EQ(*plain->params().string("sig"), FBRequest::md5HexDigest(FBRequest::signatureBase(plain->params(), "app-secret")));
    // This session has a proxy URL in place of an application secret and was not begun, so no
    // secret of either kind is at hand and the base is signed with an empty one.
    platform::Ref<FBSession> bare = platform::makeRef<FBSession>("k", std::nullopt, "http://proxy/", environment.m_loop);
    platform::Ref<FBRequest> unsigned_ = FBRequest::requestWithSession(bare.get());
    unsigned_->prepareCall("facebook.users.getInfo", nullptr, std::nullopt);
    EXPECT_EQ(*unsigned_->params().string("sig"), FBRequest::md5HexDigest(FBRequest::signatureBase(unsigned_->params(), "")));
}

// Pins a whole request, headers and body, byte for byte. The digest and call_id are literals, so a
// change of field names, field order, secret or clock shows up here.
TEST(FBRequestTest, OneCallGoesOutAsTheseBytes)
{
    Environment environment;
    platform::Ref<FBSession> session = platform::makeRef<FBSession>("k", "app", std::nullopt, environment.m_loop);
    session->begin(7, "sk", "ss-secret", std::nullopt);
    platform::Ref<FBRequest> request = FBRequest::requestWithSession(session.get());
    platform::Ref<platform::Dictionary> params = platform::Dictionary::make();
    params->setString("uids", "42");
    request->call("facebook.users.getInfo", params.get());

    // The loader holds the request as soon as call returns: the first call of a burst is not held
    // back, and the loop has not been pumped yet.
    ASSERT_EQ(environment.m_urls.requests().size(), 1u);
    const platform::UrlRequest& sent = environment.m_urls.requests()[0];
    EXPECT_EQ(sent.m_sMethod, "POST");
    EXPECT_EQ(sent.m_sUrl, "http://api.fblink.example/restserver.php");
    // 180,000,000 microseconds are 180 seconds, or three minutes.
    EXPECT_EQ(sent.m_nTimeoutMicros, 180'000'000);
    ASSERT_NE(sent.header("User-Agent"), nullptr);
    EXPECT_EQ(*sent.header("User-Agent"), "FacebookLink");
    ASSERT_NE(sent.header("Content-Type"), nullptr);
    EXPECT_EQ(*sent.header("Content-Type"), "multipart/form-data; boundary=7u0awVbx9vVYgOwvXownRmQdAgPQqqZJRcxx4g0v");
    const std::string b = "7u0awVbx9vVYgOwvXownRmQdAgPQqqZJRcxx4g0v";
    // Each part ends with the delimiter line that also opens the next one, so the body needs just
    // one extra delimiter in front of the first part.
    auto part = [&](const char* name, const char* value) {
        return std::string("Content-Disposition: form-data; name=\"") + name + "\"\r\n\r\n" + value + "\r\n--" + b + "\r\n";
    };
    // Fields stand in the dictionary's order, by name, and not in the order they were set: uids
    // was given by the caller but comes after ss. call_id is the virtual wall clock in whole
    // seconds, 1,700,000,000,000,000 microseconds divided by 1,000,000.
    const std::string expected = "--" + b + "\r\n" + part("api_key", "k") + part("call_id", "1700000000") +
                                 part("format", "XML") + part("method", "facebook.users.getInfo") +
                                 part("session_key", "sk") + part("sig", "09f8a06291a476e5de98376ea868e8e9") +
                                 part("ss", "1") + part("uids", "42") + part("v", "1.0");
    EXPECT_EQ(sent.m_sBody, expected);
}

// Checks that the upload comes after the ordinary fields, and that its kind sets both the filename
// and the content type.
TEST(FBRequestTest, UploadsFollowTheFieldsAsPhotoOrData)
{
    platform::Ref<platform::Dictionary> params = platform::Dictionary::make();
    params->setString("a", "1");
    const std::string b = "7u0awVbx9vVYgOwvXownRmQdAgPQqqZJRcxx4g0v";
    const FBUpload photo = FBUpload::photo("PNG");
    EXPECT_EQ(FBRequest::multipartBody(*params, &photo),
              "--" + b + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--" + b +
                  "\r\nContent-Disposition: form-data; filename=\"photo\"\r\nContent-Type: image/png\r\n\r\nPNG\r\n--" + b + "\r\n");
    // The length is given because the first byte is NUL: built from the bare literal the string
    // would be empty, and the test would not show that binary data passes through whole.
    const FBUpload data = FBUpload::data(std::string("\0\1", 2));
    // Without any fields the body still starts with the delimiter, followed directly by the
    // upload.
    EXPECT_EQ(FBRequest::multipartBody(*platform::Dictionary::make(), &data),
              "--" + b + "\r\nContent-Disposition: form-data; filename=\"data\"\r\nContent-Type: content/unknown\r\n\r\n" +
                  std::string("\0\1", 2) + "\r\n--" + b + "\r\n");
}

// The host follows from the method: facebook.video.upload goes to the video host, while the other
// calls in these tests go to the ordinary one.
TEST(FBRequestTest, VideoUploadsGoToTheVideoHost)
{
    Environment environment;
    platform::Ref<FBSession> session = platform::makeRef<FBSession>("k", "app", std::nullopt, environment.m_loop);
    platform::Ref<FBRequest> request = FBRequest::requestWithSession(session.get());
    request->call("facebook.video.upload", nullptr, FBUpload::data("movie"));
    ASSERT_EQ(environment.m_urls.requests().size(), 1u);
    EXPECT_EQ(environment.m_urls.requests()[0].m_sUrl, "http://api-video.fblink.example/restserver.php");
    EXPECT_EQ(request->description(), "<FBRequest facebook.video.upload>");
}

// Despite its name, post sends a GET to the session proxy, with the parameters in the query and no
// signature added to them.
TEST(FBRequestTest, TheSessionProxyIsAGetWithEscapedValues)
{
    Environment environment;
    platform::Ref<FBSession> session = platform::makeRef<FBSession>("k", std::nullopt, "http://svc/fbconnect/get_session",
                                                                    environment.m_loop);
    platform::Ref<FBRequest> request = FBRequest::requestWithSession(session.get());
    platform::Ref<platform::Dictionary> params = platform::Dictionary::make();
    params->setString("auth_token", "a&b=c d/é");
    params->setString("generate_session_secret", "1");
    request->post("http://svc/fbconnect/get_session", params.get());
    ASSERT_EQ(environment.m_urls.requests().size(), 1u);
    const platform::UrlRequest& sent = environment.m_urls.requests()[0];
    EXPECT_EQ(sent.m_sMethod, "GET");
    // Escaping works on UTF-8 bytes: & becomes %26, = becomes %3D, a space %20, / becomes %2F, and
    // the two bytes of é become %C3%A9. Left bare, the & and = inside the token would read as
    // another parameter.
    EXPECT_EQ(sent.m_sUrl, "http://svc/fbconnect/get_session?auth_token=a%26b%3Dc%20d%2F%C3%A9&generate_session_secret=1");
    EXPECT_EQ(*sent.header("User-Agent"), "FacebookLink");
    // A request made by post has no method name, so its description shows the URL as it was given,
    // without the query.
    EXPECT_EQ(request->description(), "<FBRequest http://svc/fbconnect/get_session>");

    // A URL that has a query already goes on with "&".
    platform::Ref<FBRequest> second = FBRequest::requestWithSession(session.get());
    second->post("http://svc/p?x=1", params.get());
    EXPECT_EQ(second->generateGetURL(), "http://svc/p?x=1&auth_token=a%26b%3Dc%20d%2F%C3%A9&generate_session_secret=1");
}

// Prints a parsed value as short text so that a whole tree can be compared in one expectation. A
// null pointer gives nil and an FBNull object gives null, which keeps a missing value apart from
// an empty element. Classes not listed, such as Number, give a question mark.
std::string describe(const platform::Object* value)
{
    if (value == nullptr)
        return "nil";
    if (dynamic_cast<const FBNull*>(value) != nullptr)
        return "null";
    if (const auto* text = dynamic_cast<const platform::String*>(value))
        return "'" + text->value() + "'";
    if (const auto* array = dynamic_cast<const platform::Array*>(value)) {
        std::string out = "[";
        // out starts as the single opening bracket, so a size above 1 means an item has been
        // written and a comma is due.
        for (const auto& item : *array)
            out += (out.size() > 1 ? ", " : "") + describe(item.get());
        return out + "]";
    }
    if (const auto* dictionary = dynamic_cast<const platform::Dictionary*>(value)) {
        std::string out = "{";
        for (const auto& [key, item] : *dictionary)
            out += (out.size() > 1 ? ", " : "") + key + ": " + describe(item.get());
        return out + "}";
    }
    return "?";
}

// Each case parses one document and compares the root's name and the printed tree.
TEST(FBXMLHandlerTest, RepliesBecomeStringsDictionariesListsAndNull)
{
    // In a list a child with text is wrapped under its tag, so c with 1 becomes {c: '1'}, while a
    // child that is itself a dictionary goes in as it is and loses its tag: u with an id gives
    // {id: '1'}. In a dictionary a repeated tag keeps the last value, so x ends as 2. Text of
    // nothing but white space counts as empty, but other text keeps its outer spaces.
    const struct {
        const char* xml;
        const char* rootName;
        const char* value;
    } cases[] = {
        {"<a><b list=\"true\"><c>1</c><c>2</c></b></a>", "a", "{b: [{c: '1'}, {c: '2'}]}"},
        {"<r>  text with  spaces </r>", "r", "'  text with  spaces '"},
        {"<r>\n  \t</r>", "r", "null"},
        {"<r/>", "r", "null"},
        {"<r><x>1</x><y/><x>2</x></r>", "r", "{x: '2', y: null}"},
        {"<r list=\"true\"><u><id>1</id></u><u/></r>", "r", "[{id: '1'}, null]"},
        {"<r list=\"false\"><n>v</n></r>", "r", "{n: 'v'}"},
        // A parent that holds text keeps it; children after the text are dropped.
        {"<r>words<k>v</k></r>", "r", "'words'"},
        {"<?xml version=\"1.0\"?><users_getLoggedInUser_response xmlns=\"http://api.example/1.0/\">1240077"
         "</users_getLoggedInUser_response>", "users_getLoggedInUser_response", "'1240077'"},
    };
    for (const auto& c : cases) {
        FBXMLHandler handler;
        // A fresh handler serves each document, and a failed parse ends the test, since the name
        // and tree would mean nothing.
        ASSERT_TRUE(handler.parse(c.xml)) << c.xml;
        EXPECT_EQ(handler.rootName(), c.rootName) << c.xml;
        EXPECT_EQ(describe(handler.rootObject().get()), c.value) << c.xml;
    }
}

TEST(FBXMLHandlerTest, BrokenAndTooDeepDocumentsAreErrors)
{
    std::string deep;
    // The bound is inclusive, so this opens one element more than kMaxDepth.
    for (size_t i = 0; i <= FBXMLHandler::kMaxDepth; ++i)
        deep += "<d>";
    for (const std::string& xml : {std::string("<a><b></a>"), std::string(""), std::string("not xml"), deep}) {
        FBXMLHandler handler;
        // The message shows the first 20 characters, because the deep document would flood the
        // output.
        EXPECT_FALSE(handler.parse(xml)) << xml.substr(0, 20);
        ASSERT_TRUE(handler.parseError().has_value());
        EXPECT_EQ(handler.parseError()->m_sDomain, FBError::kXmlDomain);
    }
}

// The HTTP status is 200 here, so it is the root element error_response that turns the reply into
// a failure. The domain of the error is the API host, which tells it apart from XML and HTTP
// errors.
TEST(FBRequestTest, AnErrorResponseReachesTheDelegateWithItsCodeAndMessage)
{
    Environment environment;
    environment.m_urls.setReply("http://api.fblink.example/restserver.php",
                                {200, {}, "<?xml version=\"1.0\"?><error_response><error_code>104</error_code>"
                                          "<error_msg>Incorrect signature</error_msg><request_args list=\"true\">"
                                          "<arg><key>method</key><value>facebook.users.getInfo</value></arg>"
                                          "</request_args></error_response>"});
    platform::Ref<FBSession> session = platform::makeRef<FBSession>("k", "app", std::nullopt, environment.m_loop);
    RecordingDelegate delegate;
    platform::Ref<FBRequest> request = FBRequest::requestWithSession(session.get(), &delegate);
    request->call("facebook.users.getInfo", nullptr);
    // call reports loading at once, but the scripted reply is delivered by the loop: the request
    // stays open until pump runs.
    EXPECT_TRUE(request->loading());
    environment.pump();
    EXPECT_FALSE(request->loading());
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"loading", "fail"}));
    ASSERT_TRUE(delegate.error.has_value());
    EXPECT_EQ(delegate.error->m_nCode, 104);
    EXPECT_EQ(delegate.error->m_sDescription, "Incorrect signature");
    EXPECT_EQ(delegate.error->m_sDomain, "api.fblink.example");
    // Each arg element is a dictionary of key and value, so the list holds these dictionaries
    // without the arg tag.
    EXPECT_EQ(describe(delegate.error->m_requestArgs.get()), "[{key: 'method', value: 'facebook.users.getInfo'}]");
}

// A reply whose status is not 2xx fails, whatever its body reads as; an API error it carries is
// what the delegate hears.
TEST(FBRequestTest, AReplyWhoseStatusIsNot2xxFailsWithItsStatusOrItsApiError)
{
    Environment environment;
    const std::string api = "http://api.fblink.example/restserver.php";
    platform::Ref<FBSession> session = platform::makeRef<FBSession>("k", "app", std::nullopt, environment.m_loop);
    struct Case {
        int status;
        const char* body;
        const char* domain;
        int code;
    };
    // A null domain marks the case that must succeed. The 500 body would parse as a good result
    // and still fails with the status, while the 400 body is an API error, so its own code 100
    // replaces the status.
    const Case cases[] = {
        {500, "<r><uid>7</uid><session_key>sk</session_key></r>", FBError::kHttpDomain, 500},
        {302, "", FBError::kHttpDomain, 302},
        {404, "<html><body>gone</body></html>", FBError::kHttpDomain, 404},
        {400, "<error_response><error_code>100</error_code><error_msg>Bad</error_msg></error_response>",
         "api.fblink.example", 100},
        {204, "<r><uid>7</uid></r>", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // The session lets three calls go per two seconds. All five cases share it, so without
        // this step the fourth would wait in the queue and hear nothing during pump.
        environment.advance(2000);  // a new burst each
        environment.m_urls.setReply(api, {c.status, {}, c.body});
        // Declared before the request, so it is destroyed after it and outlives the pointer the
        // request was given.
        RecordingDelegate delegate;
        platform::Ref<FBRequest> request = FBRequest::requestWithSession(session.get(), &delegate);
        request->call("facebook.users.getInfo", nullptr);
        environment.pump();
        if (c.domain == nullptr) {
            EXPECT_EQ(delegate.events, (std::vector<std::string>{"loading", "load"}));
            continue;
        }
        EXPECT_EQ(delegate.events, (std::vector<std::string>{"loading", "fail"}));
        ASSERT_TRUE(delegate.error.has_value());
        EXPECT_EQ(delegate.error->m_sDomain, c.domain);
        EXPECT_EQ(delegate.error->m_nCode, c.code);
    }
}

// Takes one session through a good reply, a malformed one, a lost connection and a cancel, each
// with its own delegate so that the events do not mix.
TEST(FBRequestTest, RepliesConnectionFailuresAndCancelsReachTheDelegate)
{
    Environment environment;
    const std::string api = "http://api.fblink.example/restserver.php";
    platform::Ref<FBSession> session = platform::makeRef<FBSession>("k", "app", std::nullopt, environment.m_loop);

    environment.m_urls.setReply(api, {200, {}, "<r><uid>7</uid></r>"});
    RecordingDelegate loaded;
    platform::Ref<FBRequest> request = FBRequest::requestWithSession(session.get(), &loaded);
    request->call("facebook.users.getInfo", nullptr);
    environment.pump();
    EXPECT_EQ(loaded.events, (std::vector<std::string>{"loading", "load"}));
    EXPECT_EQ(describe(loaded.result.get()), "{uid: '7'}");

    // The status is fine but the tags do not match, so the failure comes from the XML reader and
    // carries its domain.
    environment.m_urls.setReply(api, {200, {}, "<r><unclosed></r>"});
    RecordingDelegate broken;
    request = FBRequest::requestWithSession(session.get(), &broken);
    request->call("facebook.users.getInfo", nullptr);
    environment.pump();
    ASSERT_TRUE(broken.error.has_value());
    EXPECT_EQ(broken.error->m_sDomain, FBError::kXmlDomain);

    // The reply carries a loader error instead of a body. Its code, -1009 for no internet
    // connection, must reach the delegate unchanged.
    environment.m_urls.setReply(api, {200, {}, "", platform::UrlError::make(platform::UrlErrorCode::NotConnectedToInternet)});
    RecordingDelegate offline;
    request = FBRequest::requestWithSession(session.get(), &offline);
    request->call("facebook.users.getInfo", nullptr);
    environment.pump();
    ASSERT_TRUE(offline.error.has_value());
    EXPECT_EQ(offline.error->m_nCode, -1009);

    // Cancelled while loading: the delegate hears that and nothing else.
    RecordingDelegate cancelled;
    request = FBRequest::requestWithSession(session.get(), &cancelled);
    // Three calls have gone out with the clock standing still. A fourth would be held back and
    // cancelled from the queue, and the loading event expected below would be missing.
    environment.advance(2000);  // a new burst
    request->call("facebook.users.getInfo", nullptr);
    request->cancel();
    request->cancel();  // nothing open any more: nothing happens
    // Runs whatever the loader still had waiting, to show that a late reply adds no event after
    // the cancel.
    environment.pump();
    EXPECT_EQ(cancelled.events, (std::vector<std::string>{"loading", "cancelled"}));
}

} // namespace
