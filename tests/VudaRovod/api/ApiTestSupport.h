// A client session for the pipeline tests: settings pointing at the local stand-in service, user
// defaults in memory with the service approved, tokens in a memory keychain, a fake reachability
// watcher, the provider installed in the facade, and recorders for the facade's screens, the
// game's notification delegate and the callers' delegates.
#pragma once

#include "ServiceFixture.h"

#include "Provider/VRActionRequest.h"
#include "Provider/VRProvider.h"
#include "VudaRovod.h"
#include "VRDelegatesContainer.h"
#include "VRPaginatedSeries.h"
#include "VRRequestHandle.h"

#include "Common/VRCallbackable.h"
#include "Common/VRDelegate.h"

#include "defaults/UserDefaults.h"
#include "keychain/MemoryKeychain.h"
#include "objects/Values.h"
#include "reachability/FakeReachability.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vrtest {

// The facade's screens as a dashboard would show them, written down in order.
class RecordingScreens : public VRFacadeScreens {
public:
    bool isShowingFullScreen() const override { return m_bShowingFullScreen; }
    bool isDashboardHubOpen() const override { return m_bHubOpen; }
    bool areErrorScreensAllowed() const override { return m_bErrorScreensAllowed; }
    platform::Object* getTopApplicationWindow(bool) const override { return m_pWindow.get(); }
    void displayErrorMessage(const std::string& text) override { m_calls.push_back("error: " + text); }
    void displayErrorMessageAndOfflineButton(const std::string& text) override { m_calls.push_back("offline: " + text); }
    void displayUpgradeRequiredErrorMessage(const std::string& body) override { m_calls.push_back("upgrade: " + body); }
    void displayServerMaintenanceNotice(const std::string& body) override { m_calls.push_back("maintenance: " + body); }
    void launchGetExtendedCredentialsFlowForRequest(VRActionRequest& request, const std::string& body,
                                                    platform::Object*) override;
    void launchDashboard(platform::Object*, const std::string& tab,
                         const std::vector<platform::Ref<platform::Object>>* controllers) override;

    bool m_bShowingFullScreen = false;
    bool m_bHubOpen = false;
    bool m_bErrorScreensAllowed = false;
    platform::Ref<platform::Object> m_pWindow;
    std::vector<std::string> m_calls;
    platform::Ref<VRActionRequest> m_pCredentialRequest;  // the request a 430 left for a resend
};

// The game's notification delegate: answers m_bAllow and writes every call down.
class RecordingNoticeDelegate final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    platform::Ref<platform::Number> isAllowed(platform::Object* data);
    void willShow(platform::Object* data);
    void disallowed(platform::Object* data);

    bool m_bAllow = true;
    std::vector<std::string> m_calls;  // "asked TEXT", "shows TEXT", "refused TEXT"
    std::vector<platform::Ref<platform::Object>> m_data;  // every notice seen, in order
};

// The callers' delegates: every call with its argument.
class Journal final : public platform::Object, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    bool canReceiveCallbacksNow() const override { return true; }
    void onSuccess(platform::Object* argument, platform::Object*);
    void onFailure(platform::Object* argument, platform::Object*);

    VRDelegate success() { return VRDelegate(this, platform::Selector::named("onSuccess:withParam:")); }
    VRDelegate failure() { return VRDelegate(this, platform::Selector::named("onFailure:withParam:")); }

    std::vector<std::string> m_calls;                       // "success" / "failure"
    std::vector<platform::Ref<platform::Object>> m_arguments;
    bool m_bOnMainThread = true;                             // every call so far on the main thread
};

class PipelineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the main loop until the journal has count calls (a minute at most, a safety net),
    // then a little more so that an extra call would show.
    void runUntilCalls(size_t count = 1);
    void runBriefly(int64_t micros = 50'000);
    // Gives the provider the stand-in's token.
    void logIn();
    // The player's answer to the approval question as the user defaults keep it (null: never
    // asked), and the client's disable switch.
    void setUserOptions(const char* approval, bool disabled);
    std::vector<ServiceFixture::Request> requestsTo(const std::string& path);
    void route(const std::string& method, const std::string& path, int status, const std::string& body,
               const std::string& fault = "");

    ServiceFixture& m_server = ServiceFixture::shared();
    platform::UserDefaults m_defaults;
    platform::UserDefaults* m_pPreviousDefaults = nullptr;
    platform::MemoryKeychain m_keychain;
    platform::FakeReachability* m_pReachability = nullptr;  // owned by the watcher
    uint32_t m_nInitialFlags = platform::kReachabilityReachable;
    platform::Ref<VRProvider> m_pProvider;
    RecordingScreens m_screens;
    platform::Ref<RecordingNoticeDelegate> m_pNoticeDelegate = platform::makeRef<RecordingNoticeDelegate>();
    platform::Ref<VRDelegatesContainer> m_pDelegates;
    platform::Ref<Journal> m_pJournal = platform::makeRef<Journal>();
};

// A resource list as "name id" lines.
std::vector<std::string> describe(const VRPaginatedSeries& series);

} // namespace vrtest
