// GuildPolicy: the simple player of the playthrough, through the battle's command queue.
#include "GuildPolicy.h"

#include "battle/ObjectTower.h"
#include "model/AbilityBits.h"
#include "model/Data.h"
#include "model/DataGame.h"
#include "model/DataHero.h"
#include "model/DataProfile.h"
#include "model/DataTower.h"
#include "model/DataTowerType.h"
#include "model/DataSpecialSpawn.h"
#include "model/DataType.h"
#include "model/DataUserInput.h"
#include "model/DataWalkerType.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>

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

// The kinds of enemy a guild of the unit type strikes, bit k for kind k of GuildPolicy (ground,
// flying, immune): melee and mounted units the ground enemies only, ranged units the fliers too,
// magic every kind.
unsigned strikes(int nType)
{
    switch (ObjectTower::attackClassOf(nType)) {
    case ObjectTower::ATTACK_MELEE:
    case ObjectTower::ATTACK_MOUNTED: return 0x1;
    case ObjectTower::ATTACK_RANGED: return 0x3;
    case ObjectTower::ATTACK_MAGIC: return 0x7;
    default: return 0;
    }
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
    if (!m_bSurveyed)
        survey(side);
    if (m_bEndless && side.m_nCycleCount >= 1) {
        if (!m_bSold)
            sellAll(side);
        m_bSold = true;
        return;
    }
    if (!build(side))
        upgrade(side);
}

void GuildPolicy::survey(const DataGame& side)
{
    static_assert(PATHS == Data::PATH_COUNT);
    m_bSurveyed = true;
    const DataType& types = side.getData()->getTypes();
    std::array<Kinds, PATHS> sent{};
    auto send = [&](int nType, int nPath, long long nCount) {
        if (nType < 0 || nType >= DataWalkerType::TYPE_COUNT || nPath < 0 || nPath >= PATHS)
            return;
        const DataWalkerType& type = types.m_WalkerTypes[nType];
        const int nKind = (type.m_nSpecial & Special::PHYSICAL_IMMUNITY) != 0 ? KIND_IMMUNE
                          : type.m_bFlying                                    ? KIND_FLYING
                                                                              : KIND_GROUND;
        sent[nPath][nKind] += nCount;
        m_Total[nKind] += nCount;
    };
    for (int w = 0; w < side.m_Waves.size(); ++w) {
        const DataWave& wave = *side.getWave(w);
        for (int g = 0; g < wave.m_nSpawnCount; ++g)
            send(wave.m_nWalkerType[g], wave.m_nPath[g], wave.m_nCount[g]);
    }
    for (int i = 0; i < side.m_SpecialSpawns.size(); ++i) {
        const DataSpecialSpawn& spawn = *side.getSpecialSpawn(i);
        if (spawn.m_nKind != DataSpecialSpawn::KIND_FALLING)
            send(spawn.m_nType, spawn.m_nPath, 1);
    }
    // Each road's enemies walk on into the roads it leads to.
    for (int p = 0; p < PATHS; ++p) {
        int nPath = p;
        for (int nStep = 0; nStep < PATHS && nPath >= 0 && nPath < PATHS; ++nStep) {
            for (int k = 0; k < KIND_COUNT; ++k)
                m_Sent[nPath][k] += sent[p][k];
            const UnitPath& path = *side.getData()->getPathPtr(nPath);
            if (path.m_nDestType == UnitPath::DEST_GATE || path.m_nDestParam == nPath)
                break;
            nPath = path.m_nDestParam;
        }
    }
}

const std::vector<long long>& GuildPolicy::reach(const DataGame& side, int nType)
{
    for (const auto& [nKnown, slots] : m_Reach)
        if (nKnown == nType)
            return slots;
    const DataTowerType& type = side.m_TowerTypes[nType];
    const bool bRing = (strikes(nType) & 0x2) != 0;
    const long long r = type.m_nRadius[0];
    const long long m = type.m_nMinRadius;
    std::vector<long long> slots(side.m_Towers.size(), 0);
    for (int i = 0; i < side.m_Towers.size(); ++i) {
        const BXPoint at = side.getTower(i)->m_Pos;
        for (int p = 0; p < PATHS; ++p) {
            long long nWeight = 0;
            for (int k = 0; k < KIND_COUNT; ++k)
                nWeight += (strikes(nType) >> k & 1) != 0 ? m_Sent[p][k] : 0;
            if (nWeight == 0)
                continue;
            const UnitPath& path = *side.getData()->getPathPtr(p);
            long long nPoints = 0;
            for (int n = path.m_nWaitingLimit; n < path.m_nLen; n += POINT_STEP) {
                const long long dx = path.m_nX[n] - at.m_nX;
                const long long dy = path.m_nY[n] - at.m_nY;
                const long long d2 = dx * dx + dy * dy;
                nPoints += bRing ? (d2 >= m * m && d2 <= r * r) : (std::abs(dy) <= 40 && std::abs(dx) <= r);
            }
            slots[i] += nPoints * nWeight;
        }
    }
    m_Reach.emplace_back(nType, std::move(slots));
    return m_Reach.back().second;
}

int GuildPolicy::buildType(const DataGame& side) const
{
    // What the menu of an empty slot offers: the available basic types, and of the embassies
    // only the people whose embassy already stands, if one does.
    static const int buildable[] = {DataTowerType::WARRIOR, DataTowerType::CAVALRY, DataTowerType::ARCHER,
                                    DataTowerType::MAGE,    DataTowerType::ELF,     DataTowerType::DWARF,
                                    DataTowerType::HALFLING, DataTowerType::GNOME,  DataTowerType::LIZARDMAN,
                                    DataTowerType::BABY_OGRE};
    std::vector<int> offered;
    for (int t : buildable) {
        const DataTowerType& type = side.m_TowerTypes[t];
        if (type.m_bAvailable && (type.m_nGroup == 0 || !side.hasTowerOfGroupExclude(type.m_nGroup, t)))
            offered.push_back(t);
    }
    if (offered.empty())
        return -1;
    // Of the cheapest, those that strike the most of what the map sends; of those, the one with
    // the fewest guilds.
    auto cost = [&side](int t) { return side.m_TowerTypes[t].m_nCost[0]; };
    auto struck = [this](int t) {
        long long n = 0;
        for (int k = 0; k < KIND_COUNT; ++k)
            n += (strikes(t) >> k & 1) != 0 ? m_Total[k] : 0;
        return n;
    };
    const int nCost = cost(*std::ranges::min_element(offered, {}, cost));
    std::erase_if(offered, [&](int t) { return cost(t) != nCost; });
    const long long nStruck = struck(*std::ranges::max_element(offered, {}, struck));
    std::erase_if(offered, [&](int t) { return struck(t) != nStruck; });
    return cheapest(side, offered);
}

bool GuildPolicy::build(DataGame& side)
{
    bool bEmpty = false;
    for (int i = 0; i < side.m_Towers.size() && !bEmpty; ++i)
        bEmpty = side.getTower(i)->m_nType == DataTowerType::EMPTY && side.getTower(i)->m_pObject != nullptr;
    if (!bEmpty)
        return false;
    const int nType = buildType(side);
    if (nType < 0 || side.m_TowerTypes[nType].m_nCost[0] > side.getGold())
        return nType >= 0; // waiting for the gold is still the build's turn
    const std::vector<long long>& slots = reach(side, nType);
    int nSlot = -1;
    for (int i = 0; i < side.m_Towers.size(); ++i) {
        const DataTower* pSlot = side.getTower(i);
        if (pSlot->m_nType == DataTowerType::EMPTY && pSlot->m_pObject != nullptr && (nSlot < 0 || slots[i] > slots[nSlot]))
            nSlot = i;
    }
    side.m_UserInputs.queueAtTime(DataUserInput::KIND_BUILD, nSlot, nType, side.m_nTurnCounter, 0);
    return true;
}

int GuildPolicy::cheapest(const DataGame& side, std::span<const int> types)
{
    int nType = -1;
    for (int t : types) {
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
    auto offered = [&side](int t) {
        return side.m_TowerTypes[t].m_bAvailable && (t != DataTowerType::ARCHMAGE || !side.hasTowerOfType(t));
    };
    for (int i = 0; i < side.m_Towers.size(); ++i) {
        const DataTower* pSlot = side.getTower(i);
        if (pSlot->m_pObject == nullptr || pSlot->m_nLevel != 4)
            continue;
        for (const Advances& a : advances) {
            if (a.nFrom != pSlot->m_nType)
                continue;
            std::vector<int> to;
            std::copy_if(a.to.begin(), a.to.begin() + a.nCount, std::back_inserter(to), offered);
            const int nType = cheapest(side, to);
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
