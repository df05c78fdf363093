// StaticImageEngine: decals count down or fade and are drawn plain, rotated, mirrored or faded.
#include "battle/StaticImageEngine.h"

#include "BXGraphics.h"
#include "BXVector.h"
#include "model/DataStaticImage.h"

namespace {
// Values of 360 and above are no rotation: they select plain drawing with m_Pos as the picture's
// top left corner, while smaller angles turn it about m_Pos as its centre.
enum { ANGLE_TOP_LEFT = 360, ANGLE_TOP_LEFT_MIRRORED = 361 };
}

StaticImageEngine::StaticImageEngine(BXForm* pForm, BXVector* pDecals, int nDrawLayer, int nMirrorX)
    : BattleEngine(pForm, nDrawLayer, nMirrorX)
    , m_pDecals(pDecals)
{
}

bool StaticImageEngine::onUpdate(int /*nElapsed*/)
{
    // Walking backwards keeps a removal from disturbing the entries below i, which are still to be
    // visited.
    for (int i = m_pDecals->size() - 1; i >= 0; --i) {
        DataStaticImage* p = m_pDecals->at<DataStaticImage>(i);
        bool bGone = false;
        // A positive alpha turns m_nDuration into the step added per update, so it must be
        // negative for the decal to end: alpha 100 with step -30 gives 70, 40, 10, then -20 and
        // removal. Otherwise m_nDuration counts down, and 3 lasts until the third update.
        if (p->m_nAlpha > 0) {
            p->m_nAlpha += p->m_nDuration;
            bGone = p->m_nAlpha <= 0;
        } else {
            bGone = --p->m_nDuration <= 0;
        }
        if (bGone) {
            m_pDecals->removeQuick(i);
            delete p;
        }
    }
    return true;
}

void StaticImageEngine::onDraw(BXGraphics* pGraphics, int /*x*/, int /*y*/, int /*nLayer*/)
{
    for (int i = m_pDecals->size() - 1; i >= 0; --i)
        draw(pGraphics, *m_pDecals->at<DataStaticImage>(i));
}

void StaticImageEngine::draw(BXGraphics* pGraphics, const DataStaticImage& d) const
{
    const BXRect& r = d.m_Src;
    const bool bMirror = m_nMirrorX != 0;
    if (d.m_nAlpha > 0) {
        const int cx = bMirror ? m_nMirrorX - d.m_Pos.m_nX : d.m_Pos.m_nX;
        const int nAngle = bMirror ? mirroredAngle(d.m_nAngle) : d.m_nAngle;
        pGraphics->drawImageCenterAlpha(d.m_pImage, cx, d.m_Pos.m_nY, r.m_nX, r.m_nY, r.m_nWidth, r.m_nHeight, nAngle,
                                        d.m_nAlpha);
        return;
    }
    if (d.m_nAngle < ANGLE_TOP_LEFT) {
        const int cx = bMirror ? m_nMirrorX - d.m_Pos.m_nX : d.m_Pos.m_nX;
        const int nAngle = bMirror ? mirroredAngle(d.m_nAngle) : d.m_nAngle;
        pGraphics->drawImageCenter(d.m_pImage, cx, d.m_Pos.m_nY, r.m_nX, r.m_nY, r.m_nWidth, r.m_nHeight, nAngle);
        return;
    }
    if (d.m_nAngle > ANGLE_TOP_LEFT_MIRRORED)
        return;
    bool bFlip = d.m_nAngle == ANGLE_TOP_LEFT_MIRRORED;
    int x = d.m_Pos.m_nX;
    if (bMirror) {
        // The mirrored right edge becomes the new left edge, hence the width: offset 1000, x 100
        // and width 30 give 870.
        x = m_nMirrorX - x - r.m_nWidth;
        bFlip = !bFlip;
    }
    if (bFlip)
        pGraphics->drawImageMirror(d.m_pImage, x, d.m_Pos.m_nY, r.m_nX, r.m_nY, r.m_nWidth, r.m_nHeight);
    else
        pGraphics->drawImage(d.m_pImage, x, d.m_Pos.m_nY, r);
}
