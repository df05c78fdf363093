// The actor of one guild slot: draws the building site or the guild, carries out builds,
// advances, upgrades, sales and destruction, keeps the sell value, makes the trap, plays the
// guild's voices, and runs its units (their walking, searches and fights).
#pragma once

#include "BXObject.h"
#include "BXPoint.h"
#include "BXRect.h"
#include "battle/BattleActors.h"

class BattleHost;
class BXForm;
class BXGraphics;
class BXImage;
class BXVector;
class Data;
class DataGame;
class DataTower;
class DataTowerType;
class DataWalker;
class DataWalkerType;
class ObjectTrap;
class TowerUI;
class WalkerActor;
struct DataTowerUnit;

class ObjectTower : public BXObject, public TowerActor {
public:
    enum { DRINK_DURATION = 5, SPELL_DURATION = 5 };
    enum { ATTACK_MELEE = 0, ATTACK_RANGED = 1, ATTACK_MAGIC = 2, ATTACK_MOUNTED = 3, ATTACK_NONE = 4 };
    enum { ATTACK_TYPE_REGULAR = 91, ATTACK_TYPE_FIRST = 92, ATTACK_TYPE_AGAIN = 93 };
    enum { VOICE_BUILT = 0, VOICE_SELECTED = 1, VOICE_UPGRADED = 2, VOICE_BATTLE = 3, VOICE_LAST_LEVEL = 4,
           VOICE_DIED = 5, VOICE_CHATTER = 6 };
    static constexpr int UNITS = 3;
    static constexpr int STEP_OUT_DELAY = 30;     // ticks from a build to the units stepping out
    static constexpr int REFRESH_TIME = 150;      // ticks from an upgrade to the units stepping out again
    static constexpr int RESPAWN_TIME = 300;      // ticks from a unit's death to its stepping out
    static constexpr int SHOW_HP_TICKS = 90;
    static constexpr int SOUND_MENU_CLOSED = 35; // the focus left with nothing chosen

    // The actor of the slot; the slot, the battle state, the menu (may be null until the guild
    // menu exists) and the sheets are borrowed. A slot holding a guild already (a preset of the
    // map) sends its units out as after a build.
    ObjectTower(BXForm* pForm, DataGame* pDataGame, DataTower* pTower, TowerUI* pTowerUI, BXImage* pUIImage,
                BXImage* pUnitImage);

    void onDraw(BXGraphics* pGraphics, int x, int y, int nLayer) override;
    bool onUpdate(int nElapsed) override;
    void onFocus(bool bGained) override;
    int onMouseDown(int x, int y, bool bAct) override;
    void getPos(int& x, int& y) override;

    // TowerActor.
    void buildTower(int nUnitType, bool bFree) override;
    void upgradeTower(bool bFree) override;
    void sellTower() override;
    void destroyTower() override;
    void givePotion(int nPotion) override;
    void castSpellToAll(int nSpell, int nPower) override;
    bool hasFocus() const override { return isInFocus(); }
    void removeFocus() override { BXObject::removeFocus(); }
    void addToSellValue(int nGold) override { m_nSellAdjust += nGold; }
    void notifyWalkerIsGone(const DataWalker* pWalker) override;
    BXPoint getUnitPos(int nUnit) const override;
    void dealSplashDamageWithPush(DataWalker* pWalker, const DataWalkerType& type, int nLevel, BXPoint point) override;
    bool receiveAttack(DataWalker* pWalker, int nUnit, const DataWalkerType& type, int nLevel, int nX,
                       int& nUnitX) override;
    int getAttackClass() const override { return m_nAttackClass; }
    void addHP(int nUnit, int nHP) override;
    void dealMagicDamageToUnit(int nAmount, int nUnit) override;
    void quickUpdate() override;

    // The attack class (ATTACK_*) of a guild of the unit type; ATTACK_NONE for an empty slot (-1).
    static int attackClassOf(int nUnitType);

    int getSellValue() const;
    // The units' rage for the info panel ("12/-/40"); the area holds at least 16 bytes.
    void getAngryStat(char* pText) const;
    void getKillForUpgradeStat(int& nKills, int& nNeeded) const;
    // The level's unit count, 0 for an empty slot.
    int unitCount() const;

    // Units: one tick, walking, rally points, strolls, knock-back, the chase and the searches.
    void onUpdateUnit(int n);
    void moveTo(int n, int nSide, int nBranch, int nIdx);
    void setAnim(int n, int nAnim);
    void walkToDefaultPosition(int n);
    bool isAtDefaultPosition(int n) const;
    bool setToWalkRandom(int n, int nDistance);
    void pushUnitBack(int n, bool bToLeft);
    void chase(int n, DataWalker* pWalker);
    bool findEnemyToAttackMelee(int n);
    bool findEnemyToAttackRange(int n, int nKind);
    bool findEnemyToAttackMagic(int n, int nKind);
    bool findEnemyThatAttackMage(int n);
    DataWalker* getWalkerToAttackMelee(int n) const;
    DataWalker* getWalkerToChaseMelee(int n) const;
    // Industrious guilds: upgrades paid from kill points while they last.
    void checkIndustrious();

    // Combat.
    bool unitDealDamageMelee(int n);
    bool unitDealDamageRange(int n);
    bool unitDealDamageMagic(int n);
    void unitDealChainLightiningNew(int n, DataWalker* pOrigin, BXVector& struck, int nPower, int nDepth);
    void unitDealMultiFrost(int n, DataWalker* pTarget, BXVector& struck, int nPower, int nCount);
    void dealSplashDamageWithPush(int n, DataWalker* pWalker, const DataWalkerType& type, int nLevel, BXPoint point);
    bool dealDamageToUnit(int n, int nDamage, int nKillerSerial);
    void castHealing(int n, int nAmount);
    void checkPotion(int n, int nDamage);

    BXImage* m_pUIImage;            // borrowed: the interface sheet
    BXImage* m_pUnitImage;          // borrowed: the units' frames
    DataTower* m_pData;             // borrowed: the slot record, owned by the battle state
    DataGame* m_pDataGame;          // borrowed
    TowerUI* m_pTowerUI;            // borrowed: the guild menu, null until it exists
    DataTowerType* m_pType = nullptr; // the guild's type in the battle's tables, null when empty
    ObjectTrap* m_pTrap = nullptr;  // borrowed: owned by the form; finished on sale or destruction
    int m_nShowUnitHP[UNITS] = {};  // updates left with the unit's bar shown
    int m_nShowDrinkPotionAnimation[UNITS] = {-1, -1, -1};
    int m_nShowCastedSpellAnimation[UNITS] = {-1, -1, -1};
    int m_nSellAdjust = 0;          // gold taken off the type's sell value (free builds, upgrades)
    int m_nSlotSparkle = 0;         // the building site's glint clock, negative while idle
    BXRect m_TexRect;               // the building's picture in the interface sheet
    int m_nTexOffsetY = 0;          // 0-2 pixels added to the building's y
    int m_nAttackClass = ATTACK_NONE;
    int m_nPendingVoice = -1;       // voice kind for the next unit stepping out, -1 none
    int m_nVoiceCycles = 0;         // animation cycles since the last voice or attack
    int m_nNextChatter = 0;         // cycle count of the next idle voice

private:
    BattleHost& host() const;
    Data& data() const;
    int random(int nLow, int nHigh) const;
    DataTowerUnit& unit(int n) const;
    int level() const;
    void adjustTowerUnitCount();
    void setBuildingRect();
    void clearUnusedUnits(int nFrom);
    void empty(bool bSold);
    void playVoice(int nKind);
    void countVoiceCycle();
    void regenerate(int n);
    // Whether unit n can take hit points back: alive, out of the building, in a guild with hit points.
    bool isHealable(int n) const;
    // Unit n's hit points raised by nAmount tenths, up to its type's most at this level.
    void raiseHP(int n, long long nAmount);
    void decayRage(int n);
    void walk(int n);
    void stepOut(int n);
    // Whether the candidate replaces the best under the usual rule: walking forward first, then
    // nearest the gate, then earlier in the list (the scan runs from the last).
    static bool better(const DataWalker* pCandidate, const DataWalker* pBest);
    // The same, armour first: the most armoured enemy, or the least when bLeast.
    static bool betterByArmour(const DataWalker* pCandidate, const DataWalker* pBest, bool bLeast);
    bool searchable(const DataWalker* pWalker) const;
    // The enemy chain lightning or an ice volley strikes next: searchable, not yet struck, within the
    // radius of c (pAlways at any distance), chosen by armour (the least when bLeast) then as usual.
    DataWalker* getNextStruck(const BXVector& struck, const BXPoint& c, const DataWalker* pAlways, bool bLeast) const;
    void startAttack(int n, DataWalker* pTarget);
    // The first blow of an attack lands soon: the animation three quarters through, held for
    // one attack animation.
    void holdFirstBlow(int n);
    // Unit n sets off along the slot's path to the point of side, branch and index.
    void walkTo(int n, int nSide, int nBranch, int nIdx);
    // The enemy unit n goes for, as usual, among the searchable ones near p that accept takes, but its killer.
    template <typename Accept>
    DataWalker* getWalkerInReach(int n, const BXPoint& p, int nReachX, int nReachY, Accept accept) const;
    // The enemy a melee unit goes for, by the usual rule, among those on the ground within
    // nReachX across and nReachY up or down of p: not its killer, not physically immune, and
    // for a coward's unit not above rank 1.
    DataWalker* getMeleeWalkerNear(int n, const BXPoint& p, int nReachX, int nReachY) const;
    // Whether the enemy stands between the type's least radius and its radius at this level of the slot.
    bool isInRing(const DataWalker* pWalker) const;
    // Every four turns a poisoned unit out of the building takes 15 tenths of damage.
    void takePoison(int n, int r);
    void face(int n, int nX);
    void drawUnit(BXGraphics* pGraphics, int n);
    void drawBar(BXGraphics* pGraphics, int x, int y, int nHP, int nMaxHP);
};
