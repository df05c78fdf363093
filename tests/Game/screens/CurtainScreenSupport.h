// What the tests of the comic and the story pages share: the headless game with its data made,
// the screen opened up to the step where it waits for the player, taps in a button's middle, and
// a picture of the screen at rest from the build's own bundle, kept for a person to look at.
#pragma once

#include "GameHarness.h"

#include "BXUIButton.h"
#include "screens/CurtainForm.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace gametest {

template <class Form, int FORM_INDEX>
class CurtainScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TestBundle::haveTools())
            GTEST_SKIP() << "sox or ImageMagick is not installed";
        m_pHarness = std::make_unique<GameHarness>();
        m_pHarness->initializeData();
        m_pForm = static_cast<Form*>(game().getForm(FORM_INDEX));
    }

    Game& game() { return m_pHarness->game(); }

    // Shows the screen and runs until it waits for the player.
    void open()
    {
        m_pHarness->showForm(FORM_INDEX);
        waitForPlayer();
    }
    void waitForPlayer()
    {
        ASSERT_TRUE(m_pHarness->runUntil([&] { return m_pForm->isWaiting(); }, 60))
            << "the screen never came to wait for the player";
    }
    // A tap in the middle of the button.
    void press(BXUIButton* pButton)
    {
        ASSERT_TRUE(pButton->isVisible());
        const BXRect& rect = pButton->getRect();
        m_pHarness->tap(rect.m_nX + rect.m_nWidth / 2, rect.m_nY + rect.m_nHeight / 2);
    }

    std::unique_ptr<GameHarness> m_pHarness;
    Form* m_pForm = nullptr;
};

// Shows the screen after setUp, waits for the player and keeps the picture a frame later as
// screens/<name>.png of the build folder.
template <class Form>
void keepForAPerson(int nForm, const std::string& name, const std::function<void(Form&)>& setUp = {})
{
    GameHarness harness(true, false);
    harness.initializeData();
    auto* pForm = static_cast<Form*>(harness.game().getForm(nForm));
    if (setUp)
        setUp(*pForm);
    harness.showForm(nForm);
    ASSERT_TRUE(harness.runUntil([&] { return pForm->isWaiting(); }, 60));
    harness.frame();
    const std::filesystem::path dir = std::filesystem::path(RAVELMOOR_BINARY_DIR) / "screens";
    std::filesystem::create_directories(dir);
    std::string error;
    EXPECT_TRUE(harness.surface().writeScreenshot((dir / (name + ".png")).string(), &error)) << error;
}

} // namespace gametest
