// A profile that opens every screen reading it: every map won, the warrior with golden stars
// everywhere and the mage with double golden ones (so each of the three difficulty pickers can be
// reached by switching heroes and modes), both heroes levelled with items on, an inventory and a
// storage, tokens, library secrets bought, a log book with events of every kind and high scores
// in several tables, some past the normal picture scale, and the main menu's notice asked for. Shared by the tour of every screen and
// the fuzz target over the screens that read the profile.
#pragma once

#include "model/DataArtifact.h"
#include "model/DataHero.h"
#include "model/DataProfile.h"

namespace gametest {

inline void makeSeasonedProfile(DataProfile& profile)
{
    profile.reset();
    profile.m_bNewProfile = false;
    profile.m_nTokens = 12345;
    profile.m_nActiveHero = 0;
    DataHero& warrior = profile.m_Heroes[0];
    DataHero& mage = profile.m_Heroes[DataHero::DIDORA];
    for (int nMap = 0; nMap < DataHero::PLAYED_MAPS; ++nMap) {
        warrior.m_nStars[nMap] = 6;
        mage.m_nStars[nMap] = 7;
        mage.m_nUltimate[nMap] = 1 + nMap % 3;
    }
    warrior.m_nLevel = 12;
    warrior.m_nSkillPoints = 3;
    mage.m_nLevel = 9;
    mage.m_nSkillPoints = 2;
    for (int s = 0; s < DataHero::SKILL_COUNT; ++s) {
        warrior.m_nSkills[s] = s % 3;
        mage.m_nSkills[s] = (s + 1) % 3;
    }
    // The two special items and items of the store's catalogue, each in the slot it is made for.
    warrior.m_Items[0].createSpecialItem(1);
    warrior.m_Items[3].createIAPItem(4);
    mage.m_Items[3].createSpecialItem(2);
    profile.m_Inventory[0].createIAPItem(12);
    profile.m_Inventory[1].createIAPItem(7);
    profile.m_Inventory[2].createIAPItem(2);
    profile.m_Storage[0].createIAPItem(9);
    profile.m_Storage[5].createIAPItem(1);
    // Secrets bought: the music and the mini ogre switched on, and the ones that open a screen
    // (unit pages, bestiary, comic) switched off, so that switching one on opens its screen.
    for (int nSecret : {1, 3})
        profile.m_nGoodies[nSecret] = 2;
    for (int nSecret : {0, 4, 12, 15})
        profile.m_nGoodies[nSecret] = 1;
    for (int& n : profile.m_nUnitUnlocked)
        n = 1;
    // The notice the main menu shows once when it first appears.
    profile.m_nOptions[DataProfile::OPT_NOTICES] = 1;
    for (int i = 0; i < 12; ++i)
        profile.addEvent(i % 20, "An event of the tour", i % 2 == 0 ? "" : "and its second line");
    profile.addEventMapComplete("Cloudpass", 4, 2, 100, 5, 6, 0, false, 1);
    profile.addScore(0, false, 0, 2500000);
    profile.addScore(0, false, 3, 640000);
    profile.addScore(0, false, 8, 157895);
    profile.addScore(1, true, 2, 9500000);
    profile.addScore(3, true, 5, 8388608);
}

} // namespace gametest
