// Starting and stopping the social client for a tool.
#include "SocialToolSession.h"

#include "RootViewController.h"

#include "VRDelegatesContainer.h"
#include "VudaRovod.h"

#include "Common/VRCallbackable.h"
#include "Common/VRDelegate.h"

#include "SavedDataEnd.h"
#include "ValueOptions.h"

#include "clock/Clock.h"
#include "device/DeviceInfo.h"
#include "files/ReadableFolder.h"
#include "kvstore/SqliteKeyValueStore.h"
#include "objects/ClassDefinition.h"
#include "objects/Values.h"
#include "runloop/RunLoop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace tools {

namespace {

// Hears the first bootstrap's end.
class BootstrapOutcome final : public platform::Object, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    bool canReceiveCallbacksNow() const override { return true; }
    void succeeded(platform::Object*) { m_outcome = true; }
    void failed(platform::Object*) { m_outcome = false; }
    std::optional<bool> m_outcome;  // none until it ends
};

} // namespace

// The two selector names must match those start() asks for, letter for letter including the colon,
// as the callbacks are named there by string.
const platform::ClassInfo& BootstrapOutcome::staticClass()
{
    return platform::defineClassOnce<BootstrapOutcome, platform::Object>(
        "VRToolBootstrapOutcome", [](platform::ClassInfo& cls) {
            cls.action<&BootstrapOutcome::succeeded>("succeeded:")
                .action<&BootstrapOutcome::failed>("failed:");
        });
}

// The client is stopped while this session's defaults are still installed. After closeSavedData()
// both steps find nothing left to do: the started flag is down and m_pDefaults is empty.
SocialToolSession::~SocialToolSession()
{
    shutdown();
    if (m_pDefaults)
        platform::UserDefaults::install(m_pPrevious);
}

// Both folders are checked before anything is installed. A store that does not open is found out
// later, when the device info is already in place but the defaults are still the previous ones.
bool SocialToolSession::open(const std::string& resources, const std::string& dataDir, std::string& error)
{
    if (!platform::isReadableFolder(resources, &error)) {
        error = "--resources: " + error;
        return false;
    }
    platform::DeviceInfo info = platform::DeviceInfo::discover();
    info.prependBundleDirectory(resources);
    info.setDataDirectory(dataDir);
    // The client keeps its keychain there: a folder another user owns or may write is refused.
    if (std::string reason; !info.hasPrivateFolders(true, &reason)) {
        error = "the data folder cannot be used: " + reason;
        return false;
    }
    platform::DeviceInfo::install(info);
    std::string reason;
    m_pStore = platform::SqliteKeyValueStore::openInDirectory(dataDir, &reason);
    if (!m_pStore) {
        error = "the data folder cannot be used: " + reason;
        return false;
    }
    // The defaults work on the store by reference, so the store has to outlive them.
    m_pDefaults = std::make_unique<platform::UserDefaults>(*m_pStore);
    m_pPrevious = platform::UserDefaults::install(m_pDefaults.get());
    return true;
}

void SocialToolSession::approve()
{
    // As a player who went through the first launch: the set-up's social-network screen is not
    // offered again.
    VudaRovod::setUserApprovedVarod();
    VudaRovod::setDoneWithGetTheMost(true);
}

bool SocialToolSession::willSend()
{
    return VudaRovod::hasUserApprovedVarod() && !VudaRovod::isDisabled();
}

void SocialToolSession::start(VRDelegatesContainer* delegates)
{
    platform::Ref<platform::Dictionary> settings = platform::Dictionary::make();
    settings->set(VudaRovodSettingDashboardOrientation, platform::Number::fromInteger(1));
    settings->setString(VudaRovodSettingShortDisplayName, RootViewController::DISPLAY_NAME);
    settings->set(VudaRovodSettingEnablePushNotifications, platform::Number::fromBool(false));
    settings->set(VudaRovodSettingDisableUserGeneratedContent, platform::Number::fromBool(false));
    VudaRovod::initializeWithProductKey(RootViewController::PRODUCT_KEY, RootViewController::PRODUCT_SECRET,
                                        RootViewController::DISPLAY_NAME, settings.get(), delegates);
    // From here on shutdown() has a client to stop.
    m_bStarted = true;
    // The first bootstrap is on its way; its end reaches these as well.
    platform::Ref<BootstrapOutcome> outcome = platform::makeRef<BootstrapOutcome>();
    VudaRovod::addBootstrapDelegates(VRDelegate(outcome.get(), platform::Selector::named("succeeded:")),
                                     VRDelegate(outcome.get(), platform::Selector::named("failed:")));
    // Kept in the session so that bootstrapOutcome() can read the result after this method has
    // returned.
    m_pOutcome = outcome;
}

// Empty before start() as well as while the bootstrap runs: the cast of a null pointer gives null.
// False means that it ended in failure.
std::optional<bool> SocialToolSession::bootstrapOutcome() const
{
    const auto* outcome = dynamic_cast<const BootstrapOutcome*>(m_pOutcome.get());
    return outcome != nullptr ? outcome->m_outcome : std::nullopt;
}

// The environment variable gives seconds, fractions included: "2.5" becomes 2,500,000
// microseconds. Unset, unreadable, negative or above 3600, it falls back to the 10 seconds of
// kWait; 0 is accepted and leaves no waiting.
int64_t SocialToolSession::bootstrapWaitMicros()
{
    constexpr int64_t kWait = 10'000'000;
    const char* asked = std::getenv("RAVELMOOR_BOOTSTRAP_WAIT");
    const std::optional<double> seconds = asked != nullptr ? decimalNumber(asked) : std::nullopt;
    if (!seconds || *seconds < 0 || *seconds > 3600)
        return kWait;
    return static_cast<int64_t>(*seconds * 1e6);
}

std::string SocialToolSession::bootstrapWaitText()
{
    const double seconds = static_cast<double>(bootstrapWaitMicros()) / 1e6;
    char text[64];
    // %g drops trailing zeros: the default reads "10 seconds", a wait of 2.5 reads "2.5 seconds",
    // and exactly 1 takes the singular.
    std::snprintf(text, sizeof(text), "%g %s", seconds, seconds == 1 ? "second" : "seconds");
    return text;
}

// True means there is nothing more to wait for, not that the bootstrap succeeded: a failed one, or
// a client that will not send, also answers true. False is the timeout alone. The limit counts
// from the caller's start, so time spent before this call is part of the wait.
bool SocialToolSession::awaitBootstrap(platform::RunLoop& loop, const platform::Clock& clock, int64_t start,
                                       const std::function<void()>& eachTurn) const
{
    if (!willSend())
        return true;
    const int64_t limit = start + bootstrapWaitMicros();
    for (;;) {
        // Called before the outcome and the limit are looked at, so it runs at least once even
        // when the time is already up.
        if (eachTurn)
            eachTurn();
        // Tests that there is an outcome, not its value.
        if (bootstrapOutcome())
            return true;
        const int64_t now = clock.monotonicMicros();
        if (now >= limit)
            return false;
        // Runs at most 20 ms at a time, so the outcome is looked at often, and the last turn is
        // cut to what remains: with 5,000 microseconds left it asks for 5,000.
        loop.runFor(std::min<int64_t>(20'000, limit - now));
    }
}

// The order matters: the client stops while it can still save, the defaults are taken out and
// destroyed, and only then is the store beneath them closed. With status 0 passed in, the helper
// answers 1 only when the close lost something; a session without a store counts as whole.
bool SocialToolSession::closeSavedData()
{
    shutdown();
    if (m_pDefaults) {
        platform::UserDefaults::install(m_pPrevious);
        m_pDefaults.reset();
    }
    return !m_pStore || tools::closeSavedData(*m_pStore, 0) == 0;
}

void SocialToolSession::shutdown()
{
    if (!m_bStarted)
        return;
    // Lowered before the call, so that closeSavedData() followed by the destructor stops the
    // client once.
    m_bStarted = false;
    VudaRovod::shutdown();
}

} // namespace tools
