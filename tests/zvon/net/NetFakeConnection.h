// A network file whose server is a string: the reply bytes are handed out as the socket would
// (lines without carriage returns, exact reads, the end as "peer closed" or as a time-out),
// and the request it sent is kept. Shared by the unit tests and the reply fuzz target.
#pragma once

#include "net/NetFile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace nettest {

class FakeConnection : public ZVON::NetFile {
public:
    // One reply per connection, in turn; after the last the connection is refused.
    std::vector<std::string> aReplies;
    bool bTimeOutAtEnd = false;  // the end of a reply is a silent server, not a closed one
    std::vector<std::string> aRequests;
    std::vector<std::string> aHosts;  // "host:port" per connection
    size_t nReadBytes = 0;            // reply bytes taken, all connections together

protected:
    ZVON_RESULT connectTo(const char* host, unsigned short port) override
    {
        if (m_nConnection >= aReplies.size()) {
            return ZVON_ERR_NET_CONNECT;
        }
        m_sReply = aReplies[m_nConnection++];
        m_nAt = 0;
        aHosts.push_back(std::string(host) + ":" + std::to_string(port));
        aRequests.emplace_back();
        return ZVON_OK;
    }
    ZVON_RESULT sendAll(const char* data, unsigned int bytes) override
    {
        aRequests.back().append(data, bytes);
        return ZVON_OK;
    }
    ZVON_RESULT receiveLine(char* buffer, unsigned int size) override
    {
        unsigned int n = 0;
        while (n + 1 < size) {
            if (m_nAt >= m_sReply.size()) {
                buffer[n] = '\0';
                return endResult();
            }
            const char c = m_sReply[m_nAt++];
            ++nReadBytes;
            if (c == '\n') {
                break;
            }
            if (c != '\r') {
                buffer[n++] = c;
            }
        }
        buffer[n] = '\0';
        return ZVON_OK;
    }
    ZVON_RESULT receive(void* buffer, unsigned int bytes, unsigned int* received) override
    {
        const size_t n = std::min<size_t>(bytes, m_sReply.size() - m_nAt);
        std::memcpy(buffer, m_sReply.data() + m_nAt, n);
        m_nAt += n;
        nReadBytes += n;
        *received += unsigned(n);
        return n == bytes ? ZVON_OK : endResult();
    }
    ZVON_RESULT receiveSome(void* buffer, unsigned int bytes, unsigned int* received) override
    {
        return receive(buffer, bytes, received);
    }
    void disconnect() override {}

private:
    ZVON_RESULT endResult() const { return bTimeOutAtEnd ? ZVON_ERR_NET_WOULD_BLOCK : ZVON_ERR_FILE_END; }

    std::string m_sReply;
    size_t m_nAt = 0;
    size_t m_nConnection = 0;
};

} // namespace nettest
