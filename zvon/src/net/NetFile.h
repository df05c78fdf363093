// A sound file fetched over HTTP/1.1 (and ICY, the Internet-radio dialect of it): URL parsing,
// the request, the reply's status line and headers, redirects, chunked bodies, and the in-band
// ICY metadata blocks, which are cut out of the audio and turned into tags. The file is
// unseekable: a forward seek reads and discards, a backward one fails.
#pragma once

#include "File.h"

#include <atomic>
#include <mutex>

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
// Connect and reply time-out in milliseconds (1..3,600,000; 5,000 at start).
ZVON_RESULT netSetTimeout(int milliseconds);
int netGetTimeout();

class NetFile : public File {
public:
    static constexpr int kHostSize = 255;
    static constexpr int kPathSize = 255;
    static constexpr int kCredentialsSize = 4096;
    static constexpr int kLineSize = 8192;            // one status or header line, terminator included
    static constexpr unsigned int kMaxHeaderBytes = 65536;  // a reply's header lines in all
    static constexpr int kMaxRedirects = 16;
    static constexpr unsigned int kMetadataSize = 255 * 16 + 1;
    static constexpr unsigned int kReadLimit = 4096;  // bytes asked of the socket at a time
    static constexpr unsigned int kSkipBlock = 16384;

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
    unsigned int getMetaInterval() const { return m_nMetaInterval; }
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
    // platform layer's socket calls give them.
    virtual ZVON_RESULT connectTo(const char* host, unsigned short port);
    virtual ZVON_RESULT sendAll(const char* data, unsigned int bytes);
    virtual ZVON_RESULT receiveLine(char* buffer, unsigned int size);
    // Receives exactly bytes (fewer only when the peer closed: ZVON_ERR_FILE_END).
    virtual ZVON_RESULT receive(void* buffer, unsigned int bytes, unsigned int* received);
    // Receives what has come, at least one byte and at most `bytes`: a cancelled read looks
    // again between the bytes of a source that trickles.
    virtual ZVON_RESULT receiveSome(void* buffer, unsigned int bytes, unsigned int* received);
    virtual void disconnect();

private:
    ZVON_RESULT openAsHTTP(const char* url, char* host, char* path, const char* credentials, unsigned short port,
                           unsigned int* length);
    // Reads one header line; a connection lost, a time-out or headers past kMaxHeaderBytes fail.
    ZVON_RESULT readHeaderLine(char* line, unsigned int* headerBytes);
    ZVON_RESULT readHeaders(const char* url, unsigned int* length);
    ZVON_RESULT readChunkSize();
    ZVON_RESULT readMetadataBlock();
    void parseMetadata(const char* text);
    void addTag(ZVON_TAGTYPE type, const char* name, const char* value, unsigned int length, bool unique);
    // One read of audio bytes, honouring chunks and metadata blocks; delivered may be short. A
    // connection closed before the body's end (the announced Content-Length, a chunked body's
    // zero-size chunk, the end of a metadata block) is ZVON_ERR_NET_SOCKET, from then on; a body
    // of no announced length (none given, or with ICY metadata in it, which the length would
    // count) ends where the connection does between its audio bytes.
    ZVON_RESULT readSome(unsigned char* buffer, unsigned int bytes, unsigned int* delivered);
    // The body was cut short (where says how, for the log, said once): ZVON_ERR_NET_SOCKET for
    // this read and every one after.
    ZVON_RESULT cutShort(const char* where);

    int m_nSocket = -1;                    // owned descriptor; -1 none
    int m_nServerKind = kServerUnknown;
    uint64_t m_nStreamPosition = 0;        // audio bytes delivered or skipped since the headers
    unsigned int m_nLength = kUnknownLength; // Content-Length, or unknown
    int m_nStatus = 0;                     // last HTTP status
    unsigned int m_nMetaInterval = 0;      // audio bytes between metadata blocks; 0 none
    unsigned int m_nBytesToMeta = 0;       // audio bytes left before the next block
    char* m_pMetaBuffer = nullptr;         // owned, kMetadataSize bytes while an interval is set
    int m_nFormatHint = kHintNone;
    bool m_bChunked = false;
    bool m_bChunkStarted = false;          // a chunk's data has been read (its line break follows)
    bool m_bEnded = false;                 // the zero-size chunk came
    std::atomic<ZVON_RESULT> m_nCutShort{ZVON_OK}; // the body ended before its end; every read after fails
    unsigned int m_nChunkLeft = 0;         // bytes left in the current chunk
    std::mutex m_oTagLock;                 // guards m_pTags (the file thread adds to it)
    Metadata* m_pTags = nullptr;           // owned; tags not yet handed out
    Metadata* m_pHandedOut = nullptr;      // owned; the list getMetadata hands out
};

} // namespace ZVON
