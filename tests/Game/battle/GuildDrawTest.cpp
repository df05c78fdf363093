// Guild slots drawn on the headless screen from sheets whose cells are solid colours: the
// building site's glint, buildings with their banners and flags, units by facing and on a
// mirrored slot, the rage tint, the status icon and the health bar's rules.
#include "DrawTestSupport.h"
#include "EnemyTestSupport.h"

using namespace battletest;

namespace {


class GuildDrawTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        const Res res;
        SpriteSheet ui(1024, 512);
        const Colour glints[] = {RED, GREEN, BLUE, YELLOW, CYAN, MAGENTA};
        for (int f = 0; f < 6; ++f)
            ui.fill(res.getFrameRect(Res::RES_BUILDING_SITE, f), glints[f]);
        for (int nEntry : {29, 30, 31, 32, 33, 34})
            ui.fill(res.getRect(nEntry), GREY);
        const Colour digits[] = {RED, GREEN, BLUE, YELLOW};
        for (int f = 0; f < 4; ++f)
            ui.fill(res.getFrameRect(Res::RES_LEVEL_DIGITS, f), digits[f]);
        ui.fill(res.getRect(48), MAGENTA).fill(res.getRect(49), CYAN);
        ui.fill(res.getRect(36), RED).fill(res.getRect(37), GREEN).fill(res.getRect(38), BLUE);
        ui.fill(res.getRect(Res::RES_HP_FRAME), BLUE).fill(res.getRect(Res::RES_HP_FILL), YELLOW);
        ui.fill(res.getRect(68), GREEN).fill(res.getRect(71), MAGENTA).fill(res.getRect(85), ORANGE);
        m_pUI = ui.make();
        // The unit: grey left half, green right half, 20 x 20, its feet at the bottom centre.
        m_pUnits = SpriteSheet(32, 32).fill(BXRect(0, 0, 10, 20), GREY).fill(BXRect(10, 0, 10, 20), GREEN).make();
        b.host.m_pUIImage = m_pUI.get();
        b.host.m_pUnitImage = m_pUnits.get();
        DataTowerType& t = b.game().m_TowerTypes[DataTowerType::WARRIOR];
        t.m_nRectCount = 1;
        t.m_Rect[0].set(0, 0, 20, 20);
        t.m_Offset[0].set(-10, -20);
        for (auto& frames : t.m_nFrame)
            for (auto& f : frames)
                f = 0;
        t.m_HeadOffset.set(0, 0);
        t.m_nColor = 0;
    }

    ObjectTower& slot(int nMirrorX = 0)
    {
        ObjectTower& s = b.addGuildSlot(200, 250);
        s.m_pData->m_nMirrorX = nMirrorX;
        return s;
    }

    void draw(ObjectTower& s, int nLayer)
    {
        m_pGraphics->clearScreen(0, 0, 0);
        s.onDraw(m_pGraphics.get(), 0, 0, nLayer);
        capture();
    }

    // Warrior unit 0 standing on the slot point, facing as asked, at full health.
    DataTowerUnit& standingUnit(ObjectTower& s, bool bRight)
    {
        s.buildTower(DataTowerType::WARRIOR, true);
        DataTowerUnit& u = s.m_pData->m_Units[0];
        u.m_nTodo = DataTowerUnit::TODO_STAND;
        u.m_nSide = 0;
        u.m_nBranch = 0;
        u.m_nPathIdx = 0;
        u.m_bFacing = bRight ? 1 : 0;
        u.m_nHP = s.m_pType->m_nHP[0];
        u.m_nAnim = DataTowerType::ANIM_STAND;
        u.m_nAnimFrame = 7;
        return u;
    }

    EnemyBattle b;
    std::unique_ptr<GLImage> m_pUI;
    std::unique_ptr<GLImage> m_pUnits;
};

TEST_F(GuildDrawTest, TheBuildingSiteGlintsThroughItsPicturesAndBack)
{
    ObjectTower& s = slot();
    for (const auto& [nSparkle, colour] : {std::pair{-5, RED}, {0, RED}, {8, BLUE}, {20, MAGENTA}, {28, YELLOW},
                                           {39, GREEN}}) {
        s.m_nSlotSparkle = nSparkle;
        draw(s, 0);
        // The 47 x 71 site stands from (177, 184), its bottom 5 below the slot point.
        EXPECT_PIXEL(200, 220, colour) << nSparkle;
        EXPECT_PIXEL(175, 220, BLACK);
    }
}

TEST_F(GuildDrawTest, ABuildingCarriesItsLevelBannerOrTheHerosFlag)
{
    struct Case {
        const char* pName;
        int nType;
        int nLevel;
        int nTurn;
        int nMirrorX;
        int x, y;      // a probe in the decoration
        Colour colour;
    };
    // Buildings are 100 x 100 from (150, 150) (the hero's one pixel lower); banners stand at
    // (180, 119), the hero's flag at (150, 133).
    const Case cases[] = {
        {"level 2", DataTowerType::WARRIOR, 2, 0, 0, 190, 130, GREEN},
        {"level 4", DataTowerType::WARRIOR, 4, 0, 0, 190, 130, YELLOW},
        {"level 5", DataTowerType::WARRIOR, 5, 0, 0, 190, 130, MAGENTA},
        {"archmage", DataTowerType::ARCHMAGE, 0, 0, 0, 190, 130, CYAN},
        {"hero, turn 0", 0, 0, 0, 0, 200, 143, RED},
        {"hero, turn 4", 0, 0, 4, 0, 200, 143, GREEN},
        {"hero, turn 8", 0, 0, 8, 0, 200, 143, BLUE},
        {"hero, turn 12", 0, 0, 12, 0, 200, 143, GREEN},
        {"mirrored level 2", DataTowerType::WARRIOR, 2, 0, 480, 270, 130, GREEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        ObjectTower& s = slot(c.nMirrorX);
        s.buildTower(c.nType, true);
        s.m_pData->m_nLevel = c.nLevel;
        b.game().m_nTurnCounter = c.nTurn;
        draw(s, 0);
        EXPECT_PIXEL(c.x, c.y, c.colour);
        const int nBuildingX = c.nMirrorX != 0 ? 480 - 200 : 200;
        EXPECT_PIXEL(nBuildingX, 200, GREY);
    }
    ObjectTower& plain = slot();
    plain.buildTower(DataTowerType::WARRIOR, true);
    draw(plain, 0);
    EXPECT_PIXEL(190, 130, BLACK) << "a level-0 guild has no banner";
}

TEST_F(GuildDrawTest, UnitsFaceTheirWayAndFlipOnAMirroredSlot)
{
    struct Case {
        bool bRight;
        int nMirrorX;
        int nLeftX;
        Colour left;
        Colour right;
    };
    for (const Case& c : {Case{false, 0, 190, GREY, GREEN}, Case{true, 0, 190, GREEN, GREY},
                          Case{false, 480, 270, GREEN, GREY}, Case{true, 480, 270, GREY, GREEN}}) {
        ObjectTower& s = slot(c.nMirrorX);
        standingUnit(s, c.bRight);
        draw(s, 2);
        EXPECT_PIXEL(c.nLeftX + 3, 240, c.left) << c.bRight << " " << c.nMirrorX;
        EXPECT_PIXEL(c.nLeftX + 16, 240, c.right);
        EXPECT_PIXEL(c.nLeftX + 10, 226, BLACK) << "no bar at full health";
    }
}

TEST_F(GuildDrawTest, RageTintsAUnitBlueThenViolet)
{
    ObjectTower& s = slot();
    DataTowerUnit& u = standingUnit(s, false);
    std::vector<Colour> seen;
    for (const int nRage : {0, 500, 2500}) {
        u.m_nRage = nRage;
        draw(s, 2);
        seen.push_back(at(193, 240));
    }
    // No rage: the grey half as it is. Some rage: blue dominates red. Much rage: red returns.
    EXPECT_PIXEL(193, 240, seen[2]);
    EXPECT_TRUE(seen[0].r == seen[0].b);
    EXPECT_GT(seen[1].b, seen[1].r + 40);
    EXPECT_LT(seen[1].g, seen[0].g);
    EXPECT_GT(seen[2].r, seen[1].r + 40);
    EXPECT_GT(seen[2].b, seen[2].g + 40);
    EXPECT_GT(seen[2].r, seen[2].g + 40);
}

TEST_F(GuildDrawTest, ATypesTintIsRedGreenBlueFromTheHighByteDown)
{
    ObjectTower& s = slot();
    standingUnit(s, false);
    b.game().m_TowerTypes[DataTowerType::WARRIOR].m_nColor = 0x0000FF;
    draw(s, 2);
    const Colour blue = at(193, 240);
    EXPECT_GT(blue.b, blue.r + 40) << int(blue.r) << " " << int(blue.g) << " " << int(blue.b);
    b.game().m_TowerTypes[DataTowerType::WARRIOR].m_nColor = 0xFF0000;
    draw(s, 2);
    const Colour red = at(193, 240);
    EXPECT_GT(red.r, red.b + 40) << int(red.r) << " " << int(red.g) << " " << int(red.b);
}

TEST_F(GuildDrawTest, OneStatusIconAndTheHealthBarOnlyWhileHurtOrRecentlyHit)
{
    ObjectTower& s = slot();
    DataTowerUnit& u = standingUnit(s, false);
    const int nMax = u.m_nHP;
    u.m_nHP = nMax / 2;
    draw(s, 2);
    // The bar at (183, 223): half filled.
    EXPECT_PIXEL(185, 226, YELLOW);
    EXPECT_PIXEL(212, 226, BLUE);
    u.m_nHP = nMax;
    s.m_nShowUnitHP[0] = 10;
    draw(s, 2);
    EXPECT_PIXEL(212, 226, YELLOW) << "recently hit: a full bar";
    s.m_nShowUnitHP[0] = 0;
    u.m_nPoison = 5;
    draw(s, 2);
    // The poison icon (19 x 24) centred on x 200 with its bottom at y 222, pulsing.
    EXPECT_GT(at(200, 210).g, 100);
    EXPECT_LT(at(200, 210).r, 60);
    u.m_nPushed = 5;
    draw(s, 2);
    EXPECT_GT(at(200, 215).r, 100) << "knocked back shows first, at half size";
    EXPECT_PIXEL(200, 197, BLACK) << "46 x 44 drawn 23 x 22";
    u.m_nPoison = 0;
    u.m_nPushed = 0;
    u.m_nHP = 0;
    u.m_nTodo = DataTowerUnit::TODO_WALK_TO_POINT;
    draw(s, 2);
    // A dead unit walking home: the marker 85 (11 x 29) over its head instead of a bar.
    EXPECT_PIXEL(200, 220, ORANGE);
    u.m_nHP = nMax / 2;
    u.m_nTodo = DataTowerUnit::TODO_GO_INSIDE;
    u.m_nAnim = DataTowerType::ANIM_WALK;
    u.m_nAnimFrame = 0;
    draw(s, 2);
    EXPECT_PIXEL(185, 226, BLACK) << "no bar while walking home";
}

} // namespace
