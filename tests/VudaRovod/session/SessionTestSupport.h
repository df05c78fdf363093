// A client started through the facade for the session tests: the bundle's settings file points at
// the local stand-in service, user defaults and the keychain in memory, a fake reachability
// watcher, a recording assertion handler, and stand-ins, found by name, for the services and
// screens that are not part of this library. Everything they are told is written down in order.
#pragma once

#include "DescribeValue.h"
#include "ServiceFixture.h"

#include "VudaRovod.h"
#include "VRDelegatesContainer.h"

#include "Common/VRCallbackable.h"
#include "Common/VRDelegate.h"

#include "defaults/UserDefaults.h"
#include "device/DeviceInfo.h"
#include "keychain/MemoryKeychain.h"
#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "reachability/FakeReachability.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vrtest {

// Every call a stand-in heard, as "Class selector arguments", in order.
std::vector<std::string>& standInCalls();
// The calls whose text starts with the prefix.
std::vector<std::string> standInCallsStartingWith(const std::string& prefix);
// A value as the stand-ins print it: texts as they are, numbers in decimal, dictionaries as
// {key=value,...} in key order, resources as "Class#id", null as "nil".
std::string describeArgument(const platform::Object* value);

// Makes a stand-in class for the name (once per name and process), registered under a name of its
// own (the name and "StandIn"), so that the real class keeps its name whichever registers first:
// each class action and each action of its shared instance ("sharedInstance" answers one) writes
// itself down under the real name. A class action whose answer is given answers it. Returns the
// stand-in's record, which the real name finds while a platform::ClassRegistry::Substitution (or
// StandInsInPlace) puts it there.
using StandInAnswer = std::function<platform::Ref<platform::Object>(platform::Object*, platform::Object*)>;
const platform::ClassInfo& registerStandIn(const std::string& name, const std::vector<std::string>& classActions,
                     const std::vector<std::string>& instanceActions = {},
                     const std::vector<std::pair<std::string, StandInAnswer>>& answers = {});

// Stand-ins found under the real classes' names for as long as this lives (a test's fixture).
class StandInsInPlace {
public:
    // registerStandIn's stand-in, put in place of the name's class.
    const platform::ClassInfo& add(const std::string& name, const std::vector<std::string>& classActions,
                                   const std::vector<std::string>& instanceActions = {},
                                   const std::vector<std::pair<std::string, StandInAnswer>>& answers = {})
    {
        const platform::ClassInfo& standIn = registerStandIn(name, classActions, instanceActions, answers);
        m_substitutions.push_back(std::make_unique<platform::ClassRegistry::Substitution>(standIn, name));
        return standIn;
    }

private:
    std::vector<std::unique_ptr<platform::ClassRegistry::Substitution>> m_substitutions;
};

// The game's delegates: the session delegate and the notice delegate write their calls down.
class GameDelegate final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    void userLoggedIn(platform::Object* userId);
    void offlineUserLoggedIn(platform::Object* userId);
    platform::Ref<platform::Number> isNoticeAllowed(platform::Object* data);
    std::vector<std::string> m_calls;    // "online ID", "offline ID"
    std::vector<std::string> m_notices;  // the notices' texts, in order
};

// The callers' bootstrap delegates.
class Caller final : public platform::Object, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    explicit Caller(std::string name = "caller") : m_sName(std::move(name)) {}
    bool canReceiveCallbacksNow() const override { return true; }
    void succeeded(platform::Object*) { m_journal->push_back(m_sName + " success"); }
    void failed(platform::Object*) { m_journal->push_back(m_sName + " failure"); }
    VRDelegate success() { return VRDelegate(this, platform::Selector::named("succeeded:")); }
    VRDelegate failure() { return VRDelegate(this, platform::Selector::named("failed:")); }
    std::string m_sName;
    std::vector<std::string>* m_journal = nullptr;
};

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The game's start: its display name, the key "ck" and secret "cs" unless given.
    void start(const platform::Dictionary* settings = nullptr, const std::string& key = "ck",
               const std::string& secret = "cs");
    // Shuts the client down (when it runs) and lets late replies drain.
    void stop();
    // Runs the main loop until the condition holds (or 30 seconds), then a little longer.
    void runUntil(const std::function<bool()>& condition);
    void runBriefly(int64_t micros = 50'000);
    // The requests the stand-in service saw at that path.
    std::vector<ServiceFixture::Request> requestsTo(const std::string& path);
    // Writes the bundle's settings file: the stand-in's address and any further elements.
    void writeSettingsFile(const std::string& extraElements = "");
    // A bootstrap reply the stand-in gives from now on.
    void scriptBootstrap(const ServiceFixture::Bootstrap& bootstrap);
    // A plain reply: token "tk"/"ts", frequencies 45 and 7, the user 42 "Aster", no counts.
    static ServiceFixture::Bootstrap plainBootstrap();
    void approve() { m_defaults.setString(VudaRovod::kUserOptionApproval, "YES"); }

    ServiceFixture& m_server = ServiceFixture::shared();
    std::filesystem::path m_dir;
    platform::DeviceInfo m_savedDevice;
    platform::UserDefaults m_defaults;
    platform::UserDefaults* m_pPreviousDefaults = nullptr;
    platform::MemoryKeychain m_keychain;
    platform::Keychain* m_pPreviousKeychain = nullptr;
    uint32_t m_nReachabilityFlags = platform::kReachabilityReachable;
    std::vector<std::string> m_assertions;  // programming errors reported
    platform::Ref<GameDelegate> m_pGame = platform::makeRef<GameDelegate>();
    platform::Ref<VRDelegatesContainer> m_pDelegates;
    std::vector<std::string> m_journal;  // the callers' delegates
};

// A settings dictionary from (key, value) pairs; values "YES"/"NO" become boolean numbers,
// decimal texts integers, anything else stays text.
platform::Ref<platform::Dictionary> settingsOf(const std::vector<std::pair<std::string, std::string>>& entries);
// The value of a parameter of a recorded request, or nothing.
std::optional<std::string> parameterOf(const ServiceFixture::Request& request, const std::string& name);
// The non-OAuth parameter names of a request, in the order sent.
std::vector<std::string> parameterNames(const ServiceFixture::Request& request);

} // namespace vrtest
