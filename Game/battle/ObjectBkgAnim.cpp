// ObjectBkgAnim: a decoration's frame clock and drawing.
#include "battle/ObjectBkgAnim.h"

#include "BXGraphics.h"
#include "battle/BattleActors.h"
#include "model/DataGame.h"

namespace {
// A random first frame lets equal decorations run out of step. A number outside the range becomes
// 0, so frameRect starts with a frame that exists.
int firstFrame(DataGame* pDataGame, int nFrameCount)
{
    if (nFrameCount <= 1 || pDataGame == nullptr || pDataGame->getHost() == nullptr)
        return 0;
    const int n = pDataGame->getHost()->rand(nFrameCount);
    return n >= 0 && n < nFrameCount ? n : 0;
}
} // namespace

ObjectBkgAnim::ObjectBkgAnim(BXForm* pForm, BXImage* pImage, DataGame* pDataGame, int nSrcX, int nSrcY, int nWidth,
                             int nHeight, int nFrameStep, int nFrameCount, int x, int y, int nPeriod)
    : Object(pForm, pImage)
    , m_Src(nSrcX, nSrcY, nWidth, nHeight)
    , m_nFrameStep(nFrameStep)
    , m_nFrameCount(nFrameCount)
    , m_nFrame(firstFrame(pDataGame, nFrameCount))
    , m_nPeriod(nPeriod)
    , m_nCountdown(nPeriod)
    , m_pDataGame(pDataGame)
{
    m_Pos.set(x, y);
    addToDrawLayer(0, true);
}

bool ObjectBkgAnim::onUpdate(int /*nElapsed*/)
{
    // With a period of 5 the frame changes on every fifth update; a period of 1 or less changes it
    // on each one. A single frame simply wraps back to 0.
    if (--m_nCountdown <= 0) {
        m_nCountdown = m_nPeriod;
        if (++m_nFrame >= m_nFrameCount)
            m_nFrame = 0;
    }
    return true;
}

BXRect ObjectBkgAnim::frameRect() const
{
    BXRect r = m_Src;
    // The sign of the step chooses the direction in the sheet. For frame 2, a step of 32 reads 64
    // pixels further right, and -32 reads 64 pixels further down.
    if (m_nFrameStep >= 0)
        r.m_nX += m_nFrameStep * m_nFrame;
    else
        r.m_nY += -m_nFrameStep * m_nFrame;
    return r;
}

void ObjectBkgAnim::onDraw(BXGraphics* pGraphics, int /*x*/, int /*y*/, int /*nLayer*/)
{
    pGraphics->drawImage(m_pImage, m_Pos.m_nX, m_Pos.m_nY, frameRect());
}
