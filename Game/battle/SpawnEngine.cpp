// SpawnEngine: falling with its speed limit and landing (golem quakes, fall damage), the
// slimeballs' splash, rising out of the ground, the five portal stages, and their drawing.
#include "battle/SpawnEngine.h"

#include "BXAssert.h"
#include "BXGraphics.h"
#include "battle/TintColour.h"
#include "BXVector.h"
#include "battle/BattleActors.h"
#include "model/AbilityBits.h"
#include "model/ClampToInt.h"
#include "model/Data.h"
#include "model/DataGame.h"
#include "model/DataSpawn.h"
#include "model/DataType.h"
#include "model/DataWalker.h"
#include "model/DataWalkerType.h"

#include <algorithm>

namespace {
enum { SOUND_GOLEM_LANDING = 52 };
constexpr int GOLEM_DESTROY_HEIGHT = 199; // a golem falling further than this crushes guilds
constexpr int GOLEM_DESTROY_RADIUS = 50;
constexpr int FALL_DAMAGE_HEIGHT = 100;

bool isSlimeball(int nType)
{
    return nType >= 17 && nType <= 22;
}

// Length in updates of one portal stage.
int stageLength(int nStage)
{
    return nStage == SpawnEngine::PORTAL_LONG_STAGE ? 150 : 6;
}
} // namespace

SpawnEngine::SpawnEngine(BXForm* pForm, DataGame* pDataGame, BXVector* pSpawns, int nDrawLayer, int nMirrorX)
    : BattleEngine(pForm, nDrawLayer, nMirrorX)
    , m_pDataGame(pDataGame)
    , m_pSpawns(pSpawns)
{
}

void SpawnEngine::getPos(int& x, int& y)
{
    x = 0;
    y = 2047;
}

bool SpawnEngine::onUpdate(int /*nElapsed*/)
{
    // Runs from the end so that removing the current record does not disturb the ones still to be
    // visited.
    for (int i = m_pSpawns->size() - 1; i >= 0; --i) {
        DataSpawn* p = m_pSpawns->at<DataSpawn>(i);
        // A waiting record neither moves nor is drawn. The update that brings the delay to 0 still
        // skips it, so movement starts one update later.
        if (p->m_nStartDelay > 0) {
            --p->m_nStartDelay;
            continue;
        }
        if (advance(*p)) {
            // Creating the enemy may have added records; this one is found again by identity.
            const int nIndex = m_pSpawns->find(p);
            if (nIndex >= 0)
                m_pSpawns->removeQuick(nIndex);
            // The engine frees a finished record itself, after taking it out of the list.
            delete p;
            // If the list shrank during the spawn, the index is pulled back into range: with i 5
            // and 3 records left, i becomes 3 and the loop goes on at 2.
            i = std::min(i, m_pSpawns->size());
        }
    }
    return true;
}

// Moves one record on by one update. True means its enemy has been created and the caller must
// remove the record.
bool SpawnEngine::advance(DataSpawn& s)
{
    switch (s.m_nState) {
    case STATE_FALLING:
        // The position moves before the speed grows, so a fall starting at speed 0 covers 0, 1, 2,
        // 3 pixels in its first updates.
        s.m_Pos.m_nX += s.m_Velocity.m_nX;
        s.m_Pos.m_nY += s.m_Velocity.m_nY;
        if (s.m_Pos.m_nY < s.m_nTargetY) {
            ++s.m_Velocity.m_nY;
            // m_nMultiply serves as the top falling speed here; 0 means no limit.
            if (s.m_nMultiply != 0 && s.m_Velocity.m_nY > s.m_nMultiply)
                s.m_Velocity.m_nY = s.m_nMultiply;
            return false;
        }
        // Removes the overshoot, so the landing point and the fall height are exact: 598 + 7 with
        // a target of 600 lands on 600.
        s.m_Pos.m_nY = s.m_nTargetY;
        // These types go through the splash before the enemy is created. They then spawn from
        // STATE_SPLASH and so skip the landing effects in spawn().
        if (isSlimeball(s.m_nType)) {
            s.m_nState = STATE_SPLASH;
            s.m_nCounter = 0;
            return false;
        }
        spawn(s, s.m_Pos.m_nY - s.m_StartPos.m_nY);
        return true;
    case STATE_SPLASH:
        if (++s.m_nCounter >= SPLASH_UPDATES) {
            spawn(s, 0);
            return true;
        }
        return false;
    case STATE_RISING:
        // While rising, m_nTargetY is not a map position but the number of sprite rows above
        // ground. The enemy appears once the full height is out.
        s.m_nTargetY += s.m_Velocity.m_nY;
        if (s.m_nTargetY >= s.m_Src.m_nHeight) {
            spawn(s, 0);
            return true;
        }
        return false;
    case STATE_APPEARING:
        // The portal reuses m_Offset: x counts updates within the stage, y is the stage number.
        if (++s.m_Offset.m_nX >= stageLength(s.m_Offset.m_nY)) {
            s.m_Offset.m_nX = 0;
            if (++s.m_Offset.m_nY >= PORTAL_STAGES) {
                spawn(s, 0);
                return true;
            }
        }
        return false;
    default:
        return false;
    }
}

// Creates the enemy, then applies what depends on how it arrived. It reads the record's state, so
// the record must still be alive and its state unchanged.
void SpawnEngine::spawn(DataSpawn& s, int nFallHeight)
{
    DataWalker* pWalker =
        m_pDataGame->spawnMonsterImmediate(s.m_nType, s.m_nLevel, s.m_nPath, s.m_nPathIdx, m_nMirrorX, s.m_nHPDelta);
    if (s.m_bNewWave)
        ++m_pDataGame->m_nAttackGroup;
    // Only risen enemies take their features from the record.
    if (s.m_nState == STATE_RISING)
        pWalker->m_nFeatures = s.m_nExtra;
    // Everything below is the effect of a landing.
    if (s.m_nState != STATE_FALLING)
        return;
    const DataWalkerType& type = m_pDataGame->getData()->getTypes().m_WalkerTypes[s.m_nType];
    if ((type.m_nSpecial & Special::GOLEM) != 0) {
        // Sound and shaking need a host; the destruction below happens without one too.
        if (BattleHost* pHost = m_pDataGame->getHost()) {
            pHost->playSound3D(s.m_Pos.m_nX, s.m_Pos.m_nY, SOUND_GOLEM_LANDING);
            pHost->shakeMap();
        }
        // A fall of 199 leaves the towers standing, one of 200 destroys around the landing point.
        if (nFallHeight > GOLEM_DESTROY_HEIGHT)
            m_pDataGame->destroyTower(s.m_Pos.m_nX, s.m_Pos.m_nY, GOLEM_DESTROY_RADIUS);
    }
    // Damage grows by 20 for each pixel beyond 100: a fall of 101 costs 20, one of 150 costs 1000.
    // The product is computed in 64 bits and clamped to int. Enemies without an actor, or doing
    // something other than these two tasks, take none.
    if (nFallHeight > FALL_DAMAGE_HEIGHT && pWalker->m_pObject != nullptr &&
        (pWalker->m_nTodo == DataWalker::TODO_FREE || pWalker->m_nTodo == DataWalker::TODO_WALK_FORWARD))
        pWalker->m_pObject->reduceHP(clampToInt((2LL * nFallHeight - 200) * 10));
}

void SpawnEngine::onDraw(BXGraphics* pGraphics, int /*x*/, int /*y*/, int /*nLayer*/)
{
    for (int i = m_pSpawns->size() - 1; i >= 0; --i) {
        const DataSpawn* p = m_pSpawns->at<DataSpawn>(i);
        if (p->m_nStartDelay > 0)
            continue;
        draw(pGraphics, *p);
    }
}

void SpawnEngine::drawFrame(BXGraphics* pGraphics, BXImage* pImage, int x, int y, int w, int h, const BXRect& src,
                            bool bFacing, unsigned nTint) const
{
    // x is the left edge, so the width is subtracted as well: axis 1160, x 100 and width 80 give
    // 980. The facing flips with it, and the visibility test below needs the final x.
    if (m_nMirrorX != 0) {
        x = m_nMirrorX - x - w;
        bFacing = !bFacing;
    }
    if (!pGraphics->isVisible(x, y, w, h))
        return;
    if (nTint != 0) {
        if (bFacing)
            pGraphics->drawImageMirrorBlend(pImage, x, y, w, h, src.m_nX, src.m_nY, src.m_nWidth, src.m_nHeight, nTint,
                                            64);
        else
            pGraphics->drawImageBlend(pImage, x, y, w, h, src.m_nX, src.m_nY, src.m_nWidth, src.m_nHeight, nTint, 64);
    } else if (bFacing) {
        pGraphics->drawImageMirror(pImage, x, y, w, h, src.m_nX, src.m_nY, src.m_nWidth, src.m_nHeight);
    } else {
        pGraphics->drawImage(pImage, x, y, w, h, src.m_nX, src.m_nY, src.m_nWidth, src.m_nHeight);
    }
}

void SpawnEngine::draw(BXGraphics* pGraphics, const DataSpawn& s) const
{
    const DataWalkerType& type = m_pDataGame->getData()->getTypes().m_WalkerTypes[s.m_nType];
    const int x = s.m_Pos.m_nX;
    const int y = s.m_Pos.m_nY;
    // Mirrors the offset about the record's position when facing: x 300, width 83 and offset -41
    // give 258 instead of 259.
    auto left = [&](int w, int ox) { return s.m_bFacing ? x - w - ox : x + ox; };

    // These frames use fixed rectangles of the sheet instead of the record's m_Src.
    const bool bHardFrame = s.m_nState == STATE_SPLASH ||
                            (s.m_nState == STATE_FALLING &&
                             (isSlimeball(s.m_nType) || (type.m_nSpecial & Special::GOLEM) != 0));
    if (bHardFrame) {
        BXRect r;
        BXPoint o = s.m_Offset;
        if (s.m_nState == STATE_SPLASH) {
            // The splash frame changes every 8 updates and the frames lie 84 pixels apart: counter
            // 16 reads from x 337.
            r.set((s.m_nCounter / 8) * 84 + 169, 72, 83, 70);
            o.set(-41, -64);
        } else if (s.m_nType == 34) {
            r.set(1, 1, 79, 83);
        } else if (s.m_nType == 35) {
            r.set(8, 3, 161, 169);
        } else {
            r.set(85, 72, 83, 70);
        }
        int w = r.m_nWidth;
        int h = r.m_nHeight;
        // The scale is in 256ths, 0 meaning unscaled: 83 at scale 128 becomes 41. The offset
        // shrinks or grows too, which keeps the frame anchored to the position.
        if (type.m_nScale != 0) {
            w = (w * type.m_nScale) >> 8;
            h = (h * type.m_nScale) >> 8;
            o.set((o.m_nX * type.m_nScale) >> 8, (o.m_nY * type.m_nScale) >> 8);
        }
        drawFrame(pGraphics, s.m_pImage, left(w, o.m_nX), y + o.m_nY, w, h, r, s.m_bFacing,
                  tintColour(type.m_nColor));
        return;
    }
    if (s.m_nState == STATE_RISING) {
        if (s.m_nTargetY <= 0 || type.m_nScale != 0)
            return;
        // Shows only the top rows, with their lower edge fixed at nGround: 20 rows out of 60 start
        // at nGround - 20, so the figure seems to push up.
        const int nShown = std::min(s.m_nTargetY, s.m_Src.m_nHeight);
        const int nGround = y + s.m_Offset.m_nY + s.m_Src.m_nHeight;
        const BXRect top(s.m_Src.m_nX, s.m_Src.m_nY, s.m_Src.m_nWidth, nShown);
        drawFrame(pGraphics, s.m_pImage, left(top.m_nWidth, s.m_Offset.m_nX), nGround - nShown, top.m_nWidth, nShown,
                  top, s.m_bFacing, 0);
        // Drawn after the figure, so it covers the cut edge at the ground line.
        const BXRect patch(315, 132, 53, 8);
        drawFrame(pGraphics, s.m_pImage, x - patch.m_nWidth / 2, nGround - patch.m_nHeight, patch.m_nWidth,
                  patch.m_nHeight, patch, false, 0);
        return;
    }
    if (s.m_nState == STATE_APPEARING) {
        const int c = s.m_Offset.m_nX;
        BXRect r;
        BXPoint o;
        // The image sinks one pixel an update without a jump between stages: -172 to -167, then
        // -166 to -161, then from -160 until it rests at -70 when c reaches 90.
        switch (s.m_Offset.m_nY) {
        case 0: r.set(0, 430, 99, 82); o.set(-68, c - 172); break;
        case 1: r.set(99, 430, 99, 82); o.set(-68, c - 166); break;
        case 2: r.set(198, 430, 99, 82); o.set(-68, c < 90 ? -70 - (90 - c) : -70); break;
        case 3: r.set(297, 430, 99, 82); o.set(-68, -70); break;
        case 4: r.set(396, 430, 99, 82); o.set(-68, -70); break;
        default: r.set(396, 0, 99, 82); o.set(-68, -80); break;
        }
        // Leaves out the first column and row of each sheet cell.
        r.set(r.m_nX + 1, r.m_nY + 1, r.m_nWidth - 1, r.m_nHeight - 1);
        o.set(o.m_nX - 1, o.m_nY - 1);
        drawFrame(pGraphics, s.m_pImage, left(r.m_nWidth, o.m_nX), y + o.m_nY, r.m_nWidth, r.m_nHeight, r,
                  s.m_bFacing, 0);
        return;
    }
    // The remaining falling types use the record's own rectangle and offset, unscaled and
    // untinted.
    drawFrame(pGraphics, s.m_pImage, left(s.m_Src.m_nWidth, s.m_Offset.m_nX), y + s.m_Offset.m_nY, s.m_Src.m_nWidth,
              s.m_Src.m_nHeight, s.m_Src, s.m_bFacing, 0);
}
