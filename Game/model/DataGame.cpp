// DataGame: set-up, economy, the command queue and the tick, guild-slot queries, attack groups,
// star rating and music phase of one battle.
#include "model/DataGame.h"

#include "battle/BattleActors.h"
#include "BXAssert.h"
#include "model/Data.h"
#include "model/ClampToInt.h"
#include "model/DataArrow.h"
#include "model/DataSpawn.h"
#include "model/DataSpecialSpawn.h"
#include "model/DataStaticImage.h"
#include "model/DataTower.h"
#include "model/DataType.h"
#include "model/DataWalker.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {
// T must be the type the records were created with, because delete needs it to run the right
// destructor. The lists passed here own their records.
template <typename T>
void deleteAll(BXVector& list)
{
    for (int i = 0; i < list.size(); ++i)
        delete list.at<T>(i);
    list.removeAll();
}

// The box is a rectangle, not a circle, and its edges count as near.
bool inNearBox(const BXPoint& a, const BXPoint& b)
{
    const int nDX = a.m_nX - b.m_nX;
    const int nDY = a.m_nY - b.m_nY;
    return nDX >= -DataGame::NEAR_SLOT_DX && nDX <= DataGame::NEAR_SLOT_DX && nDY >= -DataGame::NEAR_SLOT_DY &&
           nDY <= DataGame::NEAR_SLOT_DY;
}

// Sums that would overflow are treated as not moving in the asked direction.
int addUnlessOverflow(int a, int b)
{
    // The sum is formed in 64 bits, where two ints cannot overflow. Returning a unchanged makes
    // the callers' "greater than" or "less than" test fail, so the balance stays as it was.
    const long long n = static_cast<long long>(a) + b;
    if (n > std::numeric_limits<int>::max() || n < std::numeric_limits<int>::min())
        return a;
    return static_cast<int>(n);
}
} // namespace

DataGame::DataGame()
{
    DataTowerType::loadTable(m_TowerTypes);
}

DataGame::~DataGame()
{
    // Actors that outlive the state never look at its records again.
    detachActors();
    // The actors must be detached by now, since removeAllWalkers asserts that no walker still has
    // one.
    removeAllWaves();
    removeAllWalkers();
    removeAllTowers();
    removeAllArrows();
    removeAllStaticImages();
    removeAllSpawnObjects();
}

void DataGame::init(Data* pData)
{
    m_pData = pData;
}

void DataGame::loadTowerData()
{
    DataTowerType::loadTable(m_TowerTypes);
}

// m_nRandomSeed must be set before this call, because the generator is restarted from it at the
// end. Gold, lives and mana are not touched here, nor are the record lists.
void DataGame::initDataForNewMap()
{
    m_nScore = 0;
    m_nAttackingWalkerCount = 0;
    m_nAttackGroup = 0;
    m_nWalkerSerial = 0;
    m_nLastAttackGroupId = -1;
    m_bGuildSold = false;
    m_bLifeLost = false;
    m_nTurnCounter = TURN_PREPARED;
    m_nCycleStart = 0;
    m_nCycleCount = 0;
    m_nCycleHPMultiplier = 1;
    m_nKillGoldCarry = 0;
    m_Random.seed(m_nRandomSeed);
}

namespace {
// 31 bits from two 16-bit draws.
int draw31(BXRandom& random)
{
    // The first draw fills bits 15 to 30 and the second, less its lowest bit, bits 0 to 14. Two
    // draws of 65535 give 2147483647, so the result is never negative. The draws stay in separate
    // statements to fix their order.
    const int nHigh = random.generate();
    const int nLow = random.generate();
    return (nHigh << 15) | (nLow >> 1);
}
} // namespace

int DataGame::drawRandom(int n)
{
    // The value is drawn before n is looked at, so a call with n of 0 still moves the generator
    // on. Moving the draw behind the test would shift every later number of a seeded game.
    const int nValue = draw31(m_Random);
    return n > 0 ? nValue % n : 0;
}

int DataGame::drawRandom(int nLow, int nHigh)
{
    // Unlike the one-argument form, an empty or single-value range uses up no draw.
    if (nHigh <= nLow)
        return nLow;
    // Both ends are included: 3 to 7 gives a span of 5 and results 3, 4, 5, 6 or 7. The span is 64
    // bits wide because the full int range would not fit in an int.
    const long long nSpan = static_cast<long long>(nHigh) - nLow + 1;
    return static_cast<int>(nLow + draw31(m_Random) % nSpan);
}

int DataGame::drawRandomBit(int nMask)
{
    return draw31(m_Random) & nMask;
}

void DataGame::removeAllWaves()
{
    deleteAll<DataWave>(m_Waves);
    deleteAll<DataSpecialSpawn>(m_SpecialSpawns);
    // The two indices point into the lists just emptied; left standing, they would skip the first
    // waves of the next map.
    m_nNextWave = 0;
    m_nNextSpecialSpawn = 0;
}

void DataGame::removeAllWalkers()
{
    for (int i = 0; i < m_Walkers.size(); ++i)
        BX_ASSERT(getWalker(i)->m_pObject == nullptr && "m_pObject == nullptr");
    deleteAll<DataWalker>(m_Walkers);
    // The chain targets are the same walkers, already deleted above, so this list is only emptied.
    m_ChainTargets.removeAll();
}

void DataGame::detachActors()
{
    for (int i = 0; i < m_Walkers.size(); ++i)
        getWalker(i)->m_pObject = nullptr;
    for (int i = 0; i < m_Towers.size(); ++i)
        getTower(i)->m_pObject = nullptr;
}

void DataGame::removeAllTowers()
{
    deleteAll<DataTower>(m_Towers);
    // The queue holds slot indices, which mean nothing once the slots are gone.
    m_FreeHalflingGuildToConstruct.removeAll();
}

void DataGame::removeAllArrows()
{
    deleteAll<DataArrow>(m_Arrows);
    deleteAll<DataArrow>(m_StraightArrows);
    deleteAll<DataArrow>(m_Lightnings);
    deleteAll<DataArrow>(m_Frosts);
    deleteAll<DataArrow>(m_Coins);
    deleteAll<DataArrow>(m_Meteors);
}

void DataGame::removeAllStaticImages()
{
    deleteAll<DataStaticImage>(m_StaticImages);
}

void DataGame::removeAllSpawnObjects()
{
    deleteAll<DataSpawn>(m_SpawnObjects);
}

void DataGame::addTower(DataTower* pTower)
{
    BX_ASSERT(pTower != nullptr);
    m_Towers.add(pTower);
}

void DataGame::addWalker(DataWalker* pWalker)
{
    BX_ASSERT(pWalker != nullptr);
    m_Walkers.add(pWalker);
}

// Only a rise is stored: a zero or negative n, or a sum past the int range, leaves the gold as it
// is. The return value is the balance after the call, not the amount added.
int DataGame::addGold(int n)
{
    const int nNew = addUnlessOverflow(m_nGold, n);
    if (nNew > m_nGold)
        m_nGold = nNew;
    return m_nGold;
}

int DataGame::decGold(int n)
{
    // The smallest int has no positive counterpart, so negating it would overflow; it is taken as
    // 0 instead.
    const int nNew = addUnlessOverflow(m_nGold, n == std::numeric_limits<int>::min() ? 0 : -n);
    if (nNew < m_nGold)
        m_nGold = nNew;
    return m_nGold;
}

int DataGame::addScore(int n)
{
    const int nNew = addUnlessOverflow(m_nScore, n);
    if (nNew > m_nScore)
        m_nScore = nNew;
    return m_nScore;
}

int DataGame::decScore(int n)
{
    int nNew = addUnlessOverflow(m_nScore, n == std::numeric_limits<int>::min() ? 0 : -n);
    // The score stops at zero: taking 50 from 30 leaves 0. The test below then keeps a negative n
    // from raising it.
    if (nNew < 0)
        nNew = 0;
    if (nNew < m_nScore)
        m_nScore = nNew;
    return m_nScore;
}

// m_nHeroSkills[2] works as a percentage on top of nGold. With a skill of 15, a carry of 0 and 7
// gold, r is 105: 8 gold is paid and 5 is carried. Carrying the rest keeps small kills from losing
// their bonus to rounding.
int DataGame::addGoldForKillingEnemy(int nGold)
{
    // Whole coins of the bonus are paid now, the hundredths carried to the next kill.
    long long r = static_cast<long long>(m_nHeroSkills[2]) * nGold + m_nKillGoldCarry;
    long long nPaid = nGold;
    if (r > 99) {
        nPaid += r / 100;
        r %= 100;
    }
    m_nKillGoldCarry = static_cast<int>(r);
    return addGold(static_cast<int>(std::clamp<long long>(nPaid, 0, std::numeric_limits<int>::max())));
}

int DataGame::reduceLive(int n)
{
    // The flag is set whatever n is, even 0, and costs a star in getStarRating.
    m_bLifeLost = true;
    const long long nLeft = static_cast<long long>(m_nLives) - n;
    m_nLives = nLeft < 1 ? 0 : static_cast<int>(std::min<long long>(nLeft, std::numeric_limits<int>::max()));
    return m_nLives;
}

void DataGame::tick()
{
    // Commands run before the counter moves on, so one stamped with turn 100 acts while the
    // counter still reads 100.
    processUserInputs();
    ++m_nTurnCounter;
    // m_nManaRegen is in thousandths of a point, added every fourth turn. A value of 250 gives one
    // point each 16 turns.
    if (m_nTurnCounter % 4 == 0 && m_nManaRegen != 0) {
        m_nManaFraction += m_nManaRegen;
        while (m_nManaFraction > 999) {
            // The fraction is used up even when mana is full. Otherwise it would pile up and
            // refill the mana at once after the next spell.
            m_nManaFraction -= 1000;
            if (m_nMana < m_nMaxMana)
                ++m_nMana;
        }
    }
}

void DataGame::processUserInputs()
{
    while (m_UserInputs.m_nNextIdx < m_UserInputs.size()) {
        const DataUserInput* pInput = m_UserInputs.get(m_UserInputs.m_nNextIdx);
        // A command stamped before the current turn (a replayed record out of order, or one
        // queued by a screen that missed its turn) is carried out now rather than stopping the game.
        if (pInput->m_nTime > m_nTurnCounter)
            break;
        // The index moves on before the command runs, so a command that doUserInput ignores is
        // still used up and cannot hold up the queue.
        ++m_UserInputs.m_nNextIdx;
        doUserInput(*pInput);
    }
    // This comes after the commands, so a guild sold or replaced this turn is seen in its new
    // state before its free neighbours are built.
    if (!m_FreeHalflingGuildToConstruct.isEmpty() && m_nFreeHalflingGuildTime <= m_nTurnCounter)
        constructFreeHalflingGuild();
}

void DataGame::doUserInput(const DataUserInput& input)
{
    // Only slots that exist and have their actor can carry out a command: a command naming any
    // other slot comes from a damaged record and is ignored.
    if (input.m_nTower < 0 || input.m_nTower >= m_Towers.size())
        return;
    DataTower* pSlot = getTower(input.m_nTower);
    TowerActor* pActor = pSlot->m_pObject;
    if (pActor == nullptr)
        return;
    switch (input.m_nKind) {
    case DataUserInput::KIND_BUILD:
        if (input.m_nParam < 0 || input.m_nParam >= DataTowerType::TYPE_COUNT)
            return;
        pActor->buildTower(input.m_nParam, false);
        unlockAchievements(input.m_nTower);
        if ((pSlot->m_nSpecial & Special::FREE_HALFLINGS) != 0) {
            // There is one due time for the whole queue, so another such build postpones the
            // guilds already waiting.
            m_nFreeHalflingGuildTime = m_nTurnCounter + FREE_HALFLING_DELAY;
            // The list stores pointers, so the slot index itself is packed into one;
            // constructFreeHalflingGuild unpacks it. It must never be dereferenced or deleted.
            m_FreeHalflingGuildToConstruct.add(reinterpret_cast<void*>(static_cast<intptr_t>(input.m_nTower)));
        }
        break;
    case DataUserInput::KIND_UPGRADE:
        pActor->upgradeTower(false);
        unlockAchievements(input.m_nTower);
        break;
    case DataUserInput::KIND_SELL:
        pActor->sellTower();
        m_bGuildSold = true;
        break;
    case DataUserInput::KIND_POTION:
        if (input.m_nParam == POTION_HEALING)
            pActor->givePotion(POTION_HEALING);
        break;
    case DataUserInput::KIND_SPELL: {
        // Worked out wide and clamped: spell power and item value are both open-ended.
        const int p = clampToInt(10LL * (static_cast<long long>(m_nSpellPower) * input.m_nParam2 / 100));
        switch (input.m_nParam) {
        case SPELL_HEALING:
            pActor->castSpellToAll(SPELL_HEALING, p);
            m_nMana -= m_nHealingCost;
            break;
        case SPELL_ARMAGEDDON:
            if (m_pHost != nullptr)
                m_pHost->inflictArmageddon(p, nullptr, findTower(DataTowerType::HERO_MAGE));
            m_nMana -= m_nArmageddonCost;
            break;
        case SPELL_METEOR_SHOWER:
            castMeteorShowerToAll(p, true);
            m_nMana -= m_nMeteorShowerCost;
            break;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
}

// One call serves at most one source guild. Entries whose slot no longer holds a halfling guild
// are dropped on the way, and any left behind the served one wait for a later call.
void DataGame::constructFreeHalflingGuild()
{
    BX_ASSERT(m_FreeHalflingGuildToConstruct.size() > 0);
    while (!m_FreeHalflingGuildToConstruct.isEmpty()) {
        const int nSource = static_cast<int>(reinterpret_cast<intptr_t>(m_FreeHalflingGuildToConstruct.get(0)));
        // The entry is taken off before it is checked, so each turn of the loop shortens the queue
        // and the loop must end.
        m_FreeHalflingGuildToConstruct.remove(0);
        if (nSource < 0 || nSource >= m_Towers.size())
            continue;
        DataTower* pSource = getTower(nSource);
        if (pSource->m_nType != DataTowerType::HALFLING)
            continue;
        bool bFirst = true;
        for (int t = m_Towers.size() - 1; t >= 0; --t) {
            DataTower* pSlot = getTower(t);
            if (pSlot->m_nType != DataTowerType::EMPTY || !inNearBox(pSlot->m_Pos, pSource->m_Pos) ||
                pSlot->m_pObject == nullptr)
                continue;
            if (pSlot->m_pObject->hasFocus())
                pSlot->m_pObject->removeFocus();
            pSlot->m_pObject->buildTower(DataTowerType::HALFLING, true);
            // Levels count from 0, so a source at level 2 needs two upgrades after the build to be
            // matched.
            for (int i = 0; i < pSource->m_nLevel; ++i)
                pSlot->m_pObject->upgradeTower(true);
            // However many neighbours are filled, the source gains sell value once and the due
            // time is moved once. If no slot was free, the due time stays past and the next source
            // is served on the next turn.
            if (bFirst) {
                bFirst = false;
                m_nFreeHalflingGuildTime = m_nTurnCounter + FREE_HALFLING_DELAY;
                if (pSource->m_pObject != nullptr)
                    pSource->m_pObject->addToSellValue(38);
            }
        }
        return;
    }
}

void DataGame::unlockAchievements(int nSlot)
{
    // changedProfile is null for a game that is not Data's own m_Game, so such a game unlocks
    // nothing.
    if (nSlot < 0 || nSlot >= m_Towers.size() || changedProfile() == nullptr)
        return;
    const DataTower* pSlot = getTower(nSlot);
    // This needs a guild still at level 0, turn 599 or earlier and a difficulty of 3 or more. Then
    // exactly one archer, one warrior and one mage guild must stand; a second archer guild spoils
    // it, while other types do not matter.
    if (m_bAchievementFirstGuilds && m_nTurnCounter <= 599 && pSlot->m_nLevel == 0 && difficulty() > 2) {
        int nArchers = 0;
        int nWarriors = 0;
        int nMages = 0;
        for (int i = 0; i < m_Towers.size(); ++i) {
            const int nType = getTower(i)->m_nType;
            nArchers += nType == DataTowerType::ARCHER;
            nWarriors += nType == DataTowerType::WARRIOR;
            nMages += nType == DataTowerType::MAGE;
        }
        if (nArchers == 1 && nWarriors == 1 && nMages == 1) {
            if (m_pHost != nullptr)
                m_pHost->unlockAchievement("19243");
            // The flag is cleared even without a host, so the check runs through at most once
            // while nothing sets it again.
            m_bAchievementFirstGuilds = false;
        }
    }
    // Level 5 is the sixth level, since levels count from 0.
    if (m_bAchievementLevel6 && pSlot->m_nLevel == 5) {
        if (m_pHost != nullptr)
            m_pHost->unlockAchievement("19303");
        m_bAchievementLevel6 = false;
    }
}

DataTower* DataGame::findTower(int nUnitType) const
{
    // The search runs from the last slot down, so with several guilds of one type the highest slot
    // is returned.
    for (int i = m_Towers.size() - 1; i >= 0; --i)
        if (getTower(i)->m_nType == nUnitType)
            return getTower(i);
    return nullptr;
}

bool DataGame::hasTowerOfType(int nUnitType) const
{
    return findTower(nUnitType) != nullptr;
}

bool DataGame::hasTowerOfGroupExclude(int nGroup, int nExcludedType) const
{
    for (int i = 0; i < m_Towers.size(); ++i) {
        const int nType = getTower(i)->m_nType;
        // The range test must come before the table lookup, because a slot's type may lie outside
        // the table.
        if (nType >= 0 && nType < DataTowerType::TYPE_COUNT && nType != nExcludedType &&
            m_TowerTypes[nType].m_nGroup == nGroup)
            return true;
    }
    return false;
}

// The first pass sets every typed slot back to its table flags, which also wipes poison lent
// earlier. The second lends it again from the guilds standing now. Merged into one pass, the reset
// of a later slot would erase what an earlier one had just lent it.
void DataGame::calcTowerSpecial()
{
    for (int i = 0; i < m_Towers.size(); ++i) {
        DataTower* pSlot = getTower(i);
        if (pSlot->m_nType < 0 || pSlot->m_nType >= DataTowerType::TYPE_COUNT)
            continue;
        // The level is held to the table's range before it is used as an index.
        const int nLevel = pSlot->m_nLevel < 0 ? 0 : (pSlot->m_nLevel >= DataTowerType::MAX_LEVEL ? DataTowerType::MAX_LEVEL - 1 : pSlot->m_nLevel);
        pSlot->m_nSpecial = m_TowerTypes[pSlot->m_nType].m_nSpecial[nLevel];
        pSlot->m_nSpecial2 = m_TowerTypes[pSlot->m_nType].m_nSpecial2[nLevel];
    }
    for (int s = 0; s < m_Towers.size(); ++s) {
        const DataTower* pSource = getTower(s);
        if (pSource->m_nType < 0 || (pSource->m_nSpecial & Special::PROVIDE_POISON) == 0)
            continue;
        for (int t = 0; t < m_Towers.size(); ++t) {
            DataTower* pSlot = getTower(t);
            // A provider does not lend poison to itself; its own flags come from the table alone.
            if (t == s || !inNearBox(pSlot->m_Pos, pSource->m_Pos))
                continue;
            switch (pSlot->m_nType) {
            case 4: case 5: case 8: case 9: case 11: case 14: case 24:
                pSlot->m_nSpecial |= Special::POISON;
                break;
            default:
                break;
            }
        }
    }
}

void DataGame::destroyTower(int nX, int nY, int nRadius)
{
    const long long r2 = static_cast<long long>(nRadius) * nRadius;
    for (int i = 0; i < m_Towers.size(); ++i) {
        DataTower* pSlot = getTower(i);
        if (pSlot->m_nType == DataTowerType::EMPTY || pSlot->m_pObject == nullptr)
            continue;
        const long long nDX = pSlot->m_Pos.m_nX - nX;
        const long long nDY = pSlot->m_Pos.m_nY - nY;
        const long long d2 = nDX * nDX + nDY * nDY;
        // Squared distances save a root. The test is strict: with radius 5, a slot 3 across and 4
        // down gives 25 against 25 and is spared.
        if (d2 < r2)
            pSlot->m_pObject->destroyTower();
    }
}

void DataGame::dealSplashDamageWithPush(DataWalker* pWalker, const DataWalkerType& type, int nLevel, BXPoint point)
{
    for (int i = 0; i < m_Towers.size(); ++i) {
        DataTower* pSlot = getTower(i);
        if (pSlot->m_nType != DataTowerType::EMPTY && pSlot->m_pObject != nullptr)
            pSlot->m_pObject->dealSplashDamageWithPush(pWalker, type, nLevel, point);
    }
}

// pWalker and pTower name those to be spared; a null spares nobody, since no record in the lists
// is null.
void DataGame::dealArmageddonDamage(int nPower, DataWalker* pWalker, DataTower* pTower)
{
    for (int i = 0; i < m_Towers.size(); ++i) {
        DataTower* pSlot = getTower(i);
        if (pSlot != pTower && pSlot->m_pObject != nullptr)
            pSlot->m_pObject->castSpellToAll(SPELL_ARMAGEDDON, nPower);
    }
    // The spell may kill enemies; the actors remove them later in their own update.
    for (int i = 0; i < m_Walkers.size(); ++i) {
        DataWalker* pTarget = getWalker(i);
        if (pTarget != pWalker && pTarget->m_pObject != nullptr)
            pTarget->m_pObject->castSpell(SPELL_ARMAGEDDON, nPower);
    }
}

// The flag picks one side: walkers when true, as for the player's spell, otherwise the towers. The
// sound plays once for the shower, not per target.
void DataGame::castMeteorShowerToAll(int nPower, bool bOnWalkers)
{
    if (bOnWalkers) {
        for (int i = 0; i < m_Walkers.size(); ++i) {
            DataWalker* pTarget = getWalker(i);
            if (pTarget->m_pObject != nullptr)
                pTarget->m_pObject->castSpell(SPELL_METEOR_SHOWER, nPower);
        }
    } else {
        for (int i = 0; i < m_Towers.size(); ++i) {
            DataTower* pSlot = getTower(i);
            if (pSlot->m_pObject != nullptr)
                pSlot->m_pObject->castSpellToAll(SPELL_METEOR_SHOWER, nPower);
        }
    }
    playSound(58);
}

void DataGame::incAttackingWalkerCount(DataWalker* pWalker)
{
    ++m_nAttackingWalkerCount;
    const int nGroup = pWalker->m_nAttackGroup;
    // Later members of a group already counted stop here. The id comparison catches those added to
    // the list after the clearing loop below ran.
    if (nGroup == -1 || nGroup == m_nLastAttackGroupId)
        return;
    m_nLastAttackGroupId = nGroup;
    ++m_nAttackGroup;
    // Sound 34 is played only for the first group of the battle.
    if (m_nAttackGroup == 1)
        playSound(34);
    // Clearing the group on every listed member keeps it from being counted again, even if another
    // group arrives in between and changes m_nLastAttackGroupId.
    for (int i = 0; i < m_Walkers.size(); ++i) {
        DataWalker* p = getWalker(i);
        if (p->m_nAttackGroup == nGroup)
            p->m_nAttackGroup = -1;
    }
}

void DataGame::addBonusItem(int n)
{
    if (m_pData == nullptr || m_pData->m_nGameMode != Data::GAME_MODE_CAMPAIGN)
        return;
    // An artifact the profile already holds is not offered again; m_nBonusItem then keeps its
    // earlier value.
    if (n == 1 && m_pData->m_Profile.hasArtifact("Regalia of Dominion"))
        return;
    if (n == 2 && m_pData->m_Profile.hasArtifact("Merry Roper's Ale Bottle"))
        return;
    m_nBonusItem = n;
}

bool DataGame::removeWalker(DataWalker* pWalker)
{
    const int nIndex = m_Walkers.find(pWalker);
    if (nIndex < 0)
        return false;
    // Only a walker that has spawned and begun its attack may be removed, as the count lowered
    // below covers just those.
    BX_ASSERT(pWalker->m_nTodo != DataWalker::TODO_NOT_SPAWNED && pWalker->m_nAttackTimeDelay == 0);
    m_Walkers.removeQuick(nIndex);
    --m_nAttackingWalkerCount;
    // References are dropped while the record still exists, and only then is it deleted. After a
    // true result the caller's pointer is dead too.
    notifyWalkerIsGone(pWalker);
    delete pWalker;
    return true;
}

void DataGame::notifyWalkerIsGone(DataWalker* pWalker)
{
    if (m_pHost != nullptr)
        m_pHost->notifyWalkerIsGone(pWalker);
    for (int i = 0; i < m_Towers.size(); ++i) {
        DataTower* pSlot = getTower(i);
        if (pSlot->m_pObject != nullptr)
            pSlot->m_pObject->notifyWalkerIsGone(pWalker);
    }
    // Lightning bolts have struck already and keep their target for the flash.
    for (BXVector* pList : {&m_Arrows, &m_StraightArrows, &m_Meteors, &m_Frosts}) {
        // A shot in flight stays in its list and merely loses its target, so code that moves these
        // shots must expect a null m_pTarget.
        for (int i = 0; i < pList->size(); ++i) {
            DataArrow* pArrow = pList->at<DataArrow>(i);
            if (pArrow->m_pTarget == pWalker)
                pArrow->m_pTarget = nullptr;
        }
    }
    const int nChain = m_ChainTargets.find(pWalker);
    if (nChain >= 0)
        m_ChainTargets.remove(nChain);
}

// The result is the number of turns until the next attack, taken over walkers already listed and
// those still to spawn. It is negative when nothing is to come.
int DataGame::calcAllAttackDelay() const
{
    int nMin = 10000000;
    for (int i = 0; i < m_Walkers.size(); ++i) {
        const DataWalker* p = getWalker(i);
        if (p->m_nTodo == DataWalker::TODO_NOT_SPAWNED) {
            BX_ASSERT(p->m_nAttackTimeDelay > 0);
            // For a walker not yet spawned, m_nPathIdx counts against the delay: a delay of 120
            // with an index of 30 leaves 90 turns.
            const int n = p->m_nAttackTimeDelay - p->m_nPathIdx;
            if (n < nMin)
                nMin = n;
        } else if (p->m_nAttackTimeDelay > 0 && p->m_nAttackTimeDelay < nMin) {
            nMin = p->m_nAttackTimeDelay;
        }
    }
    const bool bWalker = nMin != 10000000;
    const int nUnspawned = calcUnspawnedAttackDelay();
    // A negative nUnspawned means nothing is scheduled or its time has passed, so it must not win
    // the comparison against a walker's delay.
    if (bWalker && nUnspawned >= 0)
        return nMin < nUnspawned ? nMin : nUnspawned;
    if (bWalker)
        return nMin;
    return nUnspawned;
}

int DataGame::calcUnspawnedAttackDelay() const
{
    if (m_nTurnCounter <= 0)
        return -1;
    int nMin = std::numeric_limits<int>::max();
    if (m_nNextWave < m_Waves.size()) {
        const DataWave* pWave = getWave(m_nNextWave);
        // The groups of a wave need not be in time order, so all are compared. A wave at 500 with
        // delays 40 and 20 first attacks at 520; at turn 400 that is 120 turns away.
        for (int g = 0; g < pWave->m_nSpawnCount; ++g) {
            const int n = pWave->m_nAttackTime + pWave->m_nAttackDelay[g];
            if (n < nMin)
                nMin = n;
        }
    }
    if (m_nNextSpecialSpawn < m_SpecialSpawns.size()) {
        const int n = getSpecialSpawn(m_nNextSpecialSpawn)->m_nTime;
        if (n < nMin)
            nMin = n;
    }
    if (nMin == std::numeric_limits<int>::max())
        return -1;
    return nMin - m_nTurnCounter;
}

int DataGame::getStarRating() const
{
    // There is no rating until every wave and special spawn has been used and no spawn object or
    // walker is left.
    if (m_nNextWave < m_Waves.size() || m_nNextSpecialSpawn < m_SpecialSpawns.size() || !m_SpawnObjects.isEmpty() ||
        !m_Walkers.isEmpty())
        return -1;
    static const int base[] = {0, 1, 1, 2, 3, 4, 4};
    const int nDifficulty = difficulty();
    // Difficulty 3 gives 2 stars, or 4 if no guild was sold and no life lost. The highest possible
    // is 6; a difficulty outside the table starts from 0.
    int nStars = nDifficulty >= 0 && nDifficulty < 7 ? base[nDifficulty] : 0;
    if (!m_bGuildSold)
        ++nStars;
    if (!m_bLifeLost)
        ++nStars;
    return nStars;
}

// The track follows the share of the repeat time gone by. With a length of 1000, track 0 plays up
// to turn 399 of the cycle, track 1 up to 749 and track 2 after that. The limits must match those
// in getNextMusicTrackTime.
int DataGame::getMusicTrack() const
{
    const int L = m_nRepeatAdvanceTime;
    const int e = m_nTurnCounter - m_nCycleStart;
    if (e < 2 * L / 5)
        return 0;
    if (e < 3 * L / 4)
        return 1;
    return 2;
}

int DataGame::getNextMusicTrackTime() const
{
    const int L = m_nRepeatAdvanceTime;
    // Looking ten turns ahead passes over a change that is nearly due. With a length of 1000 and a
    // cycle start of 0, turn 395 counts as 405, so the answer is 750 and not 400.
    const int e = m_nTurnCounter - m_nCycleStart + 10;
    if (e < 2 * L / 5)
        return m_nCycleStart + 2 * L / 5;
    if (e < 3 * L / 4)
        return m_nCycleStart + 3 * L / 4;
    if (m_pData != nullptr && m_pData->m_bEndless)
        return m_nCycleStart + L;
    // Without an endless game no further change follows, so the time returned lies far beyond any
    // normal turn.
    return 1000000000;
}

int DataGame::getNormalizedTurnCounter() const
{
    const int nDifficulty = difficulty();
    // Lower difficulties make the clock appear slower: turn 1000 counts as 750 up to difficulty 1
    // and as 800 at 2.
    if (nDifficulty <= 1)
        return m_nTurnCounter * 3 / 4;
    if (nDifficulty == 2)
        return m_nTurnCounter * 4 / 5;
    return m_nTurnCounter;
}

bool DataGame::isMageHeroExists() const
{
    if (m_pData == nullptr || m_pData->m_Profile.m_nActiveHero != 3)
        return false;
    // On map 3 the hero counts only in the extended and freestyle modes; on other maps the mode
    // does not matter.
    if (m_pData->m_nMap == 3)
        return m_pData->m_nGameMode == Data::GAME_MODE_EXTENDED || m_pData->m_nGameMode == Data::GAME_MODE_FREESTYLE;
    return true;
}

DataProfile* DataGame::changedProfile() const
{
    // Only the game held inside Data may change the profile. Any other DataGame gets null, so it
    // can run without leaving a trace there.
    return m_pData != nullptr && this == &m_pData->m_Game ? &m_pData->m_Profile : nullptr;
}

DataTracker& DataGame::tracker()
{
    DataProfile* pProfile = changedProfile();
    // Callers can record without a null check: a game that may not change the profile writes to
    // its own m_IdleTracker instead.
    return pProfile != nullptr ? pProfile->m_Tracker : m_IdleTracker;
}

const DataWalkerType& DataGame::walkerTypeOf(int nType) const
{
    BX_ASSERT(m_pData != nullptr && nType >= 0 && nType < DataWalkerType::TYPE_COUNT);
    return m_pData->getTypes().m_WalkerTypes[nType];
}

UnitPath& DataGame::path(int nPath) const
{
    BX_ASSERT(m_pData != nullptr && nPath >= 0 && nPath < Data::PATH_COUNT);
    return *m_pData->m_pPaths[nPath];
}

int DataGame::difficulty() const
{
    return m_pData != nullptr ? m_pData->m_nDifficulty : 1;
}

// These numbers come from the host and not from m_Random, so m_nRandomSeed does not fix them;
// drawRandom is the seeded source. Without a host the low end is returned.
int DataGame::rand(int nLow, int nHigh) const
{
    if (m_pHost == nullptr)
        return nLow;
    return m_pHost->rand(nLow, nHigh);
}

BattleHost& DataGame::host() const
{
    BX_ASSERT(m_pHost != nullptr);
    return *m_pHost;
}

Data& DataGame::data() const
{
    BX_ASSERT(m_pData != nullptr);
    return *m_pData;
}

int DataGame::randomIn(int nLow, int nHigh) const
{
    // Unlike rand, this requires a host, except when the range is empty or a single value.
    return nHigh <= nLow ? nLow : host().rand(nLow, nHigh);
}

void DataGame::playSound(int nSound) const
{
    if (m_pHost != nullptr)
        m_pHost->playSound(nSound);
}

void DataGame::playSound3D(int nX, int nY, int nSound) const
{
    if (m_pHost != nullptr)
        m_pHost->playSound3D(nX, nY, nSound);
}

// The result is null when no host is set, so a game can run on its records alone and callers must
// allow for a walker without an actor.
WalkerActor* DataGame::createActor(DataWalker& walker, int nDrawLevel)
{
    if (m_pHost == nullptr)
        return nullptr;
    return m_pHost->createWalkerActor(*this, walker, nDrawLevel);
}
