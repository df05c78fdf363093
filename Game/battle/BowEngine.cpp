// BowEngine: the flight formulas of the six projectile kinds, their landings (hits, stuck arrows,
// craters, fading trails) and their drawing, mirrored for the duel opponent.
#include "battle/BowEngine.h"

#include "BXGraphics.h"
#include "BXMath.h"
#include "BXVector.h"
#include "battle/BattleActors.h"
#include "battle/StaticImageEngine.h"
#include "model/AbilityBits.h"
#include "model/Data.h"
#include "model/DataArrow.h"
#include "model/DataGame.h"
#include "model/DataType.h"
#include "model/DataWalker.h"
#include "model/DataWalkerType.h"
#include "model/Res.h"

#include <algorithm>

namespace {
enum { IMAGE_STRAIGHT_ARROW = 108, IMAGE_CRATER = 112, IMAGE_FLASH = 114, IMAGE_BOW_COIN = 86 };
enum { SPELL_FROST = 3031, SPELL_METEOR = 3038 };
// Stuck arrows and craters pass to the battle state's static images once the record is gone, so
// these lifetimes do not depend on the lists updated here.
constexpr int STUCK_ARROW_TICKS = 150;
constexpr int CRATER_TICKS = 8;
constexpr int TRAIL_ALPHA = 128;
constexpr int TRAIL_FADE = -16; // alpha per update: a trail is gone after 8

// The same tables the application fills, so the spiral agrees with every other angle.
const BXMath& math()
{
    // Built on the first call and kept, so the tables are filled once and then just read.
    static const BXMath table = [] {
        BXMath m;
        m.init();
        return m;
    }();
    return table;
}

// The C++ remainder keeps the sign of its left side, so -10 stays -10 and needs the extra turn to
// become 350. The result must lie in 0..359 because updateFrost uses it as an index into the sine
// and cosine tables.
int wrapAngle(int nAngle)
{
    nAngle %= 360;
    return nAngle < 0 ? nAngle + 360 : nAngle;
}

// Walks the list from its last record to its first; a finished record is replaced by the last one
// and deleted.
template <typename Fn>
void updateList(BXVector& list, Fn fn)
{
    // Walking backwards matters: the record that removeQuick moves into slot i comes from the end
    // and has already been updated in this pass. A forward walk would skip it.
    for (int i = list.size() - 1; i >= 0; --i) {
        DataArrow* p = list.at<DataArrow>(i);
        if (!fn(*p)) {
            // The record leaves the list before it is deleted, so the list does not hold a
            // dangling pointer.
            list.removeQuick(i);
            delete p;
        }
    }
}
} // namespace

// The list pointers are kept, not copied, so the lists must outlive the engine. onUpdate also
// deletes the records that are done, so nobody else may hold on to a record across an update.
BowEngine::BowEngine(BXForm* pForm, DataGame* pDataGame, BXImage* pImage, BXImage* pImage2, BXVector* pArrows,
                     BXVector* pStraightArrows, BXVector* pMeteors, BXVector* pLightnings, BXVector* pFrosts,
                     BXVector* pCoins, int nDrawLayer, int nMirrorX)
    : BattleEngine(pForm, nDrawLayer, nMirrorX)
    , m_pDataGame(pDataGame)
    , m_pImage(pImage)
    , m_pImage2(pImage2)
    , m_pArrows(pArrows)
    , m_pStraightArrows(pStraightArrows)
    , m_pMeteors(pMeteors)
    , m_pLightnings(pLightnings)
    , m_pFrosts(pFrosts)
    , m_pCoins(pCoins)
{
}

void BowEngine::getPos(int& x, int& y)
{
    x = 0;
    y = 2047;
}

// Null until the battle state has a host. A non-null result therefore also proves that getHost()
// is not null, which updateMeteor and onDraw rely on when they fetch the extra image.
const Res* BowEngine::res() const
{
    const BattleHost* pHost = m_pDataGame->getHost();
    return pHost != nullptr ? &pHost->getRes() : nullptr;
}

// Without a host this gives 0, which passes the "== 0" tests for stuck arrows. Those places
// therefore also check res() before they use it.
int BowEngine::randBit(int nMask) const
{
    BattleHost* pHost = m_pDataGame->getHost();
    return pHost != nullptr ? pHost->randBit(nMask) : 0;
}

int BowEngine::rand(int nLow, int nHigh) const
{
    BattleHost* pHost = m_pDataGame->getHost();
    return pHost != nullptr ? pHost->rand(nLow, nHigh) : nLow;
}

// Mirroring is applied while drawing. The records keep unmirrored positions and angles, so flight
// and hits work the same on both sides.
int BowEngine::mirrorAngle(int nAngle) const
{
    return m_nMirrorX != 0 ? StaticImageEngine::mirroredAngle(nAngle) : nAngle;
}

// Progress is counted per call and the elapsed time is ignored, so the speed of every projectile
// follows the update rate. The lightning and coin functions are static because they need nothing
// from the engine.
bool BowEngine::onUpdate(int /*nElapsed*/)
{
    updateList(*m_pArrows, [this](DataArrow& a) { return updateArrow(a); });
    updateList(*m_pFrosts, [this](DataArrow& a) { return updateFrost(a); });
    updateList(*m_pStraightArrows, [this](DataArrow& a) { return updateStraightArrow(a); });
    updateList(*m_pMeteors, [this](DataArrow& a) { return updateMeteor(a); });
    updateList(*m_pLightnings, updateLightning);
    updateList(*m_pCoins, updateCoin);
    return true;
}

// When the target or its actor is gone, the last stored point stays, and the projectile finishes
// its flight there without hitting anyone.
void BowEngine::refreshTarget(DataArrow& a)
{
    if (a.m_pTarget == nullptr || a.m_pTarget->m_pObject == nullptr)
        return;
    const BXPoint pos = a.m_pTarget->m_pObject->getPos();
    a.m_nTargetX = pos.m_nX;
    a.m_nTargetY = pos.m_nY;
}

// With bWrap the animation loops; without it the last frame is held. Missing resources or an image
// number outside the table count as one frame, which keeps the table lookup in range.
void BowEngine::advanceFrame(DataArrow& a, bool bWrap) const
{
    const Res* pRes = res();
    const int nCount = pRes != nullptr && a.m_nImage >= 0 && a.m_nImage < Res::COUNT ? pRes->getFrameCount(a.m_nImage) : 1;
    if (bWrap) {
        if (++a.m_nStep >= nCount)
            a.m_nStep = 0;
    } else if (a.m_nStep < nCount - 1) {
        ++a.m_nStep;
    }
}

// The caller must have checked m_pTarget, which is read here without a test. The range check
// protects the index into the walker type table.
bool BowEngine::isArrowResistant(const DataArrow& a) const
{
    const Data* pData = m_pDataGame->getData();
    const int nType = a.m_pTarget->m_nType;
    if (pData == nullptr || nType < 0 || nType >= DataType::WALKER_TYPE_COUNT)
        return false;
    return (pData->getTypes().m_WalkerTypes[nType].m_nSpecial & Special::ARROW_RESISTANCE) != 0;
}

bool BowEngine::updateArrow(DataArrow& a)
{
    // Progress runs in percent. From 0 it takes 25 updates of 4 to reach 100, which still counts
    // as flight and puts the arrow on its aim point; the 26th update lands it.
    a.m_fSteps += ARROW_STEP;
    const float p = a.m_fSteps;
    if (p <= LANDED) {
        refreshTarget(a);
        const int ax = a.m_nTargetX + a.m_nDX;
        const int ay = a.m_nTargetY + a.m_nDY;
        const int sx = a.m_nStartX;
        const int sy = a.m_nStartY;
        // Up to 125 pixels above the straight line, landing exactly on the aim point.
        a.m_nX = sx + static_cast<int>((static_cast<float>(ax - sx) * p) / 100.0f);
        // The extra term is -5p + 0.05p². At p = 50 that is -250 + 125 = -125, the top of the arc;
        // at p = 100 it is -500 + 500 = 0. Because the target is read again on every update, the
        // whole curve bends towards a walking enemy.
        a.m_nY = sy + static_cast<int>((static_cast<float>(ay - sy - 500) / 100.0f) * p + p * (0.05f * p));
        const int nTurn = static_cast<int>(1.15f * p);
        // The two branches are mirror images: their angles add up to 180, give or take a full
        // turn. An arrow flying left turns from 315 to 70, one flying right from 225 to 110.
        a.m_nAngle = ax < sx ? wrapAngle(nTurn - 45) : 225 - nTurn;
        advanceFrame(a, true);
        return true;
    }
    if (a.m_pTarget != nullptr && a.m_pTarget->m_pObject != nullptr) {
        WalkerActor* pActor = a.m_pTarget->m_pObject;
        // Nothing is left in the ground under a flying enemy, but the attack below still reaches
        // it.
        if (!pActor->isFlying()) {
            const bool bStuck = isArrowResistant(a) ? randBit(3) == 0 : randBit(31) == 0;
            if (bStuck && res() != nullptr) {
                const int ay = a.m_nTargetY - 2 - randBit(7);
                // The last flight angle is varied by up to 10 degrees either way, and wrapped
                // because the sum can leave 0..359.
                const int nAngle = wrapAngle(a.m_nAngle + rand(-10, 10));
                m_pDataGame->addStaticImage(a.m_nTargetX + a.m_nDX, ay, m_pImage, res()->getRect(a.m_nImage),
                                            STUCK_ARROW_TICKS, nAngle);
            }
        }
        // The record is deleted as soon as this function returns false, so the actor must not keep
        // a reference to it.
        pActor->receiveArrowAttack(a);
    }
    return false;
}

bool BowEngine::updateFrost(DataArrow& a)
{
    const Res* pRes = res();
    // The fading copy is placed before anything moves, so it marks the position, frame and angle
    // of the previous update. At progress 0 there is no earlier position to mark.
    if (a.m_fSteps > 0.0f && pRes != nullptr)
        m_pDataGame->addStaticAlphaImage(a.m_nX, a.m_nY, m_pImage, pRes->getFrameRect(a.m_nImage, a.m_nStep),
                                         TRAIL_ALPHA, TRAIL_FADE, a.m_nAngle);
    a.m_fSteps += FROST_STEP;
    // Progress from 0 goes 8, 16 and so on to 96, and the 13th update reaches 104 and hits. Unlike
    // the arrow, a bolt at exactly 100 has already landed.
    if (a.m_fSteps >= LANDED) {
        // The attack is the third operand on purpose: it must run even when there is no data,
        // while its result decides whether the kill is counted. Testing getData() first would drop
        // the damage along with the statistics.
        if (a.m_pTarget != nullptr && a.m_pTarget->m_pObject != nullptr &&
            a.m_pTarget->m_pObject->receiveMagicAttack(a, true, SPELL_FROST, true) &&
            m_pDataGame->getData() != nullptr)
            m_pDataGame->tracker().trackKill(KILL_BY_FROST);
        return false;
    }
    refreshTarget(a);
    // One angle serves both as the sprite's rotation and as the bolt's direction on the spiral.
    a.m_nAngle = wrapAngle(a.m_nAngle + 20);
    const int p = static_cast<int>(a.m_fSteps);
    const int c = math().m_nCos[a.m_nAngle];
    const int s = math().m_nSin[a.m_nAngle];
    const int ax = a.m_nTargetX + a.m_nDX;
    const int ay = a.m_nTargetY + a.m_nDY;
    // A spiral out of the start point, then drawn in onto the aim point.
    if (p <= 32) {
        // The shift treats the table values as 65536ths, so p is the radius in pixels: at p = 32
        // the bolt circles 32 pixels from its start.
        a.m_nX = a.m_nStartX + ((p * c) >> 16);
        a.m_nY = a.m_nStartY + ((p * s) >> 16);
    } else {
        // k is the pull towards the aim point in sixteenths. At p = 40 it is 2, at p = 64 it is 8,
        // and from p = 96 it is 16, the full way.
        const int k = std::min(16, (p - 32) >> 2);
        // The radius grows with p up to 64 and then shrinks. The divisor 7 makes it join up, since
        // k = 9 still gives 7 * 64 / 7 = 64. At p = 72, k is 10 and r is 54; at p = 96, r is 0 and
        // the bolt sits exactly on its aim point.
        const int r = p <= 64 ? p : (16 - k) * 64 / 7;
        const int bx = a.m_nStartX + ((r * c) >> 16);
        const int by = a.m_nStartY + ((r * s) >> 16);
        a.m_nX = bx + (ax - bx) * k / 16;
        a.m_nY = by + (ay - by) * k / 16;
    }
    advanceFrame(a, false);
    return true;
}

bool BowEngine::updateStraightArrow(DataArrow& a)
{
    // Here m_fSteps counts the updates left. Starting at 3, the arrow moves three times and lands
    // on the fourth update.
    a.m_fSteps -= 1.0f;
    if (a.m_fSteps >= 0.0f) {
        // This keeps the landing point up to date but does not steer: the speed in m_nDX and m_nDY
        // stays fixed, and the target is hit wherever it has walked.
        refreshTarget(a);
        a.m_nX += a.m_nDX;
        a.m_nY += a.m_nDY;
        advanceFrame(a, true);
        return true;
    }
    if (a.m_pTarget != nullptr && a.m_pTarget->m_pObject != nullptr) {
        WalkerActor* pActor = a.m_pTarget->m_pObject;
        // Only arrows that come down steeply stick in the ground.
        if (a.m_nAngle >= 60 && a.m_nAngle <= 120 &&
            (isArrowResistant(a) || (!pActor->isFlying() && randBit(15) == 0)) && res() != nullptr) {
            const int ay = a.m_nTargetY - 2 - randBit(7);
            m_pDataGame->addStaticImage(a.m_nTargetX, ay, m_pImage, res()->getRect(IMAGE_STRAIGHT_ARROW),
                                        STUCK_ARROW_TICKS, a.m_nAngle);
        }
        pActor->receiveArrowAttack(a);
    }
    return false;
}

bool BowEngine::updateMeteor(DataArrow& a)
{
    const bool bAtUnit = (a.m_nFlags & DataArrow::FLAG_AT_UNIT) != 0;
    a.m_fSteps -= 1.0f;
    if (a.m_fSteps >= 0.0f) {
        // A meteor at an enemy follows it as it walks.
        if (!bAtUnit && a.m_pTarget != nullptr && a.m_pTarget->m_pObject != nullptr) {
            const BXPoint pos = a.m_pTarget->m_pObject->getPos();
            // The meteor shifts by as much as its target did, so the remaining steps still end on
            // it. If the enemy moves from x 100 to 103, the meteor moves 3 as well. The old target
            // point is needed for this, so it is overwritten afterwards.
            a.m_nX += pos.m_nX - a.m_nTargetX;
            a.m_nY += pos.m_nY - a.m_nTargetY;
            a.m_nTargetX = pos.m_nX;
            a.m_nTargetY = pos.m_nY;
        }
        a.m_nX += a.m_nDX;
        a.m_nY += a.m_nDY;
        a.m_nAngle = wrapAngle(a.m_nAngle + 5); // it spins
        advanceFrame(a, true);
        return true;
    }
    const Res* pRes = res();
    if (pRes != nullptr) {
        BXImage* pExtra = m_pDataGame->getHost()->getExtraImage();
        m_pDataGame->addStaticImage(a.m_nTargetX, a.m_nTargetY + 20 - pRes->getRect(IMAGE_CRATER).m_nHeight, pExtra,
                                    pRes->getRect(IMAGE_CRATER), CRATER_TICKS, 0);
    }
    if (!bAtUnit) {
        if (a.m_pTarget != nullptr && a.m_pTarget->m_pObject != nullptr)
            a.m_pTarget->m_pObject->receiveMagicAttack(a, true, SPELL_METEOR, true);
    } else if (a.m_pTargetSlot != nullptr) {
        // The flight does not use m_nStartX; for a meteor at a unit it is simply handed on with
        // the damage.
        a.m_pTargetSlot->dealMagicDamageToUnit(a.m_nDamage, a.m_nStartX);
    }
    return false;
}

bool BowEngine::updateLightning(DataArrow& a)
{
    a.m_fSteps -= 1.0f;
    if (a.m_fSteps < 0.0f)
        return false;
    // The bolt stays in place; this step drives its fade and its flash in onDraw.
    ++a.m_nStep;
    return true;
}

bool BowEngine::updateCoin(DataArrow& a)
{
    a.m_fSteps -= 1.0f;
    if (a.m_fSteps < 0.0f)
        return false;
    a.m_nX += a.m_nDX;
    a.m_nY += a.m_nDY;
    // The speed changes after the move, so a coin starting at -10 goes 10 up, 5 up, stands for one
    // update and then falls 5, 10 and so on.
    a.m_nDY += 5; // thrown up, then falling
    a.m_nImage = IMAGE_BOW_COIN;
    ++a.m_nStep;
    return true;
}

// Later lists cover earlier ones: arrows, straight arrows, meteors, lightning, ice bolts, then
// coins. Drawing changes no record.
void BowEngine::onDraw(BXGraphics* pGraphics, int /*x*/, int /*y*/, int /*nLayer*/)
{
    const Res* pRes = res();
    if (pRes == nullptr)
        return;
    // Guards the sprite table, since a record may carry an image number outside it.
    auto sprite = [](const DataArrow& a) { return a.m_nImage >= 0 && a.m_nImage < Res::COUNT; };
    auto drawCentred = [&](BXVector& list) {
        for (int i = list.size() - 1; i >= 0; --i) {
            const DataArrow& a = *list.at<DataArrow>(i);
            if (!sprite(a))
                continue;
            const BXRect r = pRes->getFrameRect(a.m_nImage, a.m_nStep);
            pGraphics->drawImageCenter(m_pImage, mirrorX(a.m_nX), a.m_nY, r.m_nX, r.m_nY, r.m_nWidth, r.m_nHeight,
                                       mirrorAngle(a.m_nAngle));
        }
    };

    drawCentred(*m_pArrows);
    drawCentred(*m_pStraightArrows);

    BXImage* pExtra = m_pDataGame->getHost()->getExtraImage();
    for (int i = m_pMeteors->size() - 1; i >= 0; --i) {
        const DataArrow& a = *m_pMeteors->at<DataArrow>(i);
        if (!sprite(a))
            continue;
        const BXRect r = pRes->getFrameRect(a.m_nImage, a.m_nStep);
        const int nAngle = mirrorAngle(a.m_nAngle);
        // Three fading copies behind it along its fall.
        static constexpr int TRAIL[3][2] = {{3, 32}, {2, 64}, {1, 128}};
        // The farthest and faintest copy is drawn first, so nearer ones cover it. The offset is
        // taken before mirroring, which puts the trail on the correct side for the opponent too.
        for (const auto& t : TRAIL)
            pGraphics->drawImageCenterAlpha(pExtra, mirrorX(a.m_nX - t[0] * a.m_nDX), a.m_nY - t[0] * a.m_nDY, r.m_nX,
                                            r.m_nY, r.m_nWidth, r.m_nHeight, nAngle, t[1]);
        pGraphics->drawImageCenter(pExtra, mirrorX(a.m_nX), a.m_nY, r.m_nX, r.m_nY, r.m_nWidth, r.m_nHeight, nAngle);
    }

    const BXRect& flash = pRes->getRect(IMAGE_FLASH);
    for (int i = m_pLightnings->size() - 1; i >= 0; --i) {
        const DataArrow& a = *m_pLightnings->at<DataArrow>(i);
        if (!sprite(a))
            continue;
        const int f = std::clamp(a.m_nStep, 0, 5);
        const BXRect& r = pRes->getRect(a.m_nImage);
        // For lightning m_nDX and m_nDY hold the drawn size, not a speed. Over steps 0 to 5 the
        // extra height shrinks from 20 to 0 while the strength rises from 0 to 250.
        pGraphics->drawSpecialCenter(m_pImage, mirrorX(a.m_nX), a.m_nY, a.m_nDX, (5 - f) * 4 + a.m_nDY, r.m_nX, r.m_nY,
                                     r.m_nWidth, r.m_nHeight, mirrorAngle(a.m_nAngle), f * 50);
        // For f = 0 to 5 this gives 0, 1, 2, 3, 2, 1, so the flash at the target swells by up to
        // 60 pixels and shrinks again.
        const int k = f > 3 ? 6 - f : f;
        pGraphics->drawSpecialCenter(m_pImage, mirrorX(a.m_nTargetX), a.m_nTargetY, flash.m_nWidth + 20 * k,
                                     flash.m_nHeight + 20 * k, flash.m_nX, flash.m_nY, flash.m_nWidth, flash.m_nHeight,
                                     0, 100 * k);
    }

    drawCentred(*m_pFrosts);

    const BXRect& coin = pRes->getRect(IMAGE_BOW_COIN);
    for (int i = m_pCoins->size() - 1; i >= 0; --i) {
        const DataArrow& a = *m_pCoins->at<DataArrow>(i);
        const int w = coin.m_nWidth;
        const int h = coin.m_nHeight;
        // Step 1 gives 225 and step 10 gives 0. The clamp keeps a coin that lives longer invisible
        // instead of passing a negative alpha.
        const int nAlpha = std::clamp((10 - a.m_nStep) * 25, 0, 255);
        // This call takes the top left corner, so half the size comes off after mirroring. Taken
        // off before, it would move a mirrored coin sideways.
        pGraphics->drawAlpha(m_pImage2, mirrorX(a.m_nX) - w / 2, a.m_nY - h / 2, w, h, coin.m_nX, coin.m_nY, w, h, nAlpha);
    }
}
