// What the login client's tests share: a main loop on a virtual clock, a scripted URL loader, an
// in-memory keychain and user defaults, an empty cookie store, and a request delegate that
// writes down what it hears.
#pragma once

#include "FBLink/FBRequest.h"
#include "FBLink/FBSession.h"

#include "clock/Clock.h"
#include "defaults/UserDefaults.h"
#include "keychain/MemoryKeychain.h"
#include "runloop/RunLoop.h"
#include "ui/Animation.h"
#include "ui/UiClock.h"
#include "url/CookieStore.h"
#include "url/FakeUrlLoader.h"

#include <string>
#include <vector>

namespace fbtest {

class RecordingDelegate final : public FBRequestDelegate {
public:
    void requestLoading(FBRequest&) override { events.push_back("loading"); }
    void requestDidLoad(FBRequest&, platform::Object* result) override
    {
        events.push_back("load");
        this->result = platform::Ref<platform::Object>(result);
    }
    void requestDidFailWithError(FBRequest&, const FBError& e) override
    {
        events.push_back("fail");
        error = e;
    }
    void requestWasCancelled(FBRequest&) override { events.push_back("cancelled"); }

    std::vector<std::string> events;
    platform::Ref<platform::Object> result;
    std::optional<FBError> error;
};

class SessionRecorder final : public FBSessionDelegate {
public:
    void sessionDidLogin(FBSession&, uint64_t uid) override { events.push_back("login " + std::to_string(uid)); }
    void sessionDidNotLogin(FBSession&) override { events.push_back("not login"); }
    void sessionWillLogout(FBSession&, uint64_t uid) override { events.push_back("will logout " + std::to_string(uid)); }
    void sessionDidLogout(FBSession&) override { events.push_back("did logout"); }
    std::vector<std::string> events;
};

// Everything the client reaches, replaced for one test; the wall clock stands at 1,700,000,000 s
// and the toolkit's animations run on the same virtual clock.
class Environment {
public:
    Environment()
    {
        m_pPreviousLoop = platform::RunLoop::installMain(&m_loop);
        platform::ui::setUiClock(&m_clock);
        m_pPreviousLoader = platform::UrlLoader::install(&m_urls);
        m_pPreviousKeychain = platform::Keychain::install(&m_keychain);
        m_pPreviousDefaults = platform::UserDefaults::install(&m_defaults);
        platform::CookieStore::shared().removeAll();
    }
    ~Environment()
    {
        platform::CookieStore::shared().removeAll();
        platform::UserDefaults::install(m_pPreviousDefaults);
        platform::Keychain::install(m_pPreviousKeychain);
        platform::UrlLoader::install(m_pPreviousLoader);
        platform::ui::setUiClock(nullptr);
        platform::RunLoop::installMain(m_pPreviousLoop);
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    // Moves the clock on by the milliseconds and runs what came due, animations included.
    void advance(int64_t millis)
    {
        m_clock.advanceMillis(millis);
        pump();
    }
    void pump()
    {
        m_loop.pump();
        platform::ui::Animator::shared().update();
    }

    platform::FakeClock m_clock{1'000'000, 1'700'000'000'000'000};
    platform::RunLoop m_loop{m_clock};
    platform::FakeUrlLoader m_urls{m_loop};
    platform::MemoryKeychain m_keychain;
    platform::UserDefaults m_defaults;

private:
    platform::RunLoop* m_pPreviousLoop = nullptr;
    platform::UrlLoader* m_pPreviousLoader = nullptr;
    platform::Keychain* m_pPreviousKeychain = nullptr;
    platform::UserDefaults* m_pPreviousDefaults = nullptr;
};

} // namespace fbtest
