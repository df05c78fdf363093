// Fuzz target over the network file's reply parsing: arbitrary bytes as the server's replies
// (bare, behind a chunked head, behind an ICY head with a metadata interval, or split into one
// reply per connection for redirects), then the body read to its end and a forward seek.
#include "NetFakeConnection.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    const int form = data[0] % 4;
    const unsigned interval = 1 + data[1] % 64;
    const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    nettest::FakeConnection file;
    file.bTimeOutAtEnd = (data[1] & 0x80) != 0;
    switch (form) {
    case 0:
        file.aReplies = {bytes};
        break;
    case 1:
        file.aReplies = {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + bytes};
        break;
    case 2:
        file.aReplies = {"ICY 200 OK\r\nicy-metaint: " + std::to_string(interval) + "\r\n\r\n" + bytes};
        break;
    default:
        for (size_t at = 0; at <= bytes.size();) {
            const size_t end = std::min(bytes.find('\0', at), bytes.size());
            file.aReplies.push_back(bytes.substr(at, end - at));
            at = end + 1;
        }
        break;
    }
    if (file.open("http://user:pw@fuzz.test:81/a.mp3", 0, false, nullptr) == ZVON_OK) {
        char buffer[1000];
        for (int guard = 0; guard < 10000; ++guard) {
            unsigned int got = 0;
            if (file.read(buffer, 1, sizeof buffer, &got) != ZVON_OK) {
                break;
            }
        }
        file.seek(int(interval) * 1000, 1);
        ZVON::Metadata* tags = nullptr;
        file.getMetadata(&tags);
    }
    file.close();
    return 0;
}
