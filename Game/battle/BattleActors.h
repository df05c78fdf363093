// What the battle state asks of the actors around it: an enemy's actor, a guild slot's actor and
// the battle screen that hosts them. The state owns its records; the screen owns the actors.
#pragma once

#include "BXPoint.h"

class BXForm;
class BXImage;
class DataGame;
class DataTower;
class DataWalker;
class DataTowerType;
class DataWalkerType;
class Res;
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

    // What the guilds' target searches ask.
    // Dead, or the projectiles on their way will kill it.
    virtual bool isDying() const = 0;
    virtual bool isFlying() const = 0;
    // Still in the waiting area (or not yet on its path).
    virtual bool isInWaitingPlace() const = 0;
    // Path points left to the end; the smaller, the more dangerous.
    virtual int distanceToGate() const = 0;

    // Hits. Each answers true when the attacker should look for another target (the enemy is
    // dead, dying, or the hit did not engage it).
    virtual bool receiveArrowAttack(DataArrow& arrow) = 0;
    // A guild unit's melee blow; nRage is the unit's rage, (nUnitX, nUnitY) where it stands.
    virtual bool receiveAttack(DataTower* pTower, int nUnit, const DataTowerType& unitType, int nLevel, int nRage,
                               int nUnitX, int nUnitY) = 0;
    // A trap of the slot springing under the enemy, attack in tenths.
    virtual bool receiveTrapAttack(DataTower* pTrapSlot, int nAttack) = 0;
    // A guild unit asks to fight the enemy; true when it now fights that very unit.
    virtual bool notifyIntentToAttack(DataTower* pTower, int nUnit, const DataTowerType& unitType, int nLevel,
                                      int nUnitX) = 0;
    // Hit points lost by an enemy that has just landed (tenths).
    virtual void reduceHP(int nAmount) = 0;

    // Fast-forward of idle time: whether the enemy may be advanced without moving, and one such
    // step (false: it is too near its attack for another).
    virtual bool canDoQuickUpdate() const = 0;
    virtual bool quickUpdate() = 0;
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

    // What an enemy asks of the guild it fights.
    // An enemy's blow on unit nUnit from the enemy standing at nX; true when the fight is over
    // for the enemy (the unit is gone, dead, out of the fight or pushed away). nUnitX receives the
    // unit's x, for the enemy to face it.
    virtual bool receiveAttack(DataWalker* pWalker, int nUnit, const DataWalkerType& type, int nLevel, int nX,
                               int& nUnitX) = 0;
    // How the guild's units fight: 0 melee on foot, 1 ranged, 2 magic, 3 mounted melee, 4 no guild.
    virtual int getAttackClass() const = 0;
    // Heals unit nUnit by 10 x nHP tenths, up to its full health (a vampiric blow).
    virtual void addHP(int nUnit, int nHP) = 0;
    // An enemy projectile's magic hit on unit nUnit, power in tenths.
    virtual void dealMagicDamageToUnit(int nAmount, int nUnit) = 0;
    // The fast-forward step of idle time: poison, regeneration and rage only; nothing moves.
    virtual void quickUpdate() = 0;
};

// The battle screen as the battle state and the actors see it: actors, sounds, voices, vibration,
// the quake, the sprite table and the platform's random numbers.
class BattleHost {
public:
    virtual ~BattleHost() = default;
    // A new actor for the enemy, drawn on layer nDrawLevel (1, or 2 for priority and airborne
    // enemies). Owned by the host; null is allowed for states that are never drawn.
    virtual WalkerActor* createWalkerActor(DataGame& game, DataWalker& walker, int nDrawLevel) = 0;
    // Armageddon through the screen's animation; either pointer may be null.
    virtual void inflictArmageddon(int nPower, DataWalker* pWalker, DataTower* pTower) = 0;
    virtual void playSound(int nSound) = 0;
    // A sound that already plays is not started again.
    virtual void playSoundNoRestart(int nSound) = 0;
    // Positional sounds at map pixels.
    virtual void playSound3D(int nX, int nY, int nSound) = 0;
    // One of the sword-hit sounds.
    virtual void playSoundHitSword(int nX, int nY) = 0;
    // A unit type's voice line of the kind (0 built, 1 selected, 2 upgraded, 3 into battle, 4 last
    // level, 5 a unit died, 6 idle chatter) at map pixels; the host decides whether it plays.
    virtual void playVoice(int nUnitType, int nX, int nY, int nKind) = 0;
    // The death cry of the enemy type's family, where it has one.
    virtual void playDeathVoice(int nWalkerType, int nX, int nY) = 0;
    virtual void vibrate() = 0;
    // Shakes the battle view (a golem landing).
    virtual void shakeMap() = 0;
    // The sprite table the actors take their interface pictures from.
    virtual const Res& getRes() const = 0;
    // Achievement by numeric identifier as text.
    virtual void unlockAchievement(const char* pIdentifier) = 0;
    // The platform's random numbers: cosmetic and lead-in slack only, never replayed.
    virtual int rand(int n) = 0;               // 0..n - 1
    virtual int rand(int nLow, int nHigh) = 0; // inclusive
    virtual int randBit(int nMask) = 0;        // a draw AND nMask

    // What the battle preparation asks: the actor of a guild slot (owned by the host, on pForm;
    // bWithMenu false for the duel opponent's slots, which take no touches), the shared "extra"
    // picture the meteors are drawn from, and the application's in-game snow switch. A host whose
    // states are never drawn may keep these defaults.
    virtual TowerActor* createTowerActor(BXForm* /*pForm*/, DataGame& /*game*/, DataTower& /*slot*/,
                                         bool /*bWithMenu*/, BXImage* /*pInterfaceImage*/,
                                         BXImage* /*pSoldiersImage*/)
    {
        return nullptr;
    }
    virtual BXImage* getExtraImage() { return nullptr; }
    virtual bool isInGameSnow() const { return false; }
    // The enemy record is about to be freed: forget every reference to it.
    virtual void notifyWalkerIsGone(const DataWalker* /*pWalker*/) {}
};
