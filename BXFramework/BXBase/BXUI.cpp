// BXUI: widget drawing with background repair, touch routing and tooltip lines.
#include "BXUI.h"

#include "BXFont.h"
#include "BXForm.h"
#include "BXGraphics.h"

#include <cstring>

// Draws a widget while its repaint counter is positive and routes touches to overridable hooks.
// The public handlers test visibility, and where needed the position, then turn the hook's true or
// false into 0 (taken) or -1. A widget with tooltip lines also takes the focus on a press and
// gives it up on release. The given rectangle is relative to the form and is stored with the
// form's origin added, so later hit tests use absolute coordinates.
BXUI::BXUI(BXForm* pForm, const BXRect* pRect)
    : BXObject(pForm), m_ToolTips(5, 5)
{
    const BXRect& origin = pForm->getRect();
    if (pRect != nullptr)
        m_Rect.set(pRect->m_nX + origin.m_nX, pRect->m_nY + origin.m_nY, pRect->m_nWidth, pRect->m_nHeight);
    else
        m_Rect.set(origin.m_nX, origin.m_nY, 0, 0);
}

BXUI::~BXUI()
{
    clearToolTip();
}

void BXUI::onDraw(BXGraphics* pGraphics, int x, int y, int /*nLayer*/)
{
    if (m_nInvalidate <= 0)
        return;
    if (pGraphics != nullptr && m_Rect.isCollide(pGraphics->getScreenRect())) {
        // The background is repaired even for a hidden widget, which erases what it drew earlier.
        if (BXForm* pForm = getOwner())
            pForm->drawBackground(pGraphics, &m_Rect, x, y);
        if (m_bVisible)
            onRedraw(pGraphics, x, y);
    }
    // Counts down even when the widget is off screen and nothing was drawn.
    m_nInvalidate--;
}

bool BXUI::onUpdate(int /*nElapsed*/)
{
    return m_bAlive;
}

int BXUI::onMouseDown(int x, int y, bool /*bFlag*/)
{
    if (!m_bVisible || !m_Rect.isCollide(x, y))
        return -1;
    // Focus is taken before the hook runs and stays even if the hook declines the press.
    if (m_ToolTips.size() > 0)
        setFocus();
    return onMouseDown(x, y) ? 0 : -1;
}

int BXUI::onMouseUp(int x, int y, bool /*bFlag*/)
{
    if (!m_bVisible)
        return -1;
    // No hit test here, so a press that began inside can be released outside. The hook runs while
    // the widget still has the focus.
    bool bTaken = onMouseUp(x, y);
    if (m_ToolTips.size() > 0 && isInFocus())
        removeFocus();
    return bTaken ? 0 : -1;
}

int BXUI::onMouseDrag(int x, int y, int nPrevX, int nPrevY, int nTouchCount, bool /*bFlag*/)
{
    if (!m_bVisible)
        return -1;
    return onMouseDrag(x, y, nPrevX, nPrevY, nTouchCount) ? 0 : -1;
}

int BXUI::onMouseDoubleTap(int x, int y, bool /*bFlag*/)
{
    if (!m_bVisible || !m_Rect.isCollide(x, y))
        return -1;
    return onMouseDoubleTap(x, y) ? 0 : -1;
}

void BXUI::getToolTipPos(int& x, int& y)
{
    // The top centre: x 10 and width 30 give 25.
    x = m_Rect.m_nX + m_Rect.m_nWidth / 2;
    y = m_Rect.m_nY;
}

void BXUI::onRedraw(BXGraphics* /*pGraphics*/, int /*x*/, int /*y*/)
{
}

bool BXUI::onMouseDown(int /*x*/, int /*y*/)
{
    return false;
}

bool BXUI::onMouseUp(int /*x*/, int /*y*/)
{
    return false;
}

bool BXUI::onMouseDrag(int /*x*/, int /*y*/, int /*nPrevX*/, int /*nPrevY*/, int /*nTouchCount*/)
{
    return false;
}

bool BXUI::onMouseDoubleTap(int /*x*/, int /*y*/)
{
    return false;
}

void BXUI::setVisible(bool bVisible)
{
    // Only the change from hidden to visible asks for repaints, over the next two draws; showing a
    // visible widget again leaves the counter alone.
    if (bVisible && !m_bVisible)
        m_nInvalidate = 2;
    m_bVisible = bVisible;
}

void BXUI::addToolTipLine(const char* pText, unsigned int nColour, BXFont* pFont, int nMark)
{
    auto* pLine = new BXUIToolTipLine();
    pLine->m_sText.set(pText);
    pLine->m_nColour = nColour;
    pLine->m_pFont = pFont;
    // Only the low 8 bits of the mark are kept.
    pLine->m_nMark = static_cast<uint8_t>(nMark);
    m_ToolTips.add(pLine);
}

void BXUI::addToolTip(const char* pText, unsigned int nColour, BXFont* pFont, int nMark)
{
    if (pText == nullptr)
        return;
    // Without a font nothing can be measured, so the text stays one line. A '|' sends even a
    // narrow text through splitText.
    if (pFont == nullptr || (std::strchr(pText, '|') == nullptr && pFont->stringWidth(pText) <= TOOLTIP_WIDTH)) {
        addToolTipLine(pText, nColour, pFont, nMark);
        return;
    }
    BXVector lines(5, 5);
    pFont->splitText(pText, lines, TOOLTIP_WIDTH);
    for (int i = 0; i < lines.size(); i++)
        addToolTipLine(lines.at<const char>(i), nColour, pFont, nMark);
    // Safe to release only now: each piece has been copied into its line's own string.
    pFont->freeSplitText(lines);
}

void BXUI::clearToolTip()
{
    // The vector holds plain pointers, so the lines are deleted before it is emptied.
    for (int i = 0; i < m_ToolTips.size(); i++)
        delete m_ToolTips.at<BXUIToolTipLine>(i);
    m_ToolTips.removeAll();
}

void BXUI::copyToolTip(const BXUI& other)
{
    if (&other == this) {
        // Copying onto itself only drops the marks.
        for (int i = 0; i < m_ToolTips.size(); i++)
            m_ToolTips.at<BXUIToolTipLine>(i)->m_nMark = 0;
        return;
    }
    // Reached only for a different widget; otherwise this would delete the very lines to be
    // copied.
    clearToolTip();
    for (int i = 0; i < other.m_ToolTips.size(); i++) {
        const BXUIToolTipLine* pLine = other.m_ToolTips.at<BXUIToolTipLine>(i);
        addToolTipLine(pLine->m_sText.getText(), pLine->m_nColour, pLine->m_pFont, 0);
    }
}
