// vudarovod-session: starts the social client as the game's command 3 does (the game's product
// key, secret, display name and settings) with a bundle folder whose settings file names the
// server and a data folder for everything the client keeps, runs the main loop until the first
// bootstrap has ended (or --seconds; a bootstrap still under way after 10 s is given up and ends
// the run), shuts the client down and prints what happened:
// "notice TEXT" for each notice offered (the tool's notice delegate declines them all), then
// "bootstrap online", "bootstrap failed" or "bootstrap not sent", "user ID NAME" for the local
// user and "authenticated yes" or "authenticated no". "presence connected" is printed when the
// presence session logs in; --presence-port and --ca point it at a server of the caller's. Exit
// status 0; 1 when the bootstrap was given up, the folders cannot be used or the client's saved
// values could not all be written to the data folder (another program holding it), 64 for a bad
// command line.
#include "Notifications/VRNotificationData.h"
#include "Presence/VRPresenceService.h"
#include "Provider/VRProvider.h"
#include "VRDelegatesContainer.h"
#include "VudaRovod.h"

#include "SocialToolSession.h"
#include "HelpOption.h"
#include "ValueOptions.h"

#include "clock/Clock.h"
#include "objects/ClassDefinition.h"
#include "runloop/RunLoop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

const char* const kUsage =
    "usage: vudarovod-session --resources DIR --data-dir DIR [--approve] [--seconds N] [--presence-port P] [--ca FILE]\n";

const tools::Usage usage{"vudarovod-session", kUsage, 64};

// Prints "presence connected" once, when the presence session is first seen logged in. Looked at
// on every turn of the loop and before each notice, so that a notice the session brings is
// printed after it.
void reportPresence()
{
    static bool s_bReported = false;
    const VRPresenceService* presence = VRPresenceService::sharedInstance();
    if (!s_bReported && presence != nullptr && presence->isConnected()) {
        s_bReported = true;
        std::printf("presence connected\n");
    }
}

// The game's notice delegate: every notice is printed and declined.
class NoticePrinter final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    platform::Ref<platform::Number> isAllowed(platform::Object* data)
    {
        const auto* notice = dynamic_cast<const VRNotificationData*>(data);
        reportPresence();
        std::printf("notice %s\n", notice != nullptr ? notice->notificationText().c_str() : "");
        return platform::Number::fromBool(false);
    }
};

const platform::ClassInfo& NoticePrinter::staticClass()
{
    return platform::defineClassOnce<NoticePrinter, platform::Object>(
        "VRSessionToolNoticePrinter", [](platform::ClassInfo& cls) {
            cls.action<&NoticePrinter::isAllowed>("isVudaRovodNotificationAllowed:");
        });
}

} // namespace

int main(int argc, char** argv)
{
    std::optional<std::string> resources, dataDir, seconds, presencePort, authority;
    bool approve = false;
    for (int i = 1; i < argc; ++i) {
        std::string error;
        if (tools::readValueOption({{"--resources", &resources},
                                    {"--data-dir", &dataDir},
                                    {"--seconds", &seconds},
                                    {"--presence-port", &presencePort},
                                    {"--ca", &authority}},
                                   i, argc, argv, error)) {
            if (!error.empty())
                return usage(error);
            continue;
        }
        if (std::string(argv[i]) == "--approve")
            approve = true;
        else if (tools::asksForHelp(argv[i]))
            return tools::printHelp(kUsage);
        else
            return usage(std::string("unknown argument ") + argv[i]);
    }
    if (!resources || !dataDir || resources->empty() || dataDir->empty())
        return usage("--resources and --data-dir are needed");
    int64_t runSeconds = -1;
    if (seconds) {
        const std::optional<long> parsed = tools::wholeNumber(*seconds, 0, 3600);
        if (!parsed)
            return usage("--seconds needs a whole number of seconds up to 3600");
        runSeconds = *parsed;
    }
    if (presencePort) {
        const std::optional<long> parsed = tools::wholeNumber(*presencePort, 1, 65535);
        if (!parsed)
            return usage("--presence-port needs a port from 1 to 65535");
        VRPresenceService::setPresencePort(static_cast<uint16_t>(*parsed));
    }
    if (authority) {
        if (authority->empty())
            return usage("--ca needs a file");
        VRPresenceService::addTrustedAuthority(*authority);
    }

    // Everything the client keeps lives in the data folder, as with the game's --data-dir.
    tools::SocialToolSession session;
    std::string error;
    if (!session.open(*resources, *dataDir, error)) {
        std::fprintf(stderr, "vudarovod-session: %s\n", error.c_str());
        return 1;
    }
    if (approve)
        tools::SocialToolSession::approve();
    const bool sending = tools::SocialToolSession::willSend();

    platform::Ref<NoticePrinter> notices = platform::makeRef<NoticePrinter>();
    platform::Ref<VRDelegatesContainer> delegates =
        VRDelegatesContainer::containerWithVudaRovodDelegate(nullptr, nullptr, notices.get());
    session.start(delegates.get());

    platform::RunLoop& loop = platform::RunLoop::main();
    const platform::Clock& clock = platform::SystemClock::instance();
    const int64_t start = clock.monotonicMicros();
    // The first bootstrap is given 10 s (the tools' wait), however steadily its reply trickles
    // in: one still under way then is given up, which ends the run whatever --seconds asked. One
    // that has ended lets the run go on until --seconds.
    const bool bootstrapCut = !session.awaitBootstrap(loop, clock, start, reportPresence);
    const int64_t runLimit = runSeconds >= 0 ? start + runSeconds * 1'000'000 : start;
    for (;;) {
        reportPresence();
        const int64_t now = clock.monotonicMicros();
        if (bootstrapCut || now >= runLimit)
            break;
        loop.runFor(std::min<int64_t>(20'000, runLimit - now));
    }
    if (bootstrapCut)
        std::fprintf(stderr, "vudarovod-session: the bootstrap did not end within %s\n",
                     tools::SocialToolSession::bootstrapWaitText().c_str());

    if (!sending)
        std::printf("bootstrap not sent\n");
    else
        std::printf("bootstrap %s\n", session.bootstrapOutcome().value_or(false) && VudaRovod::isOnline() ? "online" : "failed");
    std::printf("user %s %s\n", VudaRovod::lastLoggedInUserId().c_str(), VudaRovod::lastLoggedInUserName().value_or("").c_str());
    VRProvider* provider = VudaRovod::provider();
    std::printf("authenticated %s\n", provider != nullptr && provider->isAuthenticated() ? "yes" : "no");
    // The saved data's end before standard output is written out (at the exit), which a reader
    // that never reads holds for good.
    const bool bSaved = session.closeSavedData();
    return bSaved && !bootstrapCut ? 0 : 1;
}
