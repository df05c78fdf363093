// The network file without a network: URL parsing, Base64, status lines, and every reply the
// file meets (headers, redirects, statuses, chunked bodies, ICY metadata, seeks, damaged and
// cut replies) fed through a fake connection.
#include "Metadata.h"
#include "NetFakeConnection.h"
#include "clock/Clock.h"
#include "ZvonOS.h"
#include "net/NetFile.h"
#include "zvon.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using nettest::FakeConnection;
using ZVON::NetFile;

std::string body(size_t bytes, unsigned seed = 7)
{
    std::string out(bytes, '\0');
    uint32_t x = seed;
    for (char& c : out) {
        x = x * 1664525u + 1013904223u;
        c = char(x >> 24);
    }
    return out;
}

// Reads the whole stream through the file layer; the last result comes back in *last.
std::string readAll(ZVON::File& file, ZVON_RESULT* last)
{
    std::string out;
    char buffer[3000];
    for (;;) {
        unsigned int got = 0;
        const ZVON_RESULT r = file.read(buffer, 1, sizeof buffer, &got);
        out.append(buffer, got);
        if (r != ZVON_OK) {
            *last = r;
            return out;
        }
    }
}

// Read through, the file gives `expected` and then `end`.
void expectReadsThrough(ZVON::File& file, const std::string& expected, ZVON_RESULT end = ZVON_ERR_FILE_END)
{
    ZVON_RESULT last = ZVON_OK;
    EXPECT_EQ(readAll(file, &last), expected);
    EXPECT_EQ(last, end);
}

std::string tag(ZVON::File& file, const char* name, int index = 0)
{
    ZVON::Metadata* tags = nullptr;
    if (file.getMetadata(&tags) != ZVON_OK || !tags) {
        return "<none>";
    }
    ZVON::ZVON_TAG t{};
    if (tags->getTag(name, index, &t) != ZVON_OK) {
        return "<none>";
    }
    return std::string(static_cast<const char*>(t.data));
}

std::string ok(const std::string& headers, const std::string& content)
{
    return "HTTP/1.1 200 OK\r\n" + headers + "\r\n" + content;
}

// Inserts ICY metadata blocks after every `interval` bytes; blocks[i] is the text of the i-th
// (empty: a block of length 0), padded to `lengths[i]` 16-byte units when that is larger.
std::string icyBody(const std::string& audio, unsigned interval, const std::vector<std::string>& blocks,
                    const std::vector<int>& lengths)
{
    std::string out;
    size_t i = 0;
    for (size_t at = 0; at < audio.size(); at += interval, ++i) {
        out += audio.substr(at, interval);
        if (at + interval <= audio.size()) {
            const std::string& text = blocks[i % blocks.size()];
            const int units = std::max<int>(int((text.size() + 15) / 16), lengths[i % lengths.size()]);
            std::string block(size_t(units) * 16, '\0');
            std::memcpy(block.data(), text.data(), text.size());
            out += char(units) + block;
        }
    }
    return out;
}

TEST(NetBase64Test, EncodesTheStandardVectorsAndRefusesSmallBuffers)
{
    const std::map<std::string, std::string> vectors = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"user:pa ss@x", "dXNlcjpwYSBzc0B4"},
        {"\xff\xfe", "//4="},
    };
    for (const auto& [in, want] : vectors) {
        char out[64];
        ASSERT_EQ(ZVON::netEncodeBase64(in.c_str(), out, sizeof out), ZVON_OK) << in;
        EXPECT_EQ(std::string(out), want) << in;
        // Exactly large enough, then one byte short.
        EXPECT_EQ(ZVON::netEncodeBase64(in.c_str(), out, unsigned(want.size() + 1)), ZVON_OK) << in;
        EXPECT_EQ(ZVON::netEncodeBase64(in.c_str(), out, unsigned(want.size())), ZVON_ERR_INVALID_PARAM) << in;
    }
    char out[8];
    EXPECT_EQ(ZVON::netEncodeBase64(nullptr, out, 8), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(ZVON::netEncodeBase64("a", nullptr, 8), ZVON_ERR_INVALID_PARAM);
}

TEST(NetStatusLineTest, ReadsTheThreeVersionsAndRefusesOthers)
{
    struct Case {
        const char* sLine;
        ZVON_RESULT nResult;
        int nVersion;
        int nStatus;
    };
    const Case cases[] = {
        {"HTTP/1.0 200 OK", ZVON_OK, 0, 200},
        {"HTTP/1.1 404 Not Found", ZVON_OK, 1, 404},
        {"ICY 200 OK", ZVON_OK, 2, 200},
        {"HTTP/1.1 302", ZVON_OK, 1, 302},
        {"HTTP/2 200 OK", ZVON_ERR_INVALID_PARAM, 0, 0},
        {"http/1.1 200 OK", ZVON_ERR_INVALID_PARAM, 0, 0},
        {"HTTP/1.1 OK", ZVON_ERR_INVALID_PARAM, 0, 0},
        {"HTTP/1.1 2000 OK", ZVON_ERR_INVALID_PARAM, 0, 0},
        {"HTTP/1.1x 200 OK", ZVON_ERR_INVALID_PARAM, 0, 0},
        {"", ZVON_ERR_INVALID_PARAM, 0, 0},
        {"garbage", ZVON_ERR_INVALID_PARAM, 0, 0},
    };
    for (const Case& c : cases) {
        int version = -1, status = -1;
        EXPECT_EQ(ZVON::netParseHTTPStatus(c.sLine, unsigned(std::strlen(c.sLine)), &version, &status), c.nResult)
            << c.sLine;
        if (c.nResult == ZVON_OK) {
            EXPECT_EQ(version, c.nVersion) << c.sLine;
            EXPECT_EQ(status, c.nStatus) << c.sLine;
        }
    }
}

TEST(NetUrlTest, SplitsHostPortPathAndCredentials)
{
    struct Case {
        const char* sUrl;
        ZVON_RESULT nResult;
        const char* sHost;
        int nPort;
        const char* sPath;
        const char* sCredentials;  // Base64 of the user:password text
        bool bMms;
    };
    const Case cases[] = {
        {"http://radio.test", ZVON_OK, "radio.test", 80, "/", "", false},
        {"http://radio.test/", ZVON_OK, "radio.test", 80, "/", "", false},
        {"HTTP://radio.test:8000/live.mp3  \n", ZVON_OK, "radio.test", 8000, "/live.mp3", "", false},
        {"http:\\\\radio.test/a", ZVON_OK, "radio.test", 80, "/a", "", false},
        {"https://radio.test/s", ZVON_OK, "radio.test", 80, "/s", "", false},
        {"http://me:se cret@127.0.0.1:9/x?y=1", ZVON_OK, "127.0.0.1", 9, "/x?y=1", "bWU6c2UgY3JldA==", false},
        {"http://radio.test/a@b", ZVON_OK, "radio.test", 80, "/a@b", "", false},
        {"http://radio.test:8000/a@b", ZVON_OK, "radio.test", 8000, "/a@b", "", false},
        {"http://me:se/cret@radio.test:8000/a", ZVON_OK, "radio.test", 8000, "/a", "bWU6c2UvY3JldA==", false},
        {"http://me:s/e@c@radio.test/a@b", ZVON_OK, "radio.test", 80, "/a@b", "bWU6cy9lQGM=", false},
        {"http://me:/@radio.test/", ZVON_OK, "radio.test", 80, "/", "bWU6Lw==", false},
        {"mms://radio.test/x", ZVON_OK, "radio.test", 80, "/x", "", true},
        {"http://radio.test:65535/", ZVON_OK, "radio.test", 65535, "/", "", false},
        {"http://radio.test:0/", ZVON_ERR_INVALID_PARAM, "", 0, "", "", false},
        {"http://radio.test:65536/", ZVON_ERR_INVALID_PARAM, "", 0, "", "", false},
        {"http://radio.test:99999999999999999999/", ZVON_ERR_INVALID_PARAM, "", 0, "", "", false},
        {"http://radio.test:/", ZVON_ERR_INVALID_PARAM, "", 0, "", "", false},
        {"http://radio.test:80x/", ZVON_ERR_INVALID_PARAM, "", 0, "", "", false},
        {"http:///path", ZVON_ERR_INVALID_PARAM, "", 0, "", "", false},
        {"ftp://radio.test/", ZVON_ERR_INVALID_PARAM, "", 0, "", "", false},
        {"radio.test/", ZVON_ERR_INVALID_PARAM, "", 0, "", "", false},
    };
    for (const Case& c : cases) {
        char host[NetFile::kHostSize] = "?";
        char path[NetFile::kPathSize] = "?";
        char credentials[NetFile::kCredentialsSize] = "?";
        unsigned short port = 0;
        bool mms = false;
        EXPECT_EQ(NetFile::parseUrl(c.sUrl, host, sizeof host, credentials, sizeof credentials, &port, path,
                                    sizeof path, &mms),
                  c.nResult)
            << c.sUrl;
        if (c.nResult == ZVON_OK) {
            EXPECT_STREQ(host, c.sHost) << c.sUrl;
            EXPECT_EQ(port, c.nPort) << c.sUrl;
            EXPECT_STREQ(path, c.sPath) << c.sUrl;
            EXPECT_STREQ(credentials, c.sCredentials) << c.sUrl;
            EXPECT_EQ(mms, c.bMms) << c.sUrl;
        }
    }
    // The host and path limits.
    char host[NetFile::kHostSize];
    char path[NetFile::kPathSize];
    unsigned short port = 0;
    const std::string longPath = "http://h/" + std::string(300, 'p');
    EXPECT_EQ(NetFile::parseUrl(longPath.c_str(), host, sizeof host, nullptr, 0, &port, path, sizeof path, nullptr),
              ZVON_ERR_INVALID_PARAM);
}

// The name shown for a URL is the URL as written without its user name and password, found by
// the parse that connects: for every URL of a corpus (passwords holding "@", "/" and ":", paths
// holding "@", ports, schemes in capitals, backslashes), the shown name holds neither the user
// name nor the password, names the same host, port and path as the URL, and a URL without
// credentials is shown as written. (A password holding "/" was shown whole.)
TEST(NetUrlTest, TheShownNameIsTheUrlWithoutItsCredentials)
{
    struct Case {
        const char* sUrl;
        const char* sShown;
        const char* sSecret;  // what must not be shown; null: the URL has no credentials
    };
    const Case cases[] = {
        {"http://radio.test/live", "http://radio.test/live", nullptr},
        {"http://radio.test:8000/a@b", "http://radio.test:8000/a@b", nullptr},
        {"http://me:pw@radio.test/live", "http://radio.test/live", "me:pw"},
        {"http://me:p@ss:w@radio.test:81/x", "http://radio.test:81/x", "p@ss:w"},
        {"http://listener:s3/cret@127.0.0.1:9/file/a.wav", "http://127.0.0.1:9/file/a.wav", "s3/cret"},
        {"http://me:s/e@c@radio.test/a@b", "http://radio.test/a@b", "s/e@c"},
        {"HTTP://Me:x/y@radio.test", "HTTP://radio.test", "x/y"},
        {"http:\\\\me:pw@radio.test/a", "http:\\\\radio.test/a", "me:pw"},
        {"mms://me:a/b@radio.test/x", "mms://radio.test/x", "a/b"},
        {"http://onlyuser@radio.test/", "http://radio.test/", "onlyuser"},
        {"song.mp3", "song.mp3", nullptr},
        {"dir/me:pw@x.wav", "dir/me:pw@x.wav", nullptr},
    };
    for (const Case& c : cases) {
        char shown[512] = {};
        ASSERT_EQ(ZVON_Net_NameForDisplay(c.sUrl, shown, sizeof shown), ZVON_OK);
        EXPECT_STREQ(shown, c.sShown) << c.sUrl;
        if (c.sSecret) {
            EXPECT_EQ(std::strstr(shown, c.sSecret), nullptr) << c.sUrl;
        }
        char host[NetFile::kHostSize] = {}, shownHost[NetFile::kHostSize] = {};
        char path[NetFile::kPathSize] = {}, shownPath[NetFile::kPathSize] = {};
        char credentials[NetFile::kCredentialsSize] = {}, shownCredentials[NetFile::kCredentialsSize] = {};
        unsigned short port = 0, shownPort = 0;
        const ZVON_RESULT parsed =
            NetFile::parseUrl(c.sUrl, host, sizeof host, credentials, sizeof credentials, &port, path, sizeof path, nullptr);
        if (parsed != ZVON_OK) {
            continue;  // not a URL
        }
        ASSERT_EQ(NetFile::parseUrl(shown, shownHost, sizeof shownHost, shownCredentials, sizeof shownCredentials,
                                    &shownPort, shownPath, sizeof shownPath, nullptr),
                  ZVON_OK)
            << shown;
        EXPECT_STREQ(shownHost, host) << c.sUrl;
        EXPECT_EQ(shownPort, port) << c.sUrl;
        EXPECT_STREQ(shownPath, path) << c.sUrl;
        EXPECT_STREQ(shownCredentials, "") << c.sUrl;
        EXPECT_EQ(credentials[0] != '\0', c.sSecret != nullptr) << c.sUrl;
    }
    char small[8];
    EXPECT_EQ(ZVON_Net_NameForDisplay(nullptr, small, sizeof small), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(ZVON_Net_NameForDisplay("http://a:b@c/", small, 0), ZVON_ERR_INVALID_PARAM);
    // Cut to the room given, never with the password in it.
    ASSERT_EQ(ZVON_Net_NameForDisplay("http://a:b/cd@radio.test/", small, sizeof small), ZVON_OK);
    EXPECT_STREQ(small, "http://");
}

TEST(NetFileTest, SendsTheRequestLinesInOrderWithTheCredentialsAsWritten)
{
    FakeConnection file;
    file.aReplies = {ok("Content-Length: 5\r\n", "hello")};
    ASSERT_EQ(file.open("http://us er:p@ss:w@127.0.0.1:8123/radio/live.mp3", 0, false, nullptr), ZVON_OK);
    ASSERT_EQ(file.aHosts.size(), 1u);
    EXPECT_EQ(file.aHosts[0], "127.0.0.1:8123");
    char expected[256];
    char encoded[64];
    ASSERT_EQ(ZVON::netEncodeBase64("us er:p@ss:w", encoded, sizeof encoded), ZVON_OK);
    std::snprintf(expected, sizeof expected,
                  "GET /radio/live.mp3 HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: ZVON/4.24.10\r\nIcy-MetaData:1\r\n"
                  "Authorization: Basic %s\r\nConnection: close\r\n\r\n",
                  encoded);
    EXPECT_EQ(file.aRequests[0], expected);
    unsigned int size = 0;
    file.getSize(&size);
    EXPECT_EQ(size, 5u);
    expectReadsThrough(file, "hello");
    file.close();
}

TEST(NetFileTest, AProxyIsAskedForTheWholeUrlWithItsCredentials)
{
    ASSERT_EQ(ZVON::netSetProxy("10.1.2.3", 3128, "proxy:word"), ZVON_OK);
    FakeConnection file;
    file.aReplies = {ok("", "x")};
    const ZVON_RESULT opened = file.open("http://radio.test/a.mp3", 0, false, nullptr);
    ZVON::netSetProxy(nullptr, 0, nullptr);
    ASSERT_EQ(opened, ZVON_OK);
    EXPECT_EQ(file.aHosts[0], "10.1.2.3:3128");
    EXPECT_EQ(file.aRequests[0].substr(0, 42), "GET http://radio.test/a.mp3 HTTP/1.1\r\nHost");
    EXPECT_NE(file.aRequests[0].find("\r\nProxy-Authorization: Basic cHJveHk6d29yZA==\r\n"), std::string::npos);
    file.close();
    EXPECT_EQ(ZVON::netSetProxy("h", 0, nullptr), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(ZVON::netSetProxy("h", 70000, nullptr), ZVON_ERR_INVALID_PARAM);
}

// The user name and password written in a URL go to its server in the Authorization header
// only: never into the log (a status, a redirect loop, a reply that is not HTTP, a body cut
// short), nor into the request line a proxy is asked (it takes the URL without them).
TEST(NetFileTest, CredentialsInTheUrlAreNeitherLoggedNorAskedOfAProxy)
{
    const char* const url = "http://us er:p@ss:w@127.0.0.1:8123/radio/live.mp3";
    std::vector<std::string> loops;
    for (int i = 0; i < 20; ++i) {
        loops.push_back("HTTP/1.1 302 Found\r\nLocation: http://listener:secret@127.0.0.1:8123/again\r\n\r\n");
    }
    struct Case {
        const char* sName;
        std::vector<std::string> aReplies;
        const char* sLogged;  // what the log says of the URL
        bool bRead;           // the open succeeds and the body is read through
    };
    const Case cases[] = {
        {"a status", {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"},
         "http://127.0.0.1:8123/radio/live.mp3: HTTP status 404", false},
        {"a redirect loop", loops, "http://127.0.0.1:8123/radio/live.mp3: too many redirects", false},
        {"not HTTP", {"SSH-2.0-x\r\n\r\n"}, "http://127.0.0.1:8123/radio/live.mp3: not an HTTP reply", false},
        {"cut short", {ok("Content-Length: 100\r\n", "only ten b")},
         "http://127.0.0.1:8123/radio/live.mp3: the connection closed after 10 of 100 bytes", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sName);
        FakeConnection file;
        file.aReplies = c.aReplies;
        testing::internal::CaptureStderr();
        const ZVON_RESULT opened = file.open(url, 0, false, nullptr);
        if (opened == ZVON_OK && c.bRead) {
            ZVON_RESULT last = ZVON_OK;
            readAll(file, &last);
            EXPECT_EQ(last, ZVON_ERR_NET_SOCKET);
        }
        const std::string logged = testing::internal::GetCapturedStderr();
        EXPECT_EQ(opened == ZVON_OK, c.bRead);
        EXPECT_NE(logged.find(c.sLogged), std::string::npos) << logged;
        EXPECT_EQ(logged.find("p@ss"), std::string::npos) << logged;
        EXPECT_EQ(logged.find("secret"), std::string::npos) << logged;
        file.close();
    }
    ASSERT_EQ(ZVON::netSetProxy("10.1.2.3", 3128, nullptr), ZVON_OK);
    FakeConnection proxied;
    proxied.aReplies = {ok("", "x")};
    const ZVON_RESULT opened = proxied.open(url, 0, false, nullptr);
    ZVON::netSetProxy(nullptr, 0, nullptr);
    ASSERT_EQ(opened, ZVON_OK);
    EXPECT_EQ(proxied.aRequests[0].substr(0, proxied.aRequests[0].find("\r\n")),
              "GET http://127.0.0.1:8123/radio/live.mp3 HTTP/1.1");
    EXPECT_NE(proxied.aRequests[0].find("\r\nAuthorization: Basic "), std::string::npos);
    proxied.close();
}

TEST(NetFileTest, StatusesGiveTheirResults)
{
    struct Case {
        std::vector<std::string> aStatuses;  // one reply per connection
        ZVON_RESULT nResult;
    };
    const Case cases[] = {
        {{"401 Unauthorized"}, ZVON_ERR_HTTP_ACCESS},
        {{"403 Forbidden", "403 Forbidden"}, ZVON_ERR_HTTP_ACCESS},
        {{"403 Forbidden", "200 OK"}, ZVON_OK},
        {{"404 Not Found"}, ZVON_ERR_FILE_NOT_FOUND},
        {{"407 Proxy Authentication Required"}, ZVON_ERR_HTTP_PROXY_AUTH},
        {{"408 Request Timeout"}, ZVON_ERR_HTTP_TIMEOUT},
        {{"500 Internal Server Error"}, ZVON_ERR_HTTP_SERVER},
        {{"503 Busy"}, ZVON_ERR_HTTP_SERVER},
        {{"505 Version"}, ZVON_ERR_HTTP_SERVER},
        {{"506 Variant"}, ZVON_ERR_HTTP},
        {{"418 Teapot"}, ZVON_ERR_HTTP},
        {{"204 No Content"}, ZVON_ERR_HTTP},
    };
    for (const Case& c : cases) {
        FakeConnection file;
        for (const std::string& status : c.aStatuses) {
            file.aReplies.push_back("HTTP/1.1 " + status + "\r\nContent-Length: 0\r\n\r\n");
        }
        EXPECT_EQ(file.open("http://h/x", 0, false, nullptr), c.nResult) << c.aStatuses.back();
        if (c.aStatuses.size() == 2) {
            ASSERT_EQ(file.aRequests.size(), 2u);
            EXPECT_NE(file.aRequests[0].find("User-Agent: ZVON/"), std::string::npos);
            EXPECT_NE(file.aRequests[1].find("User-Agent: Winamp\r\n"), std::string::npos);
        }
        file.close();
    }
}

TEST(NetFileTest, RedirectsAreFollowedSixteenTimesAndASchemelessLocationIsHttp)
{
    for (const char* code : {"301", "302", "303", "305", "307"}) {
        FakeConnection file;
        file.aReplies = {std::string("HTTP/1.1 ") + code + " Moved\r\nX-Other: 1\r\nLocation: other.test:8080/next.mp3\r\n\r\n",
                         ok("Content-Length: 2\r\n", "ok")};
        ASSERT_EQ(file.open("http://first.test/a", 0, false, nullptr), ZVON_OK) << code;
        ASSERT_EQ(file.aHosts.size(), 2u);
        EXPECT_EQ(file.aHosts[1], "other.test:8080");
        EXPECT_EQ(file.aRequests[1].substr(0, 42), "GET /next.mp3 HTTP/1.1\r\nHost: other.test\r\n");
        file.close();
    }
    for (int redirects : {16, 17}) {
        FakeConnection file;
        for (int i = 0; i < redirects; ++i) {
            file.aReplies.push_back("HTTP/1.1 302 Found\r\nLocation: http://h/" + std::to_string(i) + "\r\n\r\n");
        }
        file.aReplies.push_back(ok("", "x"));
        EXPECT_EQ(file.open("http://h/start", 0, false, nullptr), redirects == 16 ? ZVON_OK : ZVON_ERR_HTTP) << redirects;
        file.close();
    }
    FakeConnection nowhere;
    nowhere.aReplies = {"HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n"};
    EXPECT_EQ(nowhere.open("http://h/start", 0, false, nullptr), ZVON_ERR_HTTP);
}

// A Location that is a path (from the root, or beside the request's path, with "." and ".."
// segments, a query, a fragment) is asked of the same server; one that names a host without a
// scheme ("//host/x") of that host. (A path was refused with 26: "http://" was put before it.)
TEST(NetFileTest, ARedirectToAPathIsAskedOfTheSameServer)
{
    struct Case {
        const char* sLocation;
        const char* sHost;     // host:port asked next
        const char* sRequest;  // the request line asked
    };
    const Case cases[] = {
        {"/live/next.mp3", "radio.test:8000", "GET /live/next.mp3 HTTP/1.1"},
        {"/", "radio.test:8000", "GET / HTTP/1.1"},
        {"next.mp3?x=1", "next.mp3?x=1:80", "GET / HTTP/1.1"},  // no scheme: a host, as ever
        {"./next.mp3", "radio.test:8000", "GET /dir/sub/next.mp3 HTTP/1.1"},
        {"../next.mp3", "radio.test:8000", "GET /dir/next.mp3 HTTP/1.1"},
        {"../../../../up.mp3", "radio.test:8000", "GET /up.mp3 HTTP/1.1"},
        {"./a/./b/../c.mp3#part", "radio.test:8000", "GET /dir/sub/a/c.mp3 HTTP/1.1"},
        {"../", "radio.test:8000", "GET /dir/ HTTP/1.1"},
        {"?station=2", "radio.test:8000", "GET /dir/sub/live.mp3?station=2 HTTP/1.1"},
        {"/a/../b/?q=../x", "radio.test:8000", "GET /b/?q=../x HTTP/1.1"},
        {"//other.test:81/x.mp3", "other.test:81", "GET /x.mp3 HTTP/1.1"},
    };
    for (const Case& c : cases) {
        FakeConnection file;
        file.aReplies = {std::string("HTTP/1.1 302 Found\r\nLocation: ") + c.sLocation + "\r\n\r\n",
                         ok("Content-Length: 2\r\n", "ok")};
        EXPECT_EQ(file.open("http://radio.test:8000/dir/sub/live.mp3?old=1", 0, false, nullptr), ZVON_OK) << c.sLocation;
        ASSERT_EQ(file.aHosts.size(), 2u) << c.sLocation;
        EXPECT_EQ(file.aHosts[1], c.sHost) << c.sLocation;
        EXPECT_EQ(file.aRequests[1].substr(0, file.aRequests[1].find("\r\n")), c.sRequest) << c.sLocation;
        file.close();
    }
    // On the default port the same.
    FakeConnection file;
    file.aReplies = {"HTTP/1.1 301 Moved\r\nLocation: /b.mp3\r\n\r\n", ok("Content-Length: 2\r\n", "ok")};
    ASSERT_EQ(file.open("http://radio.test/a.mp3", 0, false, nullptr), ZVON_OK);
    EXPECT_EQ(file.aHosts[1], "radio.test:80");
    EXPECT_EQ(file.aRequests[1].substr(0, 21), "GET /b.mp3 HTTP/1.1\r\n");
    file.close();
}

TEST(NetFileTest, CredentialsFollowARedirectOnlyToTheSameHostAndPort)
{
    struct Case {
        const char* sLocation;
        bool bCarriesCredentials;
    };
    const Case cases[] = {
        {"http://radio.test:8000/other.mp3", true},
        {"http://RADIO.test:8000/other.mp3", true},
        {"radio.test:8000/other.mp3", true},
        {"http://elsewhere.test:8000/live.mp3", false},
        {"http://radio.test/live.mp3", false},
        {"http://radio.test:8001/live.mp3", false},
        {"http://radio.test.elsewhere.test:8000/live.mp3", false},
    };
    for (const Case& c : cases) {
        FakeConnection file;
        file.aReplies = {std::string("HTTP/1.1 302 Found\r\nLocation: ") + c.sLocation + "\r\n\r\n",
                         "HTTP/1.1 302 Found\r\nLocation: http://radio.test:8000/back.mp3\r\n\r\n",
                         ok("Content-Length: 2\r\n", "ok")};
        ASSERT_EQ(file.open("http://user:secret@radio.test:8000/live.mp3", 0, false, nullptr), ZVON_OK) << c.sLocation;
        ASSERT_EQ(file.aRequests.size(), 3u) << c.sLocation;
        const std::string authorization = "\r\nAuthorization: Basic dXNlcjpzZWNyZXQ=\r\n";
        EXPECT_NE(file.aRequests[0].find(authorization), std::string::npos) << c.sLocation;
        // Once dropped they stay dropped, even when a later redirect comes back.
        for (size_t i = 1; i < 3; ++i) {
            EXPECT_EQ(file.aRequests[i].find("\r\nAuthorization:") != std::string::npos, c.bCarriesCredentials)
                << c.sLocation << " request " << i << ":\n"
                << file.aRequests[i];
        }
        file.close();
    }
}

TEST(NetFileTest, HeadersBecomeTagsAndAFormatHint)
{
    FakeConnection file;
    file.aReplies = {ok("icy-name: Test Radio\r\nicy-br:128\r\nice-audio-info: bitrate=128\r\nX-Skip: 1\r\n", "abc")};
    ASSERT_EQ(file.open("http://h/stream", 0, false, nullptr), ZVON_OK);
    EXPECT_EQ(file.getServerKind(), NetFile::kServerICY);
    EXPECT_EQ(file.getFormatHint(), NetFile::kHintMP3);
    EXPECT_EQ(tag(file, "icy-name"), "Test Radio");
    EXPECT_EQ(tag(file, "icy-br"), "128");
    EXPECT_EQ(tag(file, "ice-audio-info"), "bitrate=128");
    file.close();

    struct Case {
        const char* sHeaders;
        const char* sUrl;
        int nKind;
        int nHint;
    };
    const Case cases[] = {
        {"Content-Length: 3\r\n", "http://h/a.ogg", NetFile::kServerHTTP, NetFile::kHintOgg},
        {"Content-Length: 3\r\n", "http://h/a.MP3", NetFile::kServerHTTP, NetFile::kHintMP3},
        {"Content-Length: 3\r\n", "http://h/a.wav", NetFile::kServerHTTP, NetFile::kHintNone},
        {"ice-name: x\r\n", "http://h/a.ogg", NetFile::kServerIce, NetFile::kHintOgg},
        {"", "http://h/a.ogg", NetFile::kServerUnknown, NetFile::kHintMP3},
    };
    for (const Case& c : cases) {
        FakeConnection f;
        f.aReplies = {ok(c.sHeaders, "abc")};
        ASSERT_EQ(f.open(c.sUrl, 0, false, nullptr), ZVON_OK) << c.sUrl;
        EXPECT_EQ(f.getServerKind(), c.nKind) << c.sHeaders << c.sUrl;
        EXPECT_EQ(f.getFormatHint(), c.nHint) << c.sHeaders << c.sUrl;
        f.close();
    }
}

TEST(NetFileTest, ALengthPast32BitsIsUnknown)
{
    FakeConnection file;
    file.aReplies = {ok("Content-Length: 4294967296\r\n", "abcd")};
    ASSERT_EQ(file.open("http://h/x", 0, false, nullptr), ZVON_OK);
    unsigned int size = 0;
    file.getSize(&size);
    EXPECT_EQ(size, ZVON::File::kUnknownLength);
    expectReadsThrough(file, "abcd");
    file.close();
}

TEST(NetFileTest, ChunkedBodiesDeliverEveryChunkAndEndAtTheZeroChunk)
{
    const std::string content = body(10000);
    for (size_t chunk : {size_t(1), size_t(7), size_t(1000), size_t(4096), size_t(10000)}) {
        std::string wire;
        for (size_t at = 0; at < content.size(); at += chunk) {
            const std::string piece = content.substr(at, chunk);
            char size[32];
            std::snprintf(size, sizeof size, "%zX;ext=1\r\n", piece.size());
            wire += size + piece + "\r\n";
        }
        wire += "0\r\n\r\n";
        FakeConnection file;
        file.aReplies = {ok("Transfer-Encoding: chunked\r\n", wire + "trailing bytes that are no audio")};
        ASSERT_EQ(file.open("http://h/x", 0, false, nullptr), ZVON_OK);
        EXPECT_TRUE(file.isChunked());
        ZVON_RESULT last = ZVON_OK;
        EXPECT_EQ(readAll(file, &last), content) << chunk;
        EXPECT_EQ(last, ZVON_ERR_FILE_END) << chunk;
        file.close();
    }
    // A size line as long as a line may be (its extension) is read; one longer is not HTTP.
    {
        FakeConnection file;
        file.aReplies = {ok("Transfer-Encoding: chunked\r\n", "3;x=" + std::string(8180, 'e') + "\r\nabc\r\n0\r\n\r\n")};
        ASSERT_EQ(file.open("http://h/x", 0, false, nullptr), ZVON_OK);
        expectReadsThrough(file, "abc");
        file.close();
    }
    // Framing that is not HTTP's fails the body (it ended the body there, as if it were whole):
    // a size line that is no size, data longer than its size, a size past 32 bits, a size line
    // longer than a line may be.
    const std::vector<std::string> malformed = {"3\r\nabc\r\nzz\r\nmore", "3\r\nabcd\r\n0\r\n\r\n", "3\r\nabc\r\n1FFFFFFFF\r\n",
                                                "3\r\nabc\r\n3;x=" + std::string(9000, 'e') + "\r\nabc\r\n0\r\n\r\n"};
    for (const std::string& wire : malformed) {
        FakeConnection bad;
        bad.aReplies = {ok("Transfer-Encoding: chunked\r\n", wire)};
        ASSERT_EQ(bad.open("http://h/x", 0, false, nullptr), ZVON_OK);
        expectReadsThrough(bad, "abc", ZVON_ERR_HTTP);
        EXPECT_EQ(bad.getTransferFailure(), ZVON_ERR_HTTP);
        bad.close();
    }
}

// Chunked framing of content: chunks of the sizes in turn, each size line with `extension`
// after it, and `trailers` after the last chunk.
std::string chunked(const std::string& content, const std::vector<size_t>& sizes, const std::string& extension = "",
                    const std::string& trailers = "")
{
    std::string wire;
    size_t turn = 0;
    for (size_t at = 0; at < content.size(); ++turn) {
        const size_t n = std::min(sizes[turn % sizes.size()], content.size() - at);
        char size[32];
        std::snprintf(size, sizeof size, "%zx", n);
        wire += size + extension + "\r\n" + content.substr(at, n) + "\r\n";
        at += n;
    }
    return wire + "0" + extension + "\r\n" + trailers + "\r\n";
}

// The chunk sizes that put each ICY interval of audio and each metadata block in a chunk of its
// own, for content made by icyBody.
std::vector<size_t> chunksAlongBlocks(const std::string& icy, unsigned interval)
{
    std::vector<size_t> sizes;
    for (size_t at = 0; at < icy.size();) {
        const size_t audio = std::min<size_t>(interval, icy.size() - at);
        sizes.push_back(audio);
        at += audio;
        if (at < icy.size()) {
            const size_t block = 1 + size_t(uint8_t(icy[at])) * 16;
            sizes.push_back(block);
            at += block;
        }
    }
    return sizes;
}

// Reads through the file layer as a stream does: a time-out is asked again (the server only
// paused). The audio read; *pauses counts the time-outs met, *last is the result that ended it.
std::string readThroughPauses(ZVON::File& file, int* pauses, ZVON_RESULT* last)
{
    std::string out;
    *pauses = 0;
    for (int guard = 0; guard < 100000; ++guard) {
        char buffer[777];
        unsigned int got = 0;
        const ZVON_RESULT r = file.read(buffer, 1, sizeof buffer, &got);
        out.append(buffer, got);
        if (r == ZVON_ERR_HTTP_TIMEOUT) {
            ++*pauses;
            continue;
        }
        if (r != ZVON_OK) {
            *last = r;
            return out;
        }
    }
    *last = ZVON_ERR_INTERNAL;
    return out;
}

// Every framing HTTP allows for a body, as a server or a proxy in front of a radio server sends
// it, read as what it is: ICY blocks inside chunks (across and along them), chunk extensions
// that make a size line long, trailers, the coding's name in capitals, one-byte chunks, leading
// zeros in a size. And wherever the server falls silent for longer than the socket's time-out
// (inside a size line, a chunk's data, its line end, a metadata block), the read after the
// time-out goes on where it stopped: the audio comes whole, in order, and only then the end.
// (Blocks inside chunks were read off the socket past the framing; a pause in a size line lost
// its first part, so "BB8" became "B8" or "0", the end; "CHUNKED" and long extensions were
// taken for audio.)
TEST(NetFileTest, EveryFramingDeliversTheAudioWholeWhereverTheServerPauses)
{
    const std::string audio = body(1500, 17);
    const unsigned interval = 256;
    const std::vector<std::string> titles = {"", "StreamTitle='Artist One - Song One';", "StreamTitle='Solo';"};
    const std::string icy = icyBody(audio, interval, titles, {0, 0, 3});
    const std::string longExtension = ";name=" + std::string(80, 'x') + ";q=\"a;b\"";
    struct Case {
        const char* sName;
        std::string sReply;
    };
    const Case cases[] = {
        {"length", ok("Content-Length: 1500\r\n", audio)},
        {"to the close", ok("", audio)},
        {"chunked", ok("Transfer-Encoding: chunked\r\n", chunked(audio, {100, 301, 7}))},
        {"one-byte chunks", ok("Transfer-Encoding: chunked\r\n", chunked(audio.substr(0, 300), {1}))},
        {"a long chunk extension", ok("Transfer-Encoding: chunked\r\n", chunked(audio, {400}, longExtension))},
        {"trailers", ok("Transfer-Encoding: chunked\r\n", chunked(audio, {512}, "", "X-Sum: 1\r\nX-More: 2\r\n"))},
        {"CHUNKED", ok("Transfer-Encoding: CHUNKED\r\nContent-Length: 3\r\n", chunked(audio, {600}))},
        {"identity, Chunked", ok("Transfer-Encoding: identity, Chunked ; x=1\r\n", chunked(audio, {600}))},
        {"leading zeros", ok("transfer-encoding: chunked\r\n", [&] {
             std::string wire = chunked(audio, {1500});
             return "0000" + wire;
         }())},
        {"icy", "ICY 200 OK\r\nicy-metaint: 256\r\n\r\n" + icy},
        {"icy in chunks across blocks",
         ok("icy-metaint: 256\r\nTransfer-Encoding: chunked\r\n", chunked(icy, {100, 333, 1, 50}))},
        {"icy in chunks along blocks",
         ok("icy-metaint: 256\r\nTransfer-Encoding: chunked\r\n", chunked(icy, chunksAlongBlocks(icy, interval)))},
    };
    for (const Case& c : cases) {
        const std::string expected = std::string(c.sName) == "one-byte chunks" ? audio.substr(0, 300) : audio;
        const size_t head = c.sReply.find("\r\n\r\n") + 4;
        // No pause, a pause before every byte of the body in turn, and one byte per receive.
        std::vector<std::vector<size_t>> pauses = {{}};
        for (size_t at = head; at < c.sReply.size(); at += std::string(c.sName) == "one-byte chunks" ? 3 : 1) {
            pauses.push_back({at});
        }
        for (size_t i = 0; i <= pauses.size(); ++i) {
            FakeConnection file;
            file.aReplies = {c.sReply};
            if (i < pauses.size()) {
                file.aPauses = pauses[i];
            } else {
                file.nMostPerReceive = 1;
            }
            ASSERT_EQ(file.open("http://h/x", 0, false, nullptr), ZVON_OK) << c.sName;
            int met = 0;
            ZVON_RESULT last = ZVON_OK;
            const std::string got = readThroughPauses(file, &met, &last);
            const std::string where = i < pauses.size() && !pauses[i].empty() ? std::to_string(pauses[i][0]) : "-";
            ASSERT_EQ(got, expected) << c.sName << ", paused at " << where;
            ASSERT_EQ(last, ZVON_ERR_FILE_END) << c.sName << ", paused at " << where;
            ASSERT_LE(met, 1) << c.sName;
            file.close();
        }
        if (std::string(c.sName).find("icy") == 0) {
            FakeConnection file;
            file.aReplies = {c.sReply};
            ASSERT_EQ(file.open("http://h/x", 0, false, nullptr), ZVON_OK);
            ZVON_RESULT last = ZVON_OK;
            readAll(file, &last);
            EXPECT_EQ(tag(file, "ARTIST"), "Artist One") << c.sName;
            EXPECT_EQ(tag(file, "TITLE"), "Song One") << c.sName;
            file.close();
        }
    }
}

// Transfer codings the file does not read are refused at the open, not played as audio: a
// compression before or after chunked, chunked twice.
TEST(NetFileTest, TransferCodingsItDoesNotReadAreRefused)
{
    for (const char* codings : {"gzip, chunked", "chunked, gzip", "gzip", "chunked, chunked", "x-custom"}) {
        for (const std::string& head : {std::string("Transfer-Encoding: ") + codings + "\r\n",
                                       std::string("Transfer-Encoding: identity\r\nTransfer-Encoding: ") + codings + "\r\n"}) {
            FakeConnection file;
            file.aReplies = {ok(head, chunked(body(100), {10}))};
            testing::internal::CaptureStderr();
            EXPECT_EQ(file.open("http://h/x", 0, false, nullptr), ZVON_ERR_UNSUPPORTED) << head;
            EXPECT_NE(testing::internal::GetCapturedStderr().find("a transfer coding other than chunked"), std::string::npos);
            file.close();
        }
    }
    // Split over two lines, chunked last, is chunked.
    FakeConnection file;
    file.aReplies = {ok("Transfer-Encoding: identity\r\nTransfer-Encoding: chunked\r\n", chunked(body(100), {10}))};
    ASSERT_EQ(file.open("http://h/x", 0, false, nullptr), ZVON_OK);
    expectReadsThrough(file, body(100));
    file.close();
}

// Content compressed for the transfer (gzip, deflate, any coding but identity) is no audio a
// codec reads: the open is refused and the log says why, rather than the codecs failing on it as
// a damaged file.
TEST(NetFileTest, AContentCodingIsRefusedAtTheOpen)
{
    for (const char* coding : {"gzip", "deflate", "x-gzip", "br", "GZIP ", "gzip, identity"}) {
        FakeConnection file;
        file.aReplies = {ok(std::string("Content-Length: 100\r\nContent-Encoding: ") + coding + "\r\n", body(100))};
        testing::internal::CaptureStderr();
        EXPECT_EQ(file.open("http://h/song.mp3", 0, false, nullptr), ZVON_ERR_UNSUPPORTED) << coding;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("the content coding \""), std::string::npos) << log;
        EXPECT_NE(log.find("is not supported"), std::string::npos) << log;
        file.close();
    }
    FakeConnection plain;
    plain.aReplies = {ok("Content-Length: 100\r\nContent-Encoding: identity\r\n", body(100))};
    ASSERT_EQ(plain.open("http://h/song.mp3", 0, false, nullptr), ZVON_OK);
    expectReadsThrough(plain, body(100));
    plain.close();
}

TEST(NetFileTest, IcyBlocksAreCutOutAndTitlesBecomeTags)
{
    const std::string audio = body(21000, 3);
    const unsigned interval = 1000;
    const std::vector<std::string> titles = {"", "StreamTitle='Artist One - Song One';", "StreamTitle='Solo';StreamUrl='http://r/now';"};
    FakeConnection file;
    file.aReplies = {"ICY 200 OK\r\nicy-metaint: 1000\r\nicy-name: R\r\n\r\n" + icyBody(audio, interval, titles, {0, 0, 200})};
    ASSERT_EQ(file.open("http://h/", 0, false, nullptr), ZVON_OK);
    EXPECT_EQ(file.getMetaInterval(), interval);
    expectReadsThrough(file, audio);
    // The last block seen names "Solo" alone: the artist tag holds it; the title stays from before.
    EXPECT_EQ(tag(file, "ARTIST"), "Solo");
    EXPECT_EQ(tag(file, "TITLE"), "Song One");
    EXPECT_EQ(tag(file, "StreamUrl"), "http://r/now");
    file.close();
}

TEST(NetFileTest, StreamTitlesAreTheTextBetweenTheQuotes)
{
    struct Case {
        const char* sBlock;
        const char* sArtist;
        const char* sTitle;
    };
    const Case cases[] = {
        {"StreamTitle='A - B';", "A", "B"},
        {"StreamTitle='A - B - C';StreamUrl='';", "A", "B - C"},
        {"StreamTitle='';", "", "<none>"},
        {"StreamTitle='Only';", "Only", "<none>"},
        {"StreamTitle='Semi; Colon - It's Here';", "Semi; Colon", "It's Here"},
        {"StreamTitle='No end", "No end", "<none>"},
        {"Other='x';", "<none>", "<none>"},
    };
    for (const Case& c : cases) {
        FakeConnection file;
        file.aReplies = {"ICY 200 OK\r\nicy-metaint: 4\r\n\r\n" + icyBody("abcdefgh", 4, {c.sBlock}, {0})};
        ASSERT_EQ(file.open("http://h/", 0, false, nullptr), ZVON_OK);
        ZVON_RESULT last = ZVON_OK;
        EXPECT_EQ(readAll(file, &last), "abcdefgh") << c.sBlock;
        EXPECT_EQ(tag(file, "ARTIST"), c.sArtist) << c.sBlock;
        EXPECT_EQ(tag(file, "TITLE"), c.sTitle) << c.sBlock;
        file.close();
    }
}

// A server that puts blocks in also when its headers or the URL say the audio is Ogg or
// unknown: the blocks are cut out all the same (left in, they would be played as audio).
TEST(NetFileTest, BlocksAreCutOutWhateverTheFormatHint)
{
    for (const char* url : {"http://h/radio.ogg", "http://h/radio", "http://h/radio.mp3"}) {
        FakeConnection file;
        file.aReplies = {ok("Content-Length: 8\r\nice-name: n\r\nicy-metaint: 4\r\n",
                            icyBody("abcdefgh", 4, {"StreamTitle='x - y';"}, {0}))};
        ASSERT_EQ(file.open(url, 0, false, nullptr), ZVON_OK) << url;
        EXPECT_NE(file.getFormatHint(), -1);
        ZVON_RESULT last = ZVON_OK;
        EXPECT_EQ(readAll(file, &last), "abcdefgh") << url;
        EXPECT_EQ(tag(file, "TITLE"), "y") << url;
        file.close();
    }
}

TEST(NetFileTest, AMetadataLengthOf200Reads3200Bytes)
{
    FakeConnection file;
    const std::string head = "ICY 200 OK\r\nicy-metaint: 10\r\n\r\n";
    file.aReplies = {head + icyBody(std::string(20, 'a'), 10, {"StreamTitle='x';"}, {200})};
    ASSERT_EQ(file.open("http://h/", 0, false, nullptr), ZVON_OK);
    ZVON_RESULT last = ZVON_OK;
    EXPECT_EQ(readAll(file, &last), std::string(20, 'a'));
    EXPECT_EQ(file.nReadBytes, head.size() + 20 + 2 * (1 + 3200));
    file.close();
}

TEST(NetFileTest, ChangedTitlesReplaceTheTagAndKeepItsTerminator)
{
    FakeConnection file;
    file.aReplies = {"ICY 200 OK\r\nicy-metaint: 2\r\n\r\n" +
                     icyBody("aabbccdd", 2, {"StreamTitle='Long artist name - t';", "StreamTitle='B - u';"}, {0})};
    ASSERT_EQ(file.open("http://h/", 0, false, nullptr), ZVON_OK);
    char two[2];
    unsigned int got = 0;
    ASSERT_EQ(file.read(two, 1, 2, &got), ZVON_OK);
    // The first block has been read with the first block of audio.
    ZVON::Metadata* tags = nullptr;
    ASSERT_EQ(file.getMetadata(&tags), ZVON_OK);
    ZVON_RESULT last = ZVON_OK;
    readAll(file, &last);
    ASSERT_EQ(file.getMetadata(&tags), ZVON_OK);
    ZVON::ZVON_TAG t{};
    ASSERT_EQ(tags->getTag("ARTIST", 0, &t), ZVON_OK);
    EXPECT_EQ(t.datalen, 2u);  // "B" and its terminator
    EXPECT_EQ(std::memcmp(t.data, "B", 2), 0);
    int count = 0, updated = 0;
    tags->getNumTags(&count, &updated);
    EXPECT_EQ(count, 2);  // ARTIST and TITLE, each once however often they changed
    file.close();
}

TEST(NetFileTest, SeeksGoForwardOnlyByReadingAndDiscarding)
{
    const std::string content = body(100000, 11);
    FakeConnection file;
    file.aReplies = {ok("Content-Length: 100000\r\n", content)};
    ASSERT_EQ(file.open("http://h/x", 0, false, nullptr), ZVON_OK);
    EXPECT_FALSE(file.isSeekable());
    const size_t before = file.nReadBytes;
    ASSERT_EQ(file.seek(40000, 0), ZVON_OK);
    char c = 0;
    unsigned int got = 0;
    ASSERT_EQ(file.read(&c, 1, 1, &got), ZVON_OK);
    EXPECT_EQ(c, content[40000]);
    EXPECT_EQ(file.getStreamPosition(), 40000u + file.getBlockSize());
    // No more than one buffer of the connection's bytes beyond that was taken.
    EXPECT_LE(file.nReadBytes - before, 40000u + file.getBlockSize() + ZVON::NetSocketBuffer::kCapacity);
    // Backwards past what the buffer holds cannot be done.
    EXPECT_EQ(file.seek(0, 0), ZVON_ERR_FILE_CANNOT_SEEK);
    file.close();
}

// A network file goes back over the last bytes it read (File::kBackBytes of them) as a file on
// disk does: from one block, from two halves the file thread fills ahead, with no buffer at all,
// and after a skip forward over bytes it never delivered; what it gives again is what the server
// sent there. Further back it cannot go. (A seek back past the block the reader was in failed,
// "the source cannot go back", and so did an MP3's open over HTTP that came back to its first
// frame.)
TEST(NetFileTest, ASeekBackOverTheLastBytesReadGivesThemAgain)
{
    const std::string content = body(300000, 17);
    const struct {
        const char* sName;
        unsigned int nBlock;    // File::gBufferSize as the file is made
        unsigned int nHalves;   // the double buffer's halves asked for; 0 for none
    } cases[] = {{"one block", 2048, 0}, {"two halves", 2048, 16384}, {"unbuffered", 0, 0}};
    const unsigned int kBack = ZVON::File::kBackBytes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sName);
        const unsigned int saved = ZVON::File::gBufferSize;
        ZVON::File::gBufferSize = c.nBlock;
        FakeConnection file;
        ZVON::File::gBufferSize = saved;
        file.aReplies = {ok("Content-Length: 300000\r\n", content)};
        ASSERT_EQ(file.open("http://h/x", 0, false, nullptr), ZVON_OK);
        if (c.nHalves) {
            ASSERT_EQ(file.enableDoubleBuffer(c.nHalves), ZVON_OK);
        }
        uint64_t furthest = 0;
        const auto readAt = [&](uint64_t at, size_t bytes) {
            std::string got(bytes, '\0');
            unsigned int n = 0;
            EXPECT_EQ(file.seek(int(at), 0), ZVON_OK) << at;
            EXPECT_EQ(file.read(got.data(), 1, unsigned(bytes), &n), ZVON_OK) << at;
            EXPECT_TRUE(got == content.substr(size_t(at), bytes)) << at << " for " << bytes;
            furthest = std::max<uint64_t>(furthest, at + n);
        };
        for (uint64_t at = 0; at < 100000; at += 777) {
            readAt(at, 777);
        }
        for (const unsigned int back : {1u, 4u, 777u, 5000u, kBack / 2, kBack}) {
            readAt(furthest - back, back + 3000);
        }
        // Skipped forward, then back over what the skip passed.
        readAt(200000, 10);
        readAt(furthest - kBack, kBack);
        EXPECT_EQ(file.seek(int(furthest - 3 * kBack), 0), ZVON_ERR_FILE_CANNOT_SEEK);
        EXPECT_EQ(file.seek(0, 0), ZVON_ERR_FILE_CANNOT_SEEK);
        file.close();
    }
}

TEST(NetFileTest, BadRepliesFailWithAResult)
{
    struct Case {
        const char* sName;
        std::string sReply;
        ZVON_RESULT nResult;
    };
    const Case cases[] = {
        {"garbage", "\x01\x02 garbage\r\n\r\n", ZVON_ERR_INVALID_PARAM},
        {"empty", "", ZVON_ERR_HTTP},
        {"status only", "HTTP/1.1 200 OK", ZVON_ERR_HTTP},
        {"headers cut", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n", ZVON_ERR_HTTP},
        {"endless header", "HTTP/1.1 200 OK\r\nX-Long: " + std::string(200000, 'a'), ZVON_ERR_HTTP},
        {"endless headers", "HTTP/1.1 200 OK\r\n" + std::string(100000, '\n'), ZVON_OK},
        {"many headers", "HTTP/1.1 200 OK\r\n" + [] {
             std::string s;
             for (int i = 0; i < 20000; ++i) {
                 s += "X-A: b\r\n";
             }
             return s;
         }(), ZVON_ERR_HTTP},
    };
    for (const Case& c : cases) {
        FakeConnection file;
        file.aReplies = {c.sReply};
        EXPECT_EQ(file.open("http://h/x", 0, false, nullptr), c.nResult) << c.sName;
        file.close();
    }
    FakeConnection mms;
    EXPECT_EQ(mms.open("mms://h/x", 0, false, nullptr), ZVON_ERR_UNSUPPORTED);
    EXPECT_TRUE(mms.aHosts.empty());
}

TEST(NetFileTest, ASilentServerTimesOut)
{
    FakeConnection file;
    file.bTimeOutAtEnd = true;
    file.aReplies = {"HTTP/1.1 200 OK\r\nContent-"};
    EXPECT_EQ(file.open("http://h/x", 0, false, nullptr), ZVON_ERR_HTTP_TIMEOUT);
    file.close();

    FakeConnection midBody;
    midBody.bTimeOutAtEnd = true;
    midBody.aReplies = {ok("Content-Length: 100\r\n", "abc")};
    ASSERT_EQ(midBody.open("http://h/x", 0, false, nullptr), ZVON_OK);
    // What came before the server fell silent is delivered, then the time-out.
    expectReadsThrough(midBody, "abc", ZVON_ERR_HTTP_TIMEOUT);
    midBody.close();
}

// A server that keeps its reply's head coming, a byte at a time and each in time to beat the
// silence time-out, holds an open no longer than the head's deadline: the open fails as a
// time-out once the deadline passes, counted on the engine's clock, however long the head or
// however it is split (the status line, a header, a redirect's head, one header without end).
// A head that comes whole in time opens. (An endless header held the open until 64 KB of head
// had come: at a byte every 300 ms, five and a half hours.)
TEST(NetFileTest, AHeadThatTricklesFailsAtItsDeadline)
{
    platform::FakeClock clock;
    ZVON_OS_Time_SetClock(&clock);
    const int deadline = ZVON::netHeadDeadline();
    EXPECT_EQ(deadline, 15000);
    const int64_t perByte = 300;
    const size_t inTime = size_t(deadline / perByte);  // receives the deadline leaves
    struct Case {
        const char* sName;
        std::vector<std::string> aReplies;
        ZVON_RESULT nResult;
    };
    const std::string longHeader = "X-Padding: " + std::string(inTime, 'p') + "\r\n";
    const Case cases[] = {
        {"an endless header", {"HTTP/1.1 200 OK\r\nX-Long: " + std::string(70000, 'a')}, ZVON_ERR_HTTP_TIMEOUT},
        {"a long header", {ok(longHeader, "abc")}, ZVON_ERR_HTTP_TIMEOUT},
        {"a long status line", {"HTTP/1.1 200 " + std::string(inTime, 'O') + "\r\n\r\nabc"}, ZVON_ERR_HTTP_TIMEOUT},
        {"a redirect's head, then the reply",
         {"HTTP/1.1 302 Found\r\nLocation: /b\r\n\r\n", ok("X-A: " + std::string(inTime / 2, 'a') + "\r\n", "abc")},
         ZVON_ERR_HTTP_TIMEOUT},
        {"a short head", {ok("Content-Length: 3\r\n", "abc")}, ZVON_OK},
    };
    for (const Case& c : cases) {
        FakeConnection file;
        file.aReplies = c.aReplies;
        file.nMostPerReceive = 1;
        file.pClock = &clock;
        file.nMillisPerReceive = perByte;
        testing::internal::CaptureStderr();
        EXPECT_EQ(file.open("http://h/x", 0, false, nullptr), c.nResult) << c.sName;
        const std::string log = testing::internal::GetCapturedStderr();
        if (c.nResult == ZVON_ERR_HTTP_TIMEOUT) {
            // Not one receive past the deadline.
            EXPECT_LE(file.nReceives, inTime) << c.sName;
            EXPECT_NE(log.find("the reply's head did not come whole within 15 s"), std::string::npos) << log;
        }
        file.close();
    }
    ZVON_OS_Time_SetClock(nullptr);
}

// A cancel raised while the head comes ends the open at once: no connect and no receive after
// it, wherever the head is (before the connect, in the status line, a header, a redirect).
TEST(NetFileTest, ACancelEndsTheOpenWithoutAnotherReceive)
{
    for (size_t at : {size_t(0), size_t(5), size_t(20), size_t(40)}) {
        struct Cancelling : FakeConnection {
            size_t nCancelAt = 0;
            ZVON_RESULT receive(void* buffer, unsigned int bytes, unsigned int* received) override
            {
                if (nReceives == nCancelAt) {
                    cancel();
                }
                return FakeConnection::receive(buffer, bytes, received);
            }
        } file;
        file.nCancelAt = at;
        file.nMostPerReceive = 1;
        file.aReplies = {"HTTP/1.1 302 Found\r\nLocation: /b\r\n\r\n", ok("Content-Length: 3\r\n", "abc")};
        EXPECT_EQ(file.open("http://h/x", 0, false, nullptr), ZVON_ERR_INVALID_HANDLE) << at;
        EXPECT_EQ(file.nReceives, at + 1) << at;
        // The redirect's Location line ends with its 34th byte: a cancel after it connects no more.
        EXPECT_EQ(file.aHosts.size(), at < 34 ? 1u : 2u) << at;
        file.close();
    }
}

// A server that closes before the Content-Length it announced has failed: every byte that came
// is delivered, then every read and seek fails, so that the sound's owner learns it. So has one
// that closes a chunked body anywhere before its zero-size chunk, or an ICY stream inside a
// metadata block. A body of no announced length (none given, or ICY metadata in it that the
// length counts) ends where the connection does between its audio bytes.
TEST(NetFileTest, ABodyCutBeforeItsLengthFailsAndOneOfNoLengthEndsAtTheClose)
{
    const std::string content = body(10000, 13);
    struct Case {
        const char* sName;
        std::string sReply;
        size_t nDelivered;
        ZVON_RESULT nEnd;
    };
    const Case cases[] = {
        {"whole", ok("Content-Length: 10000\r\n", content), 10000, ZVON_ERR_FILE_END},
        {"cut inside a block", ok("Content-Length: 10000\r\n", content.substr(0, 4000)), 4000, ZVON_ERR_NET_SOCKET},
        {"cut at a block's end", ok("Content-Length: 10000\r\n", content.substr(0, 4096)), 4096, ZVON_ERR_NET_SOCKET},
        {"one byte short", ok("Content-Length: 10000\r\n", content.substr(0, 9999)), 9999, ZVON_ERR_NET_SOCKET},
        {"no body", ok("Content-Length: 10000\r\n", ""), 0, ZVON_ERR_NET_SOCKET},
        {"no length", ok("", content.substr(0, 4000)), 4000, ZVON_ERR_FILE_END},
        {"chunked", ok("Transfer-Encoding: chunked\r\n", "BB8\r\n" + content.substr(0, 3000) + "\r\n0\r\n\r\n"), 3000,
         ZVON_ERR_FILE_END},
        {"chunked, cut inside a chunk", ok("Transfer-Encoding: chunked\r\n", "FA0\r\n" + content.substr(0, 3000)), 3000,
         ZVON_ERR_NET_SOCKET},
        {"chunked, cut before a chunk's line end", ok("Transfer-Encoding: chunked\r\n", "BB8\r\n" + content.substr(0, 3000)),
         3000, ZVON_ERR_NET_SOCKET},
        {"chunked, cut after a chunk", ok("Transfer-Encoding: chunked\r\n", "BB8\r\n" + content.substr(0, 3000) + "\r\n"),
         3000, ZVON_ERR_NET_SOCKET},
        {"chunked, cut in a size line", ok("Transfer-Encoding: chunked\r\n", "BB8\r\n" + content.substr(0, 3000) + "\r\nB"),
         3000, ZVON_ERR_NET_SOCKET},
        {"icy, cut inside a metadata block",
         "ICY 200 OK\r\nicy-metaint: 1000\r\n\r\n" + content.substr(0, 1000) + "\x02StreamTitle='x", 1000,
         ZVON_ERR_NET_SOCKET},
        {"icy, cut after a metadata length", "ICY 200 OK\r\nicy-metaint: 1000\r\n\r\n" + content.substr(0, 1000) + "\x02",
         1000, ZVON_ERR_NET_SOCKET},
        {"icy", "ICY 200 OK\r\nicy-metaint: 1000\r\n\r\n" + icyBody(content.substr(0, 4000), 1000, {""}, {0}), 4000,
         ZVON_ERR_FILE_END},
        {"length and icy", ok("Content-Length: 10000\r\nicy-metaint: 1000\r\n", icyBody(content.substr(0, 4000), 1000, {""}, {0})),
         4000, ZVON_ERR_FILE_END},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sName);
        FakeConnection file;
        file.aReplies = {c.sReply};
        ASSERT_EQ(file.open("http://h/x", 0, false, nullptr), ZVON_OK);
        expectReadsThrough(file, content.substr(0, c.nDelivered), c.nEnd);
        if (c.nEnd == ZVON_ERR_NET_SOCKET) {
            char more[16];
            unsigned int got = 0;
            EXPECT_EQ(file.read(more, 1, sizeof more, &got), ZVON_ERR_NET_SOCKET);
            EXPECT_EQ(got, 0u);
            // Into what never came.
            EXPECT_EQ(file.seek(int(c.nDelivered + content.size()) / 2, 0), ZVON_OK);
            EXPECT_EQ(file.read(more, 1, sizeof more, &got), ZVON_ERR_NET_SOCKET);
        }
        file.close();
    }
}

// Every prefix of three replies (plain, chunked, ICY): the open fails with a result, or what is
// read is a prefix of the audio and the end is reported.
TEST(NetFileTest, RepliesCutAtEveryByteFailOrDeliverAPrefix)
{
    const std::string audio = body(300, 5);
    std::string chunked;
    for (size_t at = 0; at < audio.size(); at += 50) {
        chunked += "32\r\n" + audio.substr(at, 50) + "\r\n";
    }
    chunked += "0\r\n\r\n";
    const std::string replies[] = {
        ok("Content-Length: 300\r\nicy-name: n\r\n", audio),
        ok("Transfer-Encoding: chunked\r\n", chunked),
        "ICY 200 OK\r\nicy-metaint: 64\r\n\r\n" + icyBody(audio, 64, {"", "StreamTitle='a - b';"}, {0, 3}),
    };
    for (const std::string& reply : replies) {
        for (size_t cut = 0; cut <= reply.size(); ++cut) {
            FakeConnection file;
            file.aReplies = {reply.substr(0, cut)};
            const ZVON_RESULT opened = file.open("http://h/x", 0, false, nullptr);
            if (opened != ZVON_OK) {
                EXPECT_NE(opened, ZVON_ERR_INTERNAL);
                file.close();
                continue;
            }
            ZVON_RESULT last = ZVON_OK;
            const std::string got = readAll(file, &last);
            EXPECT_EQ(got, audio.substr(0, got.size())) << cut;
            EXPECT_NE(last, ZVON_OK);
            file.close();
        }
    }
}

} // namespace
