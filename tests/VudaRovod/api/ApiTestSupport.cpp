// The pipeline tests' session and recorders.
#include "ApiTestSupport.h"

#include "Notifications/VRNotification.h"
#include "Notifications/VRNotificationData.h"
#include "Provider/VRActionRequest.h"
#include "Services/Bases/VRResource.h"

#include "Kernel/Network/Reachability/VRReachability.h"
#include "Kernel/Settings/VRSettings.h"

#include "objects/ClassDefinition.h"
#include "runloop/RunLoop.h"

#include <chrono>

namespace vrtest {

// Shows nothing; it notes the body and keeps the request, so that a test can carry the flow on or
// leave it to TearDown, which abandons a request still held here.
void RecordingScreens::launchGetExtendedCredentialsFlowForRequest(VRActionRequest& request, const std::string& body,
                                                                  platform::Object*)
{
    m_calls.push_back("credentials: " + body);
    m_pCredentialRequest.reset(&request);
}

// Writes one line with the tab and then the class name of each controller, "null" for an empty
// reference. A null list and an empty list give the same line.
void RecordingScreens::launchDashboard(platform::Object*, const std::string& tab,
                                       const std::vector<platform::Ref<platform::Object>>* controllers)
{
    std::string line = "dashboard: " + tab;
    if (controllers != nullptr) {
        for (const auto& controller : *controllers)
            line += " " + (controller ? controller->classInfo().name() : std::string("null"));
    }
    m_calls.push_back(line);
}

// The strings are the names under which the delegate's methods are called, one colon per argument.
// They have to match what the caller asks for, whatever the C++ methods are called.
const platform::ClassInfo& RecordingNoticeDelegate::staticClass()
{
    return platform::defineClassOnce<RecordingNoticeDelegate, platform::Object>(
        "TestRecordingNoticeDelegate", [](platform::ClassInfo& cls) {
            cls.action<&RecordingNoticeDelegate::isAllowed>("isVudaRovodNotificationAllowed:")
                .action<&RecordingNoticeDelegate::willShow>("notificationWillShow:")
                .action<&RecordingNoticeDelegate::disallowed>("handleDisallowedNotification:");
        });
}

namespace {

std::string textOf(platform::Object* data)
{
    // The cast gives null both for a null object and for one of another class, so either is
    // recorded as "?" instead of failing.
    const auto* notice = dynamic_cast<const VRNotificationData*>(data);
    return notice != nullptr ? notice->notificationText() : std::string("?");
}

} // namespace

// Answers with m_bAllow, which a test sets beforehand. The data is kept here and in disallowed but
// not in willShow, so a notice that is asked about and then refused is in m_data twice.
platform::Ref<platform::Number> RecordingNoticeDelegate::isAllowed(platform::Object* data)
{
    m_calls.push_back("asked " + textOf(data));
    m_data.emplace_back(data);
    return platform::Number::fromBool(m_bAllow);
}

void RecordingNoticeDelegate::willShow(platform::Object* data)
{
    m_calls.push_back("shows " + textOf(data));
}

void RecordingNoticeDelegate::disallowed(platform::Object* data)
{
    m_calls.push_back("refused " + textOf(data));
    m_data.emplace_back(data);
}

const platform::ClassInfo& Journal::staticClass()
{
    return platform::defineClassOnce<Journal, platform::Object>("TestPipelineJournal", [](platform::ClassInfo& cls) {
        cls.action<&Journal::onSuccess>("onSuccess:withParam:")
            .action<&Journal::onFailure>("onFailure:withParam:");
    });
}

void Journal::onSuccess(platform::Object* argument, platform::Object*)
{
    // Once false, the flag stays false: a single callback off the main thread is still visible
    // after later ones on it.
    m_bOnMainThread = m_bOnMainThread && platform::RunLoop::main().isCurrentThread();
    m_calls.push_back("success");
    m_arguments.emplace_back(argument);
}

void Journal::onFailure(platform::Object* argument, platform::Object*)
{
    m_bOnMainThread = m_bOnMainThread && platform::RunLoop::main().isCurrentThread();
    m_calls.push_back("failure");
    m_arguments.emplace_back(argument);
}

// Builds the session from the bottom up: service, defaults, settings, reachability, provider,
// screens, delegates. The settings must exist before their server address is set, and the
// reachability factory must be in place before VRReachability starts, or it would not get the
// fake.
void PipelineTest::SetUp()
{
    ASSERT_TRUE(m_server.isRunning()) << "the stand-in service did not start (is python3-oauthlib installed?)";
    m_server.reset();
    m_server.addConsumer("ck", "cs");
    m_server.addToken("tk", "ts");
    // The defaults installed before are remembered so that TearDown can put them back.
    m_pPreviousDefaults = platform::UserDefaults::install(&m_defaults);
    m_defaults.setString(VudaRovod::kUserOptionApproval, "YES");
    VRSettings::Initialize();
    VRSettings::Instance()->serverUrl = m_server.url("/");
    platform::Reachability::installFactory([this](const std::string&) {
        auto fake = std::make_unique<platform::FakeReachability>(m_nInitialFlags);
        // The fake belongs to whoever called the factory. This bare pointer lets a test change the
        // flags, and is good only while that owner lives.
        m_pReachability = fake.get();
        return fake;
    });
    VRReachability::Initialize();
    m_pProvider = platform::makeRef<VRProvider>("ck", "cs", m_keychain);
    VudaRovod::setProvider(m_pProvider.get());
    VudaRovod::installScreens(&m_screens);
    m_pDelegates = VRDelegatesContainer::containerWithVudaRovodDelegate(nullptr, nullptr, m_pNoticeDelegate.get());
    VudaRovod::setDelegatesContainer(m_pDelegates.get());
    VRNotification::sharedInstance().clearDefaultNotice();
}

// Clears the shared state that SetUp installed, so that nothing global points at members of a
// finished fixture. The run loop is turned after the provider is released and before reachability
// and settings go, while late work can still use them.
void PipelineTest::TearDown()
{
    // Loaders kept as delegate arguments hold delegates that hold the journal.
    m_pJournal->m_arguments.clear();
    VRNotification::sharedInstance().clearDefaultNotice();
    VudaRovod::setDelegatesContainer(nullptr);
    VudaRovod::installScreens(nullptr);
    VudaRovod::setProvider(nullptr);
    // A credential flow that is dismissed gives its request up.
    if (m_screens.m_pCredentialRequest)
        m_screens.m_pCredentialRequest->abandonInLightOfASeriousError();
    m_screens.m_pCredentialRequest = nullptr;
    m_pProvider = nullptr;
    // Replies still on their way are dropped with their loaders.
    runBriefly(20'000);
    VRReachability::Shutdown();
    // The factory captures this fixture, so it must not outlive it.
    platform::Reachability::installFactory(nullptr);
    VRSettings::Shutdown();
    platform::UserDefaults::install(m_pPreviousDefaults);
}

// Waits until the journal holds at least that many callbacks. Reaching the deadline is not
// reported here, so the caller has to check the calls itself.
void PipelineTest::runUntilCalls(size_t count)
{
    // Returns at the call; the deadline is a safety net beyond any request's own time-out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The loop runs in slices of 10 ms, so the count is looked at again soon after a callback.
    while (m_pJournal->m_calls.size() < count && std::chrono::steady_clock::now() < deadline)
        platform::RunLoop::main().runFor(10'000);
    // The extra turn lets a surplus callback arrive, so a request that answers twice shows up in
    // the journal.
    runBriefly();
}

void PipelineTest::runBriefly(int64_t micros)
{
    platform::RunLoop::main().runFor(micros);
}

// Uses the token pair SetUp registered with the service, so signed requests are accepted without a
// login flow.
void PipelineTest::logIn()
{
    m_pProvider->setAccessToken("tk", "ts");
}

// A null approval removes the key, which stands for a user who was never asked, as opposed to one
// who gave an answer.
void PipelineTest::setUserOptions(const char* approval, bool disabled)
{
    if (approval != nullptr)
        m_defaults.setString(VudaRovod::kUserOptionApproval, approval);
    else
        m_defaults.remove(VudaRovod::kUserOptionApproval);
    m_defaults.setBool(VudaRovod::kUserOptionIsDisabled, disabled);
}

// The path must match exactly; matches keep the order in which the service lists them, and none
// gives an empty list.
std::vector<ServiceFixture::Request> PipelineTest::requestsTo(const std::string& path)
{
    std::vector<ServiceFixture::Request> matching;
    for (ServiceFixture::Request& request : m_server.requests()) {
        if (request.m_sPath == path)
            matching.push_back(std::move(request));
    }
    return matching;
}

void PipelineTest::route(const std::string& method, const std::string& path, int status, const std::string& body,
                         const std::string& fault)
{
    m_server.route({method, path, status, body, {{"Content-Type", "application/xml; charset=utf-8"}}, fault, 0});
}

// Gives a resource as its name and id, and an object of another class as its class name alone, so
// a whole page can be compared with a list of strings.
std::vector<std::string> describe(const VRPaginatedSeries& series)
{
    std::vector<std::string> lines;
    for (const platform::Ref<platform::Object>& object : series) {
        const auto* resource = dynamic_cast<const VRResource*>(object.get());
        lines.push_back(resource != nullptr ? resource->getResourceName() + " " + resource->resourceId()
                                            : object->classInfo().name());
    }
    return lines;
}

} // namespace vrtest
