// Every picture of the generated bundle loads as a texture of its listed size, nothing asked for
// is missing, and bundle-demo.png shows a map, cells of every sheet, a strip and a line of text.
#include "RenderFixture.h"

#include "BXFont.h"
#include "EnemySheets.h"
#include "GLBundle.h"
#include "SharedImages.h"
#include "model/DataTowerType.h"
#include "model/DataType.h"
#include "model/Res.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// One manifest row. The size stays 0 x 0 when the row's detail has no "WxH" text, so the size
// check in the test then fails for a loaded picture instead of passing unseen.
struct ManifestPicture {
    std::string name;
    int nWidth = 0;
    int nHeight = 0;
};

// Reads the tab-separated manifest and keeps the rows of kind "picture" and "font", both of which
// the test loads as images. A manifest that cannot be opened gives an empty list and no error, so
// the caller has to check the count.
std::vector<ManifestPicture> manifestPictures()
{
    std::vector<ManifestPicture> pictures;
    std::ifstream file(std::string(RAVELMOOR_BINARY_DIR) + "/bundle/MANIFEST.tsv");
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string name, kind, format, detail;
        std::getline(fields, name, '\t');
        std::getline(fields, kind, '\t');
        std::getline(fields, format, '\t');
        // A row with fewer columns leaves the remaining strings empty.
        std::getline(fields, detail, '\t');
        if (kind != "picture" && kind != "font")
            continue;
        ManifestPicture picture{name};
        // "960x1024" gives 960 and 1024; text after the second number is ignored.
        std::sscanf(detail.c_str(), "%dx%d", &picture.nWidth, &picture.nHeight);
        pictures.push_back(picture);
    }
    return pictures;
}

class BundlePictures : public RenderTest {};

TEST_F(BundlePictures, EveryPictureLoadsAtItsListedSizeAndNothingIsMissing)
{
    const std::vector<ManifestPicture> pictures = manifestPictures();
    // Without this, an absent or nearly empty manifest would let the loop below pass having
    // checked little or nothing.
    ASSERT_GT(pictures.size(), 60u);
    // The list of missing names is shared by the whole process, so names left by an earlier case
    // must go before this one starts.
    GLBundle::clearMissingNames();
    for (const ManifestPicture& picture : pictures) {
        // No size is passed in, so the checks below compare the manifest with what the load found.
        GLImage image(picture.name.c_str(), 0, 0, BXImage::PF_AUTO);
        ASSERT_TRUE(image.load()) << picture.name;
        EXPECT_EQ(image.getWidth(), picture.nWidth) << picture.name;
        EXPECT_EQ(image.getHeight(), picture.nHeight) << picture.name;
        EXPECT_NE(image.getTexture(), 0u) << picture.name;
    }
    EXPECT_TRUE(GLBundle::missingNames().empty());
}

TEST_F(BundlePictures, WritesBundleDemoPng)
{
    GLBundle::clearMissingNames();
    const Res res;
    const DataType types;
    DataTowerType units[DataTowerType::TYPE_COUNT];
    DataTowerType::loadTable(std::span<DataTowerType, DataTowerType::TYPE_COUNT>(units));
    // ASSERT_TRUE returns without a value, which would not compile in a lambda that returns a
    // pointer. A failed load is therefore recorded and the drawing goes on.
    const auto load = [](const char* pName) {
        auto pImage = std::make_unique<GLImage>(pName, 0, 0, BXImage::PF_AUTO);
        EXPECT_TRUE(pImage->load()) << pName;
        return pImage;
    };
    const auto pMap = load("map_d1.pvr");
    const auto pGui = load(SharedImages::FILES[SharedImages::IMAGE_INGAME_GUI]);
    const auto pSoldiers = load(SharedImages::FILES[SharedImages::IMAGE_SOLDIERS_WARRIOR]);
    const auto pExtra = load(SharedImages::FILES[SharedImages::IMAGE_EXTRA]);
    const auto pMenu = load(SharedImages::FILES[SharedImages::IMAGE_GUI_MENU]);
    m_pGraphics->loadFonts();

    // A piece of Dariviruvo around slots 0-4: roads and pads.
    m_pGraphics->drawImage(pMap.get(), 0, 0, 480, 320, 120, 600, 480, 320);
    // The building site strip, frame by frame, and the level digits.
    for (int f = 0; f < res.getFrameCount(Res::RES_BUILDING_SITE); ++f)
        m_pGraphics->drawImage(pGui.get(), 4 + f * 50, 4, res.getFrameRect(Res::RES_BUILDING_SITE, f));
    for (int f = 0; f < 4; ++f)
        m_pGraphics->drawImage(pGui.get(), 304 + f * 42, 4, res.getFrameRect(Res::RES_LEVEL_DIGITS, f));
    // HUD panels, an item icon from the menu sheet, a meteor from "extra.png".
    m_pGraphics->drawImage(pGui.get(), 4, 80, res.getRect(0));
    m_pGraphics->drawImage(pGui.get(), 70, 80, res.getRect(3));
    m_pGraphics->drawImage(pMenu.get(), 140, 80, res.getRect(Res::itemIconEntry(7)));
    m_pGraphics->drawImage(pExtra.get(), 190, 80, res.getRect(110));
    // A unit walking and an enemy of every sheet standing.
    const DataTowerType& warrior = units[DataTowerType::WARRIOR];
    for (int f = 0; f < 4 && f < warrior.m_nFrameCount[DataTowerType::ANIM_WALK]; ++f) {
        // Takes every second step of the walk: f = 0 to 3 asks for steps 0, 2, 4 and 6, wrapped by
        // the remainder. With a count of 6 that gives 0, 2, 4, 0. m_nFrame turns the step into an
        // index of m_Rect.
        const BXRect& r = warrior.m_Rect[warrior.m_nFrame[DataTowerType::ANIM_WALK][f * 2 % warrior.m_nFrameCount[1]]];
        m_pGraphics->drawImage(pSoldiers.get(), 240 + f * 60, 60, r);
    }
    std::vector<std::unique_ptr<GLImage>> sheets;
    int x = 4;
    for (const EnemySheetRow& row : EnemySheets::ROWS) {
        // A row without types has no nTypes[0] to take a cell from.
        if (row.nTypeCount == 0)
            continue;
        sheets.push_back(load(row.szFile));
        const DataWalkerType& type = types.m_WalkerTypes[row.nTypes[0]];
        const BXRect& r = type.m_Rect[type.m_nFrame[DataWalkerType::ANIM_STANDBY][0]];
        // Each side is limited on its own, so a large cell is squeezed rather than cropped: 120 x
        // 80 is drawn as 60 x 80.
        const int w = std::min(r.m_nWidth, 60), h = std::min(r.m_nHeight, 80);
        // The bottom edge is at 320 - 4 - 24 = 292 whatever the height (h = 80 starts at 212),
        // which keeps the cells above the text at 296.
        m_pGraphics->drawImage(sheets.back().get(), x, 320 - 4 - h - 24, w, h, r.m_nX, r.m_nY, r.m_nWidth, r.m_nHeight);
        // Cells may be 60 px wide, so neighbours can overlap, the later one on top.
        x += 30;
    }
    BXFont* pBook = m_pGraphics->getFont("BookAntiqua19");
    m_pGraphics->drawText(240, 296, "Ravelmoor: the stand-in bundle", 0, pBook, BXGraphics::ALIGN_CENTER);

    const std::string path = std::string(RAVELMOOR_BINARY_DIR) + "/bundle-demo.png";
    std::string error;
    // Has to stop the test on failure, since file_size throws when there is no file.
    ASSERT_TRUE(s_pSurface->writeScreenshot(path, &error)) << error;
    // A picture of one flat colour would normally compress to far less.
    EXPECT_GT(std::filesystem::file_size(path), 20000u);
    // Covers the fonts and the drawing as well as the loads above.
    EXPECT_TRUE(GLBundle::missingNames().empty());
}

} // namespace
