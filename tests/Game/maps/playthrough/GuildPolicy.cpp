// GuildPolicy: the simple player of the playthrough, through the battle's command queue.
#include "GuildPolicy.h"

#include "model/DataGame.h"
#include "model/DataHero.h"
#include "model/DataProfile.h"
#include "model/DataTower.h"
#include "model/DataTowerType.h"
#include "model/DataUserInput.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

constexpr int BAROG = 6;  // the named champions some maps place
constexpr int ORRIN = 13;

// Guilds of the type standing on the side's slots.
int guildsOf(const DataGame& side, int nType)
{
    int n = 0;
    for (int i = 0; i < side.m_Towers.size(); ++i)
        n += side.getTower(i)->m_nType == nType ? 1 : 0;
    return n;
}

} // namespace

// Every map starred, every unit unlocked, both heroes at level 20, no items, ultimate levels 0,
// the music off.
// The Gnome and Lizardman embassies stay locked: they come with purchases, which also give them
// their units and costs; unlocked alone they are free guilds without units, which the policy
// would build on every slot.
void seasonProfile(DataProfile& profile, int nHero)
{
    for (DataHero& hero : profile.m_Heroes) {
        for (int& nStars : hero.m_nStars)
            nStars = 3;
        for (int& nUltimate : hero.m_nUltimate)
            nUltimate = 0;
    }
    // Level 20 with 40 ranks spread as a player of each hero might: the warrior hero on his own
    // fighting, morale, gold and his guilds; the mage hero on her magic, gold and mages. (The
    // skills screen charges 1 to 4 points a rank, so these ranks are worth more than a level-20
    // hero's 40 points would buy; the mage's cunning is zeroed in battle.)
    static const int skills[2][DataHero::SKILL_COUNT] = {{6, 6, 10, 6, 6, 6, 0, 0, 0}, {0, 0, 10, 4, 4, 6, 6, 5, 5}};
    for (int k = 0; k < 2; ++k) {
        DataHero& hero = profile.m_Heroes[k == 0 ? 0 : 3];
        hero.m_nLevel = 20;
        hero.m_nSkillPoints = 0;
        for (int i = 0; i < DataHero::SKILL_COUNT; ++i)
            hero.m_nSkills[i] = skills[k][i];
    }
    for (int& nUnlocked : profile.m_nUnitUnlocked)
        nUnlocked = 1;
    profile.m_nUnitUnlocked[DataTowerType::GNOME] = 0;
    profile.m_nUnitUnlocked[DataTowerType::LIZARDMAN] = 0;
    profile.m_nActiveHero = nHero;
    // Music off: the battles play in step with the silent output (useSilentOutputInStep), where
    // the music would be decoded at the pace of the battle, many times faster than it is heard;
    // the effects and voices still play.
    profile.m_nOptions[DataProfile::OPT_MUSIC] = 0;
}

void useSilentOutputInStep()
{
    setenv("RAVELMOOR_AUDIO_OUTPUT", "nosound_nrt", 0);
}

void GuildPolicy::play(DataGame& side)
{
    const int t = side.m_nTurnCounter;
    if (t < 0 || t == m_nLastTurn || t % PERIOD != 0)
        return;
    m_nLastTurn = t;
    if (m_bEndless && side.m_nCycleCount >= 1) {
        if (!m_bSold)
            sellAll(side);
        m_bSold = true;
        return;
    }
    if (!build(side))
        upgrade(side);
}

bool GuildPolicy::build(DataGame& side)
{
    int nSlot = -1;
    for (int i = 0; i < side.m_Towers.size() && nSlot < 0; ++i) {
        const DataTower* pSlot = side.getTower(i);
        if (pSlot->m_nType == DataTowerType::EMPTY && pSlot->m_pObject != nullptr)
            nSlot = i;
    }
    if (nSlot < 0)
        return false;
    // What the menu of an empty slot offers: the available basic types, and of the embassies
    // only the people whose embassy already stands, if one does.
    static const int buildable[] = {DataTowerType::WARRIOR, DataTowerType::CAVALRY, DataTowerType::ARCHER,
                                    DataTowerType::MAGE,    DataTowerType::ELF,     DataTowerType::DWARF,
                                    DataTowerType::HALFLING, DataTowerType::GNOME,  DataTowerType::LIZARDMAN,
                                    DataTowerType::BABY_OGRE};
    const int nType = cheapest(side, buildable, [](const DataGame& s, int t) {
        const DataTowerType& type = s.m_TowerTypes[t];
        return type.m_bAvailable && (type.m_nGroup == 0 || !s.hasTowerOfGroupExclude(type.m_nGroup, t));
    });
    if (nType < 0 || side.m_TowerTypes[nType].m_nCost[0] > side.getGold())
        return nType >= 0; // waiting for the gold is still the build's turn
    side.m_UserInputs.queueAtTime(DataUserInput::KIND_BUILD, nSlot, nType, side.m_nTurnCounter, 0);
    return true;
}

// Of the types on offer, the cheapest; of equally cheap ones the one with the fewest guilds, so
// that the army mixes what the menu offers at that price. -1 when none is offered.
int GuildPolicy::cheapest(const DataGame& side, std::span<const int> types, bool (*offered)(const DataGame&, int))
{
    int nType = -1;
    for (int t : types) {
        if (!offered(side, t))
            continue;
        const int nCost = side.m_TowerTypes[t].m_nCost[0];
        if (nType < 0 || nCost < side.m_TowerTypes[nType].m_nCost[0] ||
            (nCost == side.m_TowerTypes[nType].m_nCost[0] && guildsOf(side, t) < guildsOf(side, nType)))
            nType = t;
    }
    return nType;
}

bool GuildPolicy::upgrade(DataGame& side)
{
    int nSlot = -1;
    for (int i = 0; i < side.m_Towers.size(); ++i) {
        const DataTower* pSlot = side.getTower(i);
        // Heroes, the two named champions and the Archmage have no upgrade.
        if (pSlot->m_nType < DataTowerType::HERO_COUNT || pSlot->m_nType == BAROG || pSlot->m_nType == ORRIN ||
            pSlot->m_nType == DataTowerType::ARCHMAGE || pSlot->m_pObject == nullptr)
            continue;
        const DataTowerType& type = side.m_TowerTypes[pSlot->m_nType];
        if (pSlot->m_nLevel + 1 >= std::min<int>(type.m_nMaxLevel, DataTowerType::MAX_LEVEL))
            continue;
        if (nSlot < 0 || pSlot->m_nLevel < side.getTower(nSlot)->m_nLevel)
            nSlot = i;
    }
    if (nSlot < 0)
        return advance(side);
    const DataTower* pSlot = side.getTower(nSlot);
    if (side.m_TowerTypes[pSlot->m_nType].m_nCost[pSlot->m_nLevel + 1] > side.getGold())
        return false;
    side.m_UserInputs.queueAtTime(DataUserInput::KIND_UPGRADE, nSlot, 0, side.m_nTurnCounter, 0);
    return true;
}

// Every guild stands at its last level: the menu's upgrade of a guild there is the advance to
// another guild ("Upgrade to Berserkers Guild"), offered at level 4 of the four basic guilds.
bool GuildPolicy::advance(DataGame& side)
{
    struct Advances {
        int nFrom;
        std::array<int, 3> to;
        int nCount;
    };
    static const Advances advances[] = {
        {DataTowerType::WARRIOR, {DataTowerType::BERSERKER, DataTowerType::KNIGHT, 0}, 2},
        {DataTowerType::CAVALRY, {DataTowerType::AMAZON, DataTowerType::PALADIN, 0}, 2},
        {DataTowerType::ARCHER, {DataTowerType::RANGER, DataTowerType::SNIPER, 0}, 2},
        {DataTowerType::MAGE, {DataTowerType::ARCHMAGE, DataTowerType::MAGE_MOON, DataTowerType::MAGE_SUN}, 3},
    };
    // The menu offers an advance when its type is available; the Archmage only while none stands.
    auto offered = [](const DataGame& s, int t) {
        return s.m_TowerTypes[t].m_bAvailable && (t != DataTowerType::ARCHMAGE || !s.hasTowerOfType(t));
    };
    for (int i = 0; i < side.m_Towers.size(); ++i) {
        const DataTower* pSlot = side.getTower(i);
        if (pSlot->m_pObject == nullptr || pSlot->m_nLevel != 4)
            continue;
        for (const Advances& a : advances) {
            if (a.nFrom != pSlot->m_nType)
                continue;
            const int nType = cheapest(side, std::span(a.to.data(), a.nCount), offered);
            if (nType < 0)
                continue;
            if (side.m_TowerTypes[nType].m_nCost[0] <= side.getGold())
                side.m_UserInputs.queueAtTime(DataUserInput::KIND_BUILD, i, nType, side.m_nTurnCounter, 0);
            return true; // waiting for the gold is still the advance's turn
        }
    }
    return false;
}

void GuildPolicy::sellAll(DataGame& side)
{
    for (int i = 0; i < side.m_Towers.size(); ++i) {
        const DataTower* pSlot = side.getTower(i);
        if (pSlot->m_nType >= DataTowerType::HERO_COUNT && pSlot->m_nType != BAROG && pSlot->m_nType != ORRIN &&
            pSlot->m_pObject != nullptr)
            side.m_UserInputs.queueAtTime(DataUserInput::KIND_SELL, i, 0, side.m_nTurnCounter, 0);
    }
}
