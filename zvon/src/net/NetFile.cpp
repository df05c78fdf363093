// HTTP and ICY streaming: one request per open (again after a redirect or the one 403 retry),
// then the body read through its layers by the file's own file thread.
#include "net/NetFile.h"

#include "MemPool.h"
#include "MemoryCount.h"
#include "MemoryTracker.h"
#include "Metadata.h"
#include "ZvonOS.h"
#include "ZvonString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace ZVON {

namespace {

// The position in this table is what netParseHTTPStatus hands back as versionIndex, so "ICY" is 2.
// The loop there runs to a fixed 3, which must change together with the number of entries.
const char* const kVersions[] = {"HTTP/1.0", "HTTP/1.1", "ICY"};

// Proxy settings: written by the application, read by file threads at connect time.
std::mutex gSettingsLock;
// ZVON_Net_ProxyHostname points into this buffer while a proxy is set, so it may change only under
// gSettingsLock. It holds one byte more than kHostSize because netSetProxy accepts a name of
// exactly kHostSize characters.
char gProxyHost[NetFile::kHostSize + 1] = {};
// Holds the Base64 form that goes straight into the Proxy-Authorization line, not the plain user
// name and password.
char gProxyAuth[NetFile::kCredentialsSize] = {};

// Header prefixes that become tags, with the tag names (the prefix without its colon).
struct HeaderTag {
    const char* sPrefix;
    const char* sName;
};
// These prefixes end at the colon; readHeaders skips white space after it, so "icy-name:X" and
// "icy-name: X" give the same value.
const HeaderTag kIcyTags[] = {
    {"icy-br:", "icy-br"},           {"icy-pub:", "icy-pub"},     {"icy-notice1:", "icy-notice1"},
    {"icy-notice2:", "icy-notice2"}, {"icy-name:", "icy-name"},   {"icy-genre:", "icy-genre"},
    {"icy-url:", "icy-url"},         {"icy-irc:", "icy-irc"},     {"icy-icq:", "icy-icq"},
    {"icy-aim:", "icy-aim"},
};
// Here the space belongs to the prefix, so a line matches only when a space follows its colon.
const HeaderTag kIceTags[] = {
    {"ice-bitrate: ", "ice-bitrate"},       {"ice-description: ", "ice-description"},
    {"ice-public: ", "ice-public"},         {"ice-name: ", "ice-name"},
    {"ice-genre: ", "ice-genre"},           {"ice-url: ", "ice-url"},
    {"ice-irc: ", "ice-irc"},               {"ice-icq: ", "ice-icq"},
    {"ice-aim: ", "ice-aim"},               {"ice-audio-info: ", "ice-audio-info"},
    {"ice-private: ", "ice-private"},
};

// Compares without regard to case, which both URL schemes and header names need. A text shorter
// than the prefix does not match, as the comparison meets its terminator first.
bool startsWith(const char* text, const char* prefix)
{
    return ZVON_strnicmp(text, prefix, int(std::strlen(prefix))) == 0;
}

// The "@" that ends the user name and password written after a URL's scheme (start: the
// authority's place), null when there are none. The authority ends at the first "/", and the
// last "@" before it ends them (a password may hold an "@"). A password may hold a "/" too, as
// people write it unescaped: when what comes before the first "/" cannot be a host and port (a
// ":" and then anything but a port number) and an "@" comes after, the user name and password
// run to the last "@" before the first "/" after that "@". (A password that starts with digits
// and then holds a "/" cannot be told from a port and a path: "http://me:12/ab@h/" is host "me".)
const char* credentialsEnd(const char* start)
{
    // Without a "/", strcspn runs to the terminator, so slash then points at the end of the string
    // and the authority is the whole rest.
    const char* slash = start + std::strcspn(start, "/");
    auto lastAt = [](const char* begin, const char* end) {
        const char* at = nullptr;
        for (const char* c = begin; c < end; ++c) {
            if (*c == '@') {
                at = c;
            }
        }
        return at;
    };
    if (const char* at = lastAt(start, slash)) {
        return at;
    }
    // Reached only when no "@" stands before the first "/". With no ":" there either, the text is
    // a plain host, and an "@" later on belongs to the path.
    const char* colon = start + std::strcspn(start, ":/");
    if (colon >= slash) {
        return nullptr;
    }
    // Stays true only for one or more digits between the ":" and the "/". An empty port, as in
    // "me:/x@h/", counts as no port, so the text is tried as a password.
    bool port = colon + 1 < slash;
    for (const char* c = colon + 1; c < slash; ++c) {
        port = port && *c >= '0' && *c <= '9';
    }
    // For "me:a/b@h/x" the "a" is no port, so the search goes on from the "/" to the "@" after
    // "b". The next "/" follows "h", the last "@" before it is that same one, and the host becomes
    // "h".
    const char* first = port ? nullptr : std::strchr(slash, '@');
    return first ? lastAt(first, first + std::strcspn(first, "/")) : nullptr;
}

// The URL as it is logged or asked of a proxy: without the user name and password written in it
// (they go to the server in its Authorization header only).
void copyWithoutCredentials(const char* url, char* out, size_t size)
{
    const char* start = std::strchr(url, ':');
    if (start) {
        ++start;
        // At most two slashes of either kind are stepped over, so start lands where the authority
        // begins, which is what credentialsEnd expects.
        for (int i = 0; i < 2 && (*start == '/' || *start == '\\'); ++i) {
            ++start;
        }
        if (const char* at = credentialsEnd(start)) {
            std::snprintf(out, size, "%.*s%s", int(start - url), url, at + 1);
            return;
        }
    }
    std::snprintf(out, size, "%s", url);
}

// A decimal value of at most 32 bits; false for no digits, other characters or overflow.
bool parseDecimal(const char* text, uint64_t limit, uint64_t* value)
{
    // On failure *value is left untouched, so a caller must look at the result and supply its own
    // fallback, as readHeaders does with kUnknownLength and 0.
    text = ZVON_eatwhite(text);
    uint64_t v = 0;
    int digits = 0;
    while (*text >= '0' && *text <= '9') {
        v = v * 10 + uint64_t(*text - '0');
        // Testing after each digit keeps v at or below the limit before the next multiplication.
        // With the 32-bit limits used here, ten times that plus 9 is far from overflowing 64 bits.
        if (v > limit) {
            return false;
        }
        ++text, ++digits;
    }
    while (*text == ' ' || *text == '\t') {
        ++text;
    }
    if (digits == 0 || *text) {
        return false;
    }
    *value = v;
    return true;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The transfer codings a reply names, over all its Transfer-Encoding lines in order (names are
// case-insensitive; parameters after ";" are ignored). Only chunked, applied once and last, is
// read; identity changes nothing; any other (gzip, compress, ...) is not understood, and the
// reply is refused rather than its coded bytes played as audio.
class TransferCodings {
public:
    // May be called once per header line, since the counts carry over from call to call. "chunked"
    // on one line and "gzip" on the next therefore end up the same as "chunked, gzip" on a single
    // line: not understood.
    void add(const char* list)
    {
        const char* c = list;
        for (;;) {
            while (*c == ' ' || *c == '\t' || *c == ',') {
                ++c;
            }
            if (!*c) {
                return;
            }
            const char* name = c;
            while (*c && *c != ',' && *c != ';' && *c != ' ' && *c != '\t') {
                ++c;
            }
            const size_t length = size_t(c - name);
            // Moves past parameters and stray words to the next comma, so that "chunked;a=b" is
            // still counted as one plain chunked.
            while (*c && *c != ',') {
                ++c;
            }
            if (length == 7 && ZVON_strnicmp(name, "chunked", 7) == 0) {
                ++m_nChunked;
                m_bChunkedLast = true;
            } else if (!(length == 8 && ZVON_strnicmp(name, "identity", 8) == 0)) {
                m_bOther = true;
                m_bChunkedLast = false;
            }
        }
    }
    // With no coding named this is true and isChunked() is false, so the body is taken as it
    // comes. "chunked, identity" passes, as identity leaves the flags alone; "chunked, chunked"
    // fails on its count of 2. isChunked() means something only after this has returned true.
    bool understood() const { return !m_bOther && m_nChunked <= 1 && (m_nChunked == 0 || m_bChunkedLast); }
    bool isChunked() const { return m_nChunked == 1; }

private:
    int m_nChunked = 0;          // times chunked was named
    bool m_bChunkedLast = false; // chunked is the last coding named
    bool m_bOther = false;       // a coding that is not read was named
};

} // namespace

// The name is cut to fit outSize and still reported as ZVON_OK, so the result is for showing or
// logging and not for opening again.
ZVON_RESULT netNameForDisplay(const char* name, char* out, unsigned int outSize)
{
    if (!name || !out || outSize == 0) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // Only names with a network scheme are stripped. In a local file name a ":" or "@" is an
    // ordinary character, and removing text around it would show the wrong file.
    const bool network = startsWith(name, "http://") || startsWith(name, "http:\\") || startsWith(name, "https://") ||
                         startsWith(name, "https:\\") || startsWith(name, "mms://") || startsWith(name, "mms:\\");
    if (network) {
        copyWithoutCredentials(name, out, outSize);
    } else {
        std::snprintf(out, outSize, "%s", name);
    }
    return ZVON_OK;
}

// Output is all or nothing: the size is checked before the first byte is written. An empty text
// succeeds with an empty string, which callers read as "no credentials".
ZVON_RESULT netEncodeBase64(const char* text, char* out, unsigned int outSize)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (!text || !out) {
        return ZVON_ERR_INVALID_PARAM;
    }
    const size_t length = std::strlen(text);
    // Every started group of three bytes becomes four characters, plus the terminator: 5 bytes
    // give (5 + 2) / 3 * 4 + 1 = 9.
    const size_t needed = (length + 2) / 3 * 4 + 1;
    if (needed > outSize) {
        return ZVON_ERR_INVALID_PARAM;
    }
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    char* o = out;
    // Bytes missing from the last group count as zero bits and their places are filled with "=".
    // For "a" (97), 97 >> 2 is 24, "Y", and (97 & 3) << 4 is 16, "Q", which gives "YQ==".
    for (size_t i = 0; i < length; i += 3) {
        const unsigned int b0 = in[i];
        const unsigned int b1 = i + 1 < length ? in[i + 1] : 0;
        const unsigned int b2 = i + 2 < length ? in[i + 2] : 0;
        *o++ = kAlphabet[b0 >> 2];
        *o++ = kAlphabet[(b0 & 3) << 4 | b1 >> 4];
        *o++ = i + 1 < length ? kAlphabet[(b1 & 15) << 2 | b2 >> 6] : '=';
        *o++ = i + 2 < length ? kAlphabet[b2 & 63] : '=';
    }
    *o = '\0';
    return ZVON_OK;
}

// The line need not be terminated, as each access is checked against length first. "ICY 200 OK"
// gives index 2 and status 200. Both outputs are written only on success.
ZVON_RESULT netParseHTTPStatus(const char* line, unsigned int length, int* versionIndex, int* status)
{
    if (!line || !versionIndex || !status) {
        return ZVON_ERR_INVALID_PARAM;
    }
    unsigned int wordEnd = 0;
    while (wordEnd < length && line[wordEnd] && line[wordEnd] != ' ') {
        ++wordEnd;
    }
    int found = -1;
    for (int i = 0; i < 3; ++i) {
        // The length must agree as well as the characters, so "HTTP/1.10" is not taken for
        // "HTTP/1.1". Unlike header names, the version is compared with regard to case.
        if (std::strlen(kVersions[i]) == wordEnd && std::strncmp(line, kVersions[i], wordEnd) == 0) {
            found = i;
        }
    }
    if (found < 0) {
        return ZVON_ERR_INVALID_PARAM;
    }
    unsigned int at = wordEnd;
    while (at < length && line[at] == ' ') {
        ++at;
    }
    int value = 0;
    int digits = 0;
    while (at < length && line[at] >= '0' && line[at] <= '9' && digits < 3) {
        value = value * 10 + (line[at] - '0');
        ++at, ++digits;
    }
    // The digit loop stops after three, so a longer number such as "2000" is caught here by its
    // fourth digit. A line that ends right after the status, without a reason phrase, is accepted.
    if (digits != 3 || (at < length && line[at] && line[at] != ' ')) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *versionIndex = found;
    *status = value;
    return ZVON_OK;
}

// A null or empty host turns the proxy off and ignores the other two arguments. When anything is
// refused the earlier settings stay in force, because the shared state is not touched until all
// checks have passed.
ZVON_RESULT netSetProxy(const char* host, unsigned int port, const char* credentials)
{
    const bool any = host && host[0];
    if (any && (std::strlen(host) > size_t(NetFile::kHostSize) || port == 0 || port > 65535)) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // Encoding happens in a local buffer before the lock is taken, so credentials that are too
    // long fail without leaving a new host beside an old password.
    char encoded[NetFile::kCredentialsSize] = {};
    if (any && credentials && credentials[0]) {
        ZVON_RESULT result = netEncodeBase64(credentials, encoded, sizeof encoded);
        if (result != ZVON_OK) {
            return result;
        }
    }
    // Host, credentials and port change under one lock, so that a file thread copying them in
    // openWithinDeadline cannot pair one proxy's password with another's address.
    std::lock_guard<std::mutex> lock(gSettingsLock);
    if (!any) {
        gProxyHost[0] = gProxyAuth[0] = '\0';
        ZVON_Net_ProxyHostname = nullptr;
        ZVON_Net_ProxyAuth = nullptr;
        ZVON_Net_ProxyPort = 0;
        return ZVON_OK;
    }
    std::snprintf(gProxyHost, sizeof gProxyHost, "%s", host);
    std::snprintf(gProxyAuth, sizeof gProxyAuth, "%s", encoded);
    ZVON_Net_ProxyHostname = gProxyHost;
    // Null, rather than a pointer to an empty string, stands for a proxy that needs no
    // credentials.
    ZVON_Net_ProxyAuth = gProxyAuth[0] ? gProxyAuth : nullptr;
    ZVON_Net_ProxyPort = static_cast<unsigned short>(port);
    return ZVON_OK;
}

// Copies the name out rather than returning the pointer, since the buffer behind it can be
// rewritten once the lock is gone. Either output may be null when it is not wanted.
ZVON_RESULT netGetProxy(char* host, unsigned int hostSize, unsigned int* port)
{
    std::lock_guard<std::mutex> lock(gSettingsLock);
    if (host && hostSize) {
        std::snprintf(host, hostSize, "%s", ZVON_Net_ProxyHostname ? ZVON_Net_ProxyHostname : "");
    }
    if (port) {
        *port = ZVON_Net_ProxyPort;
    }
    return ZVON_OK;
}

ZVON_RESULT netSetTimeout(int milliseconds)
{
    // The range is 1 ms to one hour. The upper end also keeps the doubling in netHeadDeadline, at
    // most 7,200,000, well inside an int.
    if (milliseconds < 1 || milliseconds > 3600000) {
        return ZVON_ERR_INVALID_PARAM;
    }
    ZVON_Net_Timeout.store(milliseconds);
    return ZVON_OK;
}

int netGetTimeout()
{
    return ZVON_Net_Timeout.load();
}

// Works out the time allowed for a whole head in milliseconds: a time-out of 5000 gives 15000, and
// one of 20000 gives 40000.
int netHeadDeadline()
{
    // A head is a few hundred bytes that a live server sends at once; 15 s leaves room for a
    // slow connect and a slow network, and a longer time-out, set for such a network, widens it.
    constexpr int kHeadDeadlineMs = 15000;
    return std::max(kHeadDeadlineMs, 2 * ZVON_Net_Timeout.load());
}

NetFile::NetFile()
{
    setDeviceType(kDeviceNet);
    // A body arrives in order and cannot be rewound, so the device is marked as not seekable;
    // reallySeek accepts just the current position.
    clearFlag(kFlagSeekable);
}

NetFile::~NetFile()
{
    disconnect();
    if (m_pTags) {
        m_pTags->release();
    }
    if (m_pHandedOut) {
        m_pHandedOut->release();
    }
}

// Two sets of tags keep the threads apart: addTag fills m_pTags while the stream is read, and
// m_pHandedOut is what the caller sees. They meet only under m_oTagLock. The file keeps ownership
// of the returned object and releases it in its destructor, so the pointer must not outlive the
// file.
ZVON_RESULT NetFile::getMetadata(Metadata** metadata)
{
    if (!metadata) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *metadata = nullptr;
    if (!m_pHandedOut) {
        m_pHandedOut = Metadata::create();
        if (!m_pHandedOut) {
            return ZVON_ERR_MEMORY;
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_oTagLock);
        if (m_pTags) {
            m_pHandedOut->add(m_pTags);
        }
    }
    *metadata = m_pHandedOut;
    return ZVON_OK;
}

ZVON_RESULT NetFile::getMemoryUsedImpl(MemoryTracker* tracker)
{
    trackerAdd(tracker, MemoryTracker::kFiles, 760);
    return File::getMemoryUsedImpl(tracker);
}

ZVON_RESULT NetFile::shutDown()
{
    return ZVON_OS_Net_Shutdown();
}

ZVON_RESULT NetFile::parseUrl(const char* url, char* host, int hostSize, char* credentials, int credentialsSize,
                              unsigned short* port, char* path, int pathSize, bool* mms)
{
    if (!url || !host || hostSize <= 0 || !port || !path || pathSize <= 0) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (mms) {
        *mms = false;
    }
    int skip = 0;
    if (startsWith(url, "http://") || startsWith(url, "http:\\")) {
        skip = 7;
    } else if (startsWith(url, "https://") || startsWith(url, "https:\\")) {
        skip = 8;
    } else if (startsWith(url, "mms://") || startsWith(url, "mms:\\")) {
        skip = 6;
        if (mms) {
            *mms = true;
        }
    } else {
        return ZVON_ERR_INVALID_PARAM;
    }
    const char* start = url + skip;
    const char* at = credentialsEnd(start);
    const char* userInfo = nullptr;
    size_t userInfoLength = 0;
    if (at) {
        userInfo = start;
        userInfoLength = size_t(at - start);
        start = at + 1;
    }
    // Measures everything after the credentials, path included. As the host is a part of that
    // text, the copy below and its terminator are sure to fit.
    if (std::strlen(start) >= size_t(hostSize)) {
        return ZVON_ERR_INVALID_PARAM;
    }
    const size_t hostLength = std::strcspn(start, ":/");
    std::memcpy(host, start, hostLength);
    host[hostLength] = '\0';
    const char* rest = start + hostLength;
    unsigned int portValue = 80;
    if (*rest == ':') {
        ++rest;
        uint64_t value = 0;
        int digits = 0;
        while (*rest >= '0' && *rest <= '9' && digits < 256) {
            // The value is held at 1000000, so a long run of digits can neither overflow nor wrap
            // round into the valid range. Leading zeros do no harm: "00080" is port 80.
            value = std::min<uint64_t>(value * 10 + uint64_t(*rest - '0'), 1000000);
            ++rest, ++digits;
        }
        // Port 0 and numbers past 65535 name no port at all.
        if (digits == 0 || value < 1 || value > 65535 || (*rest && *rest != '/')) {
            return ZVON_ERR_INVALID_PARAM;
        }
        portValue = unsigned(value);
    }
    if (hostLength == 0) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *port = static_cast<unsigned short>(portValue);
    size_t pathLength = std::strlen(rest);
    // Drops spaces and line breaks left at the end of a URL, as when it was read from a text list;
    // they would otherwise end up inside the request line.
    while (pathLength > 0 && isBlank(rest[pathLength - 1])) {
        --pathLength;
    }
    if (pathLength == 0 || isBlank(rest[0])) {
        std::snprintf(path, size_t(pathSize), "/");
    } else {
        if (pathLength >= size_t(pathSize)) {
            return ZVON_ERR_INVALID_PARAM;
        }
        std::memcpy(path, rest, pathLength);
        path[pathLength] = '\0';
        // A path must not carry a line break into the request.
        for (size_t i = 0; i < pathLength; ++i) {
            if (path[i] == '\r' || path[i] == '\n') {
                return ZVON_ERR_INVALID_PARAM;
            }
        }
    }
    // Credentials are encoded only when the caller gives a buffer. The redirect code passes null,
    // so any written in a redirect's target are dropped. An empty string tells the caller there
    // were none.
    if (credentials && credentialsSize > 0) {
        credentials[0] = '\0';
        if (userInfo) {
            char plain[kCredentialsSize];
            if (userInfoLength >= sizeof plain) {
                return ZVON_ERR_INVALID_PARAM;
            }
            std::memcpy(plain, userInfo, userInfoLength);
            plain[userInfoLength] = '\0';
            return netEncodeBase64(plain, credentials, unsigned(credentialsSize));
        }
    }
    return ZVON_OK;
}

ZVON_RESULT NetFile::reallyOpen(const void* name, unsigned int* deviceLength)
{
    ZVON_OS_Net_Init();
    *deviceLength = kUnknownLength;
    if (!name) {
        return ZVON_ERR_INVALID_PARAM;
    }
    char url[kNameLength];
    // Each wide character keeps just its low byte, and at most 128 are taken. The terminator may
    // land at index 128, so kNameLength must be greater than that.
    if (getFlags() & kFlagWideName) {
        const auto* wide = static_cast<const char16_t*>(name);
        int i = 0;
        for (; i < 128 && wide[i]; ++i) {
            url[i] = char(wide[i] & 0xFF);
        }
        url[i] = '\0';
    } else {
        std::snprintf(url, sizeof url, "%s", static_cast<const char*>(name));
    }
    char host[kHostSize];
    char path[kPathSize];
    char credentials[kCredentialsSize];
    unsigned short port = 80;
    bool mms = false;
    ZVON_RESULT result = parseUrl(url, host, kHostSize, credentials, kCredentialsSize, &port, path, kPathSize, &mms);
    if (result != ZVON_OK) {
        return result;
    }
    // parseUrl recognises mms so that it can be told from a malformed name: the caller gets
    // "unsupported" here instead of "invalid parameter".
    if (mms) {
        return ZVON_ERR_UNSUPPORTED;
    }
    m_nStreamPosition = 0;
    m_bChunked = false;
    // A body failure stays in m_nCutShort and is returned by each later read, so a new open has to
    // clear it or its first read would fail with the old error.
    m_nCutShort = ZVON_OK;
    result = openAsHTTP(url, host, path, credentials, port, deviceLength);
    // The paths in openWithinDeadline that fail simply return with the socket still open; this is
    // where it is closed for all of them.
    if (result != ZVON_OK) {
        disconnect();
    }
    return result;
}

ZVON_RESULT NetFile::openAsHTTP(const char* url, char* host, char* path, const char* credentials,
                                unsigned short port, unsigned int* length)
{
    char agent[kAgentSize];
    // The numbers are printed in hexadecimal, so the agent reads "ZVON/4.24.10".
    std::snprintf(agent, sizeof agent, "ZVON/%x.%02x.%02x", 4, 0x24, 0x10);
    char currentUrl[kShownUrlSize];  // without credentials
    copyWithoutCredentials(url, currentUrl, sizeof currentUrl);
    // Kept apart from currentUrl, which is rewritten at each redirect: the message about too many
    // redirects names the place where the chain began.
    char firstUrl[kShownUrlSize];
    copyWithoutCredentials(url, firstUrl, sizeof firstUrl);
    uint64_t now = 0;
    ZVON_OS_Time_GetMs(&now);
    // An absolute time, set once per open. All connects, sends and header reads share it,
    // redirects and the 403 retry included, so a chain of slow servers cannot stretch the wait.
    // makeWait cuts each wait down to what is left.
    m_nHeadDeadline = now + uint64_t(netHeadDeadline());
    const ZVON_RESULT result = openWithinDeadline(host, path, credentials, port, length, currentUrl, firstUrl, agent);
    // The deadline must not outlive the head, or reads of a stream that plays for hours would
    // start to fail. Keeping the many returns in a function of their own lets one line clear it
    // for all of them.
    m_nHeadDeadline = 0;
    return result;
}

// Each turn of the loop is one connection and one request. A redirect or the 403 retry changes
// host, path, port, credentials, currentUrl or agent in place and goes round again; the other
// outcomes return. host, path, currentUrl and agent must be writable buffers of the sizes
// openAsHTTP gives them.
ZVON_RESULT NetFile::openWithinDeadline(char* host, char* path, const char* credentials, unsigned short port,
                                        unsigned int* length, char* currentUrl, const char* firstUrl, char* agent)
{
    int redirects = 0;
    bool retried403 = false;
    for (;;) {
        char proxyHost[kHostSize + 1];
        char proxyAuth[kCredentialsSize];
        unsigned short proxyPort = 0;
        {
            // The settings are copied so that the lock is not held through a connect, which may
            // block for seconds, and so that one request uses one consistent set.
            std::lock_guard<std::mutex> lock(gSettingsLock);
            std::snprintf(proxyHost, sizeof proxyHost, "%s", ZVON_Net_ProxyHostname ? ZVON_Net_ProxyHostname : "");
            std::snprintf(proxyAuth, sizeof proxyAuth, "%s", ZVON_Net_ProxyAuth ? ZVON_Net_ProxyAuth : "");
            proxyPort = ZVON_Net_ProxyPort;
        }
        const bool proxied = proxyHost[0] != '\0';
        // Checked on each turn, so that a cancel or an expired deadline between two requests ends
        // the open before another connection is made. silence() decides which of the two it was.
        if (isCancelled() || headLate()) {
            return silence(true);
        }
        ZVON_RESULT result = proxied ? connectTo(proxyHost, proxyPort) : connectTo(host, port);
        // A connect whose wait was cut short by the deadline can fail as if the host were at
        // fault. When the deadline has passed, it is reported as a time-out instead.
        if (result == ZVON_ERR_INVALID_HANDLE ||
            ((result == ZVON_ERR_NET_CONNECT || result == ZVON_ERR_NET_UNKNOWN_HOST) && headLate())) {
            return silence(true);
        }
        if (result != ZVON_OK) {
            return result;
        }
        // A redirect or retry leaves the earlier reply partly unread, so the reader is reset
        // before the first line of the new one.
        result = m_oSocket.reset();
        if (result != ZVON_OK) {
            return result;
        }

        // Request lines, in this order; a proxy is asked for the whole URL.
        static constexpr size_t kRequestSize = 2 * kNameLength + kHostSize + 2 * kCredentialsSize + 256;
        // Freed right after the send, before its result is looked at, so none of the returns below
        // has to release it.
        char* request = static_cast<char*>(ZVON_Memory_Alloc(int(kRequestSize)));
        if (!request) {
            return ZVON_ERR_MEMORY;
        }
        // "Icy-MetaData:1" asks for titles inside the stream, which a server announces with
        // icy-metaint. Asking as HTTP/1.1 means the reply may be chunked, and readHeaders has to
        // be ready for that. "Connection: close" lets a body without a length end when the server
        // closes.
        int used = std::snprintf(request, kRequestSize, "GET %s HTTP/1.1\r\nHost: %s\r\nUser-Agent: %s\r\nIcy-MetaData:1\r\n",
                                 proxied ? currentUrl : path, host, agent);
        if (proxied && proxyAuth[0]) {
            used += std::snprintf(request + used, kRequestSize - size_t(used), "Proxy-Authorization: Basic %s\r\n",
                                  proxyAuth);
        }
        if (credentials && credentials[0]) {
            used += std::snprintf(request + used, kRequestSize - size_t(used), "Authorization: Basic %s\r\n",
                                  credentials);
        }
        used += std::snprintf(request + used, kRequestSize - size_t(used), "Connection: close\r\n\r\n");
        // snprintf returns the length it wanted, not what it wrote, so the count is held to what
        // the buffer can contain.
        result = sendAll(request, unsigned(std::min<size_t>(size_t(used), kRequestSize - 1)));
        ZVON_Memory_Free(request);
        if (result == ZVON_ERR_INVALID_HANDLE || result == ZVON_ERR_HTTP_TIMEOUT) {
            return silence(true);
        }
        if (result != ZVON_OK) {
            return result;
        }

        char line[kLineSize];
        // Counts the status line and, for a redirect, the lines up to Location. readHeaders starts
        // a count of its own for the lines after a 200.
        unsigned int headerBytes = 0;
        result = readHeaderLine(line, &headerBytes);
        if (result != ZVON_OK) {
            return result;
        }
        int version = 0;
        result = netParseHTTPStatus(line, unsigned(std::strlen(line)), &version, &m_nStatus);
        if (result != ZVON_OK) {
            ZVON_OS_Log("ZVON: %s: not an HTTP reply", currentUrl);
            return result;
        }

        // Only 200 leads to a body. Other success codes, such as 206, fall through to the switch
        // and end as ZVON_ERR_HTTP.
        if (m_nStatus == 200) {
            return readHeaders(currentUrl, length);
        }
        if (m_nStatus == 301 || m_nStatus == 302 || m_nStatus == 303 || m_nStatus == 305 || m_nStatus == 307) {
            if (++redirects > kMaxRedirects) {
                ZVON_OS_Log("ZVON: %s: too many redirects", firstUrl);
                return ZVON_ERR_HTTP;
            }
            const char* location = nullptr;
            for (;;) {
                result = readHeaderLine(line, &headerBytes);
                // Cancel and time-out keep their own codes here; other trouble in the head means
                // just that no target was found.
                if (result == ZVON_ERR_INVALID_HANDLE || result == ZVON_ERR_HTTP_TIMEOUT) {
                    return result;
                }
                if (result != ZVON_OK || line[0] == '\0') {
                    return ZVON_ERR_HTTP;  // a redirect without a place to go
                }
                // The rest of the head is not read, as the connection is dropped before the next
                // turn.
                if (startsWith(line, "Location:")) {
                    location = ZVON_eatwhite(line + 9);
                    break;
                }
            }
            char next[kNameLength + 16];
            // Needs the host, port and path of the request just made, so it has to run before they
            // are overwritten below.
            if (resolveLocation(location, host, port, path, next, sizeof next) != ZVON_OK) {
                ZVON_OS_Log("ZVON: %s: a redirect to a place that cannot be asked", currentUrl);
                return ZVON_ERR_HTTP;
            }
            char newHost[kHostSize];
            char newPath[kPathSize];
            unsigned short newPort = 80;
            result = parseUrl(next, newHost, kHostSize, nullptr, 0, &newPort, newPath, kPathSize, nullptr);
            if (result != ZVON_OK) {
                return ZVON_ERR_HTTP;
            }
            // The credentials written in the URL are for its own server: a redirect to another
            // host or port goes on without them.
            if (ZVON_stricmp(newHost, host) != 0 || newPort != port) {
                credentials = nullptr;
            }
            std::snprintf(host, kHostSize, "%s", newHost);
            std::snprintf(path, kPathSize, "%s", newPath);
            port = newPort;
            copyWithoutCredentials(next, currentUrl, kShownUrlSize);
            disconnect();
            continue;
        }
        // Allowed once per open. A second 403 goes on to the switch and becomes
        // ZVON_ERR_HTTP_ACCESS. The new agent stays in use for any redirect that follows.
        if (m_nStatus == 403 && !retried403) {
            // Some radio servers turn away every agent but the one they know.
            retried403 = true;
            std::snprintf(agent, kAgentSize, "Winamp");
            disconnect();
            continue;
        }
        ZVON_OS_Log("ZVON: %s: HTTP status %d", currentUrl, m_nStatus);
        switch (m_nStatus) {
        case 401:
        case 403: return ZVON_ERR_HTTP_ACCESS;
        case 404: return ZVON_ERR_FILE_NOT_FOUND;
        case 407: return ZVON_ERR_HTTP_PROXY_AUTH;
        case 408: return ZVON_ERR_HTTP_TIMEOUT;
        default: return (m_nStatus >= 500 && m_nStatus <= 505) ? ZVON_ERR_HTTP_SERVER : ZVON_ERR_HTTP;
        }
    }
}

// Turns a Location value into a full URL in next, for parseUrl to split. For the path "/a/b/c?x=1"
// and the location "../d", the merged text is "/a/b/../d" and the resolved path "/a/d".
ZVON_RESULT NetFile::resolveLocation(const char* location, const char* host, unsigned short port, const char* path,
                                     char* next, size_t nextSize)
{
    // The place without its fragment, which names a part of what comes back, not the request.
    char place[kShownUrlSize];
    std::snprintf(place, sizeof place, "%.*s", int(std::strcspn(location, "#")), location);
    int written = 0;
    if (startsWith(place, "http://") || startsWith(place, "http:\\") || startsWith(place, "https://") ||
        startsWith(place, "https:\\")) {
        written = std::snprintf(next, nextSize, "%s", place);
    } else if (place[0] == '/' && place[1] == '/') {
        written = std::snprintf(next, nextSize, "http:%s", place);  // a host, without the scheme
    } else if (place[0] != '/' && place[0] != '.' && place[0] != '?') {
        written = std::snprintf(next, nextSize, "http://%s", place);  // a host and path, without the scheme
    } else {
        // A path on the same server: from its root ("/"), or beside the request's path ("./",
        // "../", "?"), with its "." and ".." segments taken out.
        const size_t pathEnd = std::strcspn(path, "?");
        char merged[2 * kShownUrlSize];
        if (place[0] == '/') {
            std::snprintf(merged, sizeof merged, "%s", place);
        } else if (place[0] == '?') {
            // A lone query replaces the old one: the path "/live?a=1" with "?b=2" gives
            // "/live?b=2".
            std::snprintf(merged, sizeof merged, "%.*s%s", int(pathEnd), path, place);
        } else {
            size_t directory = pathEnd;
            while (directory > 0 && path[directory - 1] != '/') {
                --directory;
            }
            std::snprintf(merged, sizeof merged, "%.*s%s", int(directory), path, place);
        }
        // The query is kept out of the segment loop, because a "/" or ".." inside it is plain
        // data; it is appended unchanged at the end.
        const size_t queryAt = std::strcspn(merged, "?");
        char resolved[2 * kShownUrlSize] = "/";
        size_t used = 1;
        const char* segment = merged + 1;
        const char* end = merged + queryAt;
        // The test is "<=" so that a path ending in "/" gets one more turn with an empty last
        // segment. After the last segment, segment moves to end + 1 and the loop stops.
        while (segment <= end) {
            const char* slash = std::find(segment, end, '/');
            const std::string_view name(segment, size_t(slash - segment));
            const bool last = slash == end;
            if (name == "..") {
                // Up one: drop the last segment written (resolved ends with "/").
                while (used > 1 && resolved[used - 2] != '/') {
                    --used;
                }
                used = std::max<size_t>(1, used - 1);
            } else if (name != ".") {
                const int n = std::snprintf(resolved + used, sizeof resolved - used, "%.*s%s", int(name.size()),
                                            name.data(), last ? "" : "/");
                // snprintf reports the length it wanted, so used is held inside the buffer;
                // otherwise the terminator below could be written past its end.
                used = std::min(sizeof resolved - 1, used + size_t(std::max(n, 0)));
            }
            segment = slash + 1;
        }
        resolved[used] = '\0';
        const int hostPart = port == 80 ? std::snprintf(next, nextSize, "http://%s", host)
                                        : std::snprintf(next, nextSize, "http://%s:%u", host, unsigned(port));
        // If the host part alone did not fit, nextSize - hostPart would wrap round to a huge size,
        // so -1 is passed on to the check below instead.
        written = hostPart < 0 || size_t(hostPart) >= nextSize
            ? -1
            : hostPart + std::snprintf(next + hostPart, nextSize - size_t(hostPart), "%s%s", resolved, merged + queryAt);
    }
    // A URL that was cut to fit counts as a failure, since asking for the shortened one would
    // fetch some other place.
    return written >= 0 && size_t(written) < nextSize ? ZVON_OK : ZVON_ERR_HTTP;
}

ZVON_RESULT NetFile::readHeaderLine(char* line, unsigned int* headerBytes)
{
    ZVON_RESULT result = m_oSocket.readLine(line, kLineSize);
    const size_t length = std::strlen(line);
    *headerBytes += unsigned(length) + 1;
    // The socket layer reports a cancel, an expired head deadline and a plain lack of data alike
    // as "would block"; silence() tells them apart.
    if (result == ZVON_ERR_NET_WOULD_BLOCK) {
        return silence(true);
    }
    if (result == ZVON_ERR_HTTP) {
        ZVON_OS_Log("ZVON: a reply line longer than %d bytes", kLineSize - 1);
        return ZVON_ERR_HTTP;
    }
    if (result != ZVON_OK) {
        return ZVON_ERR_HTTP;  // the connection ended inside the reply's head
    }
    // The limit covers the head as a whole, so a server that keeps sending short lines is stopped
    // as surely as one that sends a single huge line.
    if (*headerBytes > kMaxHeaderBytes) {
        ZVON_OS_Log("ZVON: reply headers longer than %u bytes", kMaxHeaderBytes);
        return ZVON_ERR_HTTP;
    }
    return ZVON_OK;
}

// Headers may come in any order, so the loop just gathers them, and framing, length and format
// hint are settled after the blank line. On success the body layers are ready for readSome.
ZVON_RESULT NetFile::readHeaders(const char* url, unsigned int* length)
{
    char line[kLineSize];
    unsigned int headerBytes = 0;
    unsigned int metaInterval = 0;
    TransferCodings codings;
    char contentCoding[64] = {};  // the first content coding named other than identity
    // The first telling header decides. With icy-name before Content-Length the server counts as
    // ICY, and the format hint below is then MP3 whatever the URL ends with.
    auto kindIfUnknown = [this](int kind) {
        if (m_nServerKind == kServerUnknown) {
            m_nServerKind = kind;
        }
    };
    for (;;) {
        ZVON_RESULT result = readHeaderLine(line, &headerBytes);
        if (result != ZVON_OK) {
            return result;
        }
        if (line[0] == '\0') {
            break;
        }
        if (startsWith(line, "Content-Length:")) {
            uint64_t value = 0;
            // A body too long for 32 bits plays as one of unknown length.
            *length = parseDecimal(line + 15, 0xFFFFFFFFull, &value) ? unsigned(value) : kUnknownLength;
            kindIfUnknown(kServerHTTP);
        } else if (startsWith(line, "Transfer-Encoding:")) {
            codings.add(line + 18);
            kindIfUnknown(kServerHTTP);
        } else if (startsWith(line, "Content-Encoding:") && !contentCoding[0]) {
            // The content itself compressed (gzip, deflate, ...): not audio any codec reads.
            const char* value = ZVON_eatwhite(line + 17);
            size_t n = std::strlen(value);
            while (n > 0 && (value[n - 1] == ' ' || value[n - 1] == '\t')) {
                --n;
            }
            if (n > 0 && !(n == 8 && ZVON_strnicmp(value, "identity", 8) == 0)) {
                std::snprintf(contentCoding, sizeof contentCoding, "%.*s", int(n), value);
            }
        } else if (startsWith(line, "icy-metaint:")) {
            uint64_t value = 0;
            // An interval that cannot be read counts as 0, the same as no metadata blocks at all.
            metaInterval = parseDecimal(line + 12, 0x7FFFFFFFull, &value) ? unsigned(value) : 0;
            kindIfUnknown(kServerICY);
        } else {
            for (const HeaderTag& tag : kIcyTags) {
                if (startsWith(line, tag.sPrefix)) {
                    const char* value = ZVON_eatwhite(line + std::strlen(tag.sPrefix));
                    addTag(ZVON_TAGTYPE_SHOUTCAST, tag.sName, value, unsigned(std::strlen(value)), false);
                    kindIfUnknown(kServerICY);
                }
            }
            for (const HeaderTag& tag : kIceTags) {
                if (startsWith(line, tag.sPrefix)) {
                    const char* value = ZVON_eatwhite(line + std::strlen(tag.sPrefix));
                    addTag(ZVON_TAGTYPE_ICECAST, tag.sName, value, unsigned(std::strlen(value)), false);
                    kindIfUnknown(kServerIce);
                }
            }
        }
    }
    // Can be judged only after the whole head, since the codings may be spread over several lines.
    if (!codings.understood()) {
        ZVON_OS_Log("ZVON: %s: a transfer coding other than chunked", url);
        return ZVON_ERR_UNSUPPORTED;
    }
    if (contentCoding[0]) {
        ZVON_OS_Log("ZVON: %s: the content coding \"%s\" is not supported", url, contentCoding);
        return ZVON_ERR_UNSUPPORTED;
    }
    m_bChunked = codings.isChunked();
    // The framing under the audio: chunks whatever the length says; a Content-Length when there
    // are no metadata blocks, which it would count (not every server does); else the close.
    if (m_bChunked) {
        m_oBody.start(NetTransferReader::kChunked, 0);
    } else if (*length != kUnknownLength && metaInterval == 0) {
        m_oBody.start(NetTransferReader::kLength, *length);
    } else {
        m_oBody.start(NetTransferReader::kToClose, 0);
    }
    if (m_bChunked || metaInterval) {
        *length = kUnknownLength;  // the audio's length shows only at its end
    }
    // For HTTP and Icecast replies the hint comes from the URL's last four characters, with at
    // least one before them; "x.ogg?a=1" gets none. ICY servers, and those that sent no telling
    // header, take the branch that assumes MP3.
    if (m_nServerKind == kServerHTTP || m_nServerKind == kServerIce) {
        const size_t n = std::strlen(url);
        m_nFormatHint = kHintNone;
        if (n >= 5 && ZVON_stricmp(url + n - 4, ".ogg") == 0) {
            m_nFormatHint = kHintOgg;
        } else if (n >= 5 && ZVON_stricmp(url + n - 4, ".mp3") == 0) {
            m_nFormatHint = kHintMP3;
        }
    } else {
        m_nFormatHint = kHintMP3;
    }
    return m_oIcy.start(metaInterval);
}

// Runs while the stream is being opened or read, so the lock guards against getMetadata on another
// thread. The set is created with the first tag; if memory runs out the tag is lost, but the
// stream plays on.
void NetFile::addTag(ZVON_TAGTYPE type, const char* name, const char* value, unsigned int length, bool unique)
{
    std::lock_guard<std::mutex> lock(m_oTagLock);
    if (!m_pTags) {
        m_pTags = Metadata::create();
        if (!m_pTags) {
            return;
        }
    }
    m_pTags->addTag(type, name, value, length, ZVON_TAGDATATYPE_STRING, unique);
}

// Gets the text of one metadata block from readSome's callback. "StreamTitle='A - B - C';" splits
// at the first " - ", giving ARTIST "A" and TITLE "B - C". A title without " - " goes whole into
// ARTIST. A missing key leaves its tags as they were.
void NetFile::parseMetadata(const char* text)
{
    // KEY='value'; pairs. A value ends at the quote that closes it before ";", so a title
    // holding ";" or "'" is kept whole; without a closing "';" it runs to the last quote.
    auto value = [text](const char* key, const char** begin, size_t* length) {
        const char* found = std::strstr(text, key);
        if (!found) {
            return false;
        }
        const char* start = found + std::strlen(key);
        const char* end = std::strstr(start, "';");
        if (!end) {
            end = std::strrchr(start, '\'');
        }
        // With no closing quote at all, the value runs to the end of the text.
        if (!end) {
            end = start + std::strlen(start);
        }
        *begin = start;
        *length = size_t(end - start);
        return true;
    };
    const char* start = nullptr;
    size_t length = 0;
    if (value("StreamTitle='", &start, &length)) {
        const char* dash = nullptr;
        // Written as i + 3 <= length because length - 3 would wrap round for a value shorter than
        // three characters. It also keeps a match from reaching past the closing quote.
        for (size_t i = 0; i + 3 <= length; ++i) {
            if (std::strncmp(start + i, " - ", 3) == 0) {
                dash = start + i;
                break;
            }
        }
        if (dash) {
            addTag(ZVON_TAGTYPE_SHOUTCAST, "ARTIST", start, unsigned(dash - start), true);
            // For "A - B" length is 5 and dash stands at 1, so the title starts at 4 and is 5 - 4
            // = 1 character long.
            addTag(ZVON_TAGTYPE_SHOUTCAST, "TITLE", dash + 3, unsigned(length - size_t(dash + 3 - start)), true);
        } else {
            addTag(ZVON_TAGTYPE_SHOUTCAST, "ARTIST", start, unsigned(length), true);
        }
    }
    if (value("StreamUrl='", &start, &length)) {
        addTag(ZVON_TAGTYPE_SHOUTCAST, "StreamUrl", start, unsigned(length), true);
    }
}

// Makes one pass through the layers: m_oSocket brings bytes, m_oBody takes off the transfer
// framing and m_oIcy lifts out the metadata blocks, which go to parseMetadata. It may deliver
// fewer bytes than asked, or some bytes together with an error.
ZVON_RESULT NetFile::readSome(unsigned char* buffer, unsigned int bytes, unsigned int* delivered)
{
    *delivered = 0;
    // Once the body has broken, its framing can no longer be trusted to line up, so each later
    // read gets the same error instead of going on in the middle.
    if (m_nCutShort != ZVON_OK) {
        return m_nCutShort;
    }
    const ZVON_RESULT result = m_oIcy.read(m_oBody, m_oSocket, buffer, std::min(bytes, kReadLimit), delivered,
                                           [this](const char* text) { parseMetadata(text); });
    // Counts delivered audio only, not metadata or chunk headers, and does so before the result is
    // looked at, because bytes can arrive along with an error. reallySeek compares against this
    // position.
    m_nStreamPosition += *delivered;
    switch (result) {
    case ZVON_OK:
    case ZVON_ERR_FILE_END: return result;
    case ZVON_ERR_NET_WOULD_BLOCK: return silence(false);
    default:
        if (m_oIcy.isCutInsideBlock()) {
            return failBody(ZVON_ERR_NET_SOCKET, "the connection closed inside a metadata block");
        }
        // The body layer's own failure says more than the general result, so it is preferred when
        // there is one.
        return failBody(m_oBody.getFailure() != ZVON_OK ? m_oBody.getFailure() : result, m_oBody.failure());
    }
}

// Logs and keeps the first failure only; a later call returns that first code whatever it is
// given.
ZVON_RESULT NetFile::failBody(ZVON_RESULT result, const char* why)
{
    if (m_nCutShort == ZVON_OK) {
        char shown[kNameLength];
        netNameForDisplay(m_sName, shown, sizeof shown);
        ZVON_OS_Log("ZVON: %s: %s", shown, why);
        m_nCutShort = result;
    }
    return m_nCutShort;
}

// Repeats readSome until the buffer is full, the stream ends or something fails. *bytesRead is
// valid with an error or end of file too, so the caller can still use the bytes that came before
// it.
ZVON_RESULT NetFile::reallyRead(void* buffer, unsigned int bytes, unsigned int* bytesRead)
{
    *bytesRead = 0;
    if (!buffer) {
        return ZVON_ERR_INVALID_PARAM;
    }
    auto* out = static_cast<unsigned char*>(buffer);
    while (*bytesRead < bytes) {
        unsigned int got = 0;
        ZVON_RESULT result = readSome(out + *bytesRead, bytes - *bytesRead, &got);
        *bytesRead += got;
        // Gives ZVON_OK with a short count. m_nCutShort is not set, so the next read carries on
        // from the same place.
        if (result == ZVON_ERR_INVALID_HANDLE) {
            break;  // cancelled: the read ends short where it was, the body goes on
        }
        if (result != ZVON_OK) {
            return result;
        }
    }
    return ZVON_OK;
}

ZVON_RESULT NetFile::reallySeek(unsigned int offset)
{
    // The file layer moves a device that cannot seek forward by reading (File::deviceSeek):
    // only where the stream stands is here.
    return offset == m_nStreamPosition ? ZVON_OK : ZVON_ERR_FILE_CANNOT_SEEK;
}

ZVON_RESULT NetFile::reallyClose()
{
    ZVON_RESULT result = ZVON_OK;
    // Closed here rather than through disconnect() so that the close's result can be returned.
    // Setting -1 makes the disconnect() below do nothing instead of closing the same socket twice.
    if (m_nSocket >= 0) {
        result = ZVON_OS_Net_Close(m_nSocket);
        m_nSocket = -1;
    }
    disconnect();
    m_oIcy.release();
    m_oSocket.release();
    return result;
}

// Has to be called afresh before each network call, since the time left in the head shrinks. With
// a time-out of 5000 ms and 1200 ms to the deadline the wait is 1200; past the deadline it is 0.
// While the body is read, the plain time-out applies.
ZVON_RESULT NetFile::makeWait(ZVON_OS_NETWAIT* wait) const
{
    if (getCancelEvents(wait->apCancels) < 0) {
        return ZVON_ERR_MEMORY;
    }
    int ms = ZVON_Net_Timeout.load();
    if (m_nHeadDeadline) {
        uint64_t now = 0;
        ZVON_OS_Time_GetMs(&now);
        ms = now >= m_nHeadDeadline ? 0 : int(std::min<uint64_t>(uint64_t(ms), m_nHeadDeadline - now));
    }
    wait->nMilliseconds = ms;
    return ZVON_OK;
}

// A deadline of 0 means that no head is being read, so this is false throughout the body.
bool NetFile::headLate() const
{
    if (!m_nHeadDeadline) {
        return false;
    }
    uint64_t now = 0;
    ZVON_OS_Time_GetMs(&now);
    return now >= m_nHeadDeadline;
}

// Turns "nothing came" into a reason: ZVON_ERR_INVALID_HANDLE for a cancel, otherwise
// ZVON_ERR_HTTP_TIMEOUT. Cancel is tested first, so stopping a slow open is not logged as a late
// head.
ZVON_RESULT NetFile::silence(bool head)
{
    // A cancel that ended the wait counts though it was lowered since (a stream's stop raises
    // and lowers it around a read of the file thread's).
    if (m_bWaitCancelled || isCancelled()) {
        // Used up once reported, or the next quiet spell would be taken for another cancel.
        m_bWaitCancelled = false;
        return ZVON_ERR_INVALID_HANDLE;
    }
    if (head && headLate()) {
        char shown[kNameLength];
        netNameForDisplay(m_sName, shown, sizeof shown);
        ZVON_OS_Log("ZVON: %s: the reply's head did not come whole within %d s", shown, netHeadDeadline() / 1000);
    }
    return ZVON_ERR_HTTP_TIMEOUT;
}

// Reports a cancel as "would block", so that to the reading layers it is a pause and not a broken
// connection, and a read can go on afterwards. m_bWaitCancelled carries the true reason past them
// to silence().
ZVON_RESULT NetFile::receiveSome(void* buffer, unsigned int bytes, unsigned int* received)
{
    m_bWaitCancelled = isCancelled();
    if (m_bWaitCancelled || headLate()) {
        return ZVON_ERR_NET_WOULD_BLOCK;
    }
    const ZVON_RESULT result = receive(buffer, bytes, received);
    if (result == ZVON_ERR_INVALID_HANDLE) {
        m_bWaitCancelled = true;
        return ZVON_ERR_NET_WOULD_BLOCK;
    }
    return result;
}

ZVON_RESULT NetFile::connectTo(const char* host, unsigned short port)
{
    // Closes any earlier socket first. As m_nSocket is then -1 and is set only after a successful
    // connect, a failure leaves no stale handle behind.
    disconnect();
    ZVON_OS_NETWAIT wait;
    ZVON_RESULT result = makeWait(&wait);
    if (result != ZVON_OK) {
        return result;
    }
    ZVON_OS_SOCKET sock = ZVON_OS_INVALID_SOCKET;
    result = ZVON_OS_Net_Connect(host, port, &sock, &wait);
    if (result != ZVON_OK) {
        return result;
    }
    m_nSocket = sock;
    return ZVON_OK;
}

ZVON_RESULT NetFile::sendAll(const char* data, unsigned int bytes)
{
    ZVON_OS_NETWAIT wait;
    ZVON_RESULT result = makeWait(&wait);
    if (result != ZVON_OK) {
        return result;
    }
    unsigned int written = 0;
    result = ZVON_OS_Net_Write(m_nSocket, data, bytes, &written, &wait);
    // A send that ran out of time becomes ZVON_ERR_HTTP_TIMEOUT, which openWithinDeadline passes
    // through silence() along with a cancel.
    return result == ZVON_ERR_NET_WOULD_BLOCK ? ZVON_ERR_HTTP_TIMEOUT : result;
}

ZVON_RESULT NetFile::receive(void* buffer, unsigned int bytes, unsigned int* received)
{
    ZVON_OS_NETWAIT wait;
    const ZVON_RESULT result = makeWait(&wait);
    if (result != ZVON_OK) {
        return result;
    }
    return ZVON_OS_Net_Receive(m_nSocket, buffer, bytes, received, &wait);
}

// May be called at any time and more than once: -1 marks that there is no socket, and the handle
// is forgotten as soon as it is closed.
void NetFile::disconnect()
{
    if (m_nSocket >= 0) {
        ZVON_OS_Net_Close(m_nSocket);
        m_nSocket = -1;
    }
}

} // namespace ZVON
