// The offline store's tests: a client started through the facade (SessionTest) with its real
// services, offline (never approved, so nothing is sent and the session never goes online) or
// online against the stand-in service, and the store read back with the sqlite3 tool.
#pragma once

#include "SessionTestSupport.h"

#include "Common/VRCallbackable.h"
#include "Common/VRDelegate.h"
#include "VRPaginatedSeries.h"

#include <optional>
#include <string>
#include <vector>

namespace vrtest {

// Success and failure delegates that keep what they are handed.
class Answer final : public platform::Object, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    bool canReceiveCallbacksNow() const override { return true; }
    void succeeded(platform::Object* result);
    void failed(platform::Object* result);
    VRDelegate success() { return VRDelegate(this, platform::Selector::named("succeeded:")); }
    VRDelegate failure() { return VRDelegate(this, platform::Selector::named("failed:")); }
    // The series a success delivered (null when it delivered something else or nothing).
    VRPaginatedSeries* series() const { return dynamic_cast<VRPaginatedSeries*>(m_pResult.get()); }

    int m_nSuccesses = 0;
    int m_nFailures = 0;
    platform::Ref<platform::Object> m_pResult;  // the last argument either delegate received
};

class OfflineTest : public SessionTest {
protected:
    void SetUp() override;
    // Started without the player's approval: the store opens, nothing is ever sent, and the
    // local user (when given) is the logged-in one.
    void startOffline(const std::optional<std::string>& userId = "42");
    // Approved and bootstrapped with the plain reply (user 42, token "tk").
    void startOnline();
    // Approved, but the service is down: the bootstrap fails and user 42 is the local one, so
    // requests are tried and fail.
    void startUnreachable();
    // The service is back: a new bootstrap logs in (and sends what is pending).
    void comeOnline();
    // How many notices of that text the game was offered.
    size_t noticesOf(const std::string& text) const;
    // The store's file.
    std::string storePath() const;
    // What the sqlite3 tool prints for the statement on the store (-batch, "|" between columns).
    std::string sqlite(const std::string& sql) const;
    // Writes an old store with the sqlite3 tool before the client opens it.
    void writeStore(const std::string& script) const;
    // Runs the main loop until n requests reached the path.
    void runUntilRequests(const std::string& path, size_t n);
    // The achievement definitions and leaderboards of the usual world, as JSON members.
    static std::string worldJson(const std::string& extraMembers = "");
};

} // namespace vrtest
