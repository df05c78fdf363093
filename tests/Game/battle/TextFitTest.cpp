// The texts the screens draw in boxes of a fixed size fit them with the game's fonts: the battle
// introduction's four help boxes (wrapped 16 pixels narrower than the box, an 18-pixel line
// below an 8-pixel margin), the button labels of the option, menu, difficulty and story boxes,
// and the options box's switch labels, which end 6 pixels left of their switch and must clear the
// switch before them.
#include "DrawTestSupport.h"

#include "BXFont.h"
#include "BXVector.h"

#include <gtest/gtest.h>

#include <string>

using namespace battletest;

namespace {

class TextFit : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        m_pGraphics->loadFonts(); // the fonts of the generated bundle
    }
    BXFont* font(const char* pName)
    {
        BXFont* pFont = m_pGraphics->getFont(pName);
        EXPECT_NE(pFont, nullptr) << pName;
        return pFont;
    }
};

} // namespace

TEST_F(TextFit, TheBattleIntroductionsHelpTextsFitTheirBoxes)
{
    BXFont* pText = font("BookAntiqua19");
    ASSERT_NE(pText, nullptr);
    struct Box {
        int w, h;
        const char* pText;
    };
    const Box boxes[] = {
        {195, 75, "Use the pause button to show options menu."},
        {175, 105, "Spend gold to recruit and upgrade soldiers. Don't let enemies reach the gate. Defeat enemies to earn "
                   "more gold."},
        {235, 105, "Use the fast-forward button to speed up the game. The gate counter indicates the number of \"lives\" "
                   "and is reduced for every enemy that reaches the gate."},
        {195, 60, "Drag to navigate the screen. Pinch to zoom."},
    };
    for (const Box& box : boxes) {
        SCOPED_TRACE(box.pText);
        BXVector lines;
        pText->splitText(box.pText, lines, box.w - 16);
        EXPECT_LE(8 + lines.size() * pText->getLineHeight(), box.h) << lines.size() << " lines";
        for (int i = 0; i < lines.size(); ++i)
            EXPECT_LE(pText->stringWidth(lines.at<char>(i)), box.w - 16);
        pText->freeSplitText(lines);
    }
}

TEST_F(TextFit, ButtonLabelsFitTheirButtons)
{
    BXFont* pTitle = font("ErinGoBragh19");
    ASSERT_NE(pTitle, nullptr);
    struct Button {
        int w;
        const char* pLabel;
    };
    const Button buttons[] = {
        // the options boxes' and the menu boxes' wide buttons (248 wide)
        {248, "iPod Music (OS 3.0)"}, {248, "Return to Main Menu"}, {248, "Abandon Quest"}, {248, "Reset Profile"},
        {248, "Delete Profile"}, {248, "Don't show again"}, {248, "Freestyle (Random)"}, {248, "Classic Extended"},
        {248, "VIEW SKILLS"}, {248, "Close"},
        // the difficulty pickers' buttons (148 wide)
        {148, "Novice"}, {148, "Casual"}, {148, "Veteran"}, {148, "Master"}, {148, "Heroic"}, {148, "Legend"},
        {148, "Immortal R2"}, {148, "Demigod R2"},
        // the story's buttons (140 wide)
        {140, "CONTINUE"}, {140, "CANCEL"},
    };
    for (const Button& b : buttons)
        EXPECT_LE(pTitle->stringWidth(b.pLabel) + 8, b.w) << b.pLabel;
}

TEST_F(TextFit, TheOptionsSwitchLabelsClearTheSwitchBeforeThem)
{
    BXFont* pTitle = font("ErinGoBragh19");
    ASSERT_NE(pTitle, nullptr);
    // Label, the x its right end stops at (6 left of its switch), and the x of the row's left
    // limit: the right edge of the switch before it (18 wide) or the panel's inner edge.
    struct Label {
        const char* pText;
        int nRight, nLeftLimit;
    };
    const Label labels[] = {
        {"Music", 85 - 6, 14}, {"Voice", 192 - 6, 85 + 18}, {"Sound", 299 - 6, 192 + 18},
        {"Extra Anim", 140 - 6, 14}, {"HQ Graphics", 299 - 6, 140 + 18}, {"Vibrate", 110 - 6, 14}, {"Auto Flip", 299 - 6, 110 + 18},
    };
    for (const Label& l : labels)
        EXPECT_LE(pTitle->stringWidth(l.pText), l.nRight - l.nLeftLimit) << l.pText;
}
