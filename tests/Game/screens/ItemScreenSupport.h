// What the item screen tests share: the headless game with its data made and a cleared
// profile, items built in the test, real drags by touch, the profile's writes, the owned items
// as a multiset, and the message and choice boxes answered by touch.
#pragma once

#include "GameHarness.h"

#include "BXUIButton.h"
#include "BXUIDragDrop.h"
#include "BXUIText.h"
#include "InterfaceCPP.h"
#include "model/DataArtifact.h"
#include "screens/DialogMenuBox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace itemtest {

// The lines of a widget's tool tip, as text.
inline std::vector<std::string> lines(const BXUI* pWidget)
{
    std::vector<std::string> out;
    for (int i = 0; i < pWidget->getToolTipCount(); ++i)
        out.emplace_back(pWidget->getToolTipLine(i)->m_sText.getText());
    return out;
}

class ItemScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!gametest::TestBundle::haveTools())
            GTEST_SKIP() << "sox or ImageMagick is not installed";
        m_pHarness = std::make_unique<gametest::GameHarness>(true, !bRealBundle());
        m_pHarness->initializeData();
        clearProfile();
        prepareProfile();
    }
    virtual bool bRealBundle() const { return false; }
    // What a suite puts into the cleared profile before each of its tests.
    virtual void prepareProfile() {}

    Game& game() { return m_pHarness->game(); }
    DataProfile& profile() { return m_pHarness->data().m_Profile; }
    DataHero& hero() { return profile().getActiveHero(); }
    int writes() { return m_pHarness->store().getWriteCount(); }

    void clearProfile()
    {
        DataProfile& p = profile();
        for (DataHero& h : p.m_Heroes)
            for (DataArtifact& item : h.m_Items)
                item.reset();
        p.removeAllInventories();
        p.removeAllStorage();
        p.m_nActiveHero = 0;
        p.m_nTokens = 0;
    }

    // Every library secret not bought.
    void clearGoodies()
    {
        for (int i = 0; i < DataProfile::GOODIES_COUNT; ++i)
            profile().m_nGoodies[i] = 0;
    }

    // An item of kind nKind (quality Regular, no reputation needed) usable by both heroes unless
    // nUsers says otherwise.
    static DataArtifact makeItem(int nKind, const std::string& name, int nValue = 10, int nUsers = 15, int nQuality = 1)
    {
        DataArtifact item;
        item.set(nKind, name.c_str(), nKind + 1, nValue, nUsers);
        item.m_nQuality = nQuality;
        item.addEffect(3001, DataArtifact::TARGET_HERO, 1);
        return item;
    }

    // Touches: press on the widget's middle, move the finger so the lifted item sits on the
    // target point, let go; a frame after each.
    void drag(const BXUIDragDrop* pWidget, const BXPoint& to)
    {
        const BXRect r = pWidget->getRect();
        const int x0 = r.m_nX + r.m_nWidth / 2;
        const int y0 = r.m_nY + r.m_nHeight / 2;
        const int x1 = to.m_nX + r.m_nWidth / 2;
        const int y1 = to.m_nY + r.m_nHeight / 2 + BXUIDragDrop::LIFT;
        InterfaceCPP::mouseDown(319 - y0, x0);
        m_pHarness->frame();
        const int touches[4] = {319 - y1, x1, 319 - y0, x0};
        InterfaceCPP::mouseDrag(touches, 1);
        m_pHarness->frame();
        InterfaceCPP::mouseUp(319 - y1, x1);
        m_pHarness->frame();
    }
    void tapOn(const BXUI* pWidget)
    {
        const BXRect& r = pWidget->getRect();
        m_pHarness->tap(r.m_nX + r.m_nWidth / 2, r.m_nY + r.m_nHeight / 2);
        m_pHarness->frame();
    }
    // Presses a widget and keeps the finger down: its tooltip shows.
    void hold(const BXUI* pWidget)
    {
        const BXRect& r = pWidget->getRect();
        InterfaceCPP::mouseDown(319 - (r.m_nY + r.m_nHeight / 2), r.m_nX + r.m_nWidth / 2);
        m_pHarness->frames(2);
    }
    // The box waiting for an answer, or null after 60 frames.
    DialogMenuBox* waitForBox(int nForm)
    {
        auto* pBox = static_cast<DialogMenuBox*>(game().getForm(nForm));
        if (!m_pHarness->runUntil([&] { return game().getCurrentDialog() == pBox && pBox->getStep() == DialogMenuBox::STEP_WAITING; }, 60))
            return nullptr;
        return pBox;
    }
    // Taps a box's button (-1: its back button) and waits until it is gone.
    void answer(DialogMenuBox* pBox, int nButton)
    {
        tapOn(nButton < 0 ? static_cast<BXUI*>(pBox->getBack()) : static_cast<BXUI*>(pBox->getButton(nButton)));
        ASSERT_TRUE(m_pHarness->runUntil([&] { return game().getCurrentDialog() == nullptr; }, 60));
        m_pHarness->frame();
    }

    // Every item the profile owns (equipment of every hero, inventory, storage), by name.
    std::map<std::string, int> owned()
    {
        std::map<std::string, int> names;
        const auto count = [&](const DataArtifact& item) {
            if (!item.isEmpty())
                names[item.m_strName.getText()]++;
        };
        for (const DataHero& h : profile().m_Heroes)
            for (const DataArtifact& item : h.m_Items)
                count(item);
        for (const DataArtifact& item : profile().m_Inventory)
            count(item);
        for (const DataArtifact& item : profile().m_Storage)
            count(item);
        return names;
    }

    void screenshot(const std::string& name)
    {
        const std::filesystem::path dir = std::filesystem::path(RAVELMOOR_BINARY_DIR) / "screens";
        std::filesystem::create_directories(dir);
        std::string error;
        EXPECT_TRUE(m_pHarness->surface().writeScreenshot((dir / name).string(), &error)) << error;
    }

    std::unique_ptr<gametest::GameHarness> m_pHarness;
};

} // namespace itemtest
