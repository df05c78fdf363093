// Helpers of the widget tests: a renderer that writes every picture it is asked to draw into a
// list, a fixed-width font, and a form (from the framework's stand-ins) with its journal.
#pragma once

#include "../BXBase/StandIn.h"

#include "BXFont.h"

#include <cstring>
#include <string>
#include <vector>

namespace widgettest {

// The separator goes in only once the text is non-empty, so {3, -2} gives "3 -2" with no stray
// space at either end, and an empty list gives "". Expected lines in the tests must match this
// spacing exactly.
inline std::string args(std::initializer_list<int> values)
{
    std::string text;
    for (int v : values)
        text += (text.empty() ? "" : " ") + std::to_string(v);
    return text;
}

// Overriding one overload of a name hides the base's other overloads of it, so the using lines
// keep those callable through this class. The picture pointer is left out of the lines: a test
// sees where and from which texture rectangle something was drawn, not from which image.
class RecordingGraphics : public standin::NullGraphics {
public:
    using standin::NullGraphics::drawImage;
    using standin::NullGraphics::drawImageCenter;
    using standin::NullGraphics::drawImageMirror;
    void drawImage(BXImage*, int x, int y, int tx, int ty, int tw, int th) override
    {
        m_Calls.push_back("image " + args({x, y, tx, ty, tw, th}));
    }
    void drawImage(BXImage*, int x, int y, int w, int h, int tx, int ty, int tw, int th) override
    {
        m_Calls.push_back("stretch " + args({x, y, w, h, tx, ty, tw, th}));
    }
    void drawImageMirror(BXImage*, int x, int y, int w, int h, int tx, int ty, int tw, int th) override
    {
        m_Calls.push_back("mirror " + args({x, y, w, h, tx, ty, tw, th}));
    }
    void drawImageCenter(BXImage*, int cx, int cy, int w, int h, int tx, int ty, int tw, int th, int nAngle) override
    {
        m_Calls.push_back("center " + args({cx, cy, w, h, tx, ty, tw, th, nAngle}));
    }
    // The colour is printed as a signed decimal, so 0x808080 appears as 8421504 and a value above
    // 0x7FFFFFFF would come out negative.
    void drawImageBlend(BXImage*, int x, int y, int w, int h, int tx, int ty, int tw, int th, unsigned int nColour,
                        int nGlow) override
    {
        m_Calls.push_back("blend " + args({x, y, w, h, tx, ty, tw, th, static_cast<int>(nColour), nGlow}));
    }
    void drawImageMirrorBlend(BXImage*, int x, int y, int w, int h, int tx, int ty, int tw, int th,
                              unsigned int nColour, int nGlow) override
    {
        m_Calls.push_back("mirrorblend " + args({x, y, w, h, tx, ty, tw, th, static_cast<int>(nColour), nGlow}));
    }
    void drawSpecial(BXImage*, int x, int y, int w, int h, int tx, int ty, int tw, int th, int nStrength) override
    {
        m_Calls.push_back("special " + args({x, y, w, h, tx, ty, tw, th, nStrength}));
    }
    void drawAlpha(BXImage*, int x, int y, int w, int h, int tx, int ty, int tw, int th, int nAlpha) override
    {
        m_Calls.push_back("alpha " + args({x, y, w, h, tx, ty, tw, th, nAlpha}));
    }
    // Only the presence of the colour array is recorded, by the suffix " colour"; its values are
    // not compared.
    void drawShadowCenter(BXImage*, int cx, int cy, int w, int h, int tx, int ty, int tw, int th, int nAngle,
                          const int* pColour) override
    {
        m_Calls.push_back("shadow " + args({cx, cy, w, h, tx, ty, tw, th, nAngle}) + (pColour ? " colour" : ""));
    }
    // The alignment is written as its enum number and the text comes last, so spaces inside the
    // text stay unambiguous. The text must not be null, since it is appended as a C string.
    void drawText(int x, int y, const char* pText, unsigned int nColour, BXFont*, Alignment align) override
    {
        m_Calls.push_back("text " + args({x, y, static_cast<int>(nColour), align}) + " " + pText);
    }

    // Lines stand in drawing order and pile up over several redraws; a test that compares a second
    // redraw on its own has to clear the list first.
    std::vector<std::string> m_Calls;
};

// Every character 6 pixels wide; lines 12 pixels high.
class FixedFont : public BXFont {
public:
    FixedFont() : BXFont("Fixed", 10, 12) {}
    using BXFont::stringWidth;
    // Counts bytes up to the terminator, so the width is exact for plain ASCII texts: "OK" is 12
    // wide.
    int stringWidth(const char* pText) override { return 6 * static_cast<int>(std::strlen(pText)); }
    // Looks at the width alone, not at the text, so the answer may exceed the text's length; the
    // division drops a partial character, 20 giving 3.
    int charFit(const char*, int nWidth) override { return nWidth / 6; }
    int charWidth(int) override { return 6; }
    void draw(BXGraphics*, int, int, const char*, unsigned, int) override {}
};

// A picture that is never drawn for real: the renderer above only records.
class FakeImage : public BXImage {
public:
    // The size goes straight into the inherited fields because the init overrides below do nothing
    // but report success.
    FakeImage(int nWidth, int nHeight)
    {
        m_nWidth = nWidth;
        m_nHeight = nHeight;
    }
    bool init(const char*, int, int, PixelFormat) override { return true; }
    bool init(int, int, bool, PixelFormat, const void*) override { return true; }
    bool load() override { return true; }
    void unload() override {}
};

// A form at (10, 20) whose events land in the journal as "F event code param".
struct FormFixture {
    // Must stay declared before the form: members are built in this order, and the form is
    // constructed with a reference to the journal and writes to it.
    standin::Journal m_journal;
    standin::TestForm m_form{m_journal, "F", 3, BXRect(10, 20, 460, 300)};
    RecordingGraphics m_graphics;
    FakeImage m_image{256, 256};

    std::vector<std::string> events() const { return m_journal.with("F event"); }
    void press(int x, int y) { m_form.onMouseDown(x, y); }
    void release(int x, int y) { m_form.onMouseUp(x, y); }
    // The touch is passed as the current position followed by the previous one, with a count of
    // one touch. The previous position has to be where the finger last was, as widgets may move by
    // the difference.
    void drag(int x, int y, int nPrevX, int nPrevY)
    {
        const int touch[4] = {x, y, nPrevX, nPrevY};
        m_form.onMouseDrag(touch, 1);
    }
    // Advances the form one step at a time instead of once with a larger time, so that per-update
    // movement can be checked step by step.
    void update(int nSteps)
    {
        for (int i = 0; i < nSteps; i++)
            m_form.update(33);
    }
};

} // namespace widgettest
