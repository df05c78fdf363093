// The actor of one live enemy: walks it along its path, lets it wander in the waiting area until
// its attack, makes it fight the guild units that block it, applies every hit, pays its kill,
// takes lives at the gate, releases what it carries and draws it with its health bar and icons.
#pragma once

#include "battle/BattleActors.h"
#include "battle/Object.h"

#include <limits>

class BattleHost;
class BXForm;
class BXGraphics;
class BXImage;
class Data;
class DataGame;
class DataTower;
class DataTowerType;
class DataWalker;
class DataWalkerType;
struct DataArrow;
struct UnitPath;

class ObjectWalker : public Object, public WalkerActor {
public:
    enum { DRINK_DURATION = 5, STANDBY_DURATION = 16 };
    // Ability bits and enemy types this actor treats specially.
    enum { TYPE_WAR_MACHINE = 30, TYPE_OGRE_MAGI = 27 };
    enum { SPELL_LIGHTNING = 3030, SPELL_ARMAGEDDON = 3034, SPELL_METEOR = 3037 };
    static constexpr int SHOW_HP_TICKS = 150;
    static constexpr int MAX_REENTRY_DELAY = 150; // ticks before a tunnelled or respawned enemy returns

    // The enemy of the record on its path; joins draw layer 1 only. Everything is borrowed: the
    // record and the path belong to the battle state and its root, the sheets to the application.
    ObjectWalker(BXForm* pForm, DataGame* pDataGame, const DataWalkerType* pType, DataWalker* pWalker,
                 UnitPath* pPath, BXImage* pUIImage);
    // What a battle screen's createWalkerActor does: the actor for the record on draw layer
    // nDrawLevel, drawing from the type's sheet and the interface sheet.
    static ObjectWalker* create(BXForm* pForm, DataGame& game, DataWalker& walker, int nDrawLevel,
                                BXImage* pUIImage);

    void onDraw(BXGraphics* pGraphics, int x, int y, int nLayer) override;
    bool onUpdate(int nElapsed) override;
    void onFocus(bool) override {}
    int onMouseDown(int, int, bool) override { return -1; }
    using Object::getPos;

    // WalkerActor.
    BXPoint getPos() const override { return m_Pos; }
    int calcArrowDamageReceived(int nAttack) const override;
    int calcMagicDamageReceived(int nAttack) const override;
    int calcMeleeDamageReceived(int nAttack) const;
    BXPoint getDeltaTargetArrow() override;
    BXPoint getDeltaTargetMagic() override;
    bool receiveMagicAttack(DataArrow& arrow, bool bBooked, int nSpell, bool bPlaySound) override;
    void castSpell(int nSpell, int nAmount) override;
    void placeOnPath(int nPathIdx) override { moveTo(nPathIdx); }
    bool isDying() const override;
    bool isFlying() const override;
    bool isInWaitingPlace() const override;
    int distanceToGate() const override;
    bool receiveArrowAttack(DataArrow& arrow) override;
    bool receiveAttack(DataTower* pTower, int nUnit, const DataTowerType& unitType, int nLevel, int nRage,
                       int nUnitX, int nUnitY) override;
    bool receiveTrapAttack(DataTower* pTrapSlot, int nAttack) override;
    bool notifyIntentToAttack(DataTower* pTower, int nUnit, const DataTowerType& unitType, int nLevel,
                              int nUnitX) override;
    void reduceHP(int nAmount) override;
    bool canDoQuickUpdate() const override;
    bool quickUpdate() override;

    // Puts the enemy on point nIdx of its path and handles special points and the path's end.
    void moveTo(int nIdx);
    void setDrawLevel(int nLayer);
    // Sets the animation; the same animation keeps its frame.
    void setAnim(int nAnim);

    DataWalker* m_pData;            // borrowed: the enemy record, owned by the battle state
    DataGame* m_pDataGame;          // borrowed: the battle state it belongs to
    const DataWalkerType* m_pType;  // borrowed: the type table's entry
    UnitPath* m_pPath;              // borrowed: the path it walks, owned by the root
    BXImage* m_pUIImage;            // borrowed: the interface sheet (health bar, potion, icons)
    int m_nDrawLevel = 1;
    int m_nWanderMin = 0;           // path points: the near bound of its wandering
    int m_nWanderMax = 0;           // path points: the far bound
    int m_nShowHP = 0;              // updates left with the health bar shown
    int m_nShowDrinkPotionAnimation = -1; // potion animation frame 0..7 * DRINK_DURATION - 1, -1 none
    int m_nKnockbackTurn = std::numeric_limits<int>::min(); // the turn of its last knock-back blow

private:
    BattleHost& host() const;
    Data& data() const;
    int random(int nLow, int nHigh) const;
    int pathLen() const;
    int waitingLimit() const;
    int moveSpeed() const; // the type's speed, at least 1 for the divisions
    // The HP delta a re-entering enemy carries so that it keeps its lost hit points.
    int reentryHPDelta() const;
    void enterPath();
    void beginAttack();
    void walkOn();
    // Advances the animation frame; true when it wrapped.
    bool advanceFrame();
    void decide();
    void fight();
    bool dealDamageToUnit(int nDamage);
    void checkPotion(int nDamage);
    void notifyDeath();
    void checkForUnlock();
    void dropCoin(DataTower* pSlot, int nX, int nY);
    void leaveCorpse();
    void releaseCrew();
    void release(int nType, int nX, int nY, int nPath);
    void drawHP(BXGraphics* pGraphics, int hx, int hy);
    void drawStatus(BXGraphics* pGraphics, int hx, int hy);
};
