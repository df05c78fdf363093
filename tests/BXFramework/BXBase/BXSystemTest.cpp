// The one system object: reachable while it lives, owner of the application, and the way forms
// find their application.
#include "StandIn.h"

#include <gtest/gtest.h>

namespace {

using standin::FakeSystem;
using standin::Journal;
using standin::StandInApp;
using standin::TestForm;

TEST(BXSystemTest, InstanceLivesWithTheSystemObjectAndOwnsTheApplication)
{
    Journal journal;
    EXPECT_EQ(BXSystem::m_pInstance, nullptr);
    EXPECT_EQ(BXApp::getInstance(), nullptr);
    {
        auto pApp = std::make_unique<StandInApp>();
        StandInApp* pRaw = pApp.get();
        FakeSystem system(std::move(pApp));
        EXPECT_EQ(BXSystem::m_pInstance, &system);
        EXPECT_EQ(BXApp::getInstance(), pRaw);
        auto* pForm = new TestForm(journal, "A");
        pRaw->add(pForm);
        new standin::TestObject(pForm, journal, "o");
        journal.clear();
    }
    // The system's end took the application, its forms and their objects with it.
    EXPECT_EQ(journal.m_Lines, (std::vector<std::string>{"o deleted"}));
    EXPECT_EQ(BXSystem::m_pInstance, nullptr);
}

TEST(BXSystemTest, FormsWithoutAnApplicationAreNeverActive)
{
    Journal journal;
    TestForm form(journal, "A");
    EXPECT_FALSE(form.isActive());
    EXPECT_EQ(BXForm::getDialog(), nullptr);
}

TEST(BXSystemTest, OnDestroyUnloadsEveryFormAndDialog)
{
    standin::Fixture fixture;
    auto* pA = new TestForm(fixture.m_journal, "A");
    auto* pB = new TestForm(fixture.m_journal, "B");
    auto* pDialog = new standin::TestDialog(fixture.m_journal, "D");
    fixture.m_pApp->add(pA);
    fixture.m_pApp->add(pB);
    fixture.m_pApp->add(pDialog);
    pDialog->loadResources();
    fixture.m_journal.clear();
    fixture.m_pApp->onDestroy();
    EXPECT_EQ(fixture.m_journal.m_Lines, (std::vector<std::string>{"A unload", "D unload"}));
    EXPECT_FALSE(pA->isLoaded());
}

TEST(BXSystemTest, InitWithoutAKnownTimeKeepsHourZero)
{
    // A system object that cannot tell the time leaves the outputs alone: no hour changes.
    struct SilentSystem : FakeSystem {
        using FakeSystem::FakeSystem;
        void getCurrentTime(int&, int&, int&, int&, int&, int&) override { m_nTimeQueries++; }
    };
    Journal journal;
    auto pApp = std::make_unique<StandInApp>();
    StandInApp* pRaw = pApp.get();
    SilentSystem system(std::move(pApp));
    pRaw->add(new TestForm(journal, "A"));
    pRaw->onInit();
    EXPECT_EQ(pRaw->getHour(), 0);
    journal.clear();
    for (int i = 0; i < BXApp::HOUR_CHECK_STEPS; i++)
        pRaw->onUpdate(1);
    EXPECT_EQ(system.m_nTimeQueries, 2);
    EXPECT_TRUE(journal.with("A hour").empty());
}

} // namespace
