// The battle screen's depth order probed on the headless screen: squares of the test's own
// colours drawn over one another by actors on layers 1 and 2; enemies whose sheet cannot load
// drawn as stand-ins.
#include "BattleScreenSupport.h"
#include "DrawTestSupport.h"

#include "BXGraphics.h"
#include "BXObject.h"
#include "model/Res.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace battletest;

namespace {


// An actor at map y nY that paints a 20 x 20 square of cell nCell at (100, 100).
class Square : public BXObject {
public:
    Square(BXForm* pForm, GLImage* pSheet, int nCell, int nLayer, int nY)
        : BXObject(pForm), m_pSheet(pSheet), m_nCell(nCell), m_nY(nY)
    {
        addToDrawLayer(nLayer, true);
    }
    void onDraw(BXGraphics* g, int, int, int) override { g->drawImage(m_pSheet, 100, 100, 16 * m_nCell, 0, 16, 16); }
    bool onUpdate(int) override { return true; }
    void getPos(int& x, int& y) override
    {
        x = 100;
        y = m_nY;
    }
    GLImage* m_pSheet;
    int m_nCell;
    int m_nY;
};

class FormGameDraw : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        m_pSheet = SpriteSheet(64, 16).fill({0, 0, 16, 16}, RED).fill({16, 0, 16, 16}, GREEN).fill({32, 0, 16, 16}, BLUE).make();
        b.buildMap(Data::GAME_MODE_CAMPAIGN, 640, 0);
        b.startBattle(BXRect(0, 0, 480, 320));
        b.form.removeAll();
    }
    void draw()
    {
        m_pGraphics->clearScreen(0, 0, 0);
        b.form.onDraw(m_pGraphics.get(), 0, 0);
        capture();
    }
    std::unique_ptr<GLImage> m_pSheet;
    ScreenBattle b;
};

} // namespace

TEST_F(FormGameDraw, SameRowLaterAddedFirstAndLayerOneBeforeLayerTwo)
{
    new Square(&b.form, m_pSheet.get(), 0, 1, 300); // red, added first: drawn last, in front
    new Square(&b.form, m_pSheet.get(), 1, 1, 300); // green
    draw();
    EXPECT_PIXEL(108, 108, RED);

    b.form.removeAll();
    new Square(&b.form, m_pSheet.get(), 0, 1, 501); // red at 501 on layer 1
    new Square(&b.form, m_pSheet.get(), 2, 2, 500); // blue at 500 on layer 2: behind
    draw();
    EXPECT_PIXEL(108, 108, RED);

    b.form.removeAll();
    new Square(&b.form, m_pSheet.get(), 2, 2, 700); // blue, lower on the map: in front
    new Square(&b.form, m_pSheet.get(), 0, 1, 700); // red on layer 1 at the same row: behind
    draw();
    EXPECT_PIXEL(108, 108, BLUE);
}

TEST_F(FormGameDraw, RowsOutsideTheBucketsAreSkippedOnlyWhileSorting)
{
    for (int y : {-1, 2048}) {
        b.form.removeAll();
        new Square(&b.form, m_pSheet.get(), 1, 1, y);
        b.form.m_bSortByY = true;
        draw();
        EXPECT_PIXEL(108, 108, BLACK) << y;
        b.form.m_bSortByY = false;
        draw();
        EXPECT_PIXEL(108, 108, GREEN) << y;
    }
}

namespace {

// The first campaign map played 900 updates with six guilds built at turn 0, its enemy sheets
// read from the bundle under the names sheetFile gives, and the view then put on the first enemy
// that has come on the map. The shared pictures are kept in shared.
void playFirstMap(ScreenBattle& d, std::vector<std::unique_ptr<GLImage>>& shared,
                  const std::function<std::string(const std::string&)>& sheetFile)
{
    for (const char* pFile : {"extra.png", "ingame_gui.png", "soldiers_warrior.png"}) {
        shared.push_back(std::make_unique<GLImage>(pFile, 0, 0, BXImage::PF_AUTO));
        ASSERT_TRUE(shared.back()->load()) << pFile;
    }
    d.app.m_pExtra = shared[0].get();
    d.app.m_pGui = shared[1].get();
    d.app.m_pSoldiers = shared[2].get();
    d.app.m_MakeImage = [](const char* pFile) -> BXImage* { return new GLImage(pFile, 0, 0, BXImage::PF_AUTO); };
    // The sheets were made as stand-ins before the maker was set; make them real.
    for (BXImage*& p : d.form.m_pMonsterImages) {
        const std::string strFile = sheetFile(static_cast<StubImage*>(p)->m_strFile);
        delete p;
        p = new GLImage(strFile.c_str(), 0, 0, BXImage::PF_AUTO);
    }
    d.form.onInit();
    d.form.restart(Data::GAME_MODE_CAMPAIGN, false, 0, 1);
    d.game().loadTowerData();
    ASSERT_TRUE(d.form.loadData()) << d.form.m_strLoadError;
    // The loader asks once a frame until no sheet is left; 17 sheets at most.
    int nLeft = 1;
    for (int i = 0; i < 40 && nLeft > 0; ++i)
        nLeft = d.form.loadMonsterImage();
    ASSERT_EQ(nLeft, 0) << "the enemy sheets never all loaded";
    d.game().m_nTurnCounter = 0;
    d.game().m_nGold = 100000;
    for (int i = 0; i < d.game().m_Towers.size() && i < 6; ++i)
        d.game().m_UserInputs.queueAtTime(DataUserInput::KIND_BUILD, i, 4 + (i % 4), 0, 0);
    d.game().m_nLives = 1000;
    for (int i = 0; i < 900; ++i)
        d.form.update(33);
    d.form.m_ViewRect.set(0, 0, 960, 640);
    for (int i = 0; i < d.game().m_Walkers.size(); ++i) {
        const BXPoint p = d.game().getWalker(i)->m_pObject->getPos();
        if (p.m_nX > 0 && p.m_nY > 0) {
            d.form.m_ViewRect.set(std::clamp(p.m_nX - 240, 0, 480), std::clamp(p.m_nY - 160, 0, d.form.m_nMapHeight - 320),
                                  480, 320);
            break;
        }
    }
}

} // namespace

// A frame of a battle on the first campaign map with the bundle's stand-in pictures, written to
// battle-demo.png in the build folder for a person to look at.
TEST_F(FormGameDraw, BattleDemoPicture)
{
    ScreenBattle d;
    std::vector<std::unique_ptr<GLImage>> shared;
    playFirstMap(d, shared, [](const std::string& file) { return file; });
    if (HasFatalFailure())
        return;
    m_pGraphics->clearScreen(0, 0, 0);
    d.form.onDraw(m_pGraphics.get(), 0, 0);
    glFinish();
    const std::string path = std::string(RAVELMOOR_BINARY_DIR) + "/battle-demo.png";
    std::string error;
    ASSERT_TRUE(s_pSurface->writeScreenshot(path, &error)) << error;
    d.form.removeAll();
}

// Enemy sheets that are not in the bundle: each is said once, the battle goes on and its enemies
// are drawn as solid magenta stand-ins where they walk.
TEST_F(FormGameDraw, EnemiesOfASheetThatCannotLoadAreDrawnAsStandIns)
{
    ScreenBattle d;
    std::vector<std::unique_ptr<GLImage>> shared;
    testing::internal::CaptureStderr();
    playFirstMap(d, shared, [](const std::string& file) { return "missing_" + file; });
    testing::internal::GetCapturedStderr();
    if (HasFatalFailure())
        return;
    std::set<std::string> said(d.system.m_Warnings.begin(), d.system.m_Warnings.end());
    EXPECT_EQ(said.size(), d.system.m_Warnings.size()) << "a sheet was said twice";
    ASSERT_FALSE(d.system.m_Warnings.empty());
    EXPECT_NE(d.system.m_Warnings[0].find("the enemy sheet monster_"), std::string::npos) << d.system.m_Warnings[0];

    m_pGraphics->clearScreen(0, 0, 0);
    d.form.onDraw(m_pGraphics.get(), 0, 0);
    capture();
    int nShown = 0;
    int nStandIn = 0;
    for (int i = 0; i < d.game().m_Walkers.size(); ++i) {
        const BXPoint p = d.game().getWalker(i)->m_pObject->getPos();
        const int sx = p.m_nX - d.form.m_ViewRect.m_nX;
        const int sy = p.m_nY - d.form.m_ViewRect.m_nY;
        if (sx < 10 || sx >= 470 || sy < 30 || sy >= 320)
            continue;
        ++nShown;
        // Somewhere just above the enemy's feet.
        bool bFound = false;
        for (int y = sy - 25; y <= sy && !bFound; ++y)
            for (int x = sx - 8; x <= sx + 8 && !bFound; ++x)
                bFound = is(x, y, MAGENTA);
        nStandIn += bFound ? 1 : 0;
    }
    ASSERT_GT(nShown, 0) << "no enemy in sight";
    EXPECT_EQ(nStandIn, nShown);
    d.form.removeAll();
}

namespace {

// The battle's ground, the effects over it and the introduction's help on a hand-built map, with
// pictures the test paints: a ground of one colour with a band, the darkness entries of the
// shared picture in black and the frame pieces of the interface picture each in its own colour.
class FormGameEffectsDraw : public DrawTest {
protected:
    static constexpr int BAND_TOP = 100;   // the ground's blue band: rows 100..109
    static constexpr int COLUMN_LEFT = 200; // and its blue column: x 200..209

    void SetUp() override
    {
        DrawTest::SetUp();
        m_pSheet = SpriteSheet(64, 16).fill({0, 0, 16, 16}, RED).make();
        b.buildMap(Data::GAME_MODE_CAMPAIGN, 640, 0);
        b.startBattle(BXRect(0, 0, 480, 320));
        b.form.removeAll();
    }
    // The ground: green, or white, with the blue band and column.
    void setGround(Colour ground)
    {
        b.form.m_pBkg = SpriteSheet(1024, 1024)
                            .fill({0, 0, 1024, 1024}, ground)
                            .fill({0, BAND_TOP, 1024, 10}, BLUE)
                            .fill({COLUMN_LEFT, 0, 10, 1024}, BLUE)
                            .make()
                            .release();
    }
    void draw()
    {
        m_pGraphics->clearScreen(0, 0, 0);
        b.form.onDraw(m_pGraphics.get(), 0, 0);
        capture();
    }
    // The first row from nFrom down in column x with the colour, or -1.
    int firstRow(int x, Colour colour, int nFrom, int nTo) const
    {
        for (int y = nFrom; y < nTo; ++y)
            if (is(x, y, colour))
                return y;
        return -1;
    }
    int firstColumn(int y, Colour colour, int nFrom, int nTo) const
    {
        for (int x = nFrom; x < nTo; ++x)
            if (is(x, y, colour))
                return x;
        return -1;
    }
    std::unique_ptr<GLImage> m_pSheet;
    ScreenBattle b;
};

TEST_F(FormGameEffectsDraw, TheQuakeLowersTheGroundForNinePhasesWhileTheLayersStay)
{
    setGround(GREEN);
    new Square(&b.form, m_pSheet.get(), 0, 1, 300); // red at (100, 100) on layer 1
    b.game().m_nTurnCounter = 40;
    b.form.shakeMap();
    const int drops[9] = {5, 9, 12, 15, 18, 20, 16, 10, 2};
    for (int nTurn = 0; nTurn < 36; ++nTurn) {
        SCOPED_TRACE(nTurn);
        b.game().m_nTurnCounter = 40 + nTurn;
        draw();
        EXPECT_EQ(firstRow(300, BLUE, 0, 200), BAND_TOP + drops[nTurn / 4]);
        EXPECT_PIXEL(300, BAND_TOP + drops[nTurn / 4] - 1, GREEN);
        EXPECT_PIXEL(108, 108, RED) << "the actor stays";
        EXPECT_EQ(b.form.m_nEffect, FormGame::EFFECT_QUAKE);
    }
    // Phase 9: the ground is back and the effect is over.
    b.game().m_nTurnCounter = 40 + 36;
    draw();
    EXPECT_EQ(firstRow(300, BLUE, 0, 200), BAND_TOP);
    EXPECT_EQ(b.form.m_nEffect, FormGame::EFFECT_NONE);
    b.form.removeAll();
}

TEST_F(FormGameEffectsDraw, TheArmageddonDarknessRisesHoldsAndFalls)
{
    setGround(WHITE);
    const Res& res = b.app.m_Res;
    SpriteSheet extra(1024, 1024);
    // The light darkness black, the heavy one blue; a margin round the 2 x 2 entries keeps
    // their stretched texels pure.
    for (int nSprite : {385, 386}) {
        const BXRect& r = res.getRect(nSprite);
        extra.fill({r.m_nX - 4, r.m_nY - 4, r.m_nWidth + 8, r.m_nHeight + 8}, nSprite == 385 ? BLACK : BLUE);
    }
    std::unique_ptr<GLImage> pExtra = extra.make();
    b.app.m_pExtra = pExtra.get();
    b.form.m_nEffect = FormGame::EFFECT_ARMAGEDDON;
    // The darkness is the overlay's opacity as a byte: below 256 the black picture over the
    // white ground leaves 255 less the darkness; from 256 the blue one is laid over with the
    // darkness less 256.
    const int darkness[39] = {48,  96,  128, 384, 400, 416, 432, 448, 464, 464, 464, 464, 464,
                              464, 464, 464, 464, 464, 464, 464, 464, 464, 464, 464, 464, 464,
                              464, 464, 464, 464, 464, 448, 432, 416, 400, 384, 128, 96,  48};
    for (int nPhase = 0; nPhase <= 38; ++nPhase) {
        SCOPED_TRACE(nPhase);
        EXPECT_EQ(FormGame::armageddonDarkness(nPhase), darkness[nPhase]);
        b.form.m_nEffectTick = 4 * nPhase;
        draw();
        const int nLeft = 255 - darkness[nPhase] % 256;
        EXPECT_PIXEL(300, 250, (Colour{nLeft, nLeft, darkness[nPhase] < 256 ? nLeft : 255}));
    }
}

TEST_F(FormGameEffectsDraw, TheArmageddonShakesByEightsWithinFortyAndSettles)
{
    setGround(GREEN);
    b.form.m_nEffect = FormGame::EFFECT_ARMAGEDDON;
    int nShaking = 0;
    for (int nTick = 0; nTick <= FormGame::ARMAGEDDON_LAST_STEP; ++nTick) {
        SCOPED_TRACE(nTick);
        const int ox = b.form.m_nShakeX;
        const int oy = b.form.m_nShakeY;
        b.form.m_nEffectTick = nTick;
        draw();
        const int sx = b.form.m_nShakeX;
        const int sy = b.form.m_nShakeY;
        const int nPhase = nTick / 4;
        EXPECT_EQ(sx % 8, 0);
        EXPECT_EQ(sy % 8, 0);
        EXPECT_LE(std::abs(sx), 40);
        EXPECT_LE(std::abs(sy), 40);
        if (nTick % 4 != 0 || nPhase <= 8) {
            EXPECT_TRUE(sx == ox && sy == oy) << "only a phase's first draw shakes";
        } else if (nPhase < 30) {
            EXPECT_TRUE(sx != ox || sy != oy) << "every shaking draw moves";
            nShaking += sx != 0 || sy != 0 ? 1 : 0;
        } else {
            // 8 towards the middle per draw, and not past it.
            EXPECT_EQ(sx, ox > 0 ? std::max(0, ox - 8) : std::min(0, ox + 8));
            EXPECT_EQ(sy, oy > 0 ? std::max(0, oy - 8) : std::min(0, oy + 8));
        }
        // The ground moves with the view: its column and band stand shifted by the shake.
        EXPECT_EQ(firstColumn(160, BLUE, 0, 480), COLUMN_LEFT - sx);
        EXPECT_EQ(firstRow(400, BLUE, 0, 320), BAND_TOP - sy);
    }
    EXPECT_GT(nShaking, 0);
    EXPECT_EQ(b.form.m_nShakeX, 0);
    EXPECT_EQ(b.form.m_nShakeY, 0);
}

TEST_F(FormGameEffectsDraw, ATallMapsLowerPictureJoinsTenRowsIntoTheUpperOne)
{
    // The upper picture green; the lower one's first ten rows red (never drawn), the rest blue.
    b.form.setMapHeight(2016);
    b.form.m_pBkg = SpriteSheet(1024, 1024).fill({0, 0, 1024, 1024}, GREEN).make().release();
    b.form.m_pBkg2 = SpriteSheet(1024, 1024).fill({0, 0, 1024, 10}, RED).fill({0, 10, 1024, 1014}, BLUE).make().release();
    b.form.m_ViewRect = BXRect(0, 900, 480, 320);
    draw();
    EXPECT_PIXEL(50, 1001 - 900, GREEN);
    EXPECT_PIXEL(50, 1002 - 900, BLUE) << "the lower picture's row 10 lies at map row 1002";
    EXPECT_EQ(firstRow(50, RED, 0, 320), -1) << "its first ten rows stay hidden";
    EXPECT_PIXEL(50, 300, BLUE);
}

TEST_F(FormGameEffectsDraw, TheDuelMirrorsTheOpponentsHalfBehindTheDivider)
{
    // The ground green with a blue stripe at x 900..909, and a yellow patch where the divider
    // takes its 3 x 3 texels (0, 820).
    ScreenBattle d;
    d.buildMap(Data::GAME_MODE_DUEL, 640, 0);
    d.startBattle(BXRect(720, 0, 480, 320));
    d.form.removeAll();
    d.form.m_pBkg = SpriteSheet(1024, 1024)
                        .fill({0, 0, 1024, 1024}, GREEN)
                        .fill({900, 0, 10, 1024}, BLUE)
                        .fill({0, 816, 8, 10}, YELLOW)
                        .make()
                        .release();
    m_pGraphics->clearScreen(0, 0, 0);
    d.form.onDraw(m_pGraphics.get(), 0, 0);
    capture();
    // Screen x = map x - 720.
    EXPECT_PIXEL(900 - 720 + 5, 100, BLUE) << "the player's half as painted";
    EXPECT_PIXEL(959 - 720, 100, GREEN);
    EXPECT_EQ(firstColumn(100, YELLOW, 0, 480), 960 - 720) << "the divider from map x 960";
    EXPECT_PIXEL(989 - 720, 100, YELLOW);
    EXPECT_PIXEL(990 - 720 + 2, 100, GREEN);
    // Mirrored: source x s lies at map x 990 + 959 - s, so the stripe stands at 1040..1049.
    EXPECT_EQ(firstColumn(100, BLUE, 990 - 720, 480), 1040 - 720);
    EXPECT_PIXEL(1049 - 720, 100, BLUE);
    EXPECT_PIXEL(1050 - 720 + 1, 100, GREEN);
    d.form.removeAll();
}

// The interface picture's nine frame pieces each in its colour and the four pointers red.
class FormGameHelpDraw : public FormGameEffectsDraw {
protected:
    static constexpr Colour PIECES[9] = {RED, MAGENTA, GREEN, CYAN, ORANGE, GREY, BLUE, WHITE, YELLOW};

    void SetUp() override
    {
        FormGameEffectsDraw::SetUp();
        const Res& res = b.app.m_Res;
        SpriteSheet gui(1024, 1024);
        for (int i = 0; i < 9; ++i)
            gui.fill(res.getRect(94 + i), PIECES[i]);
        for (int nPointer = 103; nPointer <= 106; ++nPointer)
            gui.fill(res.getRect(nPointer), RED);
        m_pGui = gui.make();
        b.form.m_pGuiImage = m_pGui.get();
        b.form.m_pFont = m_pGraphics->getFont("BookAntiqua19");
    }
    std::unique_ptr<GLImage> m_pGui;
};

TEST_F(FormGameHelpDraw, TextBoxFramesCoverWholeCellsAndAtLeastTwoByTwo)
{
    // (width, height) -> (columns, rows) of 15-pixel cells from (40, 40).
    const struct {
        int w, h, nColumns, nRows;
    } cases[] = {{1, 1, 2, 2}, {30, 15, 2, 2}, {31, 16, 3, 2}, {31, 46, 3, 4}, {60, 1, 4, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        m_pGraphics->clearScreen(0, 0, 0);
        b.form.drawTextBox(m_pGraphics.get(), 40, 40, c.w, c.h, nullptr, -1, -1, -1);
        capture();
        for (int r = 0; r < c.nRows; ++r)
            for (int col = 0; col < c.nColumns; ++col) {
                const int nRow = r == 0 ? 0 : r == c.nRows - 1 ? 2 : 1;
                const int nColumn = col == 0 ? 0 : col == c.nColumns - 1 ? 2 : 1;
                EXPECT_PIXEL(40 + 15 * col + 7, 40 + 15 * r + 7, PIECES[3 * nRow + nColumn]) << "cell " << col << ", " << r;
            }
        // Nothing beyond the last cells.
        EXPECT_PIXEL(40 + 15 * c.nColumns + 2, 47, BLACK);
        EXPECT_PIXEL(47, 40 + 15 * c.nRows + 2, BLACK);
    }
}

TEST_F(FormGameHelpDraw, TheHelpBoxesShowOnlyWhileWaitingForTheTapAndNeverUnderADialog)
{
    // (turn, a dialog open, help shown)
    const struct {
        int nTurn;
        bool bDialog, bShown;
    } cases[] = {{FormGame::TURN_WAIT_TAP, false, true},
                 {FormGame::TURN_WAIT_TAP, true, false},
                 {FormGame::TURN_WAIT_TAP + 1, false, false},
                 {FormGame::TURN_WAIT_TAP - 1, false, false},
                 {0, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "turn " << c.nTurn << (c.bDialog ? " under a dialog" : ""));
        b.game().m_nTurnCounter = c.nTurn;
        b.app.m_bDialog = c.bDialog;
        draw();
        // The four boxes' top-left corners, the pause pointer left of the first box and the two
        // pointers above the third (the caption's font has no pictures in this program).
        for (const BXPoint& p : {BXPoint(152, 21), BXPoint(25, 107), BXPoint(220, 107), BXPoint(152, 224)})
            EXPECT_EQ(static_cast<bool>(is(p.m_nX + 3, p.m_nY + 3, RED)), c.bShown) << p.m_nX << ", " << p.m_nY;
        EXPECT_EQ(static_cast<bool>(is(152 - 20 + 3 + 10, 21 + 8 + 7, RED)), c.bShown) << "the pause pointer";
        EXPECT_EQ(static_cast<bool>(is(220 + 160 + 10, 107 - 15 + 2 + 7, RED)), c.bShown) << "the first lives pointer";
        EXPECT_EQ(static_cast<bool>(is(220 + 198 + 10, 107 - 15 + 2 + 7, RED)), c.bShown) << "the second lives pointer";
    }
    b.app.m_bDialog = false;
}

} // namespace
