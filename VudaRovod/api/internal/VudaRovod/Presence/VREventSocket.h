// A TCP connection driven by one run loop: callers queue reads and writes, each with a tag and a
// time-out, and learn of their completion through the delegate; nothing blocks. Reads ask for an
// exact length, for everything up to a terminator, or for whatever has arrived. TLS is switched
// on in the middle of the stream by a marker queued behind the pending reads and writes. It can
// also listen on IPv4 and IPv6.
//
// Everything runs on the run loop current when the socket connects or listens (or the one given
// to moveToRunLoop); public operations are called on that loop's thread. Timers run on the
// loop's clock. A delegate may release the socket from inside any callback.
#pragma once

#include "Presence/VREventSocketDelegate.h"
#include "Presence/VREventSocketError.h"
#include "Presence/VREventSocketTLSSettings.h"

#include "objects/Object.h"
#include "objects/Ref.h"
#include "runloop/RunLoop.h"

#include <sys/socket.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

class VREventSocket final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    // State bits (getFlags()).
    enum Flags : uint16_t {
        kEnablePreBuffering = 0x0001,
        kDidStartConnection = 0x0002,
        kDidCompleteOpenForRead = 0x0004,
        kDidCompleteOpenForWrite = 0x0008,
        kStartingTLS = 0x0010,
        kForbidReadsWrites = 0x0020,
        kDisconnectAfterReads = 0x0040,
        kDisconnectAfterWrites = 0x0080,
        kClosingWithError = 0x0100,
        kDequeueReadScheduled = 0x0200,
        kDequeueWriteScheduled = 0x0400,
    };

    // Pre-buffering on; delegate (borrowed) and user data as given.
    VREventSocket();
    explicit VREventSocket(VREventSocketDelegate* delegate, long userData = 0);
    // Closes without error (a started connection tells the delegate) and cancels every call
    // aimed at the socket.
    ~VREventSocket() override;

    VREventSocketDelegate* delegate() const { return m_pDelegate; }
    void setDelegate(VREventSocketDelegate* delegate) { m_pDelegate = delegate; }
    // True only when no read or write is queued or current.
    bool canSafelySetDelegate() const;
    long userData() const { return m_nUserData; }
    void setUserData(long value) { m_nUserData = value; }
    uint16_t getFlags() const { return m_nFlags; }

    // The loop's modes are names kept for the owner: this platform's loops have one mode, so the
    // names change nothing about when calls run. Must be called on the socket's loop.
    const std::vector<std::string>& runLoopModes() const { return m_runLoopModes; }
    bool setRunLoopModes(const std::vector<std::string>& modes);
    // Moves watches, timers and deferred calls to another loop. Must be called on the socket's
    // loop; afterwards the socket is used from the new loop's thread.
    bool moveToRunLoop(platform::RunLoop* loop);
    platform::RunLoop* runLoop() const { return m_pRunLoop; }
    void enablePreBuffering() { m_nFlags |= kEnablePreBuffering; }

    // The connection's descriptor (the connecting or listening IPv4 one first), or -1.
    int getNativeHandle() const;

    // Connecting and listening. Each answers false with *error filled on a failure to start;
    // later failures close the socket with the error. A time-out below 0 means none (seconds).
    // Connecting without a delegate, or while connected or listening, is a programming error.
    // Name resolution runs on a thread of its own and hands back to the loop.
    bool connectToHost(const std::string& host, uint16_t port, double timeout = -1,
                       VREventSocketError* error = nullptr);
    bool connectToAddress(const sockaddr* address, socklen_t length, double timeout = -1,
                          VREventSocketError* error = nullptr);
    // Listens on an interface ("" for all, "localhost" or "loopback", or a name or address to
    // resolve) and port (0: one the system picks, shared by both families).
    bool acceptOnAddress(const std::string& interface, uint16_t port, VREventSocketError* error = nullptr);
    bool acceptOnPort(uint16_t port, VREventSocketError* error = nullptr) { return acceptOnAddress("", port, error); }

    // Reading and writing: results come through the delegate, in queue order, one read and one
    // write at a time. Calls with bad arguments, and every call after a disconnect-after
    // operation, are ignored. Time-outs in seconds, below 0 for none.
    void readDataToLength(size_t length, double timeout, long tag);
    // Everything up to and including the terminator; maxLength below 0 for no limit, else the
    // read closes the socket with the maxed-out error when it reaches maxLength bytes without
    // the terminator.
    void readDataToData(const std::string& terminator, double timeout, long maxLength, long tag);
    void readDataToData(const std::string& terminator, double timeout, long tag) { readDataToData(terminator, timeout, -1, tag); }
    void readData(double timeout, long tag);
    void writeData(std::string data, double timeout, long tag);
    // Queues one TLS marker in both queues: when it is current on both sides the handshake runs,
    // and what is queued behind it goes over TLS.
    void startTLS(const VREventSocketTLSSettings& settings);

    static const std::string& ZeroData();
    static const std::string& LFData();
    static const std::string& CRData();
    static const std::string& CRLFData();

    // Closes at once without error.
    void disconnect();
    // No new reads or writes are accepted; the socket disconnects once the named queues are done.
    void disconnectAfterReading();
    void disconnectAfterWriting();
    void disconnectAfterReadingAndWriting();
    // Only during onSocketWillDisconnectWithError: every byte received and not delivered,
    // including what the stream still holds. Null otherwise.
    const std::string* unreadData();

    bool isConnected() const;
    std::string connectedHost() const;
    uint16_t connectedPort() const;
    std::string localHost() const;
    uint16_t localPort() const;
    bool isIPv4() const { return m_nSocket4 >= 0; }
    bool isIPv6() const { return m_nSocket6 >= 0; }
    bool isSecure() const { return m_pSSL != nullptr && !(m_nFlags & kStartingTLS); }

    // Reads made on the connection's stream so far (diagnostics: pre-buffering saves them).
    uint64_t streamReadCount() const { return m_nStreamReads; }

    // Fraction done of the current read or write (NaN when there is none); out-parameters may be null.
    float progressOfRead(long* tag, size_t* bytesDone, size_t* total) const;
    float progressOfWrite(long* tag, size_t* bytesDone, size_t* total) const;
    std::string description() const override;

private:
    struct TLSMarker;
    struct ReadPacket;
    struct WritePacket;
    struct ResolveJob;
    enum class Io { kWouldBlock, kDone, kEnd, kError };

    void initialise(VREventSocketDelegate* delegate, long userData);
    void checkCanStart(const char* verb) const;
    bool failStart(const VREventSocketError& failure, VREventSocketError* error);
    void startConnectTimer(double timeout);
    void onResolved(int gaiCode, std::vector<std::pair<sockaddr_storage, socklen_t>> addresses);
    bool startConnecting(VREventSocketResult& failure);
    void onConnectingEvent(unsigned events);
    void attachConnection(int fd);
    void completeConnection();
    void enableKeepAlive(int fd);
    void onConnectionEvent(unsigned events);
    void onListenEvent(int listenFd);
    void acceptedOn(platform::RunLoop* loop, int fd);
    void updateWatch();

    void scheduleDequeueRead();
    void scheduleDequeueWrite();
    void maybeDequeueRead();
    void maybeDequeueWrite();
    void doBytesAvailable();
    void completeCurrentRead();
    void endCurrentRead();
    void doSendBytes();
    void completeCurrentWrite();
    void endCurrentWrite();
    void onReadTimeout();
    void onWriteTimeout();
    void onConnectTimeout();
    template <typename Packet>
    void onIoTimeout(std::unique_ptr<Packet>& current, platform::RunLoop::TimerId& timer,
                     double (VREventSocketDelegate::*ask)(VREventSocket*, long, double, size_t),
                     void (VREventSocket::*fire)(), void (VREventSocket::*end)(), VREventSocketErrorCode code);
    void maybeDisconnect();
    void scheduleDisconnectCheck();
    bool disconnectDue() const;
    void stopTimer(platform::RunLoop::TimerId& timer);

    void maybeStartTLS();
    VREventSocketResult applyTLSSettings(const VREventSocketTLSSettings& settings);
    void continueHandshake();
    void onTLSStarted(bool secured);
    VREventSocketError tlsFailure(int sslResult);
    VREventSocketError tlsStreamFailure(int reason, int sslResult);

    bool endpointAddress(bool remote, sockaddr_storage& address) const;
    bool streamHasBytes() const;
    Io streamRead(char* into, size_t length, size_t& got);
    Io streamWrite(const char* from, size_t length, size_t& put);
    bool peekForEnd();

    void closeWithError(const VREventSocketResult& error);
    void close();
    void emptyQueues();
    void unwatchAll();

    int m_nSocket4 = -1;      // owned IPv4 descriptor: connecting, listening or connected
    int m_nSocket6 = -1;      // the same for IPv6
    platform::RunLoop::WatchId m_nWatch4 = 0;
    platform::RunLoop::WatchId m_nWatch6 = 0;
    SSL_CTX* m_pSSLContext = nullptr;  // owned, while TLS is started or on
    SSL* m_pSSL = nullptr;             // owned, over the connected descriptor
    platform::RunLoop* m_pRunLoop = nullptr;  // borrowed; null while closed
    std::vector<std::string> m_runLoopModes;
    platform::RunLoop::TimerId m_nConnectTimer = 0;

    std::deque<std::unique_ptr<ReadPacket>> m_readQueue;
    std::unique_ptr<ReadPacket> m_pCurrentRead;
    platform::RunLoop::TimerId m_nReadTimer = 0;
    std::string m_partialReadBuffer;  // bytes read from the stream that belong to no read yet
    std::deque<std::unique_ptr<WritePacket>> m_writeQueue;
    std::unique_ptr<WritePacket> m_pCurrentWrite;
    platform::RunLoop::TimerId m_nWriteTimer = 0;

    VREventSocketDelegate* m_pDelegate = nullptr;  // borrowed
    uint16_t m_nFlags = kEnablePreBuffering;
    long m_nUserData = 0;

    std::string m_sConnectHost;        // the host name being connected to, for TLS verification
    uint16_t m_nConnectPort = 0;
    std::shared_ptr<ResolveJob> m_pResolve;  // the resolution in flight, if any
    std::vector<std::pair<sockaddr_storage, socklen_t>> m_addresses;  // still to try, in order
    VREventSocketResult m_lastConnectFailure;
    int m_nConnectingFd = -1;                // the attempt in flight (also m_nSocket4/6)
    bool m_bConnected = false;               // both directions open
    bool m_bListening = false;               // the descriptors listen
    bool m_bStreamDry = false;               // the last stream read would have blocked
    bool m_bWriteBlocked = false;            // the last stream write would have blocked
    bool m_bIdleReadable = false;            // bytes wait while no read is current
    bool m_bReadAtEnd = false;               // the peer ended the stream
    bool m_bSSLReadWantsWrite = false;       // a TLS read waits for writability
    bool m_bSSLWriteWantsRead = false;       // a TLS write waits for readability
    bool m_bHandshakeWants = false;          // the handshake waits: for m_nHandshakeEvents
    unsigned m_nHandshakeEvents = 0;
    bool m_bUnreadAvailable = false;         // inside onSocketWillDisconnectWithError
    VREventSocketResult m_streamError;       // the converted error of the last failed stream operation
    uint64_t m_nStreamReads = 0;             // calls that read the stream
    uint64_t m_nGeneration = 0;              // grows with every close; calls check it after callbacks
};
