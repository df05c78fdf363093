// A text label: one line in one font and colour, anchored left, centre or right at a point; its
// rectangle follows the text.
#pragma once

#include "BXGraphics.h"
#include "BXString.h"
#include "BXUI.h"

class BXFont;

class BXUIText : public BXUI {
public:
    static constexpr int FORMAT_BUFFER = 128; // bytes of a formatted text, terminator included

    // x and y relative to the form: the anchor.
    BXUIText(BXForm* pForm, int x, int y, const char* pText, unsigned int nColour, BXFont* pFont,
             BXGraphics::Alignment align);

    void onRedraw(BXGraphics* pGraphics, int x, int y) override;

    void setText(const char* pText);
    void setText(int nValue);
    void setText(const char* pFormat, int nValue1, int nValue2);
    void setText(const char* pFormat, const char* pText);
    void setText(const char* pFormat, int nValue);
    // Moves the anchor (relative to the form).
    void setXY(int x, int y);
    void setColour(unsigned int nColour) { m_nColour = nColour; }

    const char* getText() const { return m_sText.getText(); }
    unsigned int getColour() const { return m_nColour; }

private:
    void layout();

    BXFont* m_pFont;            // borrowed from the renderer
    BXString m_sText;
    BXGraphics::Alignment m_nAlign;
    int m_nAnchorX;             // screen coordinates
    int m_nAnchorY;
    unsigned int m_nColour;     // red in the lowest byte, alpha in the highest (0 = opaque)
};
