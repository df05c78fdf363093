// BXUI: widget placement, touch routing to the widget-level handlers, redraw counting with
// background repair, and tooltip lines.
#include "BXFont.h"
#include "BXUI.h"
#include "StandIn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using standin::Fixture;
using standin::Journal;
using standin::TestForm;

// A font of fixed 10-pixel characters.
class FixedFont : public BXFont {
public:
    FixedFont() : BXFont("Fixed10", 10, 12) {}
    using BXFont::stringWidth;
    // Bytes are counted at 10 pixels each, so widths in the tests can be worked out by hand: 40
    // letters measure exactly 400. The text must not be null, as strlen reads it.
    int stringWidth(const char* pText) override { return 10 * static_cast<int>(std::strlen(pText)); }
    int charFit(const char* pText, int nWidth) override
    {
        // The division rounds down, so a character that would fit only in part is not counted: a
        // width of 35 gives 3. The cap by the text's length below keeps the answer from pointing
        // past its end.
        int n = nWidth / 10;
        int nLength = static_cast<int>(std::strlen(pText));
        return n < nLength ? n : nLength;
    }
    int charWidth(int) override { return 10; }
    void draw(BXGraphics*, int, int, const char*, unsigned, int) override {}
};

// A widget that reports its widget-level calls and answers as told.
class ProbeWidget : public BXUI {
public:
    // The mouse overrides below take fewer parameters than the calls the tests make, and on their
    // own would hide those overloads by name. The using declarations keep both sets callable, so a
    // test enters through the longer form and the journal shows whether the call came through to
    // the shorter one.
    ProbeWidget(BXForm* pForm, const BXRect* pRect, Journal& journal) : BXUI(pForm, pRect), m_journal(journal) {}
    using BXUI::onMouseDoubleTap;
    using BXUI::onMouseDown;
    using BXUI::onMouseDrag;
    using BXUI::onMouseUp;

    void onRedraw(BXGraphics*, int x, int y) override
    {
        // The position written is the offset passed to the draw, not the widget's place on the
        // screen.
        m_journal.add("redraw at " + std::to_string(x) + "," + std::to_string(y));
    }
    bool onMouseDown(int x, int y) override
    {
        m_journal.add("down " + std::to_string(x) + "," + std::to_string(y));
        return m_bHandle;
    }
    bool onMouseUp(int, int) override
    {
        m_journal.add("up");
        return m_bHandle;
    }
    bool onMouseDrag(int x, int y, int, int, int) override
    {
        m_journal.add("drag " + std::to_string(x) + "," + std::to_string(y));
        return m_bHandle;
    }
    bool onMouseDoubleTap(int, int) override
    {
        m_journal.add("double");
        return m_bHandle;
    }
    void onFocus(bool bGained) override { m_journal.add(bGained ? "focus" : "unfocus"); }

    // The answer of the four mouse handlers. The tests expect true to come out of the outer calls
    // as 0 and false as -1.
    bool m_bHandle = true;

private:
    Journal& m_journal;
};

// A form that writes down which part of its background it is asked to paint, in place of painting
// it, so that repairs show up in the journal between the widget's own redraws.
class BackgroundRectForm : public TestForm {
public:
    using TestForm::TestForm;
    void onDrawBackground(BXGraphics*, const BXRect* pRect, int, int) override
    {
        // A null rectangle stands for the whole background and has no fields to read, so it must
        // be tested first.
        if (pRect == nullptr)
            m_journal.add("background all");
        else
            m_journal.add("background " + std::to_string(pRect->m_nX) + "," + std::to_string(pRect->m_nY) + " " +
                          std::to_string(pRect->m_nWidth) + "x" + std::to_string(pRect->m_nHeight));
    }
};

class BXUITest : public ::testing::Test, public Fixture {
protected:
    void SetUp() override
    {
        // A form whose origin is not the screen's, as dialogs have.
        m_pForm = new BackgroundRectForm(m_journal, "F", 2, BXRect(100, 50, 300, 200));
        m_pApp->add(m_pForm);
        BXRect rect(10, 20, 40, 30); // relative to the form: screen 110..149 x 70..99
        // The form takes over the widget made with it and deletes it, so the fixture keeps a plain
        // pointer and must not delete it.
        m_pWidget = new ProbeWidget(m_pForm, &rect, m_journal);
        // Drops whatever the set-up itself wrote, so that the tests can compare whole journals.
        m_journal.clear();
    }
    BackgroundRectForm* m_pForm = nullptr;
    ProbeWidget* m_pWidget = nullptr;
    // Tooltip lines point to this font and do not copy it, so it has to exist for as long as they
    // are measured or drawn.
    FixedFont m_font;
};

TEST_F(BXUITest, RectangleIsPlacedFromTheFormOrigin)
{
    EXPECT_TRUE(m_pWidget->getRect().isEqual(110, 70, 40, 30));
    // Without a rectangle the widget has no size but still sits at the form's origin, 100,50.
    ProbeWidget empty(m_pForm, nullptr, m_journal);
    EXPECT_TRUE(empty.getRect().isEqual(100, 50, 0, 0));
    int x = 0, y = 0;
    // The tooltip is anchored at the middle of the top edge: 110 + 40 / 2 = 130 across, 70 down.
    m_pWidget->getToolTipPos(x, y);
    EXPECT_EQ(x, 130);
    EXPECT_EQ(y, 70);
}

TEST_F(BXUITest, PressesInsideTheRectangleReachTheWidget)
{
    // The answer alone cannot tell a press that missed from one the widget declined, as both give
    // -1; bReached separates them through the journal.
    struct Case { int x, y; bool bVisible, bHandle; int nAnswer; bool bReached; };
    const Case cases[] = {
        {110, 70, true, true, 0, true},     // top-left corner is inside
        {149, 99, true, true, 0, true},
        {150, 80, true, true, -1, false},   // right edge is outside
        {120, 100, true, true, -1, false},  // bottom edge is outside
        {120, 80, false, true, -1, false},  // hidden
        {120, 80, true, false, -1, true},   // reached but not handled
    };
    for (const Case& c : cases) {
        m_pWidget->setVisible(c.bVisible);
        m_pWidget->m_bHandle = c.bHandle;
        m_journal.clear();
        EXPECT_EQ(m_pWidget->onMouseDown(c.x, c.y, true), c.nAnswer) << c.x << "," << c.y;
        EXPECT_EQ(!m_journal.with("down").empty(), c.bReached) << c.x << "," << c.y;
        m_journal.clear();
        // A double tap follows the same table. The journal is cleared before it and only the
        // answer is compared.
        EXPECT_EQ(m_pWidget->onMouseDoubleTap(c.x, c.y, true), c.nAnswer) << c.x << "," << c.y;
    }
}

TEST_F(BXUITest, DragsNeedNoRectangleAndReleasesNeedVisibility)
{
    // The point 400,300 lies far outside the widget, yet the drag and the release are still
    // handled. A finger may slide off a widget it pressed, which must go on hearing of it.
    EXPECT_EQ(m_pWidget->onMouseDrag(400, 300, 0, 0, 1, true), 0);
    EXPECT_EQ(m_pWidget->onMouseUp(400, 300, true), 0);
    m_pWidget->m_bHandle = false;
    EXPECT_EQ(m_pWidget->onMouseDrag(400, 300, 0, 0, 1, true), -1);
    m_pWidget->setVisible(false);
    m_pWidget->m_bHandle = true;
    // Clears the lines of the calls above, so the empty journal at the end proves that a hidden
    // widget hears nothing, even at 120,80 inside its rectangle and with m_bHandle true.
    m_journal.clear();
    EXPECT_EQ(m_pWidget->onMouseDrag(120, 80, 0, 0, 1, true), -1);
    EXPECT_EQ(m_pWidget->onMouseUp(120, 80, true), -1);
    EXPECT_TRUE(m_journal.m_Lines.empty());
}

TEST_F(BXUITest, WidgetWithTooltipHoldsTheFocusWhilePressed)
{
    m_pWidget->onMouseDown(120, 80, true);
    EXPECT_FALSE(m_pWidget->isInFocus()) << "no tooltip, no focus";

    m_pWidget->addToolTip("Iron Sword", 0xFFFFFF, &m_font, 0);
    m_journal.clear();
    m_pWidget->onMouseDown(120, 80, true);
    EXPECT_TRUE(m_pWidget->isInFocus());
    // The focus is taken before the press is passed on, so a widget's press handler already runs
    // with the focus held.
    EXPECT_EQ(m_journal.m_Lines, (std::vector<std::string>{"focus", "down 120,80"}));

    // While it holds the focus the form asks the application to draw the tooltip above it.
    m_pForm->onDraw(m_pGraphics, 0, 0);
    EXPECT_EQ(m_pApp->m_nToolTipCalls, 1);
    EXPECT_EQ(m_pApp->m_nToolTipX, 130);
    EXPECT_EQ(m_pApp->m_nToolTipY, 70);
    // "Iron Sword" is 10 characters, 100 pixels, well under the wrapping width, so it stays one
    // line.
    EXPECT_EQ(m_pApp->m_nToolTipLines, 1);

    m_journal.clear();
    // Released outside the rectangle on purpose: the focus must be given up wherever the finger
    // lifts, and only after the release has been reported.
    m_pWidget->onMouseUp(300, 300, true);
    EXPECT_FALSE(m_pWidget->isInFocus());
    EXPECT_EQ(m_journal.m_Lines, (std::vector<std::string>{"up", "unfocus"}));
}

TEST_F(BXUITest, RedrawCountRepaintsTheBackgroundUnderTheWidget)
{
    // A new widget starts with two draws owed, so of the three draws that follow the last one must
    // do nothing.
    EXPECT_EQ(m_pWidget->getInvalidate(), 2);
    m_pWidget->onDraw(m_pGraphics, 0, 0, 0);
    m_pWidget->onDraw(m_pGraphics, 0, 0, 0);
    m_pWidget->onDraw(m_pGraphics, 0, 0, 0);
    // The background comes before the widget each time, or it would paint over it. It is given the
    // widget's screen rectangle, while the redraw gets the offset 0,0.
    EXPECT_EQ(m_journal.m_Lines,
              (std::vector<std::string>{"background 110,70 40x30", "redraw at 0,0", "background 110,70 40x30", "redraw at 0,0"}));
    EXPECT_EQ(m_pWidget->getInvalidate(), 0);

    // Hidden: the background is repaired, the widget not drawn.
    m_pWidget->invalidate(1);
    m_pWidget->setVisible(false);
    m_journal.clear();
    m_pWidget->onDraw(m_pGraphics, 0, 0, 0);
    EXPECT_EQ(m_journal.m_Lines, (std::vector<std::string>{"background 110,70 40x30"}));

    // Showing it again asks for two draws.
    m_pWidget->setVisible(true);
    EXPECT_EQ(m_pWidget->getInvalidate(), 2);
    // Showing a widget that is already visible leaves the count at 2 and does not add two more.
    m_pWidget->setVisible(true);
    EXPECT_EQ(m_pWidget->getInvalidate(), 2);
}

TEST_F(BXUITest, OffScreenWidgetCountsDownWithoutDrawing)
{
    BXRect far(1000, 1000, 10, 10);
    // With the form's origin added the widget lies at 1100,1050, far beyond the 480x320 screen.
    ProbeWidget offscreen(m_pForm, &far, m_journal);
    m_journal.clear();
    offscreen.onDraw(m_pGraphics, 0, 0, 0);
    EXPECT_TRUE(m_journal.m_Lines.empty());
    // The skipped draw still uses up one of the two owed.
    EXPECT_EQ(offscreen.getInvalidate(), 1);
}

TEST_F(BXUITest, TooltipsWrapAtBarsAndAt400Pixels)
{
    m_pWidget->addToolTip(std::string(40, 'a').c_str(), 0x00FF00, &m_font, 1); // exactly 400 px
    ASSERT_EQ(m_pWidget->getToolTipCount(), 1);
    // The bar splits the text in two, and the new lines go after the one already there: 1 + 2 = 3.
    m_pWidget->addToolTip("Sword|Attack 5", 0xFF0000, &m_font, 0);
    ASSERT_EQ(m_pWidget->getToolTipCount(), 3);
    EXPECT_STREQ(m_pWidget->getToolTipLine(1)->m_sText.getText(), "Sword");
    EXPECT_STREQ(m_pWidget->getToolTipLine(2)->m_sText.getText(), "Attack 5");

    std::string sLong;
    // Twelve times five characters is 60, or 600 pixels, which cannot fit on one 400-pixel line.
    for (int i = 0; i < 12; i++)
        sLong += "word ";
    m_pWidget->clearToolTip();
    m_pWidget->addToolTip(sLong.c_str(), 0x123456, &m_font, 1); // 600 px
    // Only more than one line is asked for, so the test does not depend on where the breaks fall.
    // Each part must fit and carry the colour, font and mark of the whole.
    ASSERT_GT(m_pWidget->getToolTipCount(), 1);
    for (int i = 0; i < m_pWidget->getToolTipCount(); i++) {
        const BXUIToolTipLine* pLine = m_pWidget->getToolTipLine(i);
        EXPECT_LE(m_font.stringWidth(pLine->m_sText.getText()), 400);
        EXPECT_EQ(pLine->m_nColour, 0x123456u);
        EXPECT_EQ(pLine->m_pFont, &m_font);
        EXPECT_EQ(pLine->m_nMark, 1);
    }
}

TEST_F(BXUITest, CopiedTooltipLinesAreUnmarked)
{
    BXRect rect(0, 0, 10, 10);
    ProbeWidget source(m_pForm, &rect, m_journal);
    source.addToolTip("Gold", 0xFFD700, &m_font, 1);
    source.addToolTip("Rare", 0x0000FF, &m_font, 1);
    // This line must be gone after the copy: the count is then 2, not 3, as copying replaces the
    // lines and does not append.
    m_pWidget->addToolTip("old", 0, &m_font, 0);
    m_pWidget->copyToolTip(source);
    ASSERT_EQ(m_pWidget->getToolTipCount(), 2);
    EXPECT_STREQ(m_pWidget->getToolTipLine(0)->m_sText.getText(), "Gold");
    EXPECT_EQ(m_pWidget->getToolTipLine(1)->m_nColour, 0x0000FFu);
    EXPECT_EQ(m_pWidget->getToolTipLine(0)->m_nMark, 0);
    EXPECT_EQ(m_pWidget->getToolTipLine(1)->m_nMark, 0);
}

TEST_F(BXUITest, AWidgetThatIsNoLongerAliveIsDeletedByItsForm)
{
    m_pWidget->setAlive(false);
    // The deletion happens in the form's update, not in setAlive, so m_pWidget must not be used
    // after this call.
    m_pForm->update(33);
    EXPECT_EQ(m_pForm->getObjects().size(), 0);
}

} // namespace
