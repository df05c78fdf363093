// Everything that flies over a battle map: arcing arrows, ice bolts, straight arrows, meteors,
// lightning bolts and dropped coins of one battle state, moved, landed and drawn every update.
#pragma once

#include "battle/BattleEngine.h"

class BXForm;
class BXGraphics;
class BXImage;
class BXVector;
class DataGame;
class Res;
struct BXMath;
struct DataArrow;

class BowEngine : public BattleEngine {
public:
    // Progress per update and the landing points of the two kinds that count up.
    static constexpr float ARROW_STEP = 4.0f;
    static constexpr float FROST_STEP = 8.0f;
    static constexpr float LANDED = 100.0f;
    // Kill counter of an ice bolt's kill in the statistics.
    static constexpr int KILL_BY_FROST = 48;

    // The battle state, both images and the six lists (DataArrow*, owned by the battle state) are
    // borrowed. pImage is the soldiers' sheet (arrows, bolts, lightning), pImage2 the battle
    // interface image (coins). A mirror offset other than 0 draws everything mirrored about it,
    // as the duel opponent's actors are.
    BowEngine(BXForm* pForm, DataGame* pDataGame, BXImage* pImage, BXImage* pImage2, BXVector* pArrows,
              BXVector* pStraightArrows, BXVector* pMeteors, BXVector* pLightnings, BXVector* pFrosts,
              BXVector* pCoins, int nDrawLayer, int nMirrorX);
    ~BowEngine() override = default; // the records belong to the battle state

    // Always true: the engine lasts as long as the battle.
    bool onUpdate(int nElapsed) override;
    void onDraw(BXGraphics* pGraphics, int x, int y, int nLayer) override;
    // The last row of the battle screen's sorted drawing, so projectiles cover every actor.
    void getPos(int& x, int& y) override;

    DataGame* m_pDataGame; // borrowed
    BXImage* m_pImage;     // borrowed: the soldiers' sheet
    BXImage* m_pImage2;    // borrowed: the battle interface image
    BXVector* m_pArrows;   // borrowed lists of the battle state
    BXVector* m_pStraightArrows;
    BXVector* m_pMeteors;
    BXVector* m_pLightnings;
    BXVector* m_pFrosts;
    BXVector* m_pCoins;

private:
    // Each returns false when the record is done (hit or expired).
    bool updateArrow(DataArrow& a);
    bool updateFrost(DataArrow& a);
    bool updateStraightArrow(DataArrow& a);
    bool updateMeteor(DataArrow& a);
    static bool updateLightning(DataArrow& a);
    static bool updateCoin(DataArrow& a);
    // Moves the target point to the target enemy's point, while there is one.
    static void refreshTarget(DataArrow& a);
    void advanceFrame(DataArrow& a, bool bWrap) const;
    bool isArrowResistant(const DataArrow& a) const;

    int mirrorX(int x) const { return m_nMirrorX != 0 ? m_nMirrorX - x : x; }
    int mirrorAngle(int nAngle) const;
    const Res* res() const;
    int randBit(int nMask) const;
    int rand(int nLow, int nHigh) const;
};
