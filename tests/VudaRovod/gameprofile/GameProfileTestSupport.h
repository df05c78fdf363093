// What the game pages' tests share: the dashboard tests' facade with every action the services
// hand the provider written down as "METHOD path" (there is no server), and a tab bar's names.
#pragma once

#include "DashboardTestSupport.h"

#include "Services/Bases/VRService.h"
#include "TabBar/VRTabBar.h"

#include <string>
#include <vector>

namespace vrtest {

class SentActionsTest : public DashboardTest {
protected:
    void SetUp() override
    {
        DashboardTest::SetUp();
        VRService::setSentActionListener(
            [this](const VRService::SentAction& action) { m_sent.push_back(action.m_sMethod + " " + action.m_sPath); });
    }
    void TearDown() override
    {
        VRService::setSentActionListener(nullptr);
        DashboardTest::TearDown();
    }

    std::vector<std::string> m_sent;
};

// The bar's tab names in order.
inline std::vector<std::string> tabNames(const VRTabBar& bar)
{
    std::vector<std::string> names;
    for (const platform::Ref<VRTabBarItem>& item : bar.items())
        names.push_back(item->name());
    return names;
}

} // namespace vrtest
