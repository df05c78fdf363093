// The social client started as the game's command 3 starts it (the game's product key, secret,
// display name and settings), for tools: a bundle folder whose settings file names the server,
// and a data folder for everything the client keeps (user defaults, keychain, documents, the
// offline store), as with the game's --resources and --data-dir.
#pragma once

#include "kvstore/KeyValueStore.h"
#include "defaults/UserDefaults.h"

#include "objects/Ref.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class VRDelegatesContainer;

namespace platform {
class Clock;
class Object;
class RunLoop;
}

namespace tools {

class SocialToolSession {
public:
    SocialToolSession() = default;
    SocialToolSession(const SocialToolSession&) = delete;
    SocialToolSession& operator=(const SocialToolSession&) = delete;
    // Shuts the client down when it was started and puts the previous user defaults back.
    ~SocialToolSession();

    // Installs the device facts and the data folder's user defaults; false, with the reason,
    // when the resource folder or the data folder cannot be used.
    bool open(const std::string& resources, const std::string& dataDir, std::string& error);
    // Stores the player's approval, as the first-launch screen's yes does.
    static void approve();
    // A bootstrap goes out at start: the player approved and the client is not switched off.
    static bool willSend();
    // Starts the client; its first bootstrap is on its way when this returns. The delegates are
    // borrowed (null for none).
    void start(VRDelegatesContainer* delegates);
    // The first bootstrap's end: none until it has ended, then whether it succeeded.
    std::optional<bool> bootstrapOutcome() const;

    // How long the tools give the first bootstrap, in real microseconds: 10 seconds, or the
    // seconds in RAVELMOOR_BOOTSTRAP_WAIT (a decimal from 0 to 3600; tests shorten the wait so).
    static int64_t bootstrapWaitMicros();
    // The wait above as the tools say it: "10 seconds".
    static std::string bootstrapWaitText();
    // Runs the loop, in turns of at most 20 ms, until the first bootstrap has ended or the
    // bootstrap wait has passed on the clock since `start` (a time on that clock), however
    // steadily its reply trickles in; `eachTurn` (when given) runs before each turn. True when
    // it ended (at once when none was sent), false when it was given up.
    bool awaitBootstrap(platform::RunLoop& loop, const platform::Clock& clock, int64_t start,
                        const std::function<void()>& eachTurn = {}) const;
    void shutdown();
    // The end of the data folder's saved data: the client shut down, the previous user defaults
    // put back, and the store closed, which writes what it kept for later (another program held
    // it), waiting for it; false when the close named some of it lost: the tool's run then fails.
    bool closeSavedData();

private:
    std::unique_ptr<platform::KeyValueStore> m_pStore;
    std::unique_ptr<platform::UserDefaults> m_pDefaults;
    platform::UserDefaults* m_pPrevious = nullptr;  // borrowed; put back at the end
    platform::Ref<platform::Object> m_pOutcome;     // hears the first bootstrap's end
    bool m_bStarted = false;
};

} // namespace tools
