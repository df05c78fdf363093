// The community tests' client, screens and recorders.
#include "CommunityTestSupport.h"

#include "Chat/VRChatServices.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "Credential/VRUsersCredential.h"
#include "Feeds/VRFeedResources.h"
#include "Notifications/VRNotificationData.h"
#include "Provider/VRProvider.h"

#include "Kernel/Xml/VRXmlDocument.h"

#include "objects/ClassDefinition.h"
#include "runloop/RunLoop.h"

#include <chrono>
#include <fstream>
#include <iterator>

namespace vrtest {

namespace {

// Turns what the services do to screens and pages into lines of text and records that a test can
// compare. RecordingPage's actions append to the one list behind pageCalls(), and StandInPage
// gives that behaviour to five class names under the prefix that useStandInPages() sets on the
// loader. CommunityScreens keeps a list of its own, and CommunityTest's listener fills m_sent.
// SetUp registers the pages and clears the shared list, startCommunity brings the client online
// and sets the prefix again, and the runUntil helpers turn the main loop until a condition holds
// or time runs out. TearDown takes the process-wide hooks away again.
std::string describePageArgument(const platform::Object* value)
{
    if (value == nullptr)
        return "nil";
    if (const auto* resource = dynamic_cast<const VRResource*>(value))
        return resource->classInfo().name() + "#" + resource->resourceId();
    if (const auto* data = dynamic_cast<const platform::Data*>(value))
        return "<" + std::to_string(data->size()) + " bytes>";
    return value->description();
}

// Kind is an index into kPageNames and makes each page a C++ type of its own, so that each can be
// defined as a class under its own name. It must stay within 0 to 4.
template <int Kind>
class StandInPage final : public RecordingPage {
    PLATFORM_OBJECT_CLASS()
};

// Under the stand-in prefix: the dashboard's own pages of these names are linked in too, and the
// loader finds these first while useStandInPages() holds.
constexpr const char* kPageNames[] = {"VRStandInChallengeDetailController", "VRStandInChallengeListController",
                                      "VRStandInSendChallengeController", "VRStandInCompletedChallengeHeaderController",
                                      "VRStandInProfilePictureController"};

template <int Kind>
const platform::ClassInfo& StandInPage<Kind>::staticClass()
{
    // Kind 4 below is the last entry of kPageNames, the picture page; the number has to follow
    // when the array is reordered.
    return platform::defineClassOnce<StandInPage<Kind>, RecordingPage>(kPageNames[Kind], [](platform::ClassInfo& cls) {
        // The picture page lets a settings entry ask for its friends list.
        if (Kind == 4)
            VRControllerLoader::registerExternalAction(cls, "showFriends");
    });
}

} // namespace

std::string pageName(const platform::Object& page)
{
    std::string name = page.classInfo().name();
    // rfind from position 0 can match only at the start, so a name with the prefix further in
    // stays whole. The prefix has nine characters: "VRStandInProfilePictureController" becomes
    // "VRProfilePictureController".
    if (name.rfind("VRStandIn", 0) == 0)
        name = "VR" + name.substr(9);
    return name;
}

void useStandInPages()
{
    VRControllerLoader::setOverrideClassNamePrefix(std::string("VRStandIn"));
    VRControllerLoader::setOverrideAssetFileSuffix(std::string("StandIn"));
}

std::vector<std::string>& pageCalls()
{
    // One list for the whole process, so entries outlive the test that caused them until the next
    // SetUp clears them.
    static std::vector<std::string> s_calls;
    return s_calls;
}

const platform::ClassInfo& RecordingPage::staticClass()
{
    return platform::defineClassOnce<RecordingPage, platform::ui::ViewController>(
        "TestCommunityRecordingPage", [](platform::ClassInfo& cls) {
            for (const char* setter : {"setChallengeId:", "setChallengeDefinitionId:", "setChallengeText:", "setChallengeData:",
                                       "setResultData:", "setUserChallenge:", "setIsCompleted:", "setSendChallengeController:",
                                       "cancel", "showFriends"}) {
                const std::string name = setter;
                cls.addAction(platform::Selector::named(setter), [name](platform::Object& self, platform::Object* value, platform::Object*) {
                    // A selector ending in a colon takes a value, which is written after it: a
                    // null text gives "VRSendChallengeController setChallengeText: nil", while
                    // "cancel" ends after its name.
                    pageCalls().push_back(pageName(self) + " " + name + (name.back() == ':' ? " " + describePageArgument(value) : ""));
                    auto& page = dynamic_cast<RecordingPage&>(self);
                    // Both setters share one field, so the later call wins; pageCalls() still
                    // shows which of them came.
                    if (name == "setChallengeData:" || name == "setResultData:")
                        page.m_pChallengeData = platform::Ref<platform::Object>(value);
                    if (name == "setUserChallenge:")
                        page.m_pUserChallenge = platform::Ref<platform::Object>(value);
                    return platform::Ref<platform::Object>();
                });
            }
        });
}

void registerStandInPages()
{
    // Nothing else here names these instantiations, so a page added to kPageNames needs its own
    // line to be defined at all.
    StandInPage<0>::staticClass();
    StandInPage<1>::staticClass();
    StandInPage<2>::staticClass();
    StandInPage<3>::staticClass();
    StandInPage<4>::staticClass();
}

void CommunityScreens::launchDashboard(platform::Object*, const std::string& tab,
                                       const std::vector<platform::Ref<platform::Object>>* controllers)
{
    // A null list and an empty one both end at the colon; two pages give "dashboard TAB: First,
    // Second". The entries themselves must not be null.
    std::string text = "dashboard " + tab + ":";
    if (controllers != nullptr) {
        for (size_t i = 0; i < controllers->size(); ++i)
            text += (i == 0 ? " " : ", ") + pageName(*(*controllers)[i]);
    }
    m_calls.push_back(text);
}

void CommunityScreens::presentRootControllerWithModal(platform::Object* controller)
{
    m_calls.push_back("modal " + (controller != nullptr ? pageName(*controller) : std::string("nil")));
    // A null controller is kept too, so m_modals has one entry for each "modal" line, in the same
    // order.
    m_modals.emplace_back(controller);
}

void CommunityScreens::launchRequestUserPermissionForSocialNotification(
    platform::Object* notification, const std::vector<platform::Ref<platform::Object>>& credentials)
{
    const auto* post = dynamic_cast<const VRSocialNotification*>(notification);
    // "?" marks an object of another class, while a post whose text is unset leaves the place
    // empty: "permission :".
    std::string text = "permission " + (post != nullptr ? post->m_sText.value_or("") : std::string("?")) + ":";
    for (size_t i = 0; i < credentials.size(); ++i) {
        const auto* credential = dynamic_cast<const VRUsersCredential*>(credentials[i].get());
        text += (i == 0 ? " " : ", ") + (credential != nullptr ? credential->m_sCredentialType.value_or("") : std::string("?"));
    }
    m_calls.push_back(text);
}

void CommunityTest::SetUp()
{
    registerStandInPages();
    pageCalls().clear();
    OfflineTest::SetUp();
    useStandInPages();
    // The player went through the first launch on an earlier run: its last screen is not offered.
    VudaRovod::setDoneWithGetTheMost(true);
    // The listener holds this fixture, so TearDown has to remove it before the fixture is
    // destroyed.
    VRService::setSentActionListener([this](const VRService::SentAction& action) {
        // The notice stays nullopt when the action carries none, which keeps "no notice" apart
        // from a notice with empty text.
        SentAction sent{action.m_sMethod, action.m_sPath, action.m_nRequestType, std::nullopt};
        if (action.m_pNotice != nullptr)
            sent.m_notice = NoticeOf(action.m_pNotice->notificationText(), action.m_pNotice->notificationCategory(),
                                     action.m_pNotice->notificationType());
        m_sent.push_back(std::move(sent));
    });
}

void CommunityTest::TearDown()
{
    // These hooks can point into the fixture: the listener captures it, the screens are its
    // member, and a derived fixture's clock is one too. They must go while those members still
    // exist.
    VRService::setSentActionListener(nullptr);
    VRChatRoomInstanceService::setClock(nullptr);
    VudaRovod::installScreens(nullptr);
    VRControllerLoader::setOverrideClassNamePrefix(std::nullopt);
    VRControllerLoader::setOverrideAssetFileSuffix(std::nullopt);
    OfflineTest::TearDown();
}

void CommunityTest::startCommunity()
{
    startOnline();
    // Needed a second time because the start has cleared what SetUp set.
    useStandInPages();
    // The login knew no game, so it asked for no announcements.
    VudaRovod::setClientApplicationId(std::string("77"));
    VudaRovod::installScreens(&m_screens);
    // Polls would come between a test's requests.
    VudaRovod::stopPolling();
    // Comes last, so that m_sent holds what the test itself causes and nothing from the start-up.
    m_sent.clear();
}

void CommunityTest::runUntilAnswered(int n)
{
    runUntilOnly([&] { return m_pAnswer->m_nSuccesses + m_pAnswer->m_nFailures >= n; });
}

void CommunityTest::runUntilServerSaw(size_t n)
{
    runUntilOnly([&] { return m_server.requests().size() >= n; });
}

void CommunityTest::runUntilOnly(const std::function<bool()>& condition)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The condition is checked before the first turn, so one that already holds runs nothing.
    // Running out of time is not reported here: the caller's next expectation has to catch it.
    while (!condition() && std::chrono::steady_clock::now() < until)
        platform::RunLoop::main().runFor(2'000);
}

void CommunityTest::runUntilNoRequestPending()
{
    // Without a provider nothing can be pending, so the wait ends at once.
    runUntilOnly([] { return VudaRovod::provider() == nullptr || VudaRovod::provider()->pendingRequestCount() == 0; });
}

platform::Ref<VRPaginatedSeries> parseReply(const std::string& resources, const VRResourceNameMap& names)
{
    platform::Ref<VRXmlDocument> document = VRXmlDocument::xmlDocumentWithString("<resources>" + resources + "</resources>");
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // Text that does not parse fails the test and gives an empty series, so callers need no null
    // check.
    EXPECT_TRUE(document) << resources;
    return document ? VRResource::resourcesFromXml(*document, names) : VRPaginatedSeries::paginatedSeries();
}

std::string fileBytes(const std::string& path)
{
    // Binary mode keeps line ends as stored. A file that does not open yields the end iterator at
    // once, hence the empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace vrtest
