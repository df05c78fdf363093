// FormBeastiary: the three lists, the scroll by finger and the drawing window.
#include "screens/FormBeastiary.h"

#include "BXAssert.h"
#include "BXFont.h"
#include "BXGraphics.h"
#include "BXImage.h"
#include "BXUIButton.h"
#include "BXUIImage.h"
#include "BXVector.h"
#include "Game.h"
#include "model/DataType.h"
#include "model/Res.h"
#include "screens/FormLibrary.h"

#include <algorithm>
#include <cstdio>

namespace {

// Shows one of three text lists as a scrolling page. onInit builds the lists as plain strings,
// where a leading '*' marks description text, and measures each for its scroll limit. setBeastiary
// picks the list, onShow puts the scroll at the top, onMouseDrag moves it, and onDrawOnTop walks
// the lines from that scroll and draws those inside the window. Measuring and drawing share
// lineHeight, so the limit and the picture agree. The back button hides the lines and returns to
// the library.
constexpr int DEFAULT_LINE_HEIGHT = 19; // "ErinGoBragh19" when no renderer is there
constexpr unsigned LINE_COLOUR = 0xFFFFFF;

// The strong groups and named bosses of each map, map by map; "" separates the maps.
constexpr const char* BOSS_LINES[] = {
    "~ Dariviruvo ~",
    "11: Orc lv. 7 (Elite)",
    "18: Orc Archer lv. 6 (Elite) x2",
    "23-26: Orc lv. 9 (Elite) x4",
    "30: Orc lv. 12 (Lord)",
    "",
    "~ Cloudpass ~",
    "9: Wolf Rider lv. 5 (Elite) x3",
    "15: \"Grukk the Loud\"",
    "Orc lv. 5 x4",
    "21-22: Goblin lv. 8 (Elite) x6",
    "24: Ogre lv. 1",
    "28: Wolf Rider lv. 10 (Lord)",
    "30: Ogre lv. 3 x2",
    "",
    "~ Marshwood ~",
    "8: Troll lv. 2 (Elite)",
    "12: Goblin Shaman lv. 4 x2",
    "16: \"Mirefang\"",
    "Troll lv. 5 x1",
    "20-23: Orc Archer lv. 9 (Elite) x4",
    "25: Ogre lv. 4 (Elite)",
    "27: Troll lv. 7 (Lord)",
    "29: Goblin Shaman lv. 8 (Elite) x3",
    "30: Ogre lv. 6 x3",
    "",
    "~ Silverkeep ~",
    "14: Orc Catapult lv. 5 (Elite) x2",
    "22: Ogre lv. 7 (Elite) x2",
    "30: Orc Warlord lv. 10 (Lord)",
    "",
    "~ Breewich ~",
    "10: Goblin Bomber lv. 6 x3",
    "14: Wolf Rider lv. 11 (Elite) x4",
    "19: \"Old Harrow\"",
    "Troll lv. 9 x1",
    "24-27: Orc lv. 14 (Elite) x6",
    "29: Ogre lv. 9 (Lord)",
    "30: Orc Warlord lv. 12 (Lord) x2",
    "",
    "~ Gardbridge ~",
    "12: Orc Catapult lv. 8 (Elite) x3",
    "20: Ogre lv. 10 (Elite) x3",
    "26-28: Troll lv. 12 (Elite) x4",
    "30: Orc Warlord lv. 15 (Lord) x2",
    "",
    "~ Tarnwood ~",
    "6: Ghost lv. 3 x4",
    "11: Skeleton Archer lv. 7 (Elite) x4",
    "15: \"The Pale Widow\"",
    "Ghost lv. 8 x1",
    "19-21: Skeleton lv. 11 (Elite) x6",
    "23: Necromancer lv. 6 (Elite)",
    "25: Ghost lv. 12 (Elite) x3",
    "27: \"Bonecaller\"",
    "Necromancer lv. 10 x2",
    "30: Lich lv. 8 (Lord)",
    "",
    "~ Helegom ~",
    "9: Golem lv. 4 (Elite)",
    "14: Fire Imp lv. 9 x6",
    "18-20: Golem lv. 8 (Elite) x2",
    "22: \"Cinderjaw\"",
    "Fire Drake lv. 6 x1",
    "25: Fire Imp lv. 14 (Elite) x8",
    "27: Golem lv. 12 (Lord)",
    "29: Fire Drake lv. 10 (Elite) x2",
    "30: Fire Drake lv. 13 (Lord) x2",
    "",
    "~ Siria ~",
    "5: Orc lv.10 (Elite) x6",
    "8: Goblin Bomber lv.9 x4",
    "10: Ogre lv.12 (Elite) x2",
    "12: Troll lv.13 (Elite) x3",
    "14: \"Skarn Twice-Born\"",
    "Orc Warlord lv.14 x1",
    "16-18: Wolf Rider lv.16 (Elite) x8",
    "20: Ghost lv.15 (Elite) x6",
    "22: Necromancer lv.14 (Elite) x2",
    "24: Golem lv.15 (Lord)",
    "26: Fire Drake lv.15 (Elite) x3",
    "28: \"The Ashen Twins\"",
    "Lich lv.14 x2",
    "30: Orc Warlord lv.18 (Lord) x3",
    "32: Troll lv.19 (Lord) x2",
    "34: Ogre lv.20 (Lord) x3",
    "36-38: Fire Imp lv.22 (Elite) x12",
    "40: Lich lv.20 (Lord) x2",
    "42: \"Morgrath\"",
    "Orc Warlord lv.24 x1",
    "44: Golem lv.22 (Lord) x2",
    "50: \"Morgrath, Unbound\"",
    "Orc Warlord lv.26 x1",
};

} // namespace

FormBeastiary::FormBeastiary(const BXRect& rect) : BXForm(rect, 1)
{
}

BXFont* FormBeastiary::fontOf(const std::string& line) const
{
    // The first character alone decides, so a line carries its own style; the empty check must
    // come before that character is read.
    return !line.empty() && line[0] == '*' ? m_pFontQuote : m_pFontTitle;
}

int FormBeastiary::lineHeight(const std::string& line) const
{
    const BXFont* pFont = fontOf(line);
    return pFont != nullptr ? pFont->getLineHeight() : DEFAULT_LINE_HEIGHT;
}

void FormBeastiary::onInit()
{
    // Fonts come first: addInfo wraps with m_pFontQuote, and the totals below need the line
    // heights.
    m_pFontTitle = game().getFont("ErinGoBragh19");
    m_pFontQuote = game().getFont("ErinGoBragh19");
    const Res& res = *game().m_pRes;
    BXImage* pMenu = game().m_pImages[Game::IMAGE_GUI_MENU];
    new BXUIImage(this, 0, 0, game().m_pImages[Game::IMAGE_GUI_MAP], &res.getRect(301));
    const BXRect& banner = res.getRect(117);
    m_pUIBanner = new BXUIImage(this, (m_Rect.m_nWidth - banner.m_nWidth) / 2, 0, pMenu, &banner);
    const BXRect& back = res.getRect(148);
    m_pBtnBack = new BXUIButton(this, m_Rect.m_nWidth - 24 - back.m_nWidth, m_Rect.m_nHeight - 22 - back.m_nHeight,
                                pMenu, &back, 0);

    m_Titles[0] = "Bestiary - The Empire";
    std::vector<std::string>& empire = m_Lines[0];
    empire.emplace_back("~ The Empire ~");
    addInfo(empire, "The guilds of the Empire send their trained men to hold the roads against the hordes.");
    empire.emplace_back("");
    empire.emplace_back("Warrior");
    addInfo(empire, "Shield and sword; the wall that holds while the archers work.");
    addSpeedTextInfo(empire, 3, 5);
    empire.emplace_back("");
    empire.emplace_back("Archer");
    addInfo(empire, "Keeps to the towers and picks the weak out of every charge.");
    addSpeedTextInfo(empire, 4, 5);

    m_Titles[1] = "Bestiary - Orc Hordes";
    std::vector<std::string>& orcs = m_Lines[1];
    orcs.emplace_back("~ Orc Hordes ~");
    addInfo(orcs, "They come in waves from the mountains, and every wave is larger than the last.");
    orcs.emplace_back("");
    orcs.emplace_back("Orc");
    addInfo(orcs, "Strong, stubborn and never alone.");
    addSpeedTextInfo(orcs, 3, 4);

    m_Titles[2] = "Bestiary - Boss Units";
    // The empty strings are kept as lines, so each gap between maps takes up a line's height.
    for (const char* pLine : BOSS_LINES)
        m_Lines[2].emplace_back(pLine);

    for (int n = 0; n < LIST_COUNT; ++n) {
        int nTotal = 0;
        for (const std::string& line : m_Lines[n])
            nTotal += lineHeight(line);
        // The limit is the list's height less the window: 40 lines of 19 pixels make 760, so the
        // limit is 760 - VISIBLE.
        m_nMaxScroll[n] = nTotal - VISIBLE;
    }
}

void FormBeastiary::addInfo(std::vector<std::string>& lines, const char* pText)
{
    // Without a font nothing can be measured, so the text stays one unwrapped line, still marked.
    if (m_pFontQuote == nullptr) {
        lines.push_back(std::string("*") + pText);
        return;
    }
    BXVector pieces;
    m_pFontQuote->splitText(pText, pieces, WRAP_WIDTH);
    // Every piece gets its own '*', since fontOf and onDrawOnTop look at single lines. The strings
    // copy the text, which must happen before freeSplitText releases the pieces.
    for (int i = 0; i < pieces.size(); ++i)
        lines.push_back(std::string("*") + static_cast<const char*>(pieces.at<char>(i)));
    m_pFontQuote->freeSplitText(pieces);
}

// Takes the attack speed first but writes movement first: (3, 5) gives "Movement Speed: 5" and
// then "Attack Speed: 3", each with its name in brackets, left empty when there is no DataType.
void FormBeastiary::addSpeedTextInfo(std::vector<std::string>& lines, int nAttackSpeed, int nMoveSpeed)
{
    const DataType* pTypes = game().m_pDataType;
    char text[128];
    std::snprintf(text, sizeof text, "Movement Speed: %d (%s)", nMoveSpeed,
                  pTypes != nullptr ? pTypes->getMoveSpeedName(nMoveSpeed) : "");
    lines.emplace_back(text);
    std::snprintf(text, sizeof text, "Attack Speed: %d (%s)", nAttackSpeed,
                  pTypes != nullptr ? pTypes->getAttackSpeedName(nAttackSpeed) : "");
    lines.emplace_back(text);
}

// Only picks the list; the scroll stays where it was until onShow sets it to 0, so choose the list
// before the form is shown.
void FormBeastiary::setBeastiary(int nList)
{
    BX_ASSERT(nList >= 0 && nList < LIST_COUNT);
    m_nList = nList;
}

void FormBeastiary::onLoadResources()
{
    BXImage* pMap = game().m_pImages[Game::IMAGE_GUI_MAP];
    if (!pMap->isLoaded())
        pMap->load();
}

void FormBeastiary::onShow()
{
    m_nScroll = 0;
}

void FormBeastiary::onMouseDrag(const int* pTouches, int nCount)
{
    if (nCount < 1)
        return;
    // Elements 1 and 3 are the two heights compared: 200 and 212 raise the scroll by 12, and the
    // lines, which start at TOP - m_nScroll, move up by 12 within the limit.
    m_nScroll += pTouches[3] - pTouches[1];
    if (m_nScroll < 0)
        m_nScroll = 0;
    else if (m_nScroll > m_nMaxScroll[m_nList])
        m_nScroll = m_nMaxScroll[m_nList];
}

void FormBeastiary::onDraw(BXGraphics* pGraphics, int x, int y)
{
    BXForm::onDraw(pGraphics, x, y);
    // The text goes after the base class's drawing, so the background image does not cover it.
    onDrawOnTop(pGraphics, x, y);
}

void FormBeastiary::onDrawOnTop(BXGraphics* pGraphics, int /*x*/, int y)
{
    // Cleared before the early return, so the record is empty whenever the lines are hidden.
    m_DrawnTops.clear();
    const int nCentre = m_Rect.m_nWidth / 2;
    pGraphics->drawText(nCentre, y + 13, m_Titles[m_nList].c_str(), 0, m_pFontTitle, BXGraphics::ALIGN_CENTER);
    // The title follows y but the lines have fixed places from TOP, so they are left out while the
    // form is still below its place. One past the scroll limit is the mark onEvent leaves to hide
    // them.
    if (y > 0 || m_nScroll == m_nMaxScroll[m_nList] + 1)
        return;
    int t = TOP - m_nScroll;
    for (const std::string& line : m_Lines[m_nList]) {
        // A line is drawn whole or not at all, judged by its top edge: with a scroll of 19 the
        // first 19-pixel line starts at TOP - 19 and is skipped, and the second is drawn at TOP.
        if (!line.empty() && t >= TOP && t <= BOTTOM) {
            const bool bQuote = line[0] == '*';
            pGraphics->drawText(nCentre, t, line.c_str() + (bQuote ? 1 : 0), LINE_COLOUR, fontOf(line),
                                BXGraphics::ALIGN_CENTER);
            m_DrawnTops.push_back(t);
        }
        // Blank and skipped lines advance t too, which keeps the places in step with the heights
        // summed in onInit.
        t += lineHeight(line);
    }
}

void FormBeastiary::onEvent(int nCode, BXObject* pSender, int /*nParam*/)
{
    if (nCode != BXUIButton::EVENT_CLICK || pSender != m_pBtnBack)
        return;
    // The reset to 0 in onShow clears this mark for the next visit.
    m_nScroll = m_nMaxScroll[m_nList] + 1; // hides the lines at once
    FormLibrary::returnFromBook();
}
