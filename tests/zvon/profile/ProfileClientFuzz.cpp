// Fuzz target over a viewer's request reader: arbitrary bytes, delivered in pieces whose sizes
// the input chooses, are read between publishes without a crash, a hang or a write past the
// receive area; a client that survives still answers what it asked for.
#include "profile/Profile.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds) != 0) {
        return 0;
    }
    {
        ZVON::ProfileClient client(fds[0]);
        size_t at = 0;
        const std::vector<uint8_t> payload(40, 7);
        while (at < size && !client.isClosed()) {
            const size_t piece = 1 + data[at] % 64;
            const size_t take = std::min(piece, size - at);
            if (write(fds[1], data + at, take) < 0) {
                break;
            }
            at += take;
            client.update();
            std::vector<uint8_t> packet(sizeof(ZVON::ProfilePacketHeader) + payload.size());
            auto* header = reinterpret_cast<ZVON::ProfilePacketHeader*>(packet.data());
            header->size = uint32_t(packet.size());
            header->type = uint8_t(at % 6);
            header->timestamp = uint32_t(at * 10);
            if (client.wantsData(*header)) {
                client.addPacket(header);
            }
            uint8_t drain[4096];
            while (read(fds[1], drain, sizeof drain) > 0) {
            }
        }
    } // the client closes its end
    close(fds[1]);
    return 0;
}
