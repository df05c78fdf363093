// The portable font interface: measures and draws single lines of ASCII text and wraps
// longer texts into lines.
#pragma once

#include "BXString.h"
#include "BXVector.h"

class BXGraphics;

class BXFont {
public:
    BXFont(const char* pName, int nBaseline, int nLineHeight);
    virtual ~BXFont();
    BXFont(const BXFont&) = delete;
    BXFont& operator=(const BXFont&) = delete;

    // Width in pixels of the whole text.
    virtual int stringWidth(const char* pText) = 0;
    // Width of nLength characters from nStart; nStart + nLength must not pass the text's end.
    virtual int stringWidth(const char* pText, int nStart, int nLength);
    // How many leading characters fit into nWidth pixels (each font has its own rule).
    virtual int charFit(const char* pText, int nWidth) = 0;
    // The character's advance in pixels.
    virtual int charWidth(int nChar) = 0;
    // Draws one line with its top at y; nAlignment is a BXGraphics::Alignment.
    virtual void draw(BXGraphics* pGraphics, int x, int y, const char* pText, unsigned nColour, int nAlignment) = 0;
    // Wraps the text into lines no wider than nWidth, breaking at '|' too. The lines are new
    // NUL-terminated texts (char arrays) owned by the list until freeSplitText; the list must
    // be empty.
    virtual void splitText(const char* pText, BXVector& lines, int nWidth);
    // Deletes every line of the list and empties it.
    virtual void freeSplitText(BXVector& lines);
    // Like draw, but only glyphs lying wholly between the limits are drawn. Not every font
    // offers it.
    virtual void drawLimit(BXGraphics* pGraphics, int x, int y, const char* pText, unsigned nColour,
                           int nLeftLimit, int nRightLimit, int nAlignment);

    const BXString& getName() const { return m_sName; }
    int getBaseline() const { return m_nBaseline; }
    int getLineHeight() const { return m_nLineHeight; }

    int m_nLineHeight; // pixels from one line's top to the next; callers stack and centre by it

protected:
    // x moved for the alignment: 1 by half the width (halved as an integer), 2 by all of it.
    int alignX(const char* pText, int x, int nAlignment);

    BXString m_sName;  // compared without regard to case when fonts are looked up
    int m_nBaseline;   // pixels from a line's top to its baseline
};
