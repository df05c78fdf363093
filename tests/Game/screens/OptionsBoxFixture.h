// What the two options boxes' tests share: a fresh headless game with a form that records the
// dialog results it is sent, the box opened over it and driven by taps on its widgets.
#pragma once

#include "GameHarness.h"
#include "ResultForm.h"

#include "BXUI.h"
#include "screens/DialogMenuBox.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace gametest {

// Box: the options box class; nIndex: its form index in Game.
template <class Box, int nIndex>
class OptionsBoxFixture : public GameHarnessTest {
protected:
    // SetUp is also called again inside a test for a fresh game per table row.
    void prepare() override
    {
        m_pHarness->initializeData();
        m_pForm = new ResultForm;
        m_pHarness->showForm(game().add(m_pForm));
        m_pBox = static_cast<Box*>(game().getForm(nIndex));
        m_pBox->loadResources();
    }
    int* options() { return m_pHarness->data().m_Profile.m_nOptions; }
    void open()
    {
        game().showDialog(m_pBox);
        ASSERT_TRUE(m_pHarness->runUntil([&] { return m_pBox->getStep() == DialogMenuBox::STEP_WAITING; }, 30));
    }
    void tapOn(const BXUI* pWidget)
    {
        const BXRect& r = pWidget->getRect();
        m_pHarness->tap(r.m_nX + r.m_nWidth / 2, r.m_nY + r.m_nHeight / 2);
    }
    // Sound 35, the switches' feedback, is playing.
    bool samplePlayed() { return m_pHarness->zvon().getSound(35)->m_nState == ZvonSoundEngine::STATE_PLAYING; }
    // The dialog results the form underneath was sent (-100 for any other event).
    std::vector<int> results() const
    {
        std::vector<int> out;
        for (const ResultForm::Event& e : m_pForm->m_Events)
            out.push_back(e.nCode == 3 ? e.nParam : -100);
        return out;
    }
    void finish()
    {
        ASSERT_TRUE(m_pHarness->runUntil([&] { return m_pBox->getStep() == DialogMenuBox::STEP_CLOSED; }, 40));
    }

    // A tap on a row's switch: the row's option before and after it, and whether sound 35 is heard.
    struct SwitchCase {
        int nRow;
        int nBefore, nAfter;
        bool bSample;
    };
    // Whether the row's check mark shows its switch on.
    virtual bool showsOn(int nRow) = 0;
    // Each case on a fresh game: the tap writes the option at once, with its sound or none, the
    // mark follows the option, and the box stays open, changed.
    void expectSwitches(std::initializer_list<SwitchCase> cases)
    {
        for (const SwitchCase& c : cases) {
            SCOPED_TRACE("row " + std::to_string(c.nRow) + " from " + std::to_string(c.nBefore));
            SetUp();
            const int nOption = Box::ROW_OPTIONS[c.nRow];
            options()[nOption] = c.nBefore;
            open();
            EXPECT_EQ(showsOn(c.nRow), c.nBefore == DataProfile::OPTION_ON);
            tapOn(m_pBox->getTouch(c.nRow));
            EXPECT_EQ(options()[nOption], c.nAfter);
            EXPECT_EQ(samplePlayed(), c.bSample);
            EXPECT_EQ(showsOn(c.nRow), c.nAfter == DataProfile::OPTION_ON);
            EXPECT_EQ(m_pBox->getStep(), DialogMenuBox::STEP_WAITING);
            EXPECT_TRUE(m_pBox->isChanged());
        }
    }

    ResultForm* m_pForm = nullptr;
    Box* m_pBox = nullptr;
};

} // namespace gametest
