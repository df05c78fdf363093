// What the battle state asks of the actors around it: an enemy's actor, a guild slot's actor and
// the battle screen that hosts them. The state owns its records; the screen owns the actors.
#pragma once

#include "BXPoint.h"

class DataGame;
class DataTower;
class DataWalker;
class DataWalkerType;
struct DataArrow;

// Draws and moves one enemy (DataWalker::m_pObject).
class WalkerActor {
public:
    virtual ~WalkerActor() = default;
    // The enemy's point on the map, map pixels.
    virtual BXPoint getPos() const = 0;
    // The damage an arrow or a spell of the given strength will do, armour and resistances
    // applied; booked on the enemy when the projectile leaves.
    virtual int calcArrowDamageReceived(int nDamage) const = 0;
    virtual int calcMagicDamageReceived(int nDamage) const = 0;
    // Aiming offsets from the enemy's point for arrows and for spells.
    virtual BXPoint getDeltaTargetArrow() = 0;
    virtual BXPoint getDeltaTargetMagic() = 0;
    // A magic hit that lands now; true when it killed the enemy.
    virtual bool receiveMagicAttack(DataArrow& bolt, bool bBooked, int nSpell, bool bShow) = 0;
    // A spell cast on this enemy (Armageddon 3034, Meteor Shower 3037) with power in tenths.
    virtual void castSpell(int nSpell, int nPower) = 0;
    // Puts the enemy on point nPathIdx of its path (enemies that enter the path at once).
    virtual void placeOnPath(int nPathIdx) = 0;
};

// The guild on one slot (DataTower::m_pObject); it pays for what it builds.
class TowerActor {
public:
    virtual ~TowerActor() = default;
    virtual void buildTower(int nUnitType, bool bFree) = 0;
    virtual void upgradeTower(bool bFree) = 0;
    virtual void sellTower() = 0;
    virtual void givePotion(int nPotion) = 0;
    // A spell on this slot's units and, through them, the enemies near them; power in tenths.
    virtual void castSpellToAll(int nSpell, int nPower) = 0;
    virtual bool hasFocus() const = 0;
    virtual void removeFocus() = 0;
    virtual void addToSellValue(int nGold) = 0;
    // The enemy is about to be freed: forget every reference to it.
    virtual void notifyWalkerIsGone(const DataWalker* pWalker) = 0;
    // Where unit nUnit (0-2) stands, map pixels.
    virtual BXPoint getUnitPos(int nUnit) const = 0;
    // A knock-back enemy's blow landing at the point.
    virtual void dealSplashDamageWithPush(DataWalker* pWalker, const DataWalkerType& type, int nLevel,
                                          BXPoint point) = 0;
    // The guild is destroyed (a war machine's blast); the slot becomes empty.
    virtual void destroyTower() = 0;
};

// The battle screen as the battle state sees it: actors, sounds, the platform's random numbers.
class BattleHost {
public:
    virtual ~BattleHost() = default;
    // A new actor for the enemy, drawn on layer nDrawLevel (1, or 2 for priority and airborne
    // enemies). Owned by the host; null is allowed for states that are never drawn.
    virtual WalkerActor* createWalkerActor(DataGame& game, DataWalker& walker, int nDrawLevel) = 0;
    // Armageddon through the screen's animation; either pointer may be null.
    virtual void inflictArmageddon(int nPower, DataWalker* pWalker, DataTower* pTower) = 0;
    virtual void playSound(int nSound) = 0;
    virtual void playSound3D(int nX, int nY, int nSound) = 0;
    // Achievement by numeric identifier as text.
    virtual void unlockAchievement(const char* pIdentifier) = 0;
    // The platform's random numbers: cosmetic and lead-in slack only, never replayed.
    virtual int rand(int n) = 0;               // 0..n - 1
    virtual int rand(int nLow, int nHigh) = 0; // inclusive
};
