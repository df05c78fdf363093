// ObjectTower's fights: the melee, ranged and magic blows of its units (chain lightning, frost
// volleys), the blows its units receive, splash with knock-back, spells, healing, potions and a
// unit's death with the hero's breakable items.
#include "battle/ObjectTower.h"

#include "BXAssert.h"
#include "BXVector.h"
#include "model/AbilityBits.h"
#include "model/ClampToInt.h"
#include "model/Data.h"
#include "model/DataArtifact.h"
#include "model/DataGame.h"
#include "model/DataTower.h"
#include "model/DataTowerType.h"
#include "model/DataTowerUnit.h"
#include "model/DataType.h"
#include "model/DataWalker.h"

#include <algorithm>
#include <cstdlib>

namespace {
enum { SOUND_POTION_GIVEN = 42, SOUND_POTION_DRUNK = 53, SOUND_HEALING = 56 };
enum { IMAGE_TOWER_ARROW = 108 };
constexpr int SHOT_LIFT = 40;  // arrows and bolts leave this far above the unit's feet
constexpr int FROST_LIFT = 70;
constexpr int TOWER_POTION_HP = 5000;
constexpr int POTION_DOSES = 5;
constexpr int HEALING_CASTS = 53;
// The same ability bit under a second name. On an enemy's type it makes the guild's resistance
// count along with its armour in receiveAttack().
constexpr uint32_t SPECTRAL_BLOW = Special::RESIST_PIERCING;
enum { ICON_BREAKABLE_A = 20, ICON_BREAKABLE_B = 22 };

bool isMagicCaster(int nType)
{
    return nType == DataTowerType::MAGE || nType == DataTowerType::ARCHMAGE || nType == DataTowerType::HERO_MAGE ||
           nType == DataTowerType::MAGE_SUN || nType == DataTowerType::MAGE_MOON;
}
} // namespace

// Returns false after starting another swing at the same target. It returns true when the target
// or its actor is gone, or when the target's receiveAttack() reports that the exchange is over.
bool ObjectTower::unitDealDamageMelee(int n)
{
    DataTowerUnit& u = unit(n);
    BX_ASSERT(u.m_nTodo == DataTowerUnit::TODO_ATTACK);
    DataWalker* t = u.m_pTarget[0];
    if (t == nullptr || t->m_pObject == nullptr)
        return true;
    const BXPoint p = getUnitPos(n);
    if (!t->m_pObject->receiveAttack(m_pData, n, *m_pType, level(), u.m_nRage, p.m_nX, p.m_nY)) {
        face(n, t->m_pObject->getPos().m_nX);
        setAnim(n, DataTowerType::ANIM_ATTACK);
        return false;
    }
    return true;
}

bool ObjectTower::unitDealDamageRange(int n)
{
    DataTowerUnit& u = unit(n);
    BX_ASSERT(u.m_nTodo == DataTowerUnit::TODO_ATTACK);
    BX_ASSERT(m_pData->m_nType != DataTowerType::MAGE && m_pData->m_nType != DataTowerType::ARCHMAGE);
    const int a = m_pType->m_nAttack[level()];
    // Bit 4 marks the arrow as poisoned.
    const unsigned nFlags = (m_pData->m_nSpecial & Special::POISON) != 0 ? 4u : 0u;
    const BXPoint p = getUnitPos(n);
    const int x = p.m_nX;
    const int y = p.m_nY - SHOT_LIFT;
    const int nType = m_pData->m_nType;
    if (nType == DataTowerType::ARCHER) {
        if (u.m_pTarget[0] != nullptr)
            m_pDataGame->addArrow(x, y, a, u.m_pTarget[0], IMAGE_TOWER_ARROW, nFlags);
    } else if (nType == DataTowerType::RANGER || nType == 13) {
        // These guilds shoot one arrow at each of up to three targets. A lone target takes half as
        // much again: an attack of 41 becomes 123 / 2 = 61.
        int nTargets = 0;
        for (DataWalker* t : u.m_pTarget)
            nTargets += t != nullptr;
        const int nAttack = nTargets == 1 ? clampToInt(3LL * a / 2) : a;
        for (DataWalker* t : u.m_pTarget)
            if (t != nullptr)
                m_pDataGame->addArrow(x, y, nAttack, t, IMAGE_TOWER_ARROW, nFlags);
    } else {
        // The remaining ranged types hold a single target and shoot a straight arrow, which is
        // also given the position of the building.
        BX_ASSERT(u.m_pTarget[1] == nullptr && u.m_pTarget[2] == nullptr);
        if (u.m_pTarget[0] != nullptr)
            m_pDataGame->addStraightArrow(m_pData->m_Pos.m_nX, m_pData->m_Pos.m_nY, x, y, a, u.m_pTarget[0],
                                          IMAGE_TOWER_ARROW, nFlags);
    }
    // The next targets are sought right after the shot. False means that some were found and the
    // attack goes on.
    return !findEnemyToAttackRange(n, ATTACK_TYPE_REGULAR);
}

bool ObjectTower::unitDealDamageMagic(int n)
{
    DataTowerUnit& u = unit(n);
    BX_ASSERT(u.m_nTodo == DataTowerUnit::TODO_ATTACK);
    // The Sun and Moon towers are magic guilds too: they cast the Mage's bolt with their own power.
    BX_ASSERT(isMagicCaster(m_pData->m_nType));
    BX_ASSERT(u.m_pTarget[1] == nullptr && u.m_pTarget[2] == nullptr);
    // The target is gone: this blow casts nothing. The next enemy found puts the animation three
    // ticks short of its end, so the bolt at it comes then.
    if (u.m_pTarget[0] == nullptr) {
        if (!findEnemyToAttackMagic(n, ATTACK_TYPE_AGAIN))
            return true;
        return !findEnemyToAttackMagic(n, ATTACK_TYPE_REGULAR);
    }
    // Kind 0 is the plain bolt and -1 means no spell. Only the Hero Mage can fill both places, so
    // it may cast twice in one blow, while the Sun and Moon towers keep the plain bolt.
    int kinds[2] = {0, -1};
    if (m_pData->m_nType == DataTowerType::ARCHMAGE) {
        kinds[0] = m_pDataGame->m_nArchmageAttack;
    } else if (m_pData->m_nType == DataTowerType::HERO_MAGE) {
        kinds[0] = m_pDataGame->m_nHeroMageAttack;
        kinds[1] = m_pDataGame->m_nHeroMageAttack2;
    }
    const int P = m_pType->m_nAttack[level()];
    const BXPoint p = getUnitPos(n);
    const int x = p.m_nX;
    const int y = p.m_nY - SHOT_LIFT;
    for (const int nKind : kinds) {
        if (nKind < 0)
            continue;
        // The target is read again for each spell, because the first one may have killed it. The
        // second spell is then dropped.
        DataWalker* t = u.m_pTarget[0];
        if (t == nullptr || t->m_pObject == nullptr)
            break;
        // The list of struck enemies belongs to the battle state and is shared by all guilds, so
        // it is emptied before each spell. Leftovers would be passed over as already struck.
        m_pDataGame->m_ChainTargets.removeAll();
        // Kinds 1 to 3 are chain lightning: each step up gives weaker bolts but one more
        // generation of jumps. With an attack of 200, kind 2 strikes the target for 160 and each
        // jump for 80, at depth 1.
        if (nKind >= 1 && nKind <= 3) {
            static const int percent[] = {90, 80, 72};
            const int pw = clampToInt(static_cast<long long>(percent[nKind - 1]) * P / 100);
            // The target enters the list first, so that no jump comes back to it.
            m_pDataGame->m_ChainTargets.add(t);
            unitDealChainLightiningNew(n, t, m_pDataGame->m_ChainTargets, pw / 2, nKind - 1);
            // The jumps are cast before the main bolt and may already have removed the target, so
            // the pointer is tested again instead of using t.
            if (u.m_pTarget[0] != nullptr)
                m_pDataGame->addLightning(m_pData, x, y, pw, u.m_pTarget[0], true);
        } else if (nKind >= 4 && nKind <= 7) {
            // Kinds 4 to 7 are frost volleys with a percentage of the attack per shard and a
            // number of shards. With an attack of 200, kind 5 sends 8 shards of (20 * 200 + 50) /
            // 100 = 40.
            static const int factor[] = {30, 20, 16, 12};
            static const int count[] = {4, 8, 12, 18};
            const int pw = clampToInt((static_cast<long long>(factor[nKind - 4]) * P + 50) / 100);
            unitDealMultiFrost(n, t, m_pDataGame->m_ChainTargets, pw, count[nKind - 4]);
        } else {
            m_pDataGame->addLightning(m_pData, x, y, P, t, true);
        }
    }
    // Emptied again so that the shared list holds no enemies between blows.
    m_pDataGame->m_ChainTargets.removeAll();
    return !findEnemyToAttackMagic(n, ATTACK_TYPE_REGULAR);
}

// Each struck enemy passes the lightning on to at most two more, and those do the same while
// nDepth lasts. Depths 0, 1 and 2 give up to 2, 6 and 14 jumps. The power stays the same from jump
// to jump.
void ObjectTower::unitDealChainLightiningNew(int n, DataWalker* pOrigin, BXVector& struck, int nPower, int nDepth)
{
    BX_ASSERT(unit(n).m_nTodo == DataTowerUnit::TODO_ATTACK);
    BX_ASSERT(pOrigin);
    if (pOrigin->m_pObject == nullptr)
        return;
    // The origin's position is copied before any bolt is cast, so that both jumps start from the
    // same point even if the origin dies meanwhile.
    const BXPoint o = pOrigin->m_pObject->getPos();
    const BXPoint d = pOrigin->m_pObject->getDeltaTargetMagic();
    const int ox = o.m_nX + d.m_nX;
    const int oy = o.m_nY + d.m_nY;
    DataWalker* taken[2] = {nullptr, nullptr};
    // Both enemies are chosen and listed before either branch goes deeper. Otherwise the first
    // branch could take the enemy meant for the second.
    for (DataWalker*& pTaken : taken) {
        pTaken = getNextStruck(struck, BXPoint(ox, oy), nullptr, false);
        if (pTaken == nullptr)
            break;
        struck.add(pTaken);
    }
    for (DataWalker* j : taken) {
        if (j == nullptr)
            break;
        // The deeper jumps are cast before the one that leads to them, since j must still have its
        // actor to serve as their origin.
        if (nDepth > 0)
            unitDealChainLightiningNew(n, j, struck, nPower, nDepth - 1);
        // An earlier jump may have killed it: its actor then forgot it in the struck list.
        if (struck.find(j) >= 0 && j->m_pObject != nullptr)
            m_pDataGame->addLightning(m_pData, ox, oy, nPower, j, false);
    }
}

DataWalker* ObjectTower::getNextStruck(const BXVector& struck, const BXPoint& c, const DataWalker* pAlways,
                                       bool bLeast) const
{
    // Distances are compared as squares in 64 bits, which avoids both a root and an overflow. The
    // edge counts as inside: with a radius of 100, an enemy 60 across and 80 down gives 10000 and
    // is taken.
    const long long R = m_pType->m_nRadius[level()];
    DataWalker* pBest = nullptr;
    for (int i = m_pDataGame->m_Walkers.size() - 1; i >= 0; --i) {
        DataWalker* w = m_pDataGame->getWalker(i);
        // This test comes before getPos(), which needs the enemy's actor.
        if (!searchable(w) || struck.find(w) >= 0)
            continue;
        const BXPoint e = w->m_pObject->getPos();
        const long long dx = e.m_nX - c.m_nX;
        const long long dy = e.m_nY - c.m_nY;
        if ((w == pAlways || dx * dx + dy * dy <= R * R) && betterByArmour(w, pBest, bLeast))
            pBest = w;
    }
    return pBest;
}

// First gathers up to nCount different enemies, the least armoured first, then deals the shards
// out among them. The unit's own target may be chosen even when it has left the radius.
void ObjectTower::unitDealMultiFrost(int n, DataWalker* pTarget, BXVector& struck, int nPower, int nCount)
{
    BX_ASSERT(unit(n).m_nTodo == DataTowerUnit::TODO_ATTACK);
    if (pTarget == nullptr)
        return;
    const BXPoint p = getUnitPos(n);
    while (struck.size() < nCount) {
        DataWalker* pBest = getNextStruck(struck, p, pTarget, true);
        if (pBest == nullptr)
            break;
        struck.add(pBest);
    }
    const int nSize = struck.size();
    // All nCount shards fly even when there are fewer enemies, going round the list. With 8 shards
    // and 3 enemies they get 3, 3 and 2. The test of nSize keeps the remainder below from dividing
    // by zero.
    for (int k = 0; k < nCount && nSize > 0; ++k) {
        DataWalker* w = struck.at<DataWalker>(k % nSize);
        m_pDataGame->addFrost(p.m_nX, p.m_nY - FROST_LIFT, nPower, w, host().rand(360), true);
    }
}

// Returns true when the unit cannot be struck, has just died or was knocked back, and false when
// the fight goes on. nUnitX is set only if the unit could be struck, so the caller has to give it
// a value beforehand.
bool ObjectTower::receiveAttack(DataWalker* pWalker, int n, const DataWalkerType& type, int /*nLevel*/, int nX,
                                int& nUnitX)
{
    if (m_pType == nullptr || n < 0 || n >= unitCount())
        return true;
    DataTowerUnit& u = unit(n);
    if (u.m_nTodo < DataTowerUnit::TODO_WALK_TO_POINT)
        return true;
    const BXPoint p = getUnitPos(n);
    nUnitX = p.m_nX;
    // Armour and resistance are summed in 64 bits and clamped afterwards, so that large table
    // values cannot overflow.
    long long nArmor = m_pType->m_nArmor[level()];
    if ((type.m_nSpecial & SPECTRAL_BLOW) != 0)
        nArmor += m_pType->m_nResist[level()];
    const int d = DataGame::calcDamage(pWalker->m_nAttack, clampToInt(nArmor));
    if (m_nAttackClass == ATTACK_MELEE)
        host().playSoundHitSword(p.m_nX, p.m_nY);
    const uint32_t nSpecial = m_pData->m_nSpecial;
    // Only the strongest rage ability counts: a guild with both ALPHA_RAGE and RAGE gains 200, not
    // 250. Rage grows with each blow received, even one that the armour stops entirely.
    if (nSpecial != 0) {
        if ((nSpecial & Special::ALPHA_RAGE) != 0)
            u.m_nRage += 200;
        else if ((nSpecial & Special::TRUE_RAGE) != 0)
            u.m_nRage += 100;
        else if ((nSpecial & Special::RAGE) != 0)
            u.m_nRage += 50;
    }
    bool bResult = false;
    bool bPushed = false;
    if (type.m_nSpecial != 0) {
        // Poison goes before knock-back, so an enemy type with both abilities only poisons. That
        // holds even when the guild is immune.
        if ((type.m_nSpecial & Special::POISON) != 0) {
            if ((nSpecial & Special::POISON_IMMUNITY) == 0)
                u.m_nPoison += 40;
        } else if ((type.m_nSpecial & Special::KNOCKBACK) != 0) {
            // The unit is pushed away from the attacker: to the left when it stands left of nX.
            pushUnitBack(n, p.m_nX < nX);
            bResult = true;
            bPushed = true;
        }
    }
    if (d > 0) {
        const int nMax = m_pType->m_nHP[level()];
        // Blocking reduces a blow to 1 as long as the unit has its full hit points. At 500 of 500
        // a blow of 120 leaves 499, and the next one counts in full.
        const int nDamage = (m_pData->m_nSpecial2 & Special2::BLOCKING) != 0 && u.m_nHP >= nMax ? 1 : d;
        if (dealDamageToUnit(n, nDamage, pWalker->m_nSerial)) {
            // The push may have begun above in this same blow. A dead unit walks home, so it must
            // not go on sliding.
            u.m_nPushed = 0;
            return true;
        }
    }
    m_nShowUnitHP[n] = SHOW_HP_TICKS;
    // A unit struck while it walks or stands turns on its attacker. One already fighting keeps its
    // target, and one just pushed is left to finish the push.
    if (u.m_nTodo != DataTowerUnit::TODO_ATTACK && !bPushed) {
        u.m_nTodo = DataTowerUnit::TODO_ATTACK;
        u.m_pTarget[0] = pWalker;
        u.m_pTarget[1] = u.m_pTarget[2] = nullptr;
        setAnim(n, DataTowerType::ANIM_ATTACK);
        face(n, nX);
    }
    return bResult;
}

// Splash reaches melee guilds alone. Each unit is tested on its own by the overload below.
void ObjectTower::dealSplashDamageWithPush(DataWalker* pWalker, const DataWalkerType& type, int nLevel, BXPoint point)
{
    if (m_pType == nullptr || m_nAttackClass != ATTACK_MELEE)
        return;
    for (int n = 0; n < unitCount(); ++n)
        dealSplashDamageWithPush(n, pWalker, type, nLevel, point);
}

void ObjectTower::dealSplashDamageWithPush(int n, DataWalker* pWalker, const DataWalkerType& type, int nLevel,
                                           BXPoint point)
{
    if (unit(n).m_nTodo < DataTowerUnit::TODO_WALK_TO_POINT)
        return;
    const BXPoint p = getUnitPos(n);
    const int dx = p.m_nX - point.m_nX;
    // The area reaches 80 pixels ahead of the point and 10 behind it, on the side the enemy faces.
    // With m_bFacing set and the point at 300, units from 290 to 380 are struck, if within 20
    // pixels up or down.
    const bool bInFront = pWalker->m_bFacing ? dx >= -10 && dx <= 80 : dx >= -80 && dx <= 10;
    if (std::abs(p.m_nY - point.m_nY) > 20 || !bInFront)
        return;
    // receiveAttack() demands a place for the unit's x, but splash has no use for it or for the
    // result.
    int nUnitX = 0;
    receiveAttack(pWalker, n, type, nLevel, point.m_nX, nUnitX);
}

void ObjectTower::dealMagicDamageToUnit(int nAmount, int n)
{
    if (m_pType == nullptr || n < 0 || n >= unitCount() || unit(n).m_nTodo < DataTowerUnit::TODO_WALK_TO_POINT)
        return;
    // Magic damage is reduced by armour and resistance together, and the killer -1 below names no
    // enemy.
    const long long nArmor = static_cast<long long>(m_pType->m_nArmor[level()]) + m_pType->m_nResist[level()];
    const int d = DataGame::calcDamage(nAmount, clampToInt(nArmor));
    if (d > 0 && dealDamageToUnit(n, d, -1))
        unit(n).m_nPushed = 0;
    m_nShowUnitHP[n] = SHOW_HP_TICKS;
}

void ObjectTower::castSpellToAll(int nSpell, int nPower)
{
    if (m_pType == nullptr)
        return;
    // The count is taken once, because a death can lead through checkIndustrious() to an upgrade
    // in the middle of a loop. A unit added that way is not touched by this spell.
    const int nCount = unitCount();
    switch (nSpell) {
    case DataGame::SPELL_ARMAGEDDON:
        for (int n = 0; n < nCount; ++n) {
            if (unit(n).m_nTodo < DataTowerUnit::TODO_WALK_TO_POINT)
                continue;
            // Armageddon is weighed against armour alone, unlike dealMagicDamageToUnit(), which
            // adds the resistance.
            const int d = DataGame::calcDamage(nPower, m_pType->m_nArmor[level()]);
            if (d >= 1 && dealDamageToUnit(n, d, -1))
                unit(n).m_nPushed = 0;
            else
                m_nShowUnitHP[n] = SHOW_HP_TICKS;
        }
        break;
    case DataGame::SPELL_METEOR_SHOWER:
        for (int n = 0; n < nCount; ++n)
            m_pDataGame->addMeteor(this, n, nPower);
        break;
    case DataGame::SPELL_HEALING:
        // A guild without units (the Gnome embassy) has nothing to share the healing among.
        if (nCount == 0)
            break;
        // The power is shared among all units and rounded up: 100 among three gives (3 - 1 + 100)
        // / 3 = 34 each. The share of a unit that cannot be healed is lost, not passed on.
        for (int n = 0; n < nCount; ++n)
            castHealing(n, clampToInt((static_cast<long long>(nCount) - 1 + nPower) / nCount));
        break;
    default:
        break;
    }
}

bool ObjectTower::isHealable(int n) const
{
    BX_ASSERT(m_pType);
    const DataTowerUnit& u = unit(n);
    return m_pType->m_nHP[level()] > 0 && u.m_nTodo >= DataTowerUnit::TODO_WALK_TO_POINT && u.m_nHP > 0;
}

void ObjectTower::raiseHP(int n, long long nAmount)
{
    DataTowerUnit& u = unit(n);
    // The sum is made in 64 bits before the cap is applied, so a huge amount ends at the most and
    // does not overflow.
    u.m_nHP = static_cast<int>(std::min<long long>(u.m_nHP + nAmount, m_pType->m_nHP[level()]));
}

void ObjectTower::castHealing(int n, int nAmount)
{
    if (!isHealable(n))
        return;
    m_nShowCastedSpellAnimation[n] = 0;
    host().playSound3D(m_pData->m_Pos.m_nX, m_pData->m_Pos.m_nY, SOUND_HEALING);
    // The cast is counted only for a unit that lacks hit points, so this test must come before
    // they are raised.
    if (unit(n).m_nHP < m_pType->m_nHP[level()])
        m_pDataGame->tracker().trackCast(HEALING_CASTS);
    raiseHP(n, nAmount);
}

void ObjectTower::addHP(int n, int nHP)
{
    if (isHealable(n))
        raiseHP(n, 10LL * nHP);
}

// Returns true when the unit died. A survivor may drink a potion at once. The dead unit's record
// is not removed: it is sent inside and waits there for RESPAWN_TIME.
bool ObjectTower::dealDamageToUnit(int n, int nDamage, int nKillerSerial)
{
    DataTowerUnit& u = unit(n);
    u.m_nHP -= nDamage;
    if (u.m_nHP > 0) {
        checkPotion(n, nDamage);
        return false;
    }
    const int nType = m_pData->m_nType;
    // The profile is asked for on every death, but only hero guilds have items to break, and
    // without a profile that step is skipped.
    DataProfile* pProfile = m_pDataGame->changedProfile();
    if (nType >= 0 && nType < DataTowerType::HERO_COUNT && pProfile != nullptr) {
        DataHero& hero = pProfile->m_Heroes[nType];
        DataArtifact* pSlot3 = &hero.m_Items[3];
        DataArtifact* pSlot4 = &hero.m_Items[4];
        auto worn = [&](int nIcon) { return pSlot3->m_nIcon == nIcon || pSlot4->m_nIcon == nIcon; };
        const bool bA = worn(ICON_BREAKABLE_A);
        const bool bB = worn(ICON_BREAKABLE_B);
        // An item breaks only when exactly one of the two kinds is worn. With both kinds worn,
        // neither breaks.
        if (bA != bB) {
            const int nIcon = bA ? ICON_BREAKABLE_A : ICON_BREAKABLE_B;
            // When both slots hold the same kind, the one in slot 4 breaks and the other is left.
            DataArtifact* pItem = pSlot4->m_nIcon == nIcon ? pSlot4 : pSlot3;
            if (nIcon == ICON_BREAKABLE_A)
                pItem->setBroken(225, 22);
            else
                pItem->setBroken(227, 11);
        }
    }
    u.m_nTodo = DataTowerUnit::TODO_GO_INSIDE;
    // The killer is remembered because the unit's later searches leave that enemy out.
    // adjustTowerUnitCount() clears it for units inside.
    u.m_nKillerSerial = nKillerSerial;
    u.m_nTodoParam1 = u.m_nSide;
    u.m_nTodoParam2 = 0;
    u.m_nTodoParam3 = 0;
    u.m_nTodoParam4 = 0;
    u.m_nTodoParam5 = RESPAWN_TIME;
    u.m_nHP = 0;
    u.m_pTarget[0] = u.m_pTarget[1] = u.m_pTarget[2] = nullptr;
    setAnim(n, DataTowerType::ANIM_WALK);
    // The value -1 stops the potion and spell animations, which would otherwise go on over the
    // unit walking home.
    m_nShowDrinkPotionAnimation[n] = -1;
    m_nShowCastedSpellAnimation[n] = -1;
    m_nShowUnitHP[n] = 0;
    playVoice(VOICE_DIED);
    // This comes last, when the unit's own state is complete, because an upgrade gives the units
    // new orders. It can also raise the level, so callers should not rely on a level() read before
    // the blow.
    checkIndustrious();
    return true;
}

void ObjectTower::givePotion(int nPotion)
{
    if (m_pType == nullptr)
        return;
    // Doses of the same kind add up: 3 left and 5 new make 8. Another kind replaces the old one,
    // and its remaining doses are lost.
    if (m_pData->m_nPotionKind == nPotion) {
        m_pData->m_nPotionQty += POTION_DOSES;
    } else {
        m_pData->m_nPotionKind = nPotion;
        m_pData->m_nPotionQty = POTION_DOSES;
    }
    host().playSound(SOUND_POTION_GIVEN);
    // Units that are already weak drink at once, without waiting for the next blow.
    for (int n = 0; n < unitCount(); ++n)
        checkPotion(n, 0);
}

// Lets unit n drink from the guild's common stock when it is weak. Kind 0 means no potion, and any
// other kind must come with at least one dose. Only the healing kind is drunk here, by living
// units out of the building.
void ObjectTower::checkPotion(int n, int nDamage)
{
    if (m_pData->m_nPotionKind == 0)
        return;
    BX_ASSERT(m_pType);
    BX_ASSERT(m_pData->m_nPotionQty > 0);
    DataTowerUnit& u = unit(n);
    const int M = m_pType->m_nHP[level()];
    if (m_pData->m_nPotionKind != DataGame::POTION_HEALING || M <= 0 ||
        u.m_nTodo < DataTowerUnit::TODO_WALK_TO_POINT || u.m_nHP <= 0)
        return;
    // The unit drinks at a quarter of its most, or earlier if another blow like the last would
    // leave it 100 or less. With a most of 2000, a blow of 300 gives max(400, 500) = 500, and a
    // blow of 700 gives 800.
    const int T = std::max(nDamage + 100, M / 4);
    // One dose may not be enough for a strong unit. With a most of 30000 the threshold is at least
    // 7500, so a unit at 1000 goes to 6000, is still below it, and drinks again to reach 11000.
    while (u.m_nHP <= T) {
        m_nShowDrinkPotionAnimation[n] = 0;
        host().playSound3D(m_pData->m_Pos.m_nX, m_pData->m_Pos.m_nY, SOUND_POTION_DRUNK);
        u.m_nHP = static_cast<int>(std::min<long long>(static_cast<long long>(u.m_nHP) + TOWER_POTION_HP, M));
        // The kind is cleared along with the last dose, which keeps the rule asserted above.
        if (--m_pData->m_nPotionQty == 0)
            m_pData->m_nPotionKind = 0;
        // The test for full hit points is needed because the threshold can exceed the unit's most.
        // With a most of 120 and a blow of 50 it is 150, and a full unit would go on to drink the
        // whole stock.
        if (u.m_nHP == M || m_pData->m_nPotionKind == 0)
            break;
    }
}
