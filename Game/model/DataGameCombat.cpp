// DataGame: the damage rule of every blow, arrow and spell, the launches of everything that flies
// over the map, and the decals left on the ground.
#include "model/DataGame.h"

#include "battle/BattleActors.h"
#include "BXAssert.h"
#include "BXMath.h"
#include "model/Data.h"
#include "model/DataArrow.h"
#include "model/DataStaticImage.h"
#include "model/DataTower.h"
#include "model/DataWalker.h"

#include <algorithm>
#include <cstdlib>

namespace {
// The angle tables, filled once; the same tables the application fills, so angles agree.
const BXMath& battleMath()
{
    static const BXMath math = [] {
        BXMath m;
        m.init();
        return m;
    }();
    return math;
}

// Drawing angle of a flight along (dx, dy): the picture points left at 0 and turns
// counter-clockwise.
int flightAngle(int nDX, int nDY)
{
    // A table angle of 270 gives -90 here, and the added 360 turns it into 270, so the result does
    // not go negative for table angles of 0 to 360.
    int nAngle = 180 - battleMath().calcAngle(nDX, nDY);
    if (nAngle < 0)
        nAngle += 360;
    return nAngle;
}

// Called at launch, before the shot lands. The callers pass what the enemy's actor says it would
// receive, while the projectile itself keeps the raw damage.
void bookDamage(DataWalker* pTarget, int nBooked)
{
    pTarget->m_nDamageBooked += nBooked;
}

enum { IMAGE_ARROW = 108, IMAGE_POISON_ARROW = 109, IMAGE_METEOR_ODD = 110, IMAGE_METEOR_EVEN = 111,
       IMAGE_LIGHTNING = 113, IMAGE_FROST = 115, IMAGE_COIN = 86 };
enum { SOUND_ARROW = 46, SOUND_MAGIC = 54 };
constexpr int KILL_BY_LIGHTNING = 47;
constexpr int COIN_DROPPED = 51;
} // namespace

// An attack above the armor does the plain difference. Otherwise the damage shrinks from 10 to 1
// tenths as the shortfall grows: attack 50 against armor 90 is short by 40, so (200 - 40) / 20 =
// 8. Every hit therefore does at least 1 tenth, however strong the armor.
int DataGame::calcDamage(int nAttack, int nArmor)
{
    if (nAttack > nArmor)
        return nAttack - nArmor;
    // Widened before subtracting, so that extreme ratings cannot overflow an int.
    const long long d = static_cast<long long>(nArmor) - nAttack;
    if (d > 180)
        return 1;
    return static_cast<int>((200 - d) / 20);
}

// Both callers assert the target and its actor first, because the actor's position is read here
// without a check. The target point is the enemy's position at launch, and delta is stored beside
// it in m_nDX and m_nDY instead of being added. The list owns the returned record; the caller only
// fills in picture, damage and flags.
DataArrow* DataGame::launchArcing(BXVector& list, int nX, int nY, DataWalker* pTarget, BXPoint delta)
{
    auto* pArrow = new DataArrow();
    pArrow->m_pTarget = pTarget;
    pArrow->m_nStartX = pArrow->m_nX = nX;
    pArrow->m_nStartY = pArrow->m_nY = nY;
    pArrow->m_nDX = delta.m_nX;
    pArrow->m_nDY = delta.m_nY;
    const BXPoint target = pTarget->m_pObject->getPos();
    pArrow->m_nTargetX = target.m_nX;
    pArrow->m_nTargetY = target.m_nY;
    pArrow->m_fSteps = 0.0f; // the engine counts the flight up
    list.add(pArrow);
    return pArrow;
}

void DataGame::addArrow(int nX, int nY, int nDamage, DataWalker* pTarget, int nImage, unsigned nFlags)
{
    BX_ASSERT(pTarget != nullptr && pTarget->m_pObject != nullptr);
    // Only the plain arrow picture has a poisoned variant; a caller that passes another image
    // keeps it even with the poison flag set.
    if (nImage == IMAGE_ARROW && (nFlags & DataArrow::FLAG_POISON) != 0)
        nImage = IMAGE_POISON_ARROW;
    WalkerActor* pActor = pTarget->m_pObject;
    bookDamage(pTarget, pActor->calcArrowDamageReceived(nDamage));
    DataArrow* pArrow = launchArcing(m_Arrows, nX, nY, pTarget, pActor->getDeltaTargetArrow());
    pArrow->m_nAngle = 90;
    pArrow->m_nDamage = nDamage;
    pArrow->m_nImage = nImage;
    pArrow->m_nFlags = nFlags;
    playSound3D(nX, nY, SOUND_ARROW);
}

// (nFromX, nFromY) only sets the number of steps and the early return; the flight itself starts at
// (nX, nY). Unlike an arcing arrow, the step is fixed here, so m_nDX and m_nDY hold pixels per
// step and not an aiming offset.
void DataGame::addStraightArrow(int nFromX, int nFromY, int nX, int nY, int nDamage, DataWalker* pTarget, int nImage,
                                unsigned nFlags)
{
    BX_ASSERT(pTarget != nullptr && pTarget->m_pObject != nullptr);
    WalkerActor* pActor = pTarget->m_pObject;
    const BXPoint target = pActor->getPos();
    // Must stay ahead of the booking: no arrow is created in this case, so no damage may be booked
    // for it.
    if (target.m_nX == nFromX && target.m_nY == nFromY)
        return;
    bookDamage(pTarget, pActor->calcArrowDamageReceived(nDamage));

    auto* pArrow = new DataArrow();
    pArrow->m_pTarget = pTarget;
    pArrow->m_nStartX = pArrow->m_nX = nX;
    pArrow->m_nStartY = pArrow->m_nY = nY;
    // One step per 40 pixels of the longer axis, rounded up: a target 100 across and 30 down takes
    // (100 + 39) / 40 = 3 steps.
    const int nSteps = std::max(1, (std::max(std::abs(target.m_nX - nFromX), std::abs(target.m_nY - nFromY)) + 39) / 40);
    const BXPoint offset = pActor->getDeltaTargetArrow();
    pArrow->m_nTargetX = target.m_nX + offset.m_nX;
    pArrow->m_nTargetY = target.m_nY + offset.m_nY;
    // Integer division drops the remainder, so the steps may end slightly short of the target: 100
    // pixels in 3 steps move 33 each, 99 in all.
    pArrow->m_nDX = (pArrow->m_nTargetX - nX) / nSteps;
    pArrow->m_nDY = (pArrow->m_nTargetY - nY) / nSteps;
    pArrow->m_fSteps = static_cast<float>(nSteps);
    pArrow->m_nAngle = flightAngle(pArrow->m_nTargetX - nX, pArrow->m_nTargetY - nY);
    pArrow->m_nDamage = nDamage;
    pArrow->m_nImage = nImage;
    pArrow->m_nFlags = nFlags;
    m_StraightArrows.add(pArrow);
}

// Works like addArrow, but books the damage by the enemy's magic rule, takes the drawing angle
// from the caller and marks the bolt as slowing.
void DataGame::addFrost(int nX, int nY, int nDamage, DataWalker* pTarget, int nAngle, bool bFlag)
{
    (void)bFlag; // kept for the callers; it changes nothing
    BX_ASSERT(pTarget != nullptr && pTarget->m_pObject != nullptr);
    WalkerActor* pActor = pTarget->m_pObject;
    bookDamage(pTarget, pActor->calcMagicDamageReceived(nDamage));
    DataArrow* pArrow = launchArcing(m_Frosts, nX, nY, pTarget, pActor->getDeltaTargetMagic());
    pArrow->m_nAngle = nAngle;
    pArrow->m_nDamage = nDamage;
    pArrow->m_nImage = IMAGE_FROST;
    pArrow->m_nFlags = DataArrow::FLAG_SLOW;
    playSound3D(nX, nY, SOUND_MAGIC);
}

// The blow is dealt at once through receiveMagicAttack, so nothing is booked; the record stays in
// m_Lightnings to show the bolt. The result is that of receiveMagicAttack, and a true one is also
// counted as a lightning kill. pSlot may be null.
bool DataGame::addLightning(DataTower* pSlot, int nX, int nY, int nDamage, DataWalker* pTarget, bool bSound)
{
    BX_ASSERT(pTarget != nullptr && pTarget->m_pObject != nullptr);
    WalkerActor* pActor = pTarget->m_pObject;
    auto* pBolt = new DataArrow();
    pBolt->m_pTarget = pTarget;
    pBolt->m_pTower = pSlot;
    pBolt->m_nStartX = nX;
    pBolt->m_nStartY = nY;
    const BXPoint offset = pActor->getDeltaTargetMagic();
    const BXPoint target = pActor->getPos();
    pBolt->m_nTargetX = target.m_nX + offset.m_nX;
    pBolt->m_nTargetY = target.m_nY + offset.m_nY;
    const int nDX = pBolt->m_nTargetX - nX;
    const int nDY = pBolt->m_nTargetY - nY;
    // A bolt does not travel, so these fields hold its shape: m_nDX the length, m_nX and m_nY the
    // middle. From (0, 0) to (60, 80) the length is 100 and the middle (30, 40).
    pBolt->m_nDX = BXMath::calcSqrt(nDX * nDX + nDY * nDY);
    pBolt->m_nDY = 18;
    pBolt->m_nX = (pBolt->m_nTargetX + nX) / 2;
    pBolt->m_nY = (pBolt->m_nTargetY + nY) / 2;
    pBolt->m_fSteps = 5.0f;
    pBolt->m_nAngle = flightAngle(nDX, nDY);
    pBolt->m_nDamage = nDamage;
    pBolt->m_nImage = IMAGE_LIGHTNING;
    // Of the slot's abilities only greed travels with the bolt; without a slot there are no flags.
    pBolt->m_nFlags = pSlot != nullptr ? (pSlot->m_nSpecial & Special::GREED) : 0;
    m_Lightnings.add(pBolt);
    if (bSound)
        playSound3D(nX, nY, SOUND_MAGIC);
    if (!pActor->receiveMagicAttack(*pBolt, false, SPELL_LIGHTNING, true))
        return false;
    if (m_pData != nullptr)
        tracker().trackKill(KILL_BY_LIGHTNING);
    return true;
}

DataArrow* DataGame::launchMeteor(BXPoint target)
{
    // From 100 pixels above the map onto the target, spread by a quarter of the fall. Targets
    // above the map's top edge still get one step and no spread, never a division by zero.
    const int tx = target.m_nX;
    const int ty = target.m_nY;
    // For a target at y = 300 the fall is 400 pixels: the start lies within 100 pixels either side
    // of it, and (300 + 139) / 40 = 10 steps of 40 pixels bring it down.
    const int q = std::max(0, (ty + 100) / 4);
    const int nStartX = rand(tx - q, tx + q);
    const int nSteps = std::max(1, (ty + 139) / 40);

    auto* pMeteor = new DataArrow();
    pMeteor->m_nStartX = pMeteor->m_nX = nStartX;
    pMeteor->m_nStartY = pMeteor->m_nY = -100;
    pMeteor->m_nTargetX = tx;
    pMeteor->m_nTargetY = ty;
    pMeteor->m_nDX = (tx - nStartX) / nSteps;
    pMeteor->m_nDY = (ty + 100) / nSteps;
    pMeteor->m_fSteps = static_cast<float>(nSteps);
    pMeteor->m_nAngle = m_pHost != nullptr ? m_pHost->rand(360) : 0; // it spins
    pMeteor->m_nImage = (tx & 1) != 0 ? IMAGE_METEOR_ODD : IMAGE_METEOR_EVEN;
    m_Meteors.add(pMeteor);
    return pMeteor;
}

// Aims at where the enemy stands now and books the magic damage it would receive.
void DataGame::addMeteor(DataWalker* pTarget, int nDamage)
{
    BX_ASSERT(pTarget != nullptr && pTarget->m_pObject != nullptr);
    WalkerActor* pActor = pTarget->m_pObject;
    bookDamage(pTarget, pActor->calcMagicDamageReceived(nDamage));
    DataArrow* pMeteor = launchMeteor(pActor->getPos());
    pMeteor->m_pTarget = pTarget;
    pMeteor->m_nDamage = nDamage;
}

void DataGame::addMeteor(TowerActor* pSlotActor, int nUnit, int nDamage)
{
    BX_ASSERT(pSlotActor != nullptr);
    DataArrow* pMeteor = launchMeteor(pSlotActor->getUnitPos(nUnit));
    pMeteor->m_pTargetSlot = pSlotActor;
    // These fields are reused for the unit's index once launchMeteor has worked out the flight
    // from the real start, so they must be set after it. FLAG_AT_UNIT tells the two meanings
    // apart. No damage is booked for a guild's unit.
    pMeteor->m_nStartX = nUnit;
    pMeteor->m_nStartY = 0;
    pMeteor->m_nDamage = nDamage;
    pMeteor->m_nFlags = DataArrow::FLAG_AT_UNIT;
}

void DataGame::addDroppedCoin(int nX, int nY)
{
    auto* pCoin = new DataArrow();
    pCoin->m_fSteps = 10.0f;
    pCoin->m_nStartX = pCoin->m_nX = nX;
    pCoin->m_nStartY = pCoin->m_nY = nY;
    pCoin->m_nDX = 0;
    // Negative y is upward, so the coin first jumps straight up.
    pCoin->m_nDY = -20;
    pCoin->m_nImage = IMAGE_COIN;
    m_Coins.add(pCoin);
    if (m_pData != nullptr)
        tracker().trackKill(COIN_DROPPED);
}

void DataGame::addStaticImage(int nX, int nY, BXImage* pImage, const BXRect& rect, int nDuration, int nAngle)
{
    addDecal(nX, nY, pImage, rect, nDuration, 0, nAngle);
}

void DataGame::addStaticAlphaImage(int nX, int nY, BXImage* pImage, const BXRect& rect, int nAlpha, int nStep,
                                   int nAngle)
{
    const int initialAlpha = nAlpha;  // named so that a failed check reads as what it means
    // Zero would make addDecal's record a plain decal, and nStep would then count as its duration
    // instead of the fading step.
    BX_ASSERT(initialAlpha > 0);
    addDecal(nX, nY, pImage, rect, nStep, nAlpha, nAngle);
}

// Only the pointer to the picture is kept, so the image has to outlive the decal.
void DataGame::addDecal(int nX, int nY, BXImage* pImage, const BXRect& rect, int nDuration, int nAlpha, int nAngle)
{
    auto* pDecal = new DataStaticImage();
    pDecal->m_Pos.set(nX, nY);
    pDecal->m_Src = rect;
    pDecal->m_pImage = pImage;
    pDecal->m_nAngle = nAngle;
    pDecal->m_nDuration = nDuration;
    pDecal->m_nAlpha = nAlpha;
    m_StaticImages.add(pDecal);
}
