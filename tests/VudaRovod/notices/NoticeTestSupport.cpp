// The notice views' test helpers.
#include "NoticeTestSupport.h"

#include "Achievement/VRAchievement.h"
#include "Challenge/VRChallenge.h"
#include "Challenge/VRChallengeDefinition.h"
#include "Challenge/VRChallengeToUser.h"
#include "USer/VRUser.h"

#include <gtest/gtest.h>

#include <map>

namespace vrtest {
// Gives the notice tests their lookups in the window and their ready-made records. The lookups
// search the window's direct subviews, so a notice still waiting to be shown is not found. The
// builders fill in model objects in memory without asking a server, and the tests pass these to
// the notification calls.
std::vector<VRNotificationView*> NoticeTest::shownNotices() const
{
    std::vector<VRNotificationView*> shown;
    // Other subviews are skipped. The pointers don't own the notices, so they are good only while
    // something else, such as the window, holds them.
    for (const platform::Ref<platform::ui::View>& view : m_pWindow->subviews())
        if (auto* notice = dynamic_cast<VRNotificationView*>(view.get()))
            shown.push_back(notice);
    return shown;
}

// The count check doesn't stop the test, so with no notice or several it records a failure and
// returns null. Callers check for null before using the result.
VRNotificationView* NoticeTest::theNotice() const
{
    const std::vector<VRNotificationView*> shown = shownNotices();
    EXPECT_EQ(shown.size(), 1u);
    return shown.size() == 1 ? shown.front() : nullptr;
}

platform::Ref<VRServerNotification> NoticeTest::serverNotice(const std::vector<std::pair<std::string, std::string>>& fields)
{
    platform::Ref<VRServerNotification> notice = platform::makeRef<VRServerNotification>();
    // Maps the field names used by the tests to members, so a test sets only what it needs and the
    // rest stay as constructed. An unknown name makes at() throw rather than pass unnoticed.
    const std::map<std::string, std::optional<std::string> VRServerNotification::*> members = {
        {"text", &VRServerNotification::m_sText},
        {"detail", &VRServerNotification::m_sDetail},
        {"backDefaultImage", &VRServerNotification::m_sBackgroundDefaultImage},
        {"backImage", &VRServerNotification::m_sBackgroundImage},
        {"iconDefaultImage", &VRServerNotification::m_sIconDefaultImage},
        {"iconImage", &VRServerNotification::m_sIconImage},
        {"statusDefaultImage", &VRServerNotification::m_sStatusDefaultImage},
        {"statusImage", &VRServerNotification::m_sStatusImage},
        {"score", &VRServerNotification::m_sScore},
        {"inputTab", &VRServerNotification::m_sInputTab},
        {"inputControllerName", &VRServerNotification::m_sInputControllerName},
    };
    for (const auto& [name, value] : fields)
        (*notice).*(members.at(name)) = value;
    return notice;
}

platform::Ref<platform::Object> NoticeTest::achievement(const std::string& id, const std::string& title, int points,
                                                        const std::string& iconUrl)
{
    platform::Ref<VRAchievement> record = platform::makeRef<VRAchievement>();
    record->setResourceId(id);
    record->m_sTitle = title;
    // Points must not be negative: -1 would become 4294967295.
    record->m_nGamerscore = static_cast<uint32_t>(points);
    if (!iconUrl.empty())
        record->m_sIconUrl = iconUrl;
    return record;
}

// Builds the chain a received challenge is read through: the outer record holds the challenge,
// which holds the challenger and the definition. An empty icon address leaves the definition's own
// value untouched.
platform::Ref<platform::Object> NoticeTest::challenge(const std::string& challengerName, const std::string& iconUrl)
{
    platform::Ref<VRUser> challenger = platform::makeRef<VRUser>();
    challenger->setResourceId("43");
    challenger->setName(challengerName);
    platform::Ref<VRChallengeDefinition> definition = platform::makeRef<VRChallengeDefinition>();
    if (!iconUrl.empty())
        definition->m_sIconUrl = iconUrl;
    platform::Ref<VRChallenge> sent = platform::makeRef<VRChallenge>();
    sent->m_pChallenger = challenger;
    sent->m_pChallengeDefinition = definition;
    platform::Ref<VRChallengeToUser> received = platform::makeRef<VRChallengeToUser>();
    received->m_pChallenge = sent;
    return received;
}

platform::ui::Point NoticeTest::windowCentre(const platform::ui::View& view)
{
    // Uses bounds, not the frame, because the conversion applies the view's turn itself. A 480 by
    // 48 notice has its middle at (240, 24); turned to lie at {0, 0, 48, 480}, that becomes (24,
    // 240) in the window.
    const platform::ui::Rect b = view.bounds();
    return view.convertPointTo({b.midX(), b.midY()}, nullptr);
}

} // namespace vrtest
