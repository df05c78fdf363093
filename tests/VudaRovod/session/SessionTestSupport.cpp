// The session tests' client, stand-ins and recorders.
#include "SessionTestSupport.h"

#include "Notifications/VRNotificationData.h"
#include "Services/Bases/VRResource.h"
#include "VRDeviceVersion.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "runloop/RunLoop.h"
#include "ui/Assertion.h"

#include <chrono>
#include <fstream>
#include <map>

namespace vrtest {

std::vector<std::string>& standInCalls()
{
    static std::vector<std::string> s_calls;
    return s_calls;
}

std::vector<std::string> standInCallsStartingWith(const std::string& prefix)
{
    std::vector<std::string> matching;
    for (const std::string& call : standInCalls()) {
        // Compares the first prefix.size() characters only. A call shorter than the prefix does
        // not match, and an empty prefix matches every call.
        if (call.compare(0, prefix.size(), prefix) == 0)
            matching.push_back(call);
    }
    return matching;
}

std::string describeArgument(const platform::Object* value)
{
    return printedValue(value);
}

namespace {

// An object of a stand-in class: its class record is the stand-in's.
class StandInObject final : public platform::Object {
public:
    // Keeps the address of cls, so the record must outlive the object; registerStandIn never
    // deletes its records.
    explicit StandInObject(const platform::ClassInfo& cls) : m_pClass(&cls) {}
    const platform::ClassInfo& classInfo() const override { return *m_pClass; }

private:
    const platform::ClassInfo* m_pClass;
};

std::string callText(const std::string& cls, const std::string& selector, platform::Object* a, platform::Object* b)
{
    std::string text = cls + " " + selector;
    // The first argument is printed when either one is set, so that the second keeps its place:
    // null and 7 give "Class selector nil 7". Two nulls add nothing, so a call given one null
    // argument reads like a call without arguments.
    if (a != nullptr || b != nullptr)
        text += " " + describeArgument(a);
    if (b != nullptr)
        text += " " + describeArgument(b);
    return text;
}

} // namespace

const platform::ClassInfo& registerStandIn(const std::string& name, const std::vector<std::string>& classActions,
                                           const std::vector<std::string>& instanceActions,
                                           const std::vector<std::pair<std::string, StandInAnswer>>& answers)
{
    // The records live until exit, and so does the map that keeps them: destroyed at exit it would
    // leave them (a record holds its shared instance, which holds the record) to the leak checker.
    static auto* s_pRegistered = new std::map<std::string, const platform::ClassInfo*>;
    // A name seen before returns its first record, and the lists and answers passed this time are
    // ignored. Callers in one process therefore have to agree on a name's actions.
    if (const auto it = s_pRegistered->find(name); it != s_pRegistered->end())
        return *it->second;
    auto* cls = new platform::ClassInfo(name + "StandIn", &platform::Object::staticClass(), nullptr);
    s_pRegistered->emplace(name, cls);
    std::map<std::string, StandInAnswer> answerOf(answers.begin(), answers.end());
    for (const std::string& selector : classActions) {
        // A selector without an entry in answers gets an empty function, which the handler below
        // turns into a null reply.
        StandInAnswer answer = answerOf.count(selector) ? answerOf[selector] : StandInAnswer();
        // The handler outlives this call, so it copies the name, selector and answer. It writes
        // the call down before running the answer, so anything the answer causes to be recorded
        // comes later in the list.
        cls->addClassAction(platform::Selector::named(selector),
                            [name, selector, answer](const platform::ClassInfo&, platform::Object* a, platform::Object* b) {
                                standInCalls().push_back(callText(name, selector, a, b));
                                return answer ? answer(a, b) : platform::Ref<platform::Object>();
                            });
    }
    if (!instanceActions.empty()) {
        platform::Ref<platform::Object> instance = platform::makeRef<StandInObject>(*cls);
        // The handler holds a reference to the instance, which keeps it alive and makes each call
        // answer the same object. A call to sharedInstance itself is not written down.
        cls->addClassAction(platform::Selector::named("sharedInstance"),
                            [instance](const platform::ClassInfo&, platform::Object*, platform::Object*) { return instance; });
        for (const std::string& selector : instanceActions) {
            // Instance actions are logged in the same form as class actions, so the list does not
            // tell the two apart. They reply null, since answers is consulted for class actions
            // only.
            cls->addAction(platform::Selector::named(selector), [name, selector](platform::Object&, platform::Object* a, platform::Object* b) {
                standInCalls().push_back(callText(name, selector, a, b));
                return platform::Ref<platform::Object>();
            });
        }
    }
    return *cls;
}

const platform::ClassInfo& GameDelegate::staticClass()
{
    return platform::defineClassOnce<GameDelegate, platform::Object>(
        "TestSessionGameDelegate", [](platform::ClassInfo& cls) {
            // Calls arrive by these texts, not by the method names:
            // isVudaRovodNotificationAllowed: leads to isNoticeAllowed.
            cls.action<&GameDelegate::userLoggedIn>("userLoggedIn:")
                .action<&GameDelegate::offlineUserLoggedIn>("offlineUserLoggedIn:")
                .action<&GameDelegate::isNoticeAllowed>("isVudaRovodNotificationAllowed:");
        });
}

void GameDelegate::userLoggedIn(platform::Object* userId)
{
    m_calls.push_back("online " + describeArgument(userId));
}

void GameDelegate::offlineUserLoggedIn(platform::Object* userId)
{
    m_calls.push_back("offline " + describeArgument(userId));
}

platform::Ref<platform::Number> GameDelegate::isNoticeAllowed(platform::Object* data)
{
    // Null or an object of another type is recorded as "?", so the size of m_notices still counts
    // every question asked.
    const auto* notice = dynamic_cast<const VRNotificationData*>(data);
    m_notices.push_back(notice != nullptr ? notice->notificationText() : std::string("?"));
    // Refuses each notice, whatever it holds.
    return platform::Number::fromBool(false);
}

const platform::ClassInfo& Caller::staticClass()
{
    return platform::defineClassOnce<Caller, platform::Object>("TestSessionCaller", [](platform::ClassInfo& cls) {
        // These texts must match the selectors that success() and failure() put into their
        // delegates.
        cls.action<&Caller::succeeded>("succeeded:")
            .action<&Caller::failed>("failed:");
    });
}

void SessionTest::SetUp()
{
    // A failure here leaves SetUp at once, and googletest then skips the test's body.
    ASSERT_TRUE(m_server.isRunning()) << "the stand-in service did not start (is python3-oauthlib installed?)";
    // The service is shared between tests, so it is reset before this test's consumer is added.
    // The pair is the key and secret that start() uses by default.
    m_server.reset();
    m_server.addConsumer("ck", "cs");
    standInCalls().clear();
    // The process id and the test's name keep test programs running side by side out of each
    // other's directories. A directory left under the same name is removed before use.
    m_dir = std::filesystem::temp_directory_path() /
            ("vr-session-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir / "bundle");
    std::filesystem::create_directories(m_dir / "data" / "Documents");
    m_savedDevice = platform::DeviceInfo::current();
    // Starts as a copy of the current device, so the fields not set below keep their values.
    platform::DeviceInfo info = m_savedDevice;
    info.m_sBundleDirectory = (m_dir / "bundle").string();
    info.m_bundleDirectories = {info.m_sBundleDirectory};
    info.m_sDeviceModel = "TestBox";
    info.m_sSystemVersion = "6.1";
    info.m_sDataDirectory = (m_dir / "data").string();
    info.m_sDocumentsDirectory = (m_dir / "data" / "Documents").string();
    platform::DeviceInfo::install(info);
    VRDeviceVersion::resetCache();
    // The bundle directory has to exist by now, since opening a file for writing creates no
    // directories.
    writeSettingsFile();
    m_pPreviousDefaults = platform::UserDefaults::install(&m_defaults);
    m_pPreviousKeychain = platform::Keychain::install(&m_keychain);
    // The factory reads the flags when a watcher is made, so a test that wants other flags sets
    // them before the client asks for one. It captures the fixture, so TearDown must remove it, as
    // it must the assertion handler.
    platform::Reachability::installFactory([this](const std::string&) {
        return std::make_unique<platform::FakeReachability>(m_nReachabilityFlags);
    });
    platform::ui::AssertionHandler::install(
        [this](const char*, int, const std::string& message) { m_assertions.push_back(message); });
    m_pDelegates = VRDelegatesContainer::containerWithVudaRovodDelegate(m_pGame.get(), nullptr, m_pGame.get());
}

void SessionTest::TearDown()
{
    // The client stops first, while the test's defaults, keychain and device are still installed.
    // The defaults and keychain are members of the fixture, so the previous ones must be back
    // before it is destroyed.
    stop();
    platform::ui::AssertionHandler::install(nullptr);
    platform::Reachability::installFactory(nullptr);
    platform::Keychain::install(m_pPreviousKeychain);
    platform::UserDefaults::install(m_pPreviousDefaults);
    platform::DeviceInfo::install(m_savedDevice);
    VRDeviceVersion::resetCache();
    std::filesystem::remove_all(m_dir);
}

void SessionTest::start(const platform::Dictionary* settings, const std::string& key, const std::string& secret)
{
    VudaRovod::initializeWithProductKey(key, secret, "Ravelmoor", settings, m_pDelegates.get());
}

void SessionTest::stop()
{
    // Skipped when there is no client, as in a test that never called start(); the loop is turned
    // in either case.
    if (VudaRovod::sharedInstance() != nullptr)
        VudaRovod::shutdown();
    runBriefly(20'000);
}

void SessionTest::runUntil(const std::function<bool()>& condition)
{
    // Bounded by the wall clock, not by a count of slices: on a busy machine the stand-in service
    // can take seconds to answer, and the condition is what the test waits for.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The condition is checked between slices of 10 ms. Running out of time reports no failure, so
    // the test must check the outcome itself.
    while (!condition() && std::chrono::steady_clock::now() < until)
        platform::RunLoop::main().runFor(10'000);
    runBriefly();
}

void SessionTest::runBriefly(int64_t micros)
{
    platform::RunLoop::main().runFor(micros);
}

std::vector<ServiceFixture::Request> SessionTest::requestsTo(const std::string& path)
{
    std::vector<ServiceFixture::Request> matching;
    for (ServiceFixture::Request& request : m_server.requests()) {
        // The whole path must match, but the method is not looked at: a GET and a POST to one path
        // both come back.
        if (request.m_sPath == path)
            matching.push_back(std::move(request));
    }
    return matching;
}

void SessionTest::writeSettingsFile(const std::string& extraElements)
{
    // The temporary stream closes at the end of the statement, so the file is complete on return.
    // A second call replaces the file, and extraElements goes in unescaped, so it must be
    // well-formed XML.
    std::ofstream(m_dir / "bundle" / "vudarovod_internal_settings.xml")
        << "<?xml version='1.0'?>\n<config><environment-release><server-url>" << m_server.url("/")
        << "</server-url>" << extraElements << "</environment-release></config>\n";
}

void SessionTest::scriptBootstrap(const ServiceFixture::Bootstrap& bootstrap)
{
    m_server.bootstrap(bootstrap);
}

ServiceFixture::Bootstrap SessionTest::plainBootstrap()
{
    ServiceFixture::Bootstrap bootstrap;
    bootstrap.m_fields = {{"polling_frequency_in_chat", "7"},
                          {"polling_frequency_default", "45"},
                          {"access_token", "tk"},
                          {"access_token_secret", "ts"}};
    bootstrap.m_user = ServiceFixture::Elements{{"id", "42"}, {"name", "Aster"}};
    return bootstrap;
}

platform::Ref<platform::Dictionary> settingsOf(const std::vector<std::pair<std::string, std::string>>& entries)
{
    platform::Ref<platform::Dictionary> settings = platform::Dictionary::make();
    for (const auto& [key, value] : entries) {
        // Only plain digits count as a number: "45" becomes 45 and "007" becomes 7, while "-5",
        // "4.5" and an empty text stay text. Digits too large for a long long make std::stoll
        // throw.
        if (value == "YES" || value == "NO")
            settings->set(key, platform::Number::fromBool(value == "YES"));
        else if (!value.empty() && value.find_first_not_of("0123456789") == std::string::npos)
            settings->set(key, platform::Number::fromInteger(std::stoll(value)));
        else
            settings->setString(key, value);
    }
    return settings;
}

std::optional<std::string> parameterOf(const ServiceFixture::Request& request, const std::string& name)
{
    // The first match wins when a name is repeated. A parameter sent empty gives an empty text,
    // not nothing.
    for (const auto& [key, value] : request.m_params) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

std::vector<std::string> parameterNames(const ServiceFixture::Request& request)
{
    std::vector<std::string> names;
    for (const auto& [key, value] : request.m_params) {
        // The numbers 6 and 12 are the lengths of the two prefixes and must change with them. The
        // info_client_ parameters are left out as well as the OAuth ones, and a name sent twice is
        // listed twice.
        if (key.compare(0, 6, "oauth_") != 0 && key.compare(0, 12, "info_client_") != 0)
            names.push_back(key);
    }
    return names;
}

} // namespace vrtest
