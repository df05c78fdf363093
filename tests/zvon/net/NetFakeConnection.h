// A network file whose server is a string: the reply bytes are handed out as the socket would
// (what has arrived, the end as "peer closed" or as a time-out, pauses where the server falls
// silent), and the request it sent is kept. Shared by the unit tests and the reply fuzz target.
#pragma once

#include "clock/Clock.h"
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
    // Offsets into a reply where the server falls silent once (the socket's time-out passes:
    // a would-block) before it sends the byte there; ascending.
    std::vector<size_t> aPauses;
    size_t nMostPerReceive = size_t(-1);  // bytes one receive hands out at most
    // A server that trickles: each receive first moves this clock (the engine's, set with
    // ZVON_OS_Time_SetClock) on by nMillisPerReceive, as the wait for the byte would.
    platform::FakeClock* pClock = nullptr;
    int64_t nMillisPerReceive = 0;
    size_t nReceives = 0;             // receives asked, all connections together

protected:
    ZVON_RESULT connectTo(const char* host, unsigned short port) override
    {
        if (m_nConnection >= aReplies.size()) {
            return ZVON_ERR_NET_CONNECT;
        }
        m_sReply = aReplies[m_nConnection++];
        m_nAt = 0;
        m_nPausedAt = 0;
        aHosts.push_back(std::string(host) + ":" + std::to_string(port));
        aRequests.emplace_back();
        return ZVON_OK;
    }
    ZVON_RESULT sendAll(const char* data, unsigned int bytes) override
    {
        aRequests.back().append(data, bytes);
        return ZVON_OK;
    }
    ZVON_RESULT receive(void* buffer, unsigned int bytes, unsigned int* received) override
    {
        ++nReceives;
        if (pClock) {
            pClock->advanceMillis(nMillisPerReceive);
        }
        if (m_nAt >= m_sReply.size()) {
            return endResult();
        }
        size_t n = std::min<size_t>({bytes, m_sReply.size() - m_nAt, nMostPerReceive});
        for (const size_t pause : aPauses) {
            if (pause == m_nAt && m_nPausedAt != pause + 1) {
                m_nPausedAt = pause + 1;
                return ZVON_ERR_NET_WOULD_BLOCK;
            }
            if (pause > m_nAt && pause < m_nAt + n) {
                n = pause - m_nAt;
            }
        }
        std::memcpy(buffer, m_sReply.data() + m_nAt, n);
        m_nAt += n;
        nReadBytes += n;
        *received += unsigned(n);
        return ZVON_OK;
    }
    void disconnect() override {}

private:
    ZVON_RESULT endResult() const { return bTimeOutAtEnd ? ZVON_ERR_NET_WOULD_BLOCK : ZVON_ERR_FILE_END; }

    std::string m_sReply;
    size_t m_nAt = 0;
    size_t m_nConnection = 0;
    size_t m_nPausedAt = 0;  // the last pause met, plus one; 0 none
};

} // namespace nettest
