// vudarovod-call: sends one action through a service and the provider, as the client sends its
// own, runs the main loop until it ends and prints the outcome: "status N", "header P/T" (current
// and total pages) when the reply has a pagination header, "section IDENTIFIER" before each
// section's lines, and "resource NAME ID" per resource, in reply order. Each --resource NAME
// stands for a resource class that keeps only its id. A refused request prints "refused" (exit
// status 2); a failure "failed status N" or "failed error CODE" (exit status 1).
#include "ControllerHelpers/VRTableSectionDescription.h"
#include "Provider/VRProvider.h"
#include "Services/Bases/VRResource.h"
#include "Services/Bases/VRService.h"
#include "VRRequestHandle.h"
#include "VudaRovod.h"

#include "Kernel/IO/VRHttpNestedQueryStringWriter.h"
#include "Kernel/Network/Reachability/VRReachability.h"
#include "Kernel/Settings/VRSettings.h"
#include "Kernel/Xml/VRXmlElement.h"
#include "HelpOption.h"
#include "RequestLine.h"
#include "ValueOptions.h"
#include "zroauthconnection/ZROAuthAPIRequestLoader.h"

#include "defaults/UserDefaults.h"
#include "keychain/MemoryKeychain.h"
#include "objects/ClassDefinition.h"
#include "runloop/RunLoop.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// Turns the command line into a single request and reports its end through two objects.
// CallService sits on the service's success and failure hooks and records the HTTP status and
// error code; Outcome holds the delegate actions, which print the result and stop the main loop.
// The resource names are collected in a static list during parsing, before the service that reads
// them exists. main brings up settings and reachability before the provider and shuts them down
// only after the provider, service and outcome references are released.
const char* const kUsage =
    "usage: vudarovod-call --server URL --consumer-key K --consumer-secret S [--token T --token-secret TS]\n"
    "                      [--approve] [--type N] [--resource NAME]... METHOD PATH [NAME=VALUE]...\n";

const tools::Usage usage{"vudarovod-call", kUsage, 64};

// A resource that keeps only its id and the element name it was read from.
class CallResource final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    std::string getResourceName() const override { return m_sName; }
    // One empty map, built on the first call, serves all instances, so this class adds no field
    // mappings of its own.
    const VRResourceDataMap& getDataMap() const override
    {
        static const VRPointer<VRResourceDataMap> s_pNone(new VRResourceDataMap);
        return *s_pNone;
    }
    const platform::ClassInfo* getService() const override { return nullptr; }
    // Built from the element name: an element "user" gives "user_discovered". Before
    // populateFromXml has run the name is still empty.
    std::string getResourceDiscoveredNotification() const override { return m_sName + "_discovered"; }
    void populateFromXml(VRXmlElement& element, const VRResourceNameMap& map) override
    {
        // The name has to come from the element, since the same class is registered under every
        // --resource name and could not otherwise tell which one it stands for.
        m_sName = element.getName();
        VRResource::populateFromXml(element, map);
    }

private:
    std::string m_sName;
};

const platform::ClassInfo& CallResource::staticClass()
{
    return platform::defineClassOnce<CallResource, VRResource>("VRCallToolResource");
}

// The service of the call: knows the named resources and notes the reply's status and error.
class CallService final : public VRService {
    PLATFORM_OBJECT_CLASS()
public:
    // Maps each collected name to the same class. The list must be filled before the service asks
    // for its resources; with no --resource option nothing is added here.
    void populateKnownResources(VRResourceNameMap& map) override
    {
        for (const std::string& name : names())
            map.addResource(name, CallResource::staticClass());
    }
    void _onActionSucceeded(platform::Object* loader, platform::Object* next) override
    {
        // Noted before the base class handles the loader, so that a delegate called from there
        // already finds the status and error code set.
        note(loader);
        VRService::_onActionSucceeded(loader, next);
    }
    void _onActionFailed(platform::Object* loader, platform::Object* next) override
    {
        note(loader);
        VRService::_onActionFailed(loader, next);
    }
    // Static, so that main can add names while it parses, before any service exists. The returned
    // reference is to the list itself, and all instances share it.
    static std::vector<std::string>& names()
    {
        static std::vector<std::string> s_names;
        return s_names;
    }

    std::optional<int> m_status;     // of the last reply, when there was an HTTP response
    std::optional<int> m_errorCode;  // of a transport error

private:
    // An object that is null or not a ZROAuthAPIRequestLoader leaves both fields as they were.
    // Both can be set by one reply, as the two checks are independent.
    void note(platform::Object* object)
    {
        if (const auto* loader = dynamic_cast<const ZROAuthAPIRequestLoader*>(object)) {
            // Without an HTTP response the status stays empty instead of holding a number that
            // looks like a reply's; Outcome::failed then prints 0 unless there is an error code.
            if (loader->oauthResponse().m_urlResponse)
                m_status = loader->oauthResponse().statusCode();
            if (loader->error())
                m_errorCode = loader->error()->m_nCode;
        }
    }
};

const platform::ClassInfo& CallService::staticClass()
{
    return platform::defineClassOnce<CallService, VRService>("VRCallToolService");
}

// The caller: prints the outcome and stops the loop.
class Outcome final : public platform::Object, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    bool canReceiveCallbacksNow() const override { return true; }
    // A result that is not a paginated series prints no lines but still counts as success, with
    // exit status 0.
    void succeeded(platform::Object* result, platform::Object*)
    {
        const auto* series = dynamic_cast<const VRPaginatedSeries*>(result);
        if (series != nullptr) {
            std::printf("status %d\n", series->httpResponseStatusCode());
            print(*series);
        }
        m_nExit = 0;
        platform::RunLoop::main().stop();
    }
    void failed(platform::Object*, platform::Object*)
    {
        // A transport error takes precedence over a status: with both noted, only the error line
        // is printed. With neither, the line is "failed status 0".
        if (m_pService->m_errorCode)
            std::printf("failed error %d\n", *m_pService->m_errorCode);
        else
            std::printf("failed status %d\n", m_pService->m_status.value_or(0));
        m_nExit = 1;
        platform::RunLoop::main().stop();
    }

    // Must be set before the request is sent, because failed() dereferences it without a check.
    CallService* m_pService = nullptr;  // borrowed
    // The delegates set 0 or 1, so a negative value after the loop tells main that neither of them
    // ran.
    int m_nExit = -1;                   // until the request ends

private:
    // Calls itself for a section's page, so that page's header and resources follow directly after
    // the section line. An object that is neither a section nor a resource is skipped.
    static void print(const VRPaginatedSeries& series)
    {
        if (const VRPaginatedSeriesHeader* header = series.header())
            std::printf("header %u/%u\n", header->m_nCurrentPage, header->m_nTotalPages);
        for (const auto& object : series) {
            if (const auto* section = dynamic_cast<const VRTableSectionDescription*>(object.get())) {
                std::printf("section %s\n", section->identifier().c_str());
                if (section->page() != nullptr)
                    print(*section->page());
            } else if (const auto* resource = dynamic_cast<const VRResource*>(object.get())) {
                std::printf("resource %s %s\n", resource->getResourceName().c_str(), resource->resourceId().c_str());
            }
        }
    }
};

const platform::ClassInfo& Outcome::staticClass()
{
    return platform::defineClassOnce<Outcome, platform::Object>("VRCallToolOutcome", [](platform::ClassInfo& cls) {
        // These selector names must match the ones main builds its delegates from, since the link
        // between them is by text alone.
        cls.action<&Outcome::succeeded>("succeeded:withParam:")
            .action<&Outcome::failed>("failed:withParam:");
    });
}

} // namespace

int main(int argc, char** argv)
{
    // Optional values tell an option that was not given from one that was, which the checks after
    // the loop rely on.
    std::optional<std::string> server, consumerKey, consumerSecret, token, tokenSecret;
    bool approve = false;
    int type = 0;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        std::string error;
        if (tools::readValueOption({{"--server", &server},
                                    {"--consumer-key", &consumerKey},
                                    {"--consumer-secret", &consumerSecret},
                                    {"--token", &token},
                                    {"--token-secret", &tokenSecret}},
                                   i, argc, argv, error)) {
            // A true return means the option was one of the five; a filled error then means it
            // could not be used.
            if (!error.empty())
                return usage(error);
            continue;
        }
        // Moves i onto the value, so the loop's own increment then passes it. When the option is
        // the last argument it returns false and changes nothing.
        const auto value = [&](std::optional<std::string>& into) {
            if (i + 1 >= argc)
                return false;
            into = argv[++i];
            return true;
        };
        std::optional<std::string> text;
        if (tools::asksForHelp(argument)) {
            return tools::printHelp(kUsage);
        } else if (argument == "--approve") {
            approve = true;
        } else if (argument == "--type") {
            if (!value(text))
                return usage("--type needs a number");
            char* end = nullptr;
            const long parsed = std::strtol(text->c_str(), &end, 10);
            // Rejects text without leading digits ("abc" leaves end at the start) and text with a
            // remainder ("12x" leaves end at "x"). A number too large for long is clamped by
            // strtol and fails the range test, which also keeps the cast to int exact.
            if (end == text->c_str() || *end != '\0' || parsed < -1000 || parsed > 1000)
                return usage("--type needs a number");
            type = static_cast<int>(parsed);
        } else if (argument == "--resource") {
            if (!value(text) || text->empty())
                return usage("--resource needs a name");
            CallService::names().push_back(*text);
        } else if (argument.size() > 2 && argument.compare(0, 2, "--") == 0) {
            // A bare "--" is only two characters long, so it is taken as a positional argument, as
            // is anything with a single dash.
            return usage("unknown option " + argument);
        } else {
            positional.push_back(argument);
        }
    }
    if (!server || !consumerKey || !consumerSecret)
        return usage("--server, --consumer-key and --consumer-secret are needed");
    // True when exactly one of the two was given; both or neither pass.
    if (token.has_value() != tokenSecret.has_value())
        return usage("--token and --token-secret go together");
    if (positional.size() < 2)
        return usage("METHOD and PATH are needed");
    const std::string method = tools::upperCaseMethod(positional[0]);
    if (method != "GET" && method != "POST" && method != "PUT" && method != "DELETE")
        return usage("METHOD is GET, POST, PUT or DELETE");
    std::string path = positional[1];
    if (const std::optional<std::string> refusal = tools::refusedPath(path))
        return usage(*refusal);
    // The server URL is made to end in a slash below, so leading ones are dropped here:
    // "//users/1" becomes "users/1".
    while (!path.empty() && path.front() == '/')
        path.erase(0, 1);
    VRHttpNestedQueryStringWriter parameters;
    // Starts after METHOD and PATH. The split is at the first equals sign, so "a=b=c" gives the
    // name "a" and the value "b=c"; "a=" gives an empty value, and "=b" is refused for want of a
    // name.
    for (size_t i = 2; i < positional.size(); ++i) {
        const size_t equals = positional[i].find('=');
        if (equals == std::string::npos || equals == 0)
            return usage("parameters are NAME=VALUE");
        parameters.addAsciiParameter(positional[i].substr(0, equals), positional[i].substr(equals + 1));
    }

    // User defaults stay in memory: the standard set is an in-memory one unless a host installs its own.
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    if (approve)
        defaults.setString(VudaRovod::kUserOptionApproval, "YES");
    VRSettings::Initialize();
    std::string url = *server;
    if (url.empty() || url.back() != '/')
        url += '/';
    VRSettings::Instance()->serverUrl = url;
    VRReachability::Initialize();
    // Declared outside the block below so that it outlives the local provider reference, which is
    // constructed with it.
    platform::MemoryKeychain keychain;
    int exitStatus = 0;
    {
        platform::Ref<VRProvider> provider = platform::makeRef<VRProvider>(*consumerKey, *consumerSecret, keychain);
        if (token)
            provider->setAccessToken(*token, *tokenSecret);
        VudaRovod::setProvider(provider.get());
        // Locals are released in reverse order, so the outcome's reference goes before that of the
        // service it borrows, and the provider's goes last.
        platform::Ref<CallService> service = VRService::create<CallService>();
        platform::Ref<Outcome> outcome = platform::makeRef<Outcome>();
        outcome->m_pService = service.get();
        // Without a token nobody is logged in: the request goes as one that needs no login.
        const platform::Ref<VRRequestHandle> handle = service->_performAction(
            path, &parameters, method, VRDelegate(outcome.get(), platform::Selector::named("succeeded:withParam:")),
            VRDelegate(outcome.get(), platform::Selector::named("failed:withParam:")), type, nullptr, token.has_value());
        // Without a handle the loop is not run at all, and the refusal has its own exit status.
        if (!handle) {
            std::printf("refused\n");
            exitStatus = 2;
        } else {
            // Requests of types outside 0 to 3 never start: give up after a minute.
            platform::RunLoop::main().runFor(60'000'000);
            // The minute passed without either delegate running, so the tool reports a time-out
            // itself, in the same form as a transport error.
            if (outcome->m_nExit < 0) {
                std::printf("failed error %d\n", static_cast<int>(platform::UrlErrorCode::TimedOut));
                exitStatus = 1;
            } else {
                exitStatus = outcome->m_nExit;
            }
        }
        // Done while the local reference still holds the provider, so the shared pointer is
        // cleared before that reference goes.
        VudaRovod::setProvider(nullptr);
    }
    VRReachability::Shutdown();
    VRSettings::Shutdown();
    std::fflush(stdout);
    return exitStatus;
}
