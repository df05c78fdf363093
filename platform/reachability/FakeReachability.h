// Reachability set by a test: the flags it chooses, reported when it says so.
#pragma once

#include "reachability/Reachability.h"

namespace platform {

class FakeReachability final : public Reachability {
public:
    explicit FakeReachability(uint32_t flags = kReachabilityReachable) : m_nFlags(flags) {}

    std::optional<uint32_t> currentFlags() override;
    void setCallback(Callback callback, RunLoop& loop) override;

    // Changes the flags and reports them on the callback's loop (queued, as the real one does).
    void setFlags(uint32_t flags);
    // Reports the current flags again, as a change of the network that left them alone does.
    void reportUnchanged();
    // Makes currentFlags() fail to read.
    void setUnreadable(bool unreadable) { m_bUnreadable = unreadable; }

private:
    void report();

    uint32_t m_nFlags;
    bool m_bUnreadable = false;
    Callback m_callback;
    RunLoop* m_pLoop = nullptr;  // borrowed
    std::shared_ptr<char> m_pAlive = std::make_shared<char>(0);  // reports in flight check it
};

} // namespace platform
