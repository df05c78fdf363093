// Fuzz target: the STOMP frame parser over arbitrary bytes, and the socket's terminator, length
// and read-all reads over the same bytes arriving in random pieces on a loopback connection.
// Whatever the reads and pieces, the bytes delivered and then handed back as unread are the bytes
// sent, in order (all of them when the peer ends the stream, a prefix when a read maxes out).
#include "Presence/VREventSocket.h"
#include "Presence/VRStompFrame.h"

#include "clock/Clock.h"
#include "runloop/RunLoop.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

// Ends the process by abort(), which the fuzzer records as a crash together with the input that
// led to it.
[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "wire fuzz: %s\n", what);
    std::abort();
}

struct Collector : VREventSocketDelegate {
    std::string delivered;
    std::string unread;
    bool closed = false;
    bool cleanEnd = false;
    void onSocketDidReadData(VREventSocket*, const std::string& data, long) override { delivered += data; }
    // The unread bytes are fetched here, before the disconnection is complete, and copied because
    // the pointer belongs to the socket. An end without an error is noted, as it alone promises
    // that every byte is accounted for.
    void onSocketWillDisconnectWithError(VREventSocket* socket, const VREventSocketResult& error) override
    {
        cleanEnd = !error.has_value();
        if (const std::string* bytes = socket->unreadData())
            unread = *bytes;
    }
    void onSocketDidDisconnect(VREventSocket*) override { closed = true; }
};

struct Wire {
    platform::FakeClock clock;
    // The loop refers to the clock, so the clock has to be declared before it: members are built
    // in that order.
    platform::RunLoop loop{clock};
    int listener = -1;
    uint16_t port = 0;

    Wire()
    {
        signal(SIGPIPE, SIG_IGN);
        platform::RunLoop::installMain(&loop);
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        // The port is left at 0, so the system picks a free one and getsockname reads it back.
        // Several fuzzers can therefore run side by side.
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener, 8) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            fail("no loopback listener");
        port = ntohs(address.sin_port);
    }
};

void queueReads(VREventSocket& socket, uint8_t plan)
{
    static const std::string terms[] = {VREventSocket::LFData(), VREventSocket::CRLFData(), VREventSocket::ZeroData(),
                                        "\r\n\r\n"};
    for (int i = 0; i < 8; ++i) {
        // Takes two bits of the plan per read, and the same four pairs again for reads 4 to 7. For
        // a plan of 228 the kinds are 0, 1, 2, 3; adding i below turns them into cases 0, 2, 0, 2.
        const unsigned kind = (plan >> (i % 4) * 2) & 3;
        const std::string& term = terms[(plan + i) % 4];
        switch ((kind + i) % 4) {
        case 0: socket.readDataToData(term, -1, i); break;
        // A limit of 8 to 31 bytes is small enough for a read to max out before its terminator
        // comes, which ends the connection with an error.
        case 1: socket.readDataToData(term, -1, 8 + (plan % 24), i); break;
        case 2: socket.readDataToLength(1 + (plan + i) % 7, -1, i); break;
        default: socket.readData(-1, i); break;
        }
    }
}

void fuzzReads(const uint8_t* data, size_t size)
{
    // Shared by all inputs, so the listener and the main loop are set up once per process.
    static Wire wire;
    if (size < 2)
        return;
    const uint8_t plan = data[0];
    // Seeded from the input, so the same input gives the same pieces and the same reads, and a
    // failure can be repeated.
    std::mt19937 random(data[1]);
    const std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);

    Collector collector;
    auto socket = platform::makeRef<VREventSocket>(&collector);
    if (!socket->connectToHost("127.0.0.1", wire.port))
        fail("no connection");
    pollfd entry{wire.listener, POLLIN, 0};
    // Polls without waiting and runs the loop in between, as the connecting side lives on this
    // thread too.
    while (poll(&entry, 1, 0) != 1)
        wire.loop.pump();
    const int peer = ::accept(wire.listener, nullptr, nullptr);
    while (!socket->isConnected())
        wire.loop.pump();
    queueReads(*socket, plan);

    size_t sent = 0;
    while (sent < bytes.size() && !collector.closed) {
        // Pieces of 1 to 40 bytes cut through terminators and counted lengths at changing places.
        const size_t piece = std::min<size_t>(bytes.size() - sent, 1 + random() % 40);
        ::send(peer, bytes.data() + sent, piece, MSG_NOSIGNAL);
        sent += piece;
        for (int i = 0; i < 3; ++i)
            wire.loop.pump();
        if (random() % 3 == 0)
            queueReads(*socket, static_cast<uint8_t>(random()));
    }
    ::close(peer);
    // The round limit turns a missed end of stream into a reported failure instead of a hang.
    // Fresh reads every 64 rounds keep the socket from running out of reads before it gets there.
    for (int i = 0; i < 10000 && !collector.closed; ++i) {
        if (i % 64 == 63)
            queueReads(*socket, static_cast<uint8_t>(random()));
        wire.loop.pump();
    }
    if (!collector.closed)
        fail("the end of the stream was not noticed");
    const std::string received = collector.delivered + collector.unread;
    // Holds for a prefix as well. Surplus bytes fail too, because compare stops at the end of
    // bytes and then finds the lengths unequal.
    if (bytes.compare(0, received.size(), received) != 0)
        fail("bytes were lost, doubled or reordered");
    if (collector.cleanEnd && received != bytes)
        fail("a clean end did not account for every byte");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint8_t kEmpty = 0;
    // An empty input may come with a null pointer, from which a std::string must not be built.
    if (data == nullptr)
        data = &kEmpty;
    VRStompFrame frame;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (VRStompFrame::parse(text, frame)) {
        VRStompFrame again;
        // What was parsed is built and parsed once more, which also takes odd commands and headers
        // through build(). The result is not compared.
        VRStompFrame::parse(VRStompFrame::build(frame.command, frame.headers, &frame.body), again);
    }
    fuzzReads(data, size);
    return 0;
}
