// Name lookups answered as a test says.
#include "FakeNameResolver.h"

#include <arpa/inet.h>

namespace platform {

namespace {
// Answers lookups from sets the test fills, counting each one as it begins and as it answers. A
// lookup of a held name sleeps on one condition variable, shared by all names, until letGo() or
// letAllGo() removes the name. One mutex guards the sets and counters.
in_addr loopback()
{
    in_addr address{};
    address.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}
} // namespace

FakeNameResolver::FakeNameResolver() : m_oAddress(loopback()) {}

FakeNameResolver::FakeNameResolver(in_addr address) : m_oAddress(address) {}

std::optional<in_addr> FakeNameResolver::lookUp(const char* host)
{
    const std::string name(host ? host : "");
    std::unique_lock<std::mutex> lock(m_oLock);
    // Counted before the wait, so a test can see that a held lookup has arrived.
    ++m_oBegun[name];
    ++m_nUnanswered;
    // Waiting releases the mutex, which lets the test call letGo() meanwhile.
    m_oLetGo.wait(lock, [&] { return m_oHeld.count(name) == 0; });
    ++m_oAnswered[name];
    --m_nUnanswered;
    // Checked after the wait, so setUnknown() during a hold still decides the answer.
    if (m_oUnknown.count(name)) {
        return std::nullopt;
    }
    return m_oAddress;
}

void FakeNameResolver::setUnknown(const std::string& host)
{
    std::lock_guard<std::mutex> lock(m_oLock);
    m_oUnknown.insert(host);
}

void FakeNameResolver::hold(const std::string& host)
{
    std::lock_guard<std::mutex> lock(m_oLock);
    m_oHeld.insert(host);
}

void FakeNameResolver::letGo(const std::string& host)
{
    std::lock_guard<std::mutex> lock(m_oLock);
    m_oHeld.erase(host);
    // Wakes waiters of every name; those still held go back to sleep.
    m_oLetGo.notify_all();
}

void FakeNameResolver::letAllGo()
{
    std::lock_guard<std::mutex> lock(m_oLock);
    m_oHeld.clear();
    m_oLetGo.notify_all();
}

int FakeNameResolver::begun(const std::string& host) const
{
    std::lock_guard<std::mutex> lock(m_oLock);
    const auto found = m_oBegun.find(host);
    return found == m_oBegun.end() ? 0 : found->second;
}

int FakeNameResolver::answered(const std::string& host) const
{
    std::lock_guard<std::mutex> lock(m_oLock);
    const auto found = m_oAnswered.find(host);
    return found == m_oAnswered.end() ? 0 : found->second;
}

int FakeNameResolver::unanswered() const
{
    std::lock_guard<std::mutex> lock(m_oLock);
    return m_nUnanswered;
}

} // namespace platform
