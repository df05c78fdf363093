// SnowEngine: wind, flakes leaving and re-entering, and the two batch draws.
#include "battle/SnowEngine.h"

#include "BXAssert.h"
#include "BXGraphics.h"
#include "battle/BattleActors.h"
#include "model/DataGame.h"
#include "model/Res.h"

namespace {
enum { RES_FLAKE_LARGE = 92, RES_FLAKE_SMALL = 93 };

// Stops exactly on the target instead of stepping past it: 0.995 moving to 1.0 by 0.01 gives 1.0,
// so a settled value does not jitter.
float approach(float fValue, float fTarget, float fStep)
{
    if (fValue < fTarget)
        return fValue + fStep > fTarget ? fTarget : fValue + fStep;
    if (fValue > fTarget)
        return fValue - fStep < fTarget ? fTarget : fValue - fStep;
    return fValue;
}
} // namespace

SnowEngine::SnowEngine(BXForm* pForm, DataGame* pDataGame, BXImage* pImage, int nDrawLayer, int nMirrorX)
    : BattleEngine(pForm, nDrawLayer, nMirrorX)
    , m_pDataGame(pDataGame)
    , m_pImage(pImage)
{
    BX_ASSERT(m_pDataGame != nullptr && m_pDataGame->getHost() != nullptr);
    // One number from the host seeds the engine's own generator. Later draws use m_Random, so the
    // number of frames drawn does not shift the host's random sequence.
    m_Random.seed(static_cast<uint32_t>(m_pDataGame->getHost()->rand(65536)));
    placeSnowRandomly();
}

float SnowEngine::drawSpeed(int i)
{
    // The index decides the size group: flakes below SMALL_FLAKES get about 0.5 to 0.75, the
    // others about 0.75 to 1.
    return static_cast<float>(i < SMALL_FLAKES ? m_Random.generate(128, 192) : m_Random.generate(192, 256)) / 256.0f;
}

void SnowEngine::pickWind()
{
    // Only the targets change here; step() moves the real wind towards them.
    m_fTargetDrift = static_cast<float>(m_Random.generate(2049) - 1024) / 256.0f;
    m_fTargetFall = static_cast<float>(m_Random.generate(513) + 1280) / 256.0f;
}

void SnowEngine::placeSnowRandomly()
{
    for (int i = 0; i < FLAKES; ++i) {
        m_fX[i] = static_cast<float>(m_Random.generate(1160));
        m_fY[i] = static_cast<float>(m_Random.generate(2048));
        m_fSpeed[i] = drawSpeed(i);
    }
    pickWind();
    // A fresh scatter starts with its wind already settled, not easing in from the old one.
    m_fDrift = m_fTargetDrift;
    m_fFall = m_fTargetFall;
}

bool SnowEngine::onUpdate(int /*nElapsed*/)
{
    // The count stops at SCATTER_AFTER + 1, which is enough to trigger a scatter and cannot
    // overflow.
    if (m_nUnmoved <= SCATTER_AFTER)
        ++m_nUnmoved;
    return true;
}

void SnowEngine::moveFlakes()
{
    if (m_nUnmoved > SCATTER_AFTER) {
        // Long unseen (a replay, an undrawn battle): snow that has fallen through the area is
        // scattered all over it, whatever it was.
        placeSnowRandomly();
        m_nUnmoved = 0;
        return;
    }
    // Ends with the count at 0, so a second draw without an update in between moves nothing.
    for (; m_nUnmoved > 0; --m_nUnmoved)
        step();
}

void SnowEngine::step()
{
    if (m_Random.generateBit(0x1FF) == 0)
        pickWind();
    // At 0.01 an update, a full swing of the drift from -4 to 4 takes about 800 updates.
    m_fDrift = approach(m_fDrift, m_fTargetDrift, APPROACH);
    m_fFall = approach(m_fFall, m_fTargetFall, APPROACH);
    for (int i = FLAKES - 1; i >= 0; --i) {
        m_fX[i] += m_fDrift * m_fSpeed[i];
        m_fY[i] += m_fFall * m_fSpeed[i];
        if (m_fX[i] >= 0.0f && m_fX[i] <= AREA_WIDTH && m_fY[i] >= 0.0f && m_fY[i] <= AREA_HEIGHT)
            continue;
        // The same one flake in eight re-enters at a side; the others restart on the top edge at a
        // random x.
        if (i % 8 == 0) {
            // Some flakes come in with the wind, from the side it blows from.
            m_fX[i] = m_fDrift > 0.0f ? 0.0f : AREA_WIDTH;
            m_fY[i] = static_cast<float>(m_Random.generate(2048));
        } else {
            m_fX[i] = static_cast<float>(m_Random.generate(1160));
            m_fY[i] = 0.0f;
        }
        // The new speed is drawn for the same index, so the flake stays in its size group.
        m_fSpeed[i] = drawSpeed(i);
    }
}

void SnowEngine::onDraw(BXGraphics* pGraphics, int /*x*/, int /*y*/, int /*nLayer*/)
{
    moveFlakes();
    const Res& res = m_pDataGame->getHost()->getRes();
    const float* pX = m_fX;
    // Mirrored positions go to the scratch array because step() needs m_fX unmirrored. With an
    // axis of 1160, x 100 is drawn at 1060.
    if (m_nMirrorX != 0) {
        const float fAxis = static_cast<float>(m_nMirrorX);
        for (int i = 0; i < FLAKES; ++i)
            m_fMirroredX[i] = fAxis - m_fX[i];
        pX = m_fMirroredX;
    }
    const BXRect& small = res.getRect(RES_FLAKE_SMALL);
    const BXRect& large = res.getRect(RES_FLAKE_LARGE);
    // The batches split the arrays at SMALL_FLAKES, the same border drawSpeed() uses, so the
    // slower flakes get the small sprite.
    pGraphics->drawImageCenterBatch(m_pImage, pX, m_fY, SMALL_FLAKES, small.m_nX, small.m_nY, small.m_nWidth,
                                    small.m_nHeight);
    pGraphics->drawImageCenterBatch(m_pImage, pX + SMALL_FLAKES, m_fY + SMALL_FLAKES, FLAKES - SMALL_FLAKES, large.m_nX,
                                    large.m_nY, large.m_nWidth, large.m_nHeight);
}
