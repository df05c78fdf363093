// BXUIText: measuring, placing and drawing the label.
#include "BXUIText.h"

#include "BXFont.h"
#include "BXForm.h"

#include <cstdio>

// Keeps a label's rectangle in step with its text, font and anchor. The setText overloads that
// format build the text in a local buffer and end in setText(const char*), which stores it and
// calls layout. The anchor is kept apart from m_Rect because layout overwrites the rectangle each
// time.
BXUIText::BXUIText(BXForm* pForm, int x, int y, const char* pText, unsigned int nColour, BXFont* pFont,
                   BXGraphics::Alignment align)
    : BXUI(pForm, nullptr), m_pFont(pFont), m_nAlign(align), m_nAnchorX(m_Rect.m_nX + x), m_nAnchorY(m_Rect.m_nY + y),
      m_nColour(nColour)
{
    setText(pText);
}

void BXUIText::layout()
{
    const char* pText = m_sText.getText();
    const int nWidth = m_pFont != nullptr && pText != nullptr ? m_pFont->stringWidth(pText) : 0;
    const int nHeight = m_pFont != nullptr ? m_pFont->getLineHeight() : 0;
    int nOffset = 0;
    // Centred text 41 wide at anchor 160 starts at 140, as the half is rounded down.
    if (m_nAlign == BXGraphics::ALIGN_CENTER)
        nOffset = nWidth / 2;
    else if (m_nAlign == BXGraphics::ALIGN_RIGHT)
        nOffset = nWidth;
    m_Rect.set(m_nAnchorX - nOffset, m_nAnchorY, nWidth, nHeight);
    invalidate(2);
}

void BXUIText::setText(const char* pText)
{
    m_sText.set(pText != nullptr ? pText : "");
    layout();
}

void BXUIText::setText(int nValue)
{
    setText("%d", nValue);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// The format must take two ints, as the compiler's check is switched off here. A result longer
// than 127 characters is cut.
void BXUIText::setText(const char* pFormat, int nValue1, int nValue2)
{
    char sText[FORMAT_BUFFER];
    std::snprintf(sText, sizeof(sText), pFormat != nullptr ? pFormat : "", nValue1, nValue2);
    setText(sText);
}

void BXUIText::setText(const char* pFormat, const char* pText)
{
    char sText[FORMAT_BUFFER];
    // Formatting into the local buffer first lets pText be this label's own getText().
    std::snprintf(sText, sizeof(sText), pFormat != nullptr ? pFormat : "", pText != nullptr ? pText : "");
    setText(sText);
}

void BXUIText::setText(const char* pFormat, int nValue)
{
    char sText[FORMAT_BUFFER];
    std::snprintf(sText, sizeof(sText), pFormat != nullptr ? pFormat : "", nValue);
    setText(sText);
}
#pragma GCC diagnostic pop

void BXUIText::setXY(int x, int y)
{
    const BXForm* pForm = getOwner();
    // The form's position is added once, here; without an owner x and y count as screen
    // coordinates.
    m_nAnchorX = x + (pForm != nullptr ? pForm->getRect().m_nX : 0);
    m_nAnchorY = y + (pForm != nullptr ? pForm->getRect().m_nY : 0);
    layout();
}

void BXUIText::onRedraw(BXGraphics* pGraphics, int x, int y)
{
    if (pGraphics == nullptr || m_pFont == nullptr || m_sText.getText() == nullptr)
        return;
    // Drawn left-aligned whatever m_nAlign says, because layout has already shifted the rectangle;
    // aligning again would shift it twice.
    pGraphics->drawText(m_Rect.m_nX + x, m_Rect.m_nY + y, m_sText.getText(), m_nColour, m_pFont,
                        BXGraphics::ALIGN_LEFT);
}
