// The unit pages on the real game: every page of both chains as a table (header, neighbours,
// rows, columns), the layouts' special cases (the Archmage's single column, the Halfling Thief's
// abilities, levels at which abilities are learned, the Ogre Magi's spell power, spectral
// health, "(Touch to view)" at its limit), the figures against the enemy table as
// ravelmoor-tables prints it and against the player's unit types after the profile is applied,
// tooltips, the walk by the page buttons, the page widgets' deletion, and the picture cache
// across the library. Also writes screens/18-FormText.png.
#include "ItemScreenSupport.h"

#include "BXImage.h"
#include "BXUIImage.h"
#include "BXUIText.h"
#include "InterfaceCPP.h"
#include "gl/Picture.h"
#include "model/Data.h"
#include "model/DataType.h"
#include "screens/FormLibrary.h"
#include "screens/FormText.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Centres of the value columns, 42 apart. A badge is 40 wide and starts 20 left of its centre, so
// the first covers 253 to 293 and the next begins at 295. valueAt compares centres exactly, so
// these numbers must match the page's layout to the pixel.
constexpr int COLUMN_X[] = {273, 315, 357, 399, 441};
// Indices into the profile's m_nGoodies, also passed to the library's setSecret. They need not
// follow one another.
constexpr int GOODIES_EMPIRE_BESTIARY = 0;
constexpr int GOODIES_POISON_JAR = 6;
constexpr int GOODIES_ORC_BESTIARY = 4;

// A text of the page with its anchor as its alignment puts it.
struct PageText {
    std::string text;
    BXRect rect;
    // Points into the form's own list and is not owned here. After another setInfo or a return to
    // the library the widget is marked, and the next update deletes it, so a PageText must not be
    // used past that point.
    const BXUIText* pWidget;
    int left() const { return rect.m_nX; }
    int right() const { return rect.m_nX + rect.m_nWidth; }
    // The halving drops an odd pixel: a text 21 wide at x 263 has its centre at 273.
    int centre() const { return rect.m_nX + rect.m_nWidth / 2; }
};

class FormTextTest : public itemtest::ItemScreenTest {
protected:
    // Starts each test without secrets or skills, so a figure on a page changes only through what
    // the test itself sets.
    void prepareProfile() override
    {
        clearGoodies();
        for (int& n : hero().m_nSkills)
            n = 0;
    }
    FormText* form() { return static_cast<FormText*>(game().getForm(Game::FORM_TEXT)); }
    FormLibrary* library() { return static_cast<FormLibrary*>(game().getForm(Game::FORM_LIBRARY)); }
    BXImage* picture(int nImage) { return game().m_pImages[nImage]; }
    // A form about to be replaced does not count: the next form must be null as well, so waiting
    // on this lasts until the change of screens is over.
    bool isCurrent(int nForm) { return game().getCurrentForm() == game().getForm(nForm) && game().getNextForm() == nullptr; }

    // The screen as the library opens it: resources, one update, the page, then shown.
    void openDirect(int nPage, const char* pTitle = "Bestiary")
    {
        form()->loadResources();
        // The update comes before setInfo so that widgets still marked from an earlier page are
        // deleted before the new page adds its own.
        form()->update(1);
        form()->setInfo(nPage, pTitle);
        m_pHarness->showForm(Game::FORM_TEXT);
    }
    // Through the library: the bought bestiary secret switched on.
    void openThroughLibrary(int nGoodies)
    {
        profile().m_nGoodies[nGoodies] = 1;
        if (!isCurrent(Game::FORM_LIBRARY))
            m_pHarness->showForm(Game::FORM_LIBRARY);
        library()->setSecret(nGoodies, true);
        // An ASSERT inside a helper returns from the helper alone. The calling test carries on, so
        // tests that depend on the page check its header next.
        ASSERT_TRUE(m_pHarness->runUntil([&] { return isCurrent(Game::FORM_TEXT); }, 60));
    }
    void backToLibrary()
    {
        tapOn(form()->getBack());
        ASSERT_TRUE(m_pHarness->runUntil([&] { return isCurrent(Game::FORM_LIBRARY); }, 60));
    }

    std::vector<PageText> texts()
    {
        std::vector<PageText> v;
        // Keeps the order in which the page added its widgets. header() depends on that order,
        // because it takes the first text as the header.
        for (BXUI* pWidget : form()->getPageItems())
            if (const auto* pText = dynamic_cast<const BXUIText*>(pWidget))
                v.push_back({pText->getText(), pText->getRect(), pText});
        return v;
    }
    std::vector<const BXUIImage*> pictures()
    {
        std::vector<const BXUIImage*> v;
        for (BXUI* pWidget : form()->getPageItems())
            if (const auto* pImage = dynamic_cast<const BXUIImage*>(pWidget))
                v.push_back(pImage);
        return v;
    }
    // Compares the whole text, so "Rage" finds neither "True Rage L2" nor "Rage Mastery L5". Of
    // equal texts the first one is returned. Callers that use the result without checking it need
    // the text to be on the page.
    std::optional<PageText> find(const std::string& text)
    {
        for (const PageText& t : texts())
            if (t.text == text)
                return t;
        return std::nullopt;
    }
    // The text centred at x on the line at y.
    std::string valueAt(int x, int y)
    {
        for (const PageText& t : texts())
            if (t.rect.m_nY == y && t.centre() == x)
                return t.text;
        // A marker instead of a failure, so that tests can also check that a place is empty.
        return "<none>";
    }
    // A page outside the tables has no texts and gives an empty string here.
    std::string header() { return texts().empty() ? "" : texts().front().text; }
    // The row labels, right-aligned at 248, with their lines.
    std::vector<std::pair<std::string, int>> labels()
    {
        std::vector<std::pair<std::string, int>> v;
        // The right edge alone is not enough: a left-aligned text from x 140 or 30 may happen to
        // end at 248 too. The lower bound is the Empire pages' first row at 166; the Orc pages'
        // rows begin at 183.
        for (const PageText& t : texts())
            if (t.right() == 248 && t.left() != 140 && t.left() != 30 && t.rect.m_nY >= 166)
                v.emplace_back(t.text, t.rect.m_nY);
        return v;
    }
    // The texts left at x 30 from line y0 down.
    std::vector<std::pair<std::string, int>> linesFrom(int y0)
    {
        // Results come in the page's building order and are not sorted by y, so front() and back()
        // in the tests mean first and last added. On Empire pages x 30 also holds the speed lines
        // at 150 and 167, above the abilities at 189.
        std::vector<std::pair<std::string, int>> v;
        for (const PageText& t : texts())
            if (t.left() == 30 && t.rect.m_nY >= y0)
                v.emplace_back(t.text, t.rect.m_nY);
        return v;
    }
    std::vector<std::string> tooltip(const BXUI* pWidget)
    {
        std::vector<std::string> v;
        for (int i = 0; i < pWidget->getToolTipCount(); ++i)
            v.emplace_back(pWidget->getToolTipLine(i)->m_sText.getText());
        return v;
    }
    // The unit types the Empire pages read. A test may change them directly, but the texts are
    // made by setInfo, so a change shows after the next setInfo. Opening a page through the
    // library works the figures out again from the profile and replaces such changes.
    DataGame& playerState() { return m_pHarness->data().m_Game; }
};

TEST_F(FormTextTest, EveryPageShowsItsHeaderNeighboursRowsAndColumns)
{
    const std::vector<std::string> unit = {"Unit", "Atk", "Armor", "Health"};
    const std::vector<std::string> ranged = {"Unit", "Atk", "Armor", "Health", "Radius"};
    const std::vector<std::string> mage = {"Unit", "Atk", "Resist", "Health", "Radius"};
    const std::vector<std::string> enemy = {"Atk", "Armor", "Health"};
    struct Case {
        int nPage;
        const char* pHeader;
        int nPrev, nNext;
        std::vector<std::string> rows;
        int nColumns;
        int nLinesOfText; // non-empty lines between the header and the rows
    };
    // The entries stand in chain order, not by page number: within a chain, nNext of one entry is
    // nPage of the following one. Page 8 leads to 17, then 10, then 9. The two chains do not meet,
    // so 7 has no next page and 8 no previous one.
    const Case cases[] = {
        {0, "Warrior - Infantry R2", -1, 1, unit, 5, 3},
        {1, "Berserker - Infantry R3", 0, 2, unit, 5, 2},
        {2, "Archer - Bowman R2", 1, 3, ranged, 5, 3},
        {3, "Ranger - Bowman R3", 2, 4, ranged, 5, 4},
        {4, "Mage - Spellcaster R2", 3, 5, mage, 5, 4},
        {5, "Archmage - Spellcaster R3", 4, 6, mage, 1, 2},
        {6, "Halfling Thief - Infantry R1", 5, 7, unit, 5, 4},
        {7, "Mini Ogre - Infantry R3", 6, -1, unit, 5, 4},
        {8, "Gnoll - Infantry R1", -1, 17, enemy, 5, 2},
        {17, "Slimeball (small) - Infantry R1", 8, 10, enemy, 5, 2},
        {10, "Skeleton - Infantry R1", 17, 9, enemy, 5, 2},
        {9, "Goblin - Infantry R1", 10, 11, enemy, 5, 2},
        {11, "Royal Goblin - Flyer R1", 9, 12, enemy, 5, 2},
        {12, "Orc - Infantry R2", 11, 16, enemy, 5, 2},
        {16, "Slimeball (med) - Infantry R2", 12, 14, enemy, 5, 2},
        {14, "Banshee - Flyer R2", 16, 13, enemy, 5, 2},
        {13, "Wyrm Rider - Flyer R2", 14, 19, enemy, 5, 2},
        {19, "Ogre - Infantry R3", 13, 15, enemy, 5, 2},
        {15, "Slimeball (big) - Infantry R3", 19, 21, enemy, 5, 2},
        {21, "War Machine - Infantry R3", 15, 20, enemy, 5, 2},
        {20, "Ogre Magi - Spellcaster R4", 21, 23, {"Atk", "S.Power", "Armor", "Health"}, 5, 2},
        {23, "Crystal Golem - Infantry R4", 20, 22, enemy, 5, 2},
        {22, "Giant Golem - Infantry R4", 23, -1, enemy, 5, 2},
    };
    openDirect(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nPage);
        // A null title leaves the one given by openDirect in place, which the last check of this
        // test relies on.
        form()->setInfo(c.nPage, nullptr);
        const std::vector<PageText> all = texts();
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all[0].text, c.pHeader);
        EXPECT_EQ(all[0].left(), 140);
        EXPECT_EQ(all[0].rect.m_nY, 43);
        EXPECT_EQ(form()->getPrevPage(), c.nPrev);
        EXPECT_EQ(form()->getNextPage(), c.nNext);
        EXPECT_EQ(form()->getPrev()->isVisible(), c.nPrev != -1);
        EXPECT_EQ(form()->getNext()->isVisible(), c.nNext != -1);
        std::vector<std::string> rows;
        for (const auto& [text, y] : labels())
            rows.push_back(text);
        // Comparing the whole lists checks the order of the rows and that there are no extra ones,
        // as well as their names.
        EXPECT_EQ(rows, c.rows);
        // The portrait at (16, 20), then one badge per column.
        const std::vector<const BXUIImage*> images = pictures();
        // Has to stop the test on failure, because the images are indexed below.
        ASSERT_EQ(static_cast<int>(images.size()), 1 + c.nColumns);
        EXPECT_EQ(images[0]->getRect(), BXRect(16, 20, 128, 128));
        const bool bEmpire = c.nPage < 8;
        EXPECT_EQ(images[0]->getImage(), picture(bEmpire ? Game::IMAGE_BESTIARY_EMPIRE : Game::IMAGE_BESTIARY_ORC));
        // The badges sit just above the first row: 134 + 31 = 165 before the Empire's row at 166,
        // and 151 + 31 = 182 before the Orcs' row at 183.
        for (int k = 0; k < c.nColumns; ++k)
            EXPECT_EQ(images[1 + k]->getRect(), BXRect(COLUMN_X[k] - 20, bEmpire ? 134 : 151, 40, 31)) << k;
        // The text lines under the header, left at 140.
        int nLines = 0;
        // The window ends at 77 on Orc pages and at 77 + 34 = 111 on Empire pages, which have more
        // room for text. Empty lines and those beginning with Score or Speed are left out of the
        // count.
        for (const PageText& t : all)
            nLines += t.left() == 140 && t.rect.m_nY > 43 && t.rect.m_nY <= 77 + (bEmpire ? 34 : 0) && !t.text.empty() &&
                      t.text.rfind("Score", 0) != 0 && t.text.rfind("Speed", 0) != 0
                          ? 1
                          : 0;
        EXPECT_EQ(nLines, c.nLinesOfText);
        // A value under every badge on every row.
        for (int k = 0; k < c.nColumns; ++k)
            for (const auto& [text, y] : labels())
                EXPECT_NE(valueAt(COLUMN_X[k], y), "<none>") << text << " column " << k;
    }
    // The Orc pages' badges: three on the upper row, two on the lower.
    form()->setInfo(8, nullptr);
    const std::vector<const BXUIImage*> images = pictures();
    // Cells within the bestiary picture, in the same order as the columns. images[0] is the
    // portrait, hence the 1 + k.
    const BXRect badges[] = {{385, 433, 40, 31}, {426, 433, 40, 31}, {467, 433, 40, 31}, {385, 476, 40, 31}, {426, 476, 40, 31}};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(images[1 + k]->getTexRect(), badges[k]) << k;
    EXPECT_EQ(images[0]->getTexRect(), BXRect(0, 0, 128, 128));
    // Pages outside the tables build nothing and offer no neighbours.
    for (int nPage : {18, 24, -1, 100}) {
        form()->setInfo(nPage, nullptr);
        EXPECT_TRUE(form()->getPageItems().empty()) << nPage;
        EXPECT_FALSE(form()->getPrev()->isVisible()) << nPage;
        EXPECT_FALSE(form()->getNext()->isVisible()) << nPage;
    }
    EXPECT_STREQ(form()->getTitle(), "Bestiary");
}

TEST_F(FormTextTest, ThePageButtonsWalkBothChains)
{
    openDirect(8, "Bestiary - Orc Hordes");
    std::vector<std::string> headers{header()};
    // The hidden next button marks the end of the chain. The limit of 20 stops the walk if the
    // pages ever form a ring; the full chain gives 15 headers.
    while (form()->getNext()->isVisible()) {
        tapOn(form()->getNext());
        headers.push_back(header());
        ASSERT_LT(headers.size(), 20u);
    }
    const std::vector<std::string> chain = {
        "Gnoll - Infantry R1",           "Slimeball (small) - Infantry R1", "Skeleton - Infantry R1",
        "Goblin - Infantry R1",          "Royal Goblin - Flyer R1",         "Orc - Infantry R2",
        "Slimeball (med) - Infantry R2", "Banshee - Flyer R2",              "Wyrm Rider - Flyer R2",
        "Ogre - Infantry R3",            "Slimeball (big) - Infantry R3",   "War Machine - Infantry R3",
        "Ogre Magi - Spellcaster R4",    "Crystal Golem - Infantry R4",     "Giant Golem - Infantry R4"};
    EXPECT_EQ(headers, chain);
    // A tap where the hidden next button was does nothing.
    tapOn(form()->getNext());
    EXPECT_EQ(header(), chain.back());
    // And back along the chain to its first page.
    for (int i = static_cast<int>(chain.size()) - 2; i >= 0; --i) {
        tapOn(form()->getPrev());
        EXPECT_EQ(header(), chain[i]);
    }
    EXPECT_FALSE(form()->getPrev()->isVisible());
    EXPECT_STREQ(form()->getTitle(), "Bestiary - Orc Hordes"); // the title stays
    // The last page of the Empire's chain, entered directly: going back from here must stay among
    // the Empire's units.
    form()->setInfo(7, nullptr);
    tapOn(form()->getPrev());
    EXPECT_EQ(header(), "Halfling Thief - Infantry R1");
}

TEST_F(FormTextTest, TheArchmageHasOneColumnUnderTheSixthBadge)
{
    openDirect(5);
    const std::vector<const BXUIImage*> images = pictures();
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[1]->getRect(), BXRect(253, 134, 40, 31));
    // The badge comes from a cell of its own in the picture, although it is drawn in the first
    // column's place.
    EXPECT_EQ(images[1]->getTexRect(), BXRect(206, 475, 40, 31));
    const DataTowerType& type = playerState().m_TowerTypes[DataTowerType::ARCHMAGE];
    // Ratings are stored in tenths and shown rounded to whole points: 124 gives 129 / 10 = 12, and
    // 125 gives 130 / 10 = 13.
    EXPECT_EQ(valueAt(273, 183), std::to_string((type.m_nAttack[0] + 5) / 10));
    EXPECT_EQ(valueAt(273, 200), std::to_string((type.m_nResist[0] + 5) / 10));
    // The second column's place must be empty, not filled with a zero.
    EXPECT_EQ(valueAt(315, 183), "<none>");
}

TEST_F(FormTextTest, TheHalflingThiefsAbilitiesStartAt189WithoutTheirHeading)
{
    openDirect(6);
    EXPECT_FALSE(find("- Abilities -").has_value());
    const auto lines = linesFrom(189);
    ASSERT_FALSE(lines.empty());
    // The first ability takes the line where other Empire pages put the heading.
    EXPECT_EQ(lines.front(), (std::pair<std::string, int>{"Embassy Unit", 189}));
    // Every other Empire page has the heading at 189 and its first ability at 206.
    form()->setInfo(0, nullptr);
    const auto warrior = linesFrom(189);
    ASSERT_GE(warrior.size(), 2u);
    EXPECT_EQ(warrior[0], (std::pair<std::string, int>{"- Abilities -", 189}));
    EXPECT_EQ(warrior[1], (std::pair<std::string, int>{"Melee", 206}));
}

TEST_F(FormTextTest, AnAbilityLearnedAtTheSecondLevelSaysSoInItsLineAndTooltip)
{
    openDirect(1); // the Berserker: rage from the first level, true rage from the second
    const auto rage = find("Rage");
    ASSERT_TRUE(rage.has_value());
    // The last line is the ability's own text: an ability known from the first level gets no line
    // about when it is learned.
    EXPECT_EQ(tooltip(rage->pWidget).back(), "Rage decays at 0.3 points per second.");
    const auto trueRage = find("True Rage L2");
    ASSERT_TRUE(trueRage.has_value());
    const std::vector<std::string> lines = tooltip(trueRage->pWidget);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "True Rage L2");
    EXPECT_EQ(lines[1], "Unit accumulates 4 rage points per hit.");
    EXPECT_EQ(lines.back(), "This ability is learned at level 2.");
    // Abilities in the list's order, each one line below the last.
    const auto abilities = linesFrom(206);
    std::vector<std::string> names;
    for (size_t i = 0; i < abilities.size(); ++i) {
        names.push_back(abilities[i].first);
        EXPECT_EQ(abilities[i].second, 206 + 17 * static_cast<int>(i));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Melee", "Rage", "True Rage L2", "Eternal Rage L3", "Rage Mastery L5"}));
}

TEST_F(FormTextTest, TheOgreMagisSpellPowerRowPushesArmourAndHealthDown)
{
    openDirect(20);
    EXPECT_EQ(labels(), (std::vector<std::pair<std::string, int>>{{"Atk", 183}, {"S.Power", 200}, {"Armor", 217}, {"Health", 234}}));
    // Page numbers and enemy types are numbered separately: page 20 shows type 27.
    const DataWalkerType& magi = game().m_pDataType->m_WalkerTypes[27];
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(valueAt(COLUMN_X[k], 200), std::to_string((magi.m_nSpellPower[k] + 5) / 10)) << k;
        EXPECT_EQ(valueAt(COLUMN_X[k], 217), std::to_string((magi.m_nArmor[k] + 5) / 10)) << k;
    }
    const auto tip = tooltip(find("S.Power")->pWidget);
    EXPECT_EQ(tip, (std::vector<std::string>{"S.Power", "Spell Power"}));
    // A page without spell power must have its armour back at 200, so the shift does not carry
    // over from the page before.
    form()->setInfo(8, nullptr);
    EXPECT_EQ(labels(), (std::vector<std::pair<std::string, int>>{{"Atk", 183}, {"Armor", 200}, {"Health", 217}}));
}

TEST_F(FormTextTest, ASpectralEnemyShowsHalfItsStoredHealth)
{
    openDirect(14); // the Banshee
    DataWalkerType& banshee = game().m_pDataType->m_WalkerTypes[38];
    // Without this bit in the table the test would compare two equal readings, so it is checked
    // first.
    ASSERT_NE(banshee.m_nSpecial & Special::SPECTRAL, 0u);
    std::vector<std::string> spectral, plain;
    // Health stands on the third row, 183 + 2 * 17 = 217, because this page has no spell power
    // row.
    for (int k = 0; k < 5; ++k)
        spectral.push_back(valueAt(COLUMN_X[k], 217));
    const uint32_t nSaved = banshee.m_nSpecial;
    banshee.m_nSpecial &= ~static_cast<uint32_t>(Special::SPECTRAL);
    // The page has to be built again, because its texts keep the figures from the time of setInfo.
    form()->setInfo(14, nullptr);
    for (int k = 0; k < 5; ++k)
        plain.push_back(valueAt(COLUMN_X[k], 217));
    // The enemy table belongs to the game and not to this test, so the changed bit is put back as
    // soon as the second reading is taken.
    banshee.m_nSpecial = nSaved;
    for (int k = 0; k < 5; ++k) {
        // The 5 is added before the single division by 20. A stored 390 gives 395 / 20 = 19 as
        // spectral and 395 / 10 = 39 without the bit.
        EXPECT_EQ(spectral[k], std::to_string((banshee.m_nHP[k] + 5) / 20)) << k;
        EXPECT_EQ(plain[k], std::to_string((banshee.m_nHP[k] + 5) / 10)) << k;
    }
}

TEST_F(FormTextTest, TouchToViewOnlyWhenItFitsAboveTheButtons)
{
    openDirect(0);
    // The warrior: the heading and Melee, then the hint.
    EXPECT_EQ(linesFrom(189).back(), (std::pair<std::string, int>{"(Touch to view)", 223}));
    // The Banshee: seven abilities end at 286, and Mage Enemy and Ice Attack both come from one bit.
    form()->setInfo(14, nullptr);
    std::vector<std::string> names;
    // Enemy pages have their speed lines at x 140, so the lines at x 30 from 150 down are the
    // heading and the abilities alone.
    for (const auto& [text, y] : linesFrom(150))
        names.push_back(text);
    EXPECT_EQ(names, (std::vector<std::string>{"- Abilities -", "Ice Attack", "Flying", "Spectral", "Slow Immunity",
                                                "Physical Immunity", "Mage Enemy", "Undead"}));
    EXPECT_FALSE(find("(Touch to view)").has_value());
    // At the limit: four abilities under the heading end at exactly 274; five at 291.
    DataTowerType& warrior = playerState().m_TowerTypes[DataTowerType::WARRIOR];
    // The bits are written for each level, so the abilities count as known from the first one and
    // their names carry no level suffix.
    for (uint32_t& m : warrior.m_nSpecial2)
        m = Special2::MELEE | Special2::ARCHERY | Special2::LIGHTNING | Special2::FLYING;
    form()->setInfo(0, nullptr);
    EXPECT_EQ(linesFrom(189).back(), (std::pair<std::string, int>{"(Touch to view)", 274}));
    // The fifth ability takes 274, the line the hint had with four. The hint would move on to 291
    // and is dropped, while the ability itself stays.
    for (uint32_t& m : warrior.m_nSpecial2)
        m |= Special2::INTELLIGENCE;
    form()->setInfo(0, nullptr);
    EXPECT_FALSE(find("(Touch to view)").has_value());
    EXPECT_EQ(linesFrom(189).back(), (std::pair<std::string, int>{"Intelligence", 274}));
}

TEST_F(FormTextTest, LabelsSpeedsScoreAndAbilitiesCarryTwoPartTooltips)
{
    openDirect(0);
    BXGraphics* pGraphics = game().getGraphics();
    ASSERT_NE(pGraphics, nullptr);
    // The fonts are compared by address below, so this depends on getFont returning the same
    // object for the same name.
    BXFont* pTitle = pGraphics->getFont("ErinGoBragh19");
    BXFont* pText = pGraphics->getFont("BookAntiqua19");
    const BXUIText* pAtk = find("Atk")->pWidget;
    ASSERT_EQ(pAtk->getToolTipCount(), 2);
    EXPECT_STREQ(pAtk->getToolTipLine(0)->m_sText.getText(), "Atk");
    EXPECT_EQ(pAtk->getToolTipLine(0)->m_nColour, 0x6496DCu);
    EXPECT_EQ(pAtk->getToolTipLine(0)->m_pFont, pTitle);
    EXPECT_STREQ(pAtk->getToolTipLine(1)->m_sText.getText(), "Attack rating");
    EXPECT_EQ(pAtk->getToolTipLine(1)->m_nColour, 0xE5EFF9u);
    EXPECT_EQ(pAtk->getToolTipLine(1)->m_pFont, pText);
    // The speed lines name themselves in their tooltips.
    const DataTowerType& warrior = playerState().m_TowerTypes[DataTowerType::WARRIOR];
    // Built from the live table and not written out, so the check survives a change of the
    // warrior's speed. The same string is needed again as the first line of the tooltip.
    const std::string speed = "Speed: " + std::to_string(warrior.m_nAttackSpeed) + " (" +
                              game().m_pDataType->getAttackSpeedName(warrior.m_nAttackSpeed) + ")";
    const auto speedLine = find(speed);
    ASSERT_TRUE(speedLine.has_value());
    EXPECT_EQ(speedLine->left(), 30);
    EXPECT_EQ(speedLine->rect.m_nY, 150);
    EXPECT_EQ(tooltip(speedLine->pWidget), (std::vector<std::string>{speed, "Attack Speed"}));
    // Taken by position, because the text depends on the unit's speed. The movement line is the
    // first text at x 30 from 167 down.
    const auto move = linesFrom(167).front();
    EXPECT_EQ(move.first.rfind("Move: ", 0), 0u);
    EXPECT_EQ(tooltip(find(move.first)->pWidget).back(), "Movement Speed");
    // '|' starts a new tooltip line; a line wider than the tooltip wraps.
    const std::vector<std::string> melee = tooltip(find("Melee")->pWidget);
    ASSERT_GE(melee.size(), 3u);
    EXPECT_EQ(melee[0], "Melee");
    EXPECT_EQ(melee[1], "Unit inflicts physical damage.");
    // Where the line wraps depends on the font's widths, so the pieces are joined with spaces
    // again and compared as one sentence.
    std::string rest = melee[2];
    for (size_t i = 3; i < melee.size(); ++i)
        rest += " " + melee[i];
    EXPECT_EQ(rest, "Unit with melee can block target infantry unit with movement speed equals to or less than its own "
                    "movement speed + 2.");
    // Values and the heading carry none.
    EXPECT_EQ(find("- Abilities -")->pWidget->getToolTipCount(), 0);
    EXPECT_EQ(texts().front().pWidget->getToolTipCount(), 0);

    // An enemy page: the score line and its own wording of the speeds.
    form()->setInfo(8, nullptr);
    const DataWalkerType& gnoll = game().m_pDataType->m_WalkerTypes[0];
    const auto score = find("Score Points: " + std::to_string(gnoll.m_nScore));
    ASSERT_TRUE(score.has_value());
    EXPECT_EQ(score->rect.m_nY, 94);
    EXPECT_EQ(tooltip(score->pWidget).back(), "Score points earned for defeating this unit at level 1");
    const std::vector<PageText> all = texts();
    // The speed lines are found by their height here, since the point is the wording: enemy pages
    // say "Attack speed" where Empire pages say "Attack Speed".
    for (const PageText& t : all) {
        if (t.rect.m_nY == 111) {
            EXPECT_EQ(tooltip(t.pWidget).back(), "Attack speed");
        }
        if (t.rect.m_nY == 128 && t.left() == 140) {
            EXPECT_EQ(tooltip(t.pWidget).back(), "Movement speed");
        }
    }
    // Holding a label shows its tooltip (after the updates that delete the last page's widgets).
    m_pHarness->frames(3);
    // The form holds 5 fixed widgets besides the page's. The sum is right only after an update,
    // since the Warrior page's widgets stay in the form until then.
    EXPECT_EQ(form()->getObjects().size(), 5 + static_cast<int>(form()->getPageItems().size()));
    hold(find("Melee")->pWidget);
    EXPECT_EQ(form()->getFocus(), find("Melee")->pWidget);
    const BXRect r = find("Melee")->rect;
    // The release is given in the device's upright coordinates while the page is laid out
    // sideways: x is 319 minus the page's y, and y is the page's x. A centre at (60, 100) becomes
    // (219, 60). It must end the press that hold left down.
    InterfaceCPP::mouseUp(319 - (r.m_nY + r.m_nHeight / 2), r.m_nX + r.m_nWidth / 2);
    m_pHarness->frames(2);
    EXPECT_EQ(form()->getFocus(), nullptr);
}

TEST_F(FormTextTest, APagesWidgetsAreMarkedAndDeletedAtTheNextUpdate)
{
    openDirect(0);
    // The widgets that stay from page to page, found by taking the page's own from the total while
    // nothing is waiting to be deleted.
    const int nFixed = form()->getObjects().size() - static_cast<int>(form()->getPageItems().size());
    EXPECT_EQ(nFixed, 5);
    // A copy of the list, because setInfo replaces the form's own. After the update its pointers
    // are dangling, so nothing but its size may be used.
    const std::vector<BXUI*> old = form()->getPageItems();
    form()->setInfo(1, nullptr);
    const int nNew = static_cast<int>(form()->getPageItems().size());
    // Until the update both pages' widgets are in the form.
    EXPECT_EQ(form()->getObjects().size(), nFixed + static_cast<int>(old.size()) + nNew);
    form()->update(1);
    EXPECT_EQ(form()->getObjects().size(), nFixed + nNew);
    // Leaving marks them too; the library's update before the next page deletes them.
    backToLibrary();
    EXPECT_TRUE(form()->getPageItems().empty());
    // Called by hand, since the form is no longer the current one. The library does the same
    // before it opens the next page.
    form()->update(1);
    EXPECT_EQ(form()->getObjects().size(), nFixed);
}

TEST_F(FormTextTest, BackReturnsToTheLibraryOnItsCurrentState)
{
    for (int k = 0; k <= 2; ++k)
        hero().m_nStars[k] = 3;
    openThroughLibrary(GOODIES_EMPIRE_BESTIARY);
    EXPECT_EQ(header(), "Warrior - Infantry R2");
    EXPECT_STREQ(form()->getTitle(), "Bestiary - The Empire");
    EXPECT_EQ(profile().m_nGoodies[GOODIES_EMPIRE_BESTIARY], 1); // a screen secret stores nothing
    // Changed while the unit page is open, so the library can show 77 only if it reads the profile
    // again on return.
    profile().m_nTokens = 77;
    backToLibrary();
    EXPECT_STREQ(library()->getTokens()->getText(), "77");
}

TEST_F(FormTextTest, TheOrcPagesFiguresEqualTheEnemyTableAsTheTablesToolPrintsIt)
{
    const std::string tool = std::string(RAVELMOOR_BINARY_DIR) + "/tools/ravelmoor-tables";
    ASSERT_TRUE(std::filesystem::exists(tool)) << tool;
    std::string output;
    // If the pipe cannot be opened the output stays empty, and the row count below fails the test.
    if (FILE* pPipe = popen((tool + " enemy_types attack_speed_names move_speed_names").c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pPipe) != nullptr)
            output += buffer;
        ASSERT_EQ(pclose(pPipe), 0);
    }
    // Sections of rows by column name.
    std::map<std::string, std::vector<std::map<std::string, std::string>>> sections;
    std::istringstream in(output);
    std::string line, section;
    std::vector<std::string> columns;
    // Splits one line of comma-separated values. Commas inside quotes belong to the cell and a
    // doubled quote inside quotes stands for one: "a ""b"", c",d gives the two cells a "b", c and
    // d.
    const auto split = [](const std::string& s) {
        std::vector<std::string> cells(1);
        bool bQuoted = false;
        for (size_t i = 0; i < s.size(); ++i) {
            const char c = s[i];
            if (c == '"' && bQuoted && i + 1 < s.size() && s[i + 1] == '"')
                cells.back() += s[++i];
            else if (c == '"')
                bQuoted = !bQuoted;
            else if (c == ',' && !bQuoted)
                cells.emplace_back();
            else
                cells.back() += c;
        }
        return cells;
    };
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        // A line beginning with "# " names a section. Clearing the columns makes the next
        // non-empty line the section's header, and the lines after it become rows.
        if (line.rfind("# ", 0) == 0) {
            section = line.substr(2);
            columns.clear();
            continue;
        }
        const std::vector<std::string> cells = split(line);
        if (columns.empty()) {
            columns = cells;
            continue;
        }
        std::map<std::string, std::string> row;
        for (size_t i = 0; i < cells.size() && i < columns.size(); ++i)
            row[columns[i]] = cells[i];
        sections[section].push_back(row);
    }
    // Looking up a missing section creates an empty one, so this also fails when the tool printed
    // no enemy table, instead of leaving the loops below with nothing to compare.
    ASSERT_EQ(sections["enemy_types"].size(), 400u);
    std::map<std::string, std::string> attackNames, moveNames;
    for (const auto& row : sections["attack_speed_names"])
        attackNames[row.at("speed")] = row.at("name");
    for (const auto& row : sections["move_speed_names"])
        moveNames[row.at("speed")] = row.at("name");
    const auto rowOf = [&](int nType, int nLevel) -> const std::map<std::string, std::string>& {
        for (const auto& row : sections["enemy_types"])
            if (row.at("type") == std::to_string(nType) && row.at("level") == std::to_string(nLevel))
                return row;
        // Static because the lambda returns a reference, which must outlive the call. The caller
        // recognises a failed search by the empty row.
        static const std::map<std::string, std::string> none;
        ADD_FAILURE() << "no row for type " << nType << " level " << nLevel;
        return none;
    };
    // Takes the stored tenths as printed. The divisor is 20 for spectral health and 10 otherwise,
    // with the same added 5 as on the page.
    const auto shown = [](const std::string& tenths, int nDivisor) {
        return std::to_string((std::stoi(tenths) + 5) / nDivisor);
    };

    // Pairs of page and enemy type, in chain order. The two numberings are unrelated: page 14 is
    // type 38 and page 22 is type 31.
    const std::pair<int, int> pages[] = {{8, 0},   {17, 21}, {10, 36}, {9, 3},   {11, 8},  {12, 10}, {16, 19}, {14, 38},
                                         {13, 15}, {19, 25}, {15, 17}, {21, 30}, {20, 27}, {23, 34}, {22, 31}};
    openDirect(8);
    for (const auto& [nPage, nType] : pages) {
        SCOPED_TRACE(nPage);
        form()->setInfo(nPage, nullptr);
        // Levels count from 0 in the table, so the page's columns are levels 0 to 4. Name, score,
        // speeds and special bits are taken from level 0.
        const auto& first = rowOf(nType, 0);
        if (first.empty())
            continue;
        EXPECT_EQ(header().substr(0, header().find(" - ")), first.at("name"));
        EXPECT_TRUE(find("Score Points: " + first.at("score")).has_value());
        EXPECT_TRUE(find("Speed: " + first.at("attack_speed") + " (" + attackNames[first.at("attack_speed")] + ")"));
        EXPECT_TRUE(find("Move: " + first.at("move_speed") + " (" + moveNames[first.at("move_speed")] + ")"));
        // The tool's special column is read as hexadecimal, and the bit is written out here, so
        // the check does not lean on the game's own constant.
        const bool bSpectral = (std::stoul(first.at("special"), nullptr, 16) & 0x2000u) != 0;
        const bool bSpell = nType == 27;
        for (int k = 0; k < 5; ++k) {
            const auto& row = rowOf(nType, k);
            int y = 183;
            EXPECT_EQ(valueAt(COLUMN_X[k], y), shown(row.at("attack"), 10)) << "attack " << k;
            if (bSpell) {
                // Moving y on shifts the two rows after it as well. For type 27 armour is looked
                // up at 217 and health at 234; for the others at 200 and 217.
                y += 17;
                EXPECT_EQ(valueAt(COLUMN_X[k], y), shown(row.at("spell_power"), 10)) << "spell power " << k;
            }
            EXPECT_EQ(valueAt(COLUMN_X[k], y + 17), shown(row.at("armor"), 10)) << "armour " << k;
            EXPECT_EQ(valueAt(COLUMN_X[k], y + 34), shown(row.at("hp"), bSpectral ? 20 : 10)) << "health " << k;
        }
    }
}

TEST_F(FormTextTest, TheEmpirePagesShowTheUnitTypesAfterTheProfileIsApplied)
{
    for (int k = 0; k <= 2; ++k)
        hero().m_nStars[k] = 3;
    // Skills of the active hero and three items with unit effects.
    hero().m_nSkills[3] = 4; // infantry
    hero().m_nSkills[4] = 3; // bowmen
    hero().m_nSkills[5] = 2; // mages
    struct Effect {
        int nCode, nTarget, nValue;
    };
    const Effect effects[] = {{2013, 4, 7}, {2014, 11, 25}, {2024, 15, 6}, {2015, 24, 40}, {2016, 21, 3}};
    for (int i = 0; i < 3; ++i) {
        DataArtifact item;
        item.set(i, ("Test item " + std::to_string(i)).c_str(), i + 1, 10, 15);
        item.m_nQuality = 1;
        // Deals the five effects out to the three items in turn: item 0 gets effects 0 and 3, item
        // 1 gets 1 and 4, item 2 gets 2.
        for (int e = i; e < 5; e += 3)
            item.addEffect(effects[e].nCode, effects[e].nTarget, effects[e].nValue);
        hero().m_Items[i].copy(item);
    }
    // What a battle would use, computed on a state of its own.
    auto pExpected = std::make_unique<DataGame>();
    pExpected->init(&m_pHarness->data());
    pExpected->loadTowerData();
    // applyProfile also fills these three, but the unit pages do not show them and they are not
    // compared.
    int nGold = 0, nLives = 0;
    bool bDouble = false;
    pExpected->applyProfile(&profile(), nGold, nLives, bDouble);
    // The unit types without any profile, as the measure of how much the skills and items changed.
    auto pPlain = std::make_unique<DataGame>();
    pPlain->loadTowerData();
    // Stale values in the player's state must not show.
    playerState().loadTowerData();

    openThroughLibrary(GOODIES_EMPIRE_BESTIARY);
    // The unit type behind each Empire page, indexed by page number: page 5, the Archmage, is type
    // 16.
    const int types[] = {4, 5, 11, 12, 15, 16, 21, 24};
    int nDiffering = 0;
    for (int nPage = 0; nPage < 8; ++nPage) {
        SCOPED_TRACE(nPage);
        const int t = types[nPage];
        // The library opens page 0, so the other pages are reached by one tap each, and the
        // figures must hold for pages built that way too.
        if (nPage > 0)
            tapOn(form()->getNext());
        const DataTowerType& e = pExpected->m_TowerTypes[t];
        const DataTowerType& plain = pPlain->m_TowerTypes[t];
        EXPECT_EQ(header().substr(0, header().find(" - ")), e.m_strName.getText());
        const bool bResist = t == 15 || t == 16;
        const bool bRanged = t == 11 || t == 12 || t == 15 || t == 16;
        // The Archmage shows his first level alone; his other columns do not exist on the page.
        for (int k = 0; k < (t == 16 ? 1 : 5); ++k) {
            const int x = COLUMN_X[k];
            const int nDefence = bResist ? e.m_nResist[k] : e.m_nArmor[k];
            EXPECT_EQ(valueAt(x, 166), std::to_string(e.m_nUnitCount[k])) << k;
            EXPECT_EQ(valueAt(x, 183), std::to_string((e.m_nAttack[k] + 5) / 10)) << k;
            EXPECT_EQ(valueAt(x, 200), std::to_string((nDefence + 5) / 10)) << k;
            EXPECT_EQ(valueAt(x, 217), std::to_string((e.m_nHP[k] + 5) / 10)) << k;
            // Units without a radius must leave the fifth row's place empty.
            EXPECT_EQ(valueAt(x, 234), bRanged ? std::to_string(e.m_nRadius[k]) : "<none>") << k;
            // A column counts once however many of its figures differ, so the total can reach at
            // most 7 * 5 + 1 = 36.
            nDiffering += e.m_nAttack[k] != plain.m_nAttack[k] || e.m_nHP[k] != plain.m_nHP[k] ||
                                  e.m_nRadius[k] != plain.m_nRadius[k] || e.m_nArmor[k] != plain.m_nArmor[k] ||
                                  e.m_nResist[k] != plain.m_nResist[k]
                              ? 1
                              : 0;
        }
        EXPECT_TRUE(find("Speed: " + std::to_string(e.m_nAttackSpeed) + " (" +
                         game().m_pDataType->getAttackSpeedName(e.m_nAttackSpeed) + ")"));
        EXPECT_TRUE(find("Move: " + std::to_string(e.m_nMoveSpeed) + " (" +
                         game().m_pDataType->getMoveSpeedName(e.m_nMoveSpeed) + ")"));
    }
    // The skills and items changed what the pages show.
    EXPECT_GE(nDiffering, 20);

    // A change to the profile shows at the next visit.
    backToLibrary();
    hero().m_nSkills[3] = 0;
    // The base figures are loaded again before the profile is applied a second time, so that the
    // expected values do not start from those already raised.
    pExpected->loadTowerData();
    pExpected->applyProfile(&profile(), nGold, nLives, bDouble);
    openThroughLibrary(GOODIES_EMPIRE_BESTIARY);
    EXPECT_EQ(valueAt(COLUMN_X[0], 183), std::to_string((pExpected->m_TowerTypes[4].m_nAttack[0] + 5) / 10));
}

TEST_F(FormTextTest, ThePoisonJarGivesTheHalflingThiefProvidePoisonAtTheFifthLevel)
{
    for (int k = 0; k <= 3; ++k)
        hero().m_nStars[k] = 3;
    // The value 1 comes after 2 on purpose: the ability shown on the second visit must be gone on
    // the third, so nothing may be left over from the earlier page.
    for (int nJar : {0, 2, 1}) {
        SCOPED_TRACE(nJar);
        profile().m_nGoodies[GOODIES_POISON_JAR] = nJar;
        openThroughLibrary(GOODIES_EMPIRE_BESTIARY);
        // Six taps lead from page 0 to page 6.
        for (int i = 0; i < 6; ++i)
            tapOn(form()->getNext());
        ASSERT_EQ(header(), "Halfling Thief - Infantry R1");
        const auto poison = find("Provide Poison L5");
        EXPECT_EQ(poison.has_value(), nJar == 2);
        if (poison) {
            EXPECT_EQ(tooltip(poison->pWidget).back(), "This ability is learned at level 5.");
        }
        backToLibrary();
    }
}

TEST_F(FormTextTest, TheCacheKeepsPicturesUntilAPageOrTheLibrarysBackGivesThemUp)
{
    for (int k = 0; k <= 4; ++k)
        hero().m_nStars[k] = 3;
    BXImage* pEmpire = picture(Game::IMAGE_BESTIARY_EMPIRE);
    BXImage* pOrc = picture(Game::IMAGE_BESTIARY_ORC);
    // The test needs both pictures unloaded at the start, because a picture that is already loaded
    // is used without taking a cache slot.
    ASSERT_FALSE(pEmpire->isLoaded());
    ASSERT_FALSE(pOrc->isLoaded());

    openThroughLibrary(GOODIES_EMPIRE_BESTIARY);
    EXPECT_TRUE(pEmpire->isLoaded());
    EXPECT_EQ(form()->getCachedImage(0), pEmpire);
    EXPECT_TRUE(form()->isImageUsed(0));
    tapOn(form()->getNext());
    EXPECT_EQ(form()->getCachedImage(0), pEmpire); // not loaded a second time
    EXPECT_EQ(form()->getCachedImage(1), nullptr);

    // Leaving to the library keeps them.
    backToLibrary();
    EXPECT_TRUE(pEmpire->isLoaded());

    // The Orc page gives the Empire picture up as it is built.
    profile().m_nGoodies[GOODIES_ORC_BESTIARY] = 1;
    // The checks follow without waiting for the screen to change: setSecret builds the page at
    // once, and the pictures are exchanged during that call.
    library()->setSecret(GOODIES_ORC_BESTIARY, true);
    EXPECT_FALSE(pEmpire->isLoaded());
    EXPECT_TRUE(pOrc->isLoaded());
    EXPECT_EQ(form()->getCachedImage(0), nullptr);
    // The second slot, because the Empire picture still held the first one when the Orc picture
    // was placed.
    EXPECT_EQ(form()->getCachedImage(1), pOrc);
    ASSERT_TRUE(m_pHarness->runUntil([&] { return isCurrent(Game::FORM_TEXT); }, 60));
    EXPECT_EQ(header(), "Gnoll - Infantry R1");

    // A picture some other screen loaded is used, not cached, and stays loaded.
    backToLibrary();
    pEmpire->load();
    // Built while the library stays on screen. Here setInfo is wanted for its effect on the
    // pictures, and the page itself is not shown.
    form()->setInfo(0, nullptr);
    EXPECT_TRUE(pEmpire->isLoaded());
    EXPECT_FALSE(pOrc->isLoaded()); // cached and unused by the Empire page
    for (int i = 0; i < FormText::MAX_IMAGE_CACHED; ++i)
        EXPECT_EQ(form()->getCachedImage(i), nullptr) << i;
    // The test loaded this picture itself and no slot holds it, so the cache would not unload it.
    pEmpire->unload();

    // The library's back button empties the cache.
    form()->setInfo(8, nullptr);
    EXPECT_TRUE(pOrc->isLoaded());
    // The library's own back button, unlike the unit page's, which keeps the pictures.
    tapOn(library()->getBack());
    EXPECT_FALSE(pOrc->isLoaded());
    for (int i = 0; i < FormText::MAX_IMAGE_CACHED; ++i)
        EXPECT_EQ(form()->getCachedImage(i), nullptr) << i;
}

// The battle loader unloads every shared picture, the cached ones too: a slot whose picture was
// unloaded elsewhere is forgotten without a fault, and the slot still holding a picture loads it
// again instead of a second slot taking it.
TEST_F(FormTextTest, APictureUnloadedElsewhereLeavesTheCacheSound)
{
    for (int k = 0; k <= 4; ++k)
        hero().m_nStars[k] = 3;
    BXImage* pEmpire = picture(Game::IMAGE_BESTIARY_EMPIRE);
    BXImage* pOrc = picture(Game::IMAGE_BESTIARY_ORC);
    openThroughLibrary(GOODIES_EMPIRE_BESTIARY);
    backToLibrary();
    ASSERT_EQ(form()->getCachedImage(0), pEmpire);

    // The Empire's pages again: the same slot, loaded and used.
    pEmpire->unload();
    form()->setInfo(0, nullptr);
    EXPECT_TRUE(pEmpire->isLoaded());
    EXPECT_EQ(form()->getCachedImage(0), pEmpire);
    EXPECT_TRUE(form()->isImageUsed(0));
    for (int i = 1; i < FormText::MAX_IMAGE_CACHED; ++i)
        EXPECT_EQ(form()->getCachedImage(i), nullptr) << i;

    // The Orc pages while the stale Empire slot is there: the slot is cleared.
    pEmpire->unload();
    form()->setInfo(8, nullptr);
    EXPECT_FALSE(pEmpire->isLoaded());
    EXPECT_TRUE(pOrc->isLoaded());
    // Which slot the Orc picture takes does not matter here; what counts is that the stale Empire
    // entry is gone from them all.
    for (int i = 0; i < FormText::MAX_IMAGE_CACHED; ++i)
        EXPECT_NE(form()->getCachedImage(i), pEmpire) << i;

    // The library's back button with the Orc picture unloaded elsewhere.
    pOrc->unload();
    tapOn(library()->getBack());
    EXPECT_FALSE(pOrc->isLoaded());
    for (int i = 0; i < FormText::MAX_IMAGE_CACHED; ++i)
        EXPECT_EQ(form()->getCachedImage(i), nullptr) << i;
}

// The screenshot, with the build's own bundle.
class FormTextScreenshot : public FormTextTest {
protected:
    // The portrait is compared with the bundle's own picture file below, so the game has to run on
    // that same bundle.
    bool bRealBundle() const override { return true; }
};

TEST_F(FormTextScreenshot, AnEmpirePageWithATooltipIsKeptForAPerson)
{
    for (int k = 0; k <= 2; ++k)
        hero().m_nStars[k] = 3;
    openThroughLibrary(GOODIES_EMPIRE_BESTIARY);
    tapOn(form()->getNext()); // the Berserker
    ASSERT_EQ(header(), "Berserker - Infantry R3");
    // Lets the page be drawn before the screen is read back.
    m_pHarness->frames(2);
    // The portrait on screen is the picture's cell: compared with ImageMagick's crop of it.
    if (gametest::run("command -v convert > /dev/null 2>&1")) {
        const std::filesystem::path source = std::filesystem::path(RAVELMOOR_BINARY_DIR) / "bundle" / "bestiary_empire.png";
        ASSERT_TRUE(std::filesystem::exists(source));
        const std::filesystem::path work = std::filesystem::path(RAVELMOOR_BINARY_DIR) / "tests" / "unit-pages";
        std::filesystem::create_directories(work);
        // The cell's opaque pixels are the portrait; its clear part shows the page behind it.
        const std::string crop = (work / "portrait.rgba").string();
        // Page 1's portrait is the cell at (0, 128). The result is written as bare bytes, four to
        // a pixel, without a header, so its size must be exactly 128 * 128 * 4 = 65536.
        ASSERT_TRUE(gametest::run("convert '" + source.string() + "' -crop 128x128+0+128 +repage -depth 8 rgba:'" + crop +
                                  "'"));
        std::FILE* pFile = std::fopen(crop.c_str(), "rb");
        ASSERT_NE(pFile, nullptr);
        std::vector<uint8_t> expected(128 * 128 * 4);
        const size_t nRead = std::fread(expected.data(), 1, expected.size(), pFile);
        std::fclose(pFile);
        ASSERT_EQ(nRead, expected.size());
        const platform::gl::Picture screen = m_pHarness->surface().readScreen();
        int nDiffering = 0;
        int nOpaque = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                const uint8_t* p = screen.at(16 + x, 20 + y);
                // Rows follow one another without padding: the pixel at x 2, y 1 starts at byte
                // (128 + 2) * 4 = 520.
                const uint8_t* q = &expected[(static_cast<size_t>(y) * 128 + x) * 4];
                if (q[3] != 255)
                    continue;
                nOpaque++;
                bool bDiffers = false;
                // Red, green and blue may each be off by up to 8, which leaves room for rounding
                // in drawing. Alpha was dealt with above and is not compared.
                for (int c = 0; c < 3; ++c)
                    bDiffers |= std::abs(p[c] - q[c]) > 8;
                nDiffering += bDiffers ? 1 : 0;
            }
        // More than half of the cell, 8192 pixels, must be opaque. Otherwise the next check could
        // pass with hardly anything compared.
        EXPECT_GT(nOpaque, 128 * 128 / 2);
        // 16384 / 50 = 327, so fewer than 327 pixels, about two in a hundred, may differ.
        EXPECT_LT(nDiffering, 128 * 128 / 50) << "portrait pixels that differ from the picture's cell";
    }

    const auto trueRage = find("True Rage L2");
    ASSERT_TRUE(trueRage.has_value());
    // The press is not released before the screenshot, because the tooltip shows while the label
    // is held.
    hold(trueRage->pWidget);
    ASSERT_EQ(form()->getFocus(), trueRage->pWidget);
    screenshot("18-FormText.png");
}

} // namespace
