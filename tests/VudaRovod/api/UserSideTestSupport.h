// A facade with its user-side state attached (as while an instance exists): user defaults of
// its own, the handheld's screen, recording screens, and a recorder of the facade's change
// notifications.
#pragma once

#include "ApiTestSupport.h"

#include "notify/NotificationCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vrtest {

class UserSideTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Every notification heard since SetUp, as "name key=value ..." with the user info in key
    // order (numbers by value, other objects by their description).
    std::vector<std::string> m_posts;

    platform::UserDefaults m_defaults;
    RecordingScreens m_screens;

private:
    platform::UserDefaults* m_pPreviousDefaults = nullptr;
    platform::NotificationCenter::ObserverId m_nObserver = 0;
};

} // namespace vrtest
