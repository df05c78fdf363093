// The boss bestiary on the real game: the list's shape, drags that scroll by the finger's
// movement and stop at both ends, only the title while sliding, back hiding the lines at once,
// and each visit starting at the top. Also writes screens/17-FormBeastiary.png.
#include "ItemScreenSupport.h"

#include "InterfaceCPP.h"
#include "screens/FormBeastiary.h"

#include <string>

namespace {

class FormBeastiaryTest : public itemtest::ItemScreenTest {
protected:
    bool bRealBundle() const override { return true; }
    FormBeastiary* form() { return static_cast<FormBeastiary*>(game().getForm(Game::FORM_BEASTIARY)); }
    void open()
    {
        form()->setBeastiary(2);
        m_pHarness->showForm(Game::FORM_BEASTIARY);
        m_pHarness->frame();
    }
    // The finger moves from y0 to y1 at x 240.
    void dragBy(int y0, int y1)
    {
        InterfaceCPP::mouseDown(319 - y0, 240);
        m_pHarness->frame();
        const int touches[4] = {319 - y1, 240, 319 - y0, 240};
        InterfaceCPP::mouseDrag(touches, 1);
        m_pHarness->frame();
        InterfaceCPP::mouseUp(319 - y1, 240);
        m_pHarness->frame();
    }
};

TEST_F(FormBeastiaryTest, TheBossListHasNineMapSections)
{
    open();
    const auto& lines = form()->getLines(2);
    ASSERT_EQ(lines.size(), 93u);
    EXPECT_EQ(form()->getTitle(2), "Bestiary - Boss Units");
    EXPECT_EQ(lines.front(), "~ Dariviruvo ~");
    EXPECT_FALSE(lines.back().empty()); // no gap after Siria
    std::vector<int> sizes;
    for (const std::string& line : lines) {
        if (line.rfind("~ ", 0) == 0) {
            sizes.push_back(0);
            continue;
        }
        if (!line.empty())
            sizes.back()++;
    }
    EXPECT_EQ(sizes, (std::vector<int>{4, 7, 9, 3, 7, 4, 10, 9, 23}));
    // A named boss takes two lines: the name, then its enemy type, level and count.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find('"') == std::string::npos)
            continue;
        ASSERT_LT(i + 1, lines.size()) << lines[i] << " has no second line";
        EXPECT_NE(lines[i + 1].find(" x"), std::string::npos) << lines[i] << " then " << lines[i + 1];
        EXPECT_EQ(lines[i + 1].find(':'), std::string::npos) << lines[i] << " then " << lines[i + 1];
    }
    EXPECT_EQ(form()->getMaxScroll(2), 1530);
    for (const std::string& line : form()->getLines(0))
        if (!line.empty() && line[0] == '*')
            return; // list 0 carries quotations
    ADD_FAILURE() << "no quotation line in list 0";
}

TEST_F(FormBeastiaryTest, DragsScrollAndStopAtBothEnds)
{
    open();
    EXPECT_EQ(form()->getScroll(), 0);
    ASSERT_FALSE(form()->getDrawnTops().empty());
    EXPECT_EQ(form()->getDrawnTops().front(), 44);
    dragBy(200, 100);
    EXPECT_EQ(form()->getScroll(), 100);
    dragBy(100, 250);
    EXPECT_EQ(form()->getScroll(), 0);
    for (int i = 0; i < 10; ++i)
        dragBy(300, 20);
    EXPECT_EQ(form()->getScroll(), 1530);
    m_pHarness->frame();
    ASSERT_FALSE(form()->getDrawnTops().empty());
    EXPECT_LE(form()->getDrawnTops().back(), 280);
    for (int t : form()->getDrawnTops())
        EXPECT_GE(t, 44);
}

TEST_F(FormBeastiaryTest, BackHidesTheLinesAtOnceAndEachVisitStartsAtTheTop)
{
    open();
    dragBy(200, 100);
    m_pHarness->frame();
    screenshot("17-FormBeastiary.png");
    tapOn(form()->getBack());
    EXPECT_EQ(form()->getScroll(), form()->getMaxScroll(2) + 1);
    EXPECT_TRUE(form()->getDrawnTops().empty()); // the frame after the tap: only the title
    ASSERT_TRUE(m_pHarness->runUntil([&] { return game().getCurrentForm() == game().getForm(Game::FORM_LIBRARY) && game().getNextForm() == nullptr; }, 60));
    open();
    EXPECT_EQ(form()->getScroll(), 0);
}

} // namespace
