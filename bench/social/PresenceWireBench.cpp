// The presence wire: bytes per second through VREventSocket with TLS on loopback (64 KB writes
// echoed back and read with 4 KB terminator reads) beside a blocking OpenSSL client moving the
// same bytes to the same echo server; "WireTLS/ratio" reports ours/blocking time as the counter
// "slowdown" (1.0 = as fast). Also STOMP MESSAGE frames parsed per second.
#include "Presence/VREventSocket.h"
#include "Presence/VRStompFrame.h"

#include "runloop/RunLoop.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// Measures how fast a block travels to a local TLS echo server and back, once through
// VREventSocket on the run loop and once through blocking OpenSSL calls. Both clients finish their
// handshake in the constructor, so the timed loops hold just round() calls. The echo server starts
// on the first request for its port and serves from its own threads. A separate benchmark parses
// one STOMP frame held in memory, with no socket.
constexpr size_t kWrite = 64 * 1024;  // bytes per write
// Has to divide kWrite evenly: 64 KB over 4 KB gives the 16 lines that block() builds and
// OurClient::round() waits for.
constexpr size_t kLine = 4 * 1024;    // bytes per terminator read

std::string authority(const std::string& name)
{
    return std::string(RAVELMOOR_BINARY_DIR) + "/tests/presence-authority/" + name;
}

// 64 KB of 4 KB lines, each ending in a line feed.
const std::string& block()
{
    // Built once, on first use. Each line is 4095 equal letters and a line feed, from 'a' for the
    // first to 'p' for the sixteenth.
    static const std::string s_block = [] {
        std::string out;
        for (size_t i = 0; i < kWrite / kLine; ++i)
            out += std::string(kLine - 1, static_cast<char>('a' + i % 26)) + "\n";
        return out;
    }();
    return s_block;
}

// A blocking TLS echo server on 127.0.0.1, a thread per connection, for the process's life.
uint16_t echoServer()
{
    static const uint16_t s_port = [] {
        SSL_CTX* context = SSL_CTX_new(TLS_server_method());
        if (SSL_CTX_use_certificate_chain_file(context, authority("server.pem").c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(context, authority("server.key").c_str(), SSL_FILETYPE_PEM) != 1) {
            std::fprintf(stderr, "the test authority's files are missing: build vudarovod_presence_authority\n");
            std::exit(1);
        }
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(listener, 8);
        // The address was bound with port 0, which lets the system choose a free port; this call
        // reads the chosen one back for the clients.
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        std::thread([listener, context] {
            for (;;) {
                const int fd = ::accept(listener, nullptr, nullptr);
                if (fd < 0)
                    return;
                const int on = 1;  // echoes go out at once, not after the peer's delayed acknowledgement
                setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
                std::thread([fd, context] {
                    SSL* ssl = SSL_new(context);
                    SSL_set_fd(ssl, fd);
                    if (SSL_accept(ssl) == 1) {
                        char buffer[16384];
                        int n;
                        // Echoes whatever one read delivers, at most 16 KB, so a 64 KB block comes
                        // back in several pieces. A read of 0 or less ends the connection.
                        while ((n = SSL_read(ssl, buffer, sizeof(buffer))) > 0)
                            if (SSL_write(ssl, buffer, n) <= 0)
                                break;
                    }
                    // SSL_set_fd does not hand over the descriptor, so SSL_free leaves it open and
                    // it is closed separately.
                    SSL_free(ssl);
                    ::close(fd);
                }).detach();
            }
        }).detach();
        return ntohs(address.sin_port);
    }();
    return s_port;
}

// Stops the loop when the awaited reads are in, or on TLS up or a close.
struct Counter : VREventSocketDelegate {
    size_t reads = 0;
    size_t target = 0;
    bool secured = false;
    bool closed = false;
    void onSocketDidReadData(VREventSocket*, const std::string&, long) override
    {
        // Compares for equality, so the loop is stopped once per round, at the last awaited read.
        if (++reads == target)
            platform::RunLoop::current().stop();
    }
    void onSocketDidSecure(VREventSocket*, bool ok) override
    {
        secured = ok;
        platform::RunLoop::current().stop();
    }
    void onSocketDidDisconnect(VREventSocket*) override
    {
        closed = true;
        platform::RunLoop::current().stop();
    }
};

// Ours: a connected, secured socket and one round of 64 KB out and back.
struct OurClient {
    // Declared before the socket, which is built with its address and so must be destroyed first.
    Counter counter;
    platform::Ref<VREventSocket> socket = platform::makeRef<VREventSocket>(&counter);

    OurClient()
    {
        socket->connectToHost("127.0.0.1", echoServer());
        VREventSocketTLSSettings tls;
        tls.peerName = "localhost";
        tls.authorityFiles = {authority("ca.pem")};
        socket->startTLS(tls);
        // The flags end the wait, not the return of runFor. A failed handshake leaves secured
        // false, so the wait then lasts until the disconnect is reported.
        while (!counter.secured && !counter.closed)
            platform::RunLoop::current().runFor(1'000'000);
    }

    void round()
    {
        // reads is not reset between rounds, so the target is a running total: the third round
        // starts at 32 and waits for 48.
        counter.target = counter.reads + kWrite / kLine;
        socket->writeData(block(), -1, 1);
        // Asks for one read per line of the block, each ending at a line feed, since a single read
        // would return just the first line.
        for (size_t i = 0; i < kWrite / kLine; ++i)
            socket->readDataToData(VREventSocket::LFData(), -1, 2);
        while (counter.reads < counter.target && !counter.closed)
            platform::RunLoop::current().runFor(1'000'000);
    }
};

// The peer: a blocking OpenSSL client.
struct BlockingClient {
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    SSL* ssl = nullptr;
    int fd = -1;

    BlockingClient()
    {
        SSL_CTX_load_verify_locations(context, authority("ca.pem").c_str(), nullptr);
        SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(echoServer());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ssl = SSL_new(context);
        SSL_set_fd(ssl, fd);
        SSL_set1_host(ssl, "localhost");
        SSL_connect(ssl);
    }
    ~BlockingClient()
    {
        SSL_free(ssl);
        SSL_CTX_free(context);
        ::close(fd);
    }

    void round()
    {
        SSL_write(ssl, block().data(), static_cast<int>(block().size()));
        static char line[kLine];
        size_t got = 0;
        while (got < kWrite) {
            // Counts bytes, not lines, because a TLS read may return less than was asked for. The
            // limit keeps the last read within this round's echo.
            const int n = SSL_read(ssl, line, static_cast<int>(std::min(kLine, kWrite - got)));
            if (n <= 0)
                return;
            got += static_cast<size_t>(n);
        }
    }
};

void BM_EventSocketTLS(benchmark::State& state)
{
    OurClient client;
    for (auto _ : state)
        client.round();
    // Times two because each byte goes out and comes back: 131,072 bytes per pass.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kWrite * 2));
}

void BM_BlockingOpenSSL(benchmark::State& state)
{
    BlockingClient client;
    for (auto _ : state)
        client.round();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kWrite * 2));
}

void BM_WireTLSRatio(benchmark::State& state)
{
    OurClient ours;
    BlockingClient peer;
    // The sides alternate in batches of 200 rounds, so with the 3 passes set below each moves its
    // block 600 times.
    const int rounds = 200;
    double oursSeconds = 0, peerSeconds = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < rounds; ++i)
            ours.round();
        auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < rounds; ++i)
            peer.round();
        auto t2 = std::chrono::steady_clock::now();
        oursSeconds += std::chrono::duration<double>(t1 - t0).count();
        peerSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["slowdown"] = oursSeconds / peerSeconds;
}

void BM_StompParseMessage(benchmark::State& state)
{
    // The content-length has to match the 96 bytes of body. The closing NUL is added as its own
    // string, because one inside a literal would end the text there.
    const std::string frame = std::string("\nMESSAGE\nmessage-id:Q_/queue/player-1@@session-1@@42\n"
                                          "destination:/queue/player-1\nredelivered:false\ncontent-length:96\n\n") +
                              std::string(96, 'p') + std::string(1, '\0');
    VRStompFrame parsed;
    for (auto _ : state)
        benchmark::DoNotOptimize(VRStompFrame::parse(frame, parsed));
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame.size()));
}

} // namespace

// Real time is used because part of the work happens in the server's threads, which the CPU time
// of the benchmark's own thread would leave out.
BENCHMARK(BM_EventSocketTLS)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlockingOpenSSL)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WireTLSRatio)->Name("WireTLS/ratio")->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_StompParseMessage);
