// A sound file fetched over HTTP/1.1 (and ICY, the Internet-radio dialect of it): URL parsing,
// the request, the reply's status line and headers, redirects, and the body read in layers: the
// buffered connection (NetSocketBuffer), the transfer framing (NetTransferReader: a length,
// chunks, or the close), the in-band ICY metadata blocks cut out of the content and turned into
// tags (NetIcyReader), and what is left is the audio the codec reads. The file cannot seek: the
// file layer goes forward by reading, and back only over the last bytes it keeps.
#pragma once

#include "File.h"
#include "net/NetIcyReader.h"
#include "net/NetSocketBuffer.h"
#include "net/NetTransferReader.h"

#include <atomic>
#include <mutex>

struct ZVON_OS_NETWAIT;

namespace ZVON {

class Metadata;

// The name as the log shows it: a network URL without its user name and password.
ZVON_RESULT netNameForDisplay(const char* name, char* out, unsigned int outSize);
// Standard Base64 of text into out (terminated). ZVON_ERR_INVALID_PARAM for a null pointer or
// when the encoding and its terminator do not fit outSize bytes.
ZVON_RESULT netEncodeBase64(const char* text, char* out, unsigned int outSize);
// The status line "VERSION STATUS ...": version must be "HTTP/1.0", "HTTP/1.1" or "ICY"
// (index 0, 1, 2); status is its decimal number. ZVON_ERR_INVALID_PARAM otherwise.
ZVON_RESULT netParseHTTPStatus(const char* line, unsigned int length, int* versionIndex, int* status);

// Library-wide network settings, read whenever a connection starts.
//   proxy host null or empty: no proxy; credentials "user:password" or null.
ZVON_RESULT netSetProxy(const char* host, unsigned int port, const char* credentials);
ZVON_RESULT netGetProxy(char* host, unsigned int hostSize, unsigned int* port);
// Connect and reply time-out in milliseconds (1..3,600,000; 5,000 at start): the longest
// silence of a server.
ZVON_RESULT netSetTimeout(int milliseconds);
int netGetTimeout();
// The time an open has for the reply's head (the status line and headers, through every
// redirect, the connects included): a server that keeps a head coming slowly, or without end,
// fails as a time-out when it passes. 15 s, or twice the time-out when that is longer.
int netHeadDeadline();

class NetFile : public File, protected NetReceiver {
public:
    static constexpr int kHostSize = 255;
    static constexpr int kPathSize = 255;
    static constexpr int kCredentialsSize = 4096;
    static constexpr int kLineSize = int(NetSocketBuffer::kCapacity);  // one reply line, terminator included
    static constexpr unsigned int kMaxHeaderBytes = 65536;  // a reply's header lines in all
    static constexpr int kMaxRedirects = 16;
    static constexpr unsigned int kMetadataSize = NetIcyReader::kMetadataSize;
    static constexpr unsigned int kReadLimit = 4096;  // bytes asked of the socket at a time
    static constexpr int kAgentSize = 32;
    static constexpr int kShownUrlSize = kNameLength + 16;  // a URL as logged, terminated

    // Who answered: from the first header that tells.
    enum ServerKind : int { kServerUnknown = -1, kServerHTTP = 1, kServerICY = 2, kServerIce = 3 };
    // What the URL and server suggest the audio is.
    enum FormatHint : int { kHintNone = 0, kHintOgg = 3, kHintMP3 = 4 };

    NetFile();
    ~NetFile() override;

    // Moves the tags collected since the last call into the list handed out (which only the
    // caller's thread touches; the file thread adds to a list of its own under a lock).
    ZVON_RESULT getMetadata(Metadata** metadata) override;

    // Splits url into host, port and path; credentials (user:password before an "@") come back
    // Base64-encoded when a buffer is given. ZVON_ERR_INVALID_PARAM for a URL it cannot use.
    static ZVON_RESULT parseUrl(const char* url, char* host, int hostSize, char* credentials, int credentialsSize,
                                unsigned short* port, char* path, int pathSize, bool* mms);

    int getStatus() const { return m_nStatus; }
    int getServerKind() const { return m_nServerKind; }
    int getFormatHint() const { return m_nFormatHint; }
    unsigned int getMetaInterval() const { return m_oIcy.getInterval(); }
    bool isChunked() const { return m_bChunked; }
    uint64_t getStreamPosition() const { return m_nStreamPosition; }
    ZVON_RESULT getTransferFailure() const override { return m_nCutShort.load(); }

    static ZVON_RESULT shutDown();

protected:
    ZVON_RESULT getMemoryUsedImpl(MemoryTracker* tracker) override;
    ZVON_RESULT reallyOpen(const void* name, unsigned int* deviceLength) override;
    ZVON_RESULT reallyClose() override;
    ZVON_RESULT reallyRead(void* buffer, unsigned int bytes, unsigned int* bytesRead) override;
    ZVON_RESULT reallySeek(unsigned int offset) override;

    // The connection, virtual so a test can feed replies without a socket. Results as the
    // platform layer's socket calls give them (ZVON_ERR_INVALID_HANDLE: a cancel ended the
    // wait); receive as NetReceiver::receiveSome says. The socket's waits go through
    // makeWait; the file has looked at its cancels and the head's deadline before each call.
    virtual ZVON_RESULT connectTo(const char* host, unsigned short port);
    virtual ZVON_RESULT sendAll(const char* data, unsigned int bytes);
    virtual ZVON_RESULT receive(void* buffer, unsigned int bytes, unsigned int* received);
    virtual void disconnect();
    // The wait of one socket operation: every cancel that ends this file's reads, and the
    // time-out, cut to what is left of the head's deadline while the head is read.
    // ZVON_ERR_MEMORY when an event for a cancel could not be made.
    ZVON_RESULT makeWait(ZVON_OS_NETWAIT* wait) const;

private:
    // Every receive of the reply, head and body, passes here: a raised cancel or the head's
    // deadline past ends it before the connection is asked, as a would-block (the layers keep
    // their place as for a silent server; cancelled and headLate tell the cases apart).
    ZVON_RESULT receiveSome(void* buffer, unsigned int bytes, unsigned int* received) final;
    // The head's deadline has passed (never outside the open).
    bool headLate() const;
    // What a wait that ended without data means: ZVON_ERR_INVALID_HANDLE when the file was
    // cancelled, else a time-out (logged when the head's deadline passed).
    ZVON_RESULT silence(bool head);
    // The place a redirect's Location names, against the request's host, port and path:
    // *next is the URL to ask.
    static ZVON_RESULT resolveLocation(const char* location, const char* host, unsigned short port, const char* path,
                                       char* next, size_t nextSize);
    ZVON_RESULT openAsHTTP(const char* url, char* host, char* path, const char* credentials, unsigned short port,
                           unsigned int* length);
    // openAsHTTP's requests, redirects and retries while the head's deadline is set.
    ZVON_RESULT openWithinDeadline(char* host, char* path, const char* credentials, unsigned short port,
                                   unsigned int* length, char* currentUrl, const char* firstUrl, char* agent);
    // Reads one header line; a connection lost, a time-out or headers past kMaxHeaderBytes fail.
    ZVON_RESULT readHeaderLine(char* line, unsigned int* headerBytes);
    ZVON_RESULT readHeaders(const char* url, unsigned int* length);
    void parseMetadata(const char* text);
    void addTag(ZVON_TAGTYPE type, const char* name, const char* value, unsigned int length, bool unique);
    // One read of audio bytes through the layers; delivered may be short. A connection closed
    // before the body's end (the announced Content-Length, a chunked body's last chunk, the end
    // of a metadata block) is ZVON_ERR_NET_SOCKET, and framing that is not HTTP's ZVON_ERR_HTTP,
    // from then on; a body of no announced length (none given, or with ICY metadata in it,
    // which servers do not count alike) ends where the connection does between its audio bytes.
    // A silent connection is ZVON_ERR_HTTP_TIMEOUT, and the next read goes on where it stopped.
    ZVON_RESULT readSome(unsigned char* buffer, unsigned int bytes, unsigned int* delivered);
    // The body failed (why says how, for the log, said once): result for this read and every
    // one after.
    ZVON_RESULT failBody(ZVON_RESULT result, const char* why);

    int m_nSocket = -1;                    // owned descriptor; -1 none
    uint64_t m_nHeadDeadline = 0;          // engine clock, ms, by which the open's head must be in; 0 none
    bool m_bWaitCancelled = false;         // the last receive ended for a cancel (see silence)
    int m_nServerKind = kServerUnknown;
    uint64_t m_nStreamPosition = 0;        // audio bytes delivered or skipped since the headers
    int m_nStatus = 0;                     // last HTTP status
    int m_nFormatHint = kHintNone;
    bool m_bChunked = false;
    std::atomic<ZVON_RESULT> m_nCutShort{ZVON_OK}; // the body failed before its end; every read after fails
    NetSocketBuffer m_oSocket{this};       // the reply's bytes as they came
    NetTransferReader m_oBody;             // the body's content out of its framing
    NetIcyReader m_oIcy;                   // the audio out of the content
    std::mutex m_oTagLock;                 // guards m_pTags (the file thread adds to it)
    Metadata* m_pTags = nullptr;           // owned; tags not yet handed out
    Metadata* m_pHandedOut = nullptr;      // owned; the list getMetadata hands out
};

} // namespace ZVON
