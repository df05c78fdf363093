// FormGame's drawing: the ground, the layers in depth order, the quake and the Armageddon
// effect, the duel divider, the introduction's help and the framed text box.
#include "screens/FormGame.h"

#include "BXAssert.h"
#include "BXFont.h"
#include "BXGraphics.h"
#include "BXImage.h"
#include "BXObject.h"
#include "BXSystem.h"
#include "model/Data.h"
#include "model/DataGame.h"
#include "model/Res.h"
#include "screens/BattleApp.h"

#include <algorithm>

namespace {

// Indexed by phase, each phase lasting four turns, so the whole dip takes 36 turns.
constexpr int QUAKE_DROP[9] = {5, 9, 12, 15, 18, 20, 16, 10, 2}; // map pixels by phase
// Read forwards for phases 0 to 8 and backwards for 30 to 38, so the darkness fades out through
// the values it came in by. The first three lie below 256 and select the light darkness picture in
// drawArmageddon, the others the heavy one.
constexpr int DARKNESS_RISE[9] = {48, 96, 128, 384, 400, 416, 432, 448, 464};
constexpr int SHAKE_LIMIT = 40; // map pixels
constexpr int RES_DARKNESS_LIGHT = 385;
constexpr int RES_DARKNESS_HEAVY = 386;
constexpr int RES_BOX_FRAME = 94; // nine pieces: the corners, edges and centre, row by row
constexpr int RES_BOX_POINTER_LEFT = 103;
constexpr int RES_BOX_POINTER_LEFT2 = 104;
constexpr int RES_BOX_POINTER_TOP = 105;
constexpr int RES_BOX_POINTER_TOP2 = 106;

// Position and size are in the 480 x 320 screen space. p1 and p2 are the pointer's offsets along
// the box edge; -1 ends them, so p2 counts only when p1 is set.
struct HelpBox {
    int x, y, w, h;
    const char* pText;
    int nPointer;
    int p1, p2;
};

constexpr HelpBox HELP_BOXES[4] = {
    {152, 21, 195, 75, "Use the pause button to show options menu.", RES_BOX_POINTER_LEFT2, 8, -1},
    {25, 107, 175, 105,
     "Spend gold to recruit and upgrade soldiers. Don't let enemies reach the gate. Defeat enemies to earn more "
     "gold.",
     RES_BOX_POINTER_TOP, 20, -1},
    {220, 107, 235, 105,
     "Use the fast-forward button to speed up the game. The gate counter indicates the number of \"lives\" and is "
     "reduced for every enemy that reaches the gate.",
     RES_BOX_POINTER_TOP2, 160, 198},
    {152, 224, 195, 60, "Drag to navigate the screen. Pinch to zoom.", -1, -1, -1},
};

// Lands exactly on zero only for multiples of 4. The shake keeps to that: it moves in steps of 8
// and its limit of 40 is itself a multiple of 8. A value such as 2 would swing between 2 and -2
// forever.
int stepTowardsZero(int n)
{
    if (n < 0)
        return n + 4;
    if (n > 0)
        return n - 4;
    return 0;
}

} // namespace

int FormGame::quakeDrop(int nPhase)
{
    return nPhase >= 0 && nPhase < 9 ? QUAKE_DROP[nPhase] : 0;
}

int FormGame::armageddonDarkness(int nPhase)
{
    BX_ASSERT(nPhase >= 0 && nPhase <= 38 && "phase <= 38");
    if (nPhase <= 8)
        return DARKNESS_RISE[nPhase];
    // Phase 30 reads entry 8 (464) and phase 38 reads entry 0 (48); the phases between 8 and 30
    // hold the peak.
    if (nPhase >= 30)
        return DARKNESS_RISE[38 - nPhase];
    return DARKNESS_RISE[8];
}

void FormGame::onDraw(BXGraphics* g, int /*x*/, int /*y*/)
{
    if (m_nEffect == EFFECT_ARMAGEDDON) {
        // Four update steps make one phase, and the last step, 152, gives exactly 38, the highest
        // phase armageddonDarkness accepts.
        const int nPhase = std::min(m_nEffectTick / 4, 38);
        // The offset changes only on the first step of a phase, and not before phase 9 (step 36),
        // when the darkness is full.
        if (m_nEffectTick % 4 == 0 && nPhase > 8) {
            if (nPhase < 30) {
                const int ox = m_nShakeX;
                const int oy = m_nShakeY;
                BXSystem* pSystem = data().getSystem();
                // Clamping or two zero draws can give back the old offset: at 40, a positive draw
                // stays at 40. Drawing again until one axis differs makes each jolt visible.
                do {
                    m_nShakeX = std::clamp(ox + 8 * pSystem->rand(-2, 2), -SHAKE_LIMIT, SHAKE_LIMIT);
                    m_nShakeY = std::clamp(oy + 8 * pSystem->rand(-2, 2), -SHAKE_LIMIT, SHAKE_LIMIT);
                } while (m_nShakeX == ox && m_nShakeY == oy);
            } else {
                // Two steps of 4 take 8 pixels off each axis per phase, so even an offset of 40 is
                // gone after five of the nine closing phases.
                for (int i = 0; i < 2; ++i) {
                    m_nShakeX = stepTowardsZero(m_nShakeX);
                    m_nShakeY = stepTowardsZero(m_nShakeY);
                }
            }
        }
        // This also sets the view, so the layers drawn below shake with the ground. They come
        // after the darkness and therefore stand out bright against it.
        drawArmageddon(g, m_nShakeX, m_nShakeY, armageddonDarkness(nPhase));
    } else {
        g->setViewRect(m_ViewRect);
        if (m_nEffect == EFFECT_QUAKE) {
            // For a quake, m_nEffectTick holds the turn it began, not a count: 8 turns later the
            // phase is 2 and the ground drops 12 pixels. Only the ground moves; the actors keep
            // their places.
            const int nPhase = (turn() - m_nEffectTick) / 4;
            if (nPhase >= 0 && nPhase < 9) {
                drawGround(g, 0, QUAKE_DROP[nPhase]);
            } else {
                // The quake is ended here, by the first draw that finds its phase outside the
                // table.
                m_nEffect = EFFECT_NONE;
                drawGround(g, 0, 0);
            }
        } else {
            drawGround(g, 0, 0);
        }
    }
    drawLayer(g, 0, 0, 0);
    if (m_bSortByY) {
        drawObjectLayerSorted(g, 0, 0);
    } else {
        drawLayer(g, 0, 0, 1);
        drawLayer(g, 0, 0, 2);
    }
    // The strip between the duel halves is a 3 x 3 piece of the background stretched over 30
    // pixels. Drawn after the actors' layers, it covers whatever reaches into it.
    if (isDuel() && m_pBkg != nullptr)
        g->drawImage(m_pBkg, MAP_WIDTH, 0, 30, m_nMapHeight, 0, 820, 3, 3);
    drawLayer(g, 0, 0, 3);
    drawTutorialArrow(g);
    // Everything up to here is in map pixels; from here on coordinates are screen units,
    // independent of scroll and zoom.
    g->setViewRect(0, 0, 480, 320);
    if (m_nTutorialStep != 0 && !m_strTutorial.isEmpty())
        drawTextBoxCenter(g, m_nTutorialBoxPos, m_strTutorial.getText(), m_TutorialLines);
    if (!m_pApp->hasDialog())
        drawUI(g);
    drawLayer(g, 0, 0, 4);
}

void FormGame::drawGround(BXGraphics* g, int dx, int dy)
{
    if (m_pBkg == nullptr)
        return;
    if (m_bHalfSizeBkg) {
        // Kept for half-size pictures; the map loader always draws full size.
        if (m_pBkg2 == nullptr)
            g->drawImage(m_pBkg, dx, dy, m_pBkg->getWidth() * 2, m_pBkg->getHeight() * 2, 0, 0, m_pBkg->getWidth(),
                         m_pBkg->getHeight());
    } else if (m_pBkg2 != nullptr) {
        // The two halves overlap by 10 rows so that the seam lies inside the upper picture.
        g->drawImage(m_pBkg, dx, dy, 0, 0, 960, 1012);
        // Row 10 of the lower picture lands on map row 1002, which puts its row 0 at 992, the
        // offset the mirrored half uses below.
        g->drawImage(m_pBkg2, dx, dy + 1002, 0, 10, 960, 1014);
    } else {
        g->drawImage(m_pBkg, dx, dy);
    }
    if (isDuel()) {
        // The second duel half starts at 990, past the 960-pixel first half and the 30-pixel
        // strip.
        g->drawImageMirror(m_pBkg, dx + 990, dy, 0, 0, 960, m_pBkg->getHeight());
        if (m_pBkg2 != nullptr)
            g->drawImageMirror(m_pBkg2, dx + 990, dy + 992, 0, 0, 960, m_pBkg2->getHeight());
    }
}

void FormGame::drawArmageddon(BXGraphics* g, int sx, int sy, int nValue)
{
    // The darkness is placed at this same shifted rectangle, so it fills the screen exactly
    // however far the view has shaken.
    const BXRect view(m_ViewRect.m_nX + sx, m_ViewRect.m_nY + sy, m_ViewRect.m_nWidth, m_ViewRect.m_nHeight);
    g->setViewRect(view);
    drawGround(g, 0, 0);
    BXImage* pExtra = m_pApp->getSharedImage(BattleApp::IMAGE_EXTRA);
    if (pExtra == nullptr)
        return;
    const BXRect& r = getRes().getRect(nValue < 256 ? RES_DARKNESS_LIGHT : RES_DARKNESS_HEAVY);
    g->drawAlpha(pExtra, view.m_nX, view.m_nY, view.m_nWidth, view.m_nHeight, r.m_nX, r.m_nY, r.m_nWidth,
                 r.m_nHeight, nValue);
}

void FormGame::drawObjectLayerSorted(BXGraphics* g, int x, int y)
{
    // Only the heads need clearing: a row's tail is read only after its head has been set in the
    // same pass.
    for (int i = 0; i < SORT_ROWS; ++i) {
        m_pSortHead1[i] = nullptr;
        m_pSortHead2[i] = nullptr;
    }
    // Sorts by row in one pass, without comparisons. The chain runs through the objects' own
    // m_pNext, so an object may stand in only one chain at a time. Walking the layer backwards
    // puts its last object first within a row, and objects outside rows 0 to 2047 are not drawn.
    auto bucket = [&](int nLayer, BXObject** pHeads) {
        const BXVector& layer = getDrawLayer(nLayer);
        for (int i = layer.size() - 1; i >= 0; --i) {
            BXObject* pObject = layer.at<BXObject>(i);
            int px = 0;
            int py = 0;
            pObject->getPos(px, py);
            if (py < 0 || py >= SORT_ROWS)
                continue;
            pObject->m_pNext = nullptr;
            if (pHeads[py] == nullptr)
                pHeads[py] = pObject;
            else
                m_pSortTail[py]->m_pNext = pObject;
            m_pSortTail[py] = pObject;
        }
    };
    bucket(1, m_pSortHead1);
    // The two layers can share the tails because layer 1's chains are complete before layer 2's
    // begin.
    bucket(2, m_pSortHead2);
    // Smaller y is drawn first, so an actor at y 310 covers one at 300. Within a row, layer 1 goes
    // beneath layer 2.
    for (int row = 0; row < SORT_ROWS; ++row) {
        for (BXObject* p = m_pSortHead1[row]; p != nullptr; p = p->m_pNext)
            p->onDraw(g, x, y, 1);
        for (BXObject* p = m_pSortHead2[row]; p != nullptr; p = p->m_pNext)
            p->onDraw(g, x, y, 2);
    }
}

void FormGame::drawUI(BXGraphics* g)
{
    if (turn() != TURN_WAIT_TAP)
        return;
    for (const HelpBox& box : HELP_BOXES)
        drawTextBox(g, box.x, box.y, box.w, box.h, box.pText, box.nPointer, box.p1, box.p2);
    g->drawText(240, 295, "Tap the screen to start!", 0xFFFFFF, m_pFont, BXGraphics::ALIGN_CENTER);
}

void FormGame::drawTextBox(BXGraphics* g, int x, int y, int w, int h, const char* pText, int nPointer, int p1,
                           int p2)
{
    if (m_pGuiImage == nullptr)
        return;
    const Res& res = getRes();
    // The top right corner's size serves as the grid for all nine pieces; the minimum of 1 keeps
    // an empty rectangle from causing a division by zero.
    const int tw = std::max(1, res.getRect(RES_BOX_FRAME + 2).m_nWidth);
    const int th = std::max(1, res.getRect(RES_BOX_FRAME + 2).m_nHeight);
    // Rounds up to whole tiles, so the frame can exceed w: with 16-pixel tiles, 195 becomes 13
    // columns or 208 pixels. Two is the least that holds both corners.
    const int nColumns = std::max(2, (w + tw - 1) / tw);
    const int nRows = std::max(2, (h + th - 1) / th);
    for (int r = 0; r < nRows; ++r) {
        const int nRowBase = r == 0 ? 0 : r == nRows - 1 ? 6 : 3;
        for (int c = 0; c < nColumns; ++c) {
            // The row base plus 0, 1 or 2 picks the piece: the middle of the last row is 6 + 1 =
            // 7.
            const int nPiece = nRowBase + (c == 0 ? 0 : c == nColumns - 1 ? 2 : 1);
            g->drawImage(m_pGuiImage, x + c * tw, y + r * th, res.getRect(RES_BOX_FRAME + nPiece));
        }
    }
    for (int nOffset : {p1, p2}) {
        if (nOffset == -1)
            break;
        // Entry 0 only keeps the lookup in range for a box without a pointer; the switch then
        // draws nothing.
        const BXRect& r = res.getRect(nPointer >= 0 && nPointer < Res::COUNT ? nPointer : 0);
        switch (nPointer) {
        case RES_BOX_POINTER_LEFT:
            // The added pixels here and in the cases below make the pointer overlap the frame's
            // edge, leaving no gap.
            g->drawImage(m_pGuiImage, x - r.m_nWidth + 1, y + nOffset, r);
            break;
        case RES_BOX_POINTER_LEFT2:
            g->drawImage(m_pGuiImage, x - r.m_nWidth + 3, y + nOffset, r);
            break;
        case RES_BOX_POINTER_TOP:
        case RES_BOX_POINTER_TOP2:
            g->drawImage(m_pGuiImage, x + nOffset, y - r.m_nHeight + 2, r);
            break;
        default:
            break;
        }
    }
    if (pText == nullptr || m_pFont == nullptr)
        return;
    BXVector lines;
    // The width leaves a margin of 8 pixels on both sides. The lines belong to the font's splitter
    // and must be given back to it after the last one is drawn.
    m_pFont->splitText(pText, lines, w - 16);
    for (int i = 0; i < lines.size(); ++i)
        g->drawText(x + 8, y + 8 + i * m_pFont->getLineHeight(), lines.at<char>(i), 0, m_pFont,
                    BXGraphics::ALIGN_LEFT);
    m_pFont->freeSplitText(lines);
}
