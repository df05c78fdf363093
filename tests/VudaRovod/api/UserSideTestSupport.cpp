// The user-side fixture.
#include "UserSideTestSupport.h"

#include "VudaRovod.h"

#include "device/ApplicationBadge.h"
#include "ui/Screen.h"

namespace vrtest {

// Swaps process-wide services for the test's own before each test and puts them back after it. The
// test's defaults go in before the user state is attached and the options are set up. The observer
// comes last, so posts made by the set-up are not recorded. TearDown first stops the observer,
// which captures the fixture, then detaches the state and restores the earlier defaults.
void UserSideTest::SetUp()
{
    m_pPreviousDefaults = platform::UserDefaults::install(&m_defaults);
    platform::ui::Screen::main().resetSize();
    platform::ApplicationBadge::reset();
    VudaRovod::installScreens(&m_screens);
    VudaRovod::attachInstanceUserState();
    VudaRovod::intiailizeUserOptions();
    m_nObserver = platform::NotificationCenter::defaultCenter().addObserver(
        this, "", nullptr, [this](const platform::Notification& notification) {
            // A match at position 0 is a prefix test: names that start otherwise are ignored.
            if (notification.name().rfind("VRNSNotification", 0) != 0)
                return;
            std::string line = notification.name();
            if (const platform::Dictionary* info = notification.userInfo()) {
                for (const auto& [key, value] : *info) {
                    line += " " + key + "=";
                    line += value ? value->description() : "(null)";
                }
            }
            m_posts.push_back(line);
        });
}

void UserSideTest::TearDown()
{
    platform::NotificationCenter::defaultCenter().removeObserver(m_nObserver);
    VudaRovod::detachInstanceUserState();
    VudaRovod::installScreens(nullptr);
    platform::ui::Screen::main().resetSize();
    platform::UserDefaults::install(m_pPreviousDefaults);
}

} // namespace vrtest
