// The community services' tests: a client started through the facade with its real services,
// online against the stand-in service (user 42 "Aster", the running game 77), with what each
// service handed the provider (verb, path, request type, notice) written down beside what the
// server received, and the facade's screens recorded.
#pragma once

#include "KnownResources.h"
#include "OfflineTestSupport.h"

#include "Services/Bases/VRService.h"
#include "Services/Community/VRCommunityClasses.h"
#include "VudaRovod.h"

#include "ui/ViewController.h"

#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace vrtest {

// The facade's screens as a dashboard would take them, written down in order.
class CommunityScreens : public VRFacadeScreens {
public:
    void displayErrorMessage(const std::string& text) override { m_calls.push_back("error: " + text); }
    void displayErrorMessageAndOfflineButton(const std::string& text) override { m_calls.push_back("offline: " + text); }
    // "dashboard TAB: Class, Class" with the classes of the pages given.
    void launchDashboard(platform::Object*, const std::string& tab,
                         const std::vector<platform::Ref<platform::Object>>* controllers) override;
    void presentRootControllerWithModal(platform::Object* controller) override;
    // "permission TEXT: type, type" with the post's text and the credentials' types.
    void launchRequestUserPermissionForSocialNotification(platform::Object* notification,
                                                          const std::vector<platform::Ref<platform::Object>>& credentials) override;

    std::vector<std::string> m_calls;
    std::vector<platform::Ref<platform::Object>> m_modals;  // what was presented, in order
};

// Pages the services open by name, standing in for the dashboard's: each call of one of the
// setters below, and of "cancel", is written down as "Class selector value" in pageCalls().
class RecordingPage : public platform::ui::ViewController {
    PLATFORM_OBJECT_CLASS()
public:
    platform::Ref<platform::Object> m_pChallengeData;  // what setChallengeData: or setResultData: gave
    platform::Ref<platform::Object> m_pUserChallenge;  // what setUserChallenge: gave
};
std::vector<std::string>& pageCalls();
// A page's class name, a stand-in's under the name it stands in for.
std::string pageName(const platform::Object& page);
// The loader finds the stand-in pages before the dashboard's own (the facade's start clears it).
void useStandInPages();

// Registers the stand-in pages (once): "ChallengeDetail", "ChallengeList", "SendChallenge",
// "CompletedChallengeHeader" and "ProfilePicture", made by the controller loader.
void registerStandInPages();

// A notice as (text, category, type).
using NoticeOf = std::tuple<std::string, int, int>;

// One action a service handed the provider.
struct SentAction {
    std::string m_sMethod;
    std::string m_sPath;
    int m_nRequestType = 0;
    std::optional<NoticeOf> m_notice;
};

class CommunityTest : public OfflineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Online as user 42 with the running game 77 and the screens installed.
    void startCommunity();
    // Runs the main loop until the answer has heard n calls in all (and no longer: a test that
    // must see that nothing more comes runs briefly after).
    void runUntilAnswered(int n);
    // Runs the main loop until the server has seen n requests in all.
    void runUntilServerSaw(size_t n);
    // Runs the main loop until the condition holds (or 30 seconds).
    void runUntilOnly(const std::function<bool()>& condition);
    // Runs the main loop until every request handed to the provider has had its reply and its
    // callbacks have run (or 30 seconds): what a reply leads to has happened by then.
    void runUntilNoRequestPending();
    // The first object of the answer's series as a T, or null.
    template <class T>
    T* firstOf() const
    {
        return m_pAnswer->series() != nullptr ? dynamic_cast<T*>(m_pAnswer->series()->objectAtIndex(0)) : nullptr;
    }

    std::vector<SentAction> m_sent;
    CommunityScreens m_screens;
    platform::Ref<Answer> m_pAnswer = platform::makeRef<Answer>();
};

// The reply's resources (the body of its "resources" element) read with the service's names,
// every class registered first as the client's start-up does.
platform::Ref<VRPaginatedSeries> parseReply(const std::string& resources, const VRResourceNameMap& names);
template <class Service>
platform::Ref<VRPaginatedSeries> parseReply(const std::string& resources)
{
    VRCommunityClasses::registerUnlessNamed();
    return parseReply(resources, *knownResourcesOf<Service>());
}
// The reply's one resource as a T; a test failure and an empty T when it is not that.
template <class T, class Service>
platform::Ref<T> onlyResource(const std::string& resources)
{
    const platform::Ref<VRPaginatedSeries> series = parseReply<Service>(resources);
    T* found = series->count() == 1 ? dynamic_cast<T*>(series->objectAtIndex(0)) : nullptr;
    EXPECT_NE(found, nullptr) << resources;
    return found != nullptr ? platform::Ref<T>(found) : platform::makeRef<T>();
}

// The bytes of a file as text ("" when it cannot be read).
std::string fileBytes(const std::string& path);

} // namespace vrtest
