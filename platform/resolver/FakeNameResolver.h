// Name lookups whose answers a test chooses: what each name finds, and when.
#pragma once

#include "resolver/NameResolver.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace platform {

// Every name finds one address (127.0.0.1 unless given) unless told it is not known. A held name's
// lookups wait, as for a name server that does not answer, until the test lets that name go: the
// test, not the clock, says when each answer comes. Safe from any thread.
class FakeNameResolver final : public NameResolver {
public:
    FakeNameResolver();
    explicit FakeNameResolver(in_addr address);

    std::optional<in_addr> lookUp(const char* host) override;

    // host is not known from now on.
    void setUnknown(const std::string& host);
    // Lookups of host wait from now on, until letGo(host).
    void hold(const std::string& host);
    // The waiting lookups of host answer, and later ones answer at once.
    void letGo(const std::string& host);
    // letGo for every name held.
    void letAllGo();

    // Lookups of host begun, and those of them that have answered.
    int begun(const std::string& host) const;
    int answered(const std::string& host) const;
    // Lookups begun and not yet answered, every name together.
    int unanswered() const;

private:
    mutable std::mutex m_oLock;          // guards everything below
    std::condition_variable m_oLetGo;    // a held name was let go
    in_addr m_oAddress;
    std::set<std::string> m_oUnknown;
    std::set<std::string> m_oHeld;
    std::map<std::string, int> m_oBegun;
    std::map<std::string, int> m_oAnswered;
    int m_nUnanswered = 0;
};

} // namespace platform
