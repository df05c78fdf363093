// The battle screen's depth order probed on the headless screen: squares of the test's own
// colours drawn over one another by actors on layers 1 and 2.
#include "BattleScreenSupport.h"
#include "DrawTestSupport.h"

#include "BXGraphics.h"
#include "BXObject.h"

#include <gtest/gtest.h>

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

// A frame of a battle on the first campaign map with the bundle's stand-in pictures, written to
// battle-demo.png in the build folder for a person to look at.
TEST_F(FormGameDraw, BattleDemoPicture)
{
    ScreenBattle d;
    std::vector<std::unique_ptr<GLImage>> shared;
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
        const std::string strFile = static_cast<StubImage*>(p)->m_strFile;
        delete p;
        p = new GLImage(strFile.c_str(), 0, 0, BXImage::PF_AUTO);
    }
    d.form.onInit();
    d.form.restart(Data::GAME_MODE_CAMPAIGN, false, 0, 1);
    d.game().loadTowerData();
    ASSERT_TRUE(d.form.loadData()) << d.form.m_strLoadError;
    while (d.form.loadMonsterImage() > 0) {
    }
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
    m_pGraphics->clearScreen(0, 0, 0);
    d.form.onDraw(m_pGraphics.get(), 0, 0);
    glFinish();
    const std::string path = std::string(RAVELMOOR_BINARY_DIR) + "/battle-demo.png";
    std::string error;
    ASSERT_TRUE(s_pSurface->writeScreenshot(path, &error)) << error;
    d.form.removeAll();
}
