// The community tests' client, screens and recorders.
#include "CommunityTestSupport.h"

#include "Chat/VRChatServices.h"
#include "Credential/VRUsersCredential.h"
#include "Feeds/VRFeedResources.h"
#include "Notifications/VRNotificationData.h"

#include "runloop/RunLoop.h"

#include <chrono>
#include <fstream>
#include <iterator>

namespace vrtest {

void CommunityScreens::launchDashboard(platform::Object*, const std::string& tab,
                                       const std::vector<platform::Ref<platform::Object>>* controllers)
{
    std::string text = "dashboard " + tab + ":";
    if (controllers != nullptr) {
        for (size_t i = 0; i < controllers->size(); ++i)
            text += (i == 0 ? " " : ", ") + (*controllers)[i]->classInfo().name();
    }
    m_calls.push_back(text);
}

void CommunityScreens::presentRootControllerWithModal(platform::Object* controller)
{
    m_calls.push_back("modal " + (controller != nullptr ? controller->classInfo().name() : std::string("nil")));
    m_modals.emplace_back(controller);
}

void CommunityScreens::launchRequestUserPermissionForSocialNotification(
    platform::Object* notification, const std::vector<platform::Ref<platform::Object>>& credentials)
{
    const auto* post = dynamic_cast<const VRSocialNotification*>(notification);
    std::string text = "permission " + (post != nullptr ? post->m_sText.value_or("") : std::string("?")) + ":";
    for (size_t i = 0; i < credentials.size(); ++i) {
        const auto* credential = dynamic_cast<const VRUsersCredential*>(credentials[i].get());
        text += (i == 0 ? " " : ", ") + (credential != nullptr ? credential->m_sCredentialType.value_or("") : std::string("?"));
    }
    m_calls.push_back(text);
}

void CommunityTest::SetUp()
{
    OfflineTest::SetUp();
    VRService::setSentActionListener([this](const VRService::SentAction& action) {
        SentAction sent{action.m_sMethod, action.m_sPath, action.m_nRequestType, std::nullopt};
        if (action.m_pNotice != nullptr)
            sent.m_notice = NoticeOf(action.m_pNotice->notificationText(), action.m_pNotice->notificationCategory(),
                                     action.m_pNotice->notificationType());
        m_sent.push_back(std::move(sent));
    });
}

void CommunityTest::TearDown()
{
    VRService::setSentActionListener(nullptr);
    VRChatRoomInstanceService::setClock(nullptr);
    VudaRovod::installScreens(nullptr);
    OfflineTest::TearDown();
}

void CommunityTest::startCommunity()
{
    startOnline();
    VudaRovod::setClientApplicationId(std::string("77"));
    VudaRovod::installScreens(&m_screens);
    // Polls would come between a test's requests.
    VudaRovod::stopPolling();
    // What the login sent (the announcements) is not the tests' business.
    runUntil([&] { return !requestsTo("/client_applications/@me/forums/announcements.xml").empty() ||
                          !requestsTo("/client_applications//forums/announcements.xml").empty(); });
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
    while (!condition() && std::chrono::steady_clock::now() < until)
        platform::RunLoop::main().runFor(2'000);
}

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace vrtest
