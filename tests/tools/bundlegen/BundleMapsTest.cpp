// The map backgrounds show their maps: every point of every enemy path of the loaded map lies on
// road, in all fifteen pictures; and no pad is painted at a guild slot (the battle draws the
// slots a player can build on, and the tutorial takes slots off the map, so a pad in the picture
// would look buildable where nothing can be built).
#include "MapPalette.h"

#include "GLPvrFile.h"
#include "maps/MapLoader.h"
#include "maps/MapLoaderRecorder.h"
#include "model/Data.h"
#include "model/DataType.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

namespace {

// A PVR picture of the generated bundle, read whole.
struct Picture {
    std::vector<uint8_t> bytes;
    GLPvrFile file;

    bool read(const std::string& name)
    {
        std::ifstream in(std::string(RAVELMOOR_BINARY_DIR) + "/bundle/" + name, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::string error;
        return file.parse(bytes.data(), bytes.size(), &error) && file.kind() == GLPvrFile::Kind::Rgba5551;
    }
    // Red, green and blue of a pixel, widened from 5 bits by a shift (multiples of 8).
    void rgb(int x, int y, uint8_t& r, uint8_t& g, uint8_t& b) const
    {
        const uint8_t* p = file.data() + (static_cast<size_t>(y) * file.textureWidth() + x) * 2;
        const int v = p[0] | p[1] << 8;
        r = static_cast<uint8_t>((v >> 11 & 31) << 3);
        g = static_cast<uint8_t>((v >> 6 & 31) << 3);
        b = static_cast<uint8_t>((v >> 1 & 31) << 3);
    }
};

class BundleMaps : public ::testing::TestWithParam<int> {};

TEST_P(BundleMaps, PathsLieOnRoadsAndNoPadMarksASlot)
{
    const int nMap = GetParam();
    std::ifstream in(std::string(RAVELMOOR_SOURCE_DIR) + "/data/maps/" + MapScript::scriptFileName(nMap));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    MapScript script;
    std::vector<MapScriptError> errors;
    ASSERT_TRUE(script.parse(text, MapScript::scriptFileName(nMap), errors));
    DataType types;
    Data data(types, nullptr);
    data.init();
    data.restart(Data::GAME_MODE_CAMPAIGN, false, nMap, 1);
    data.m_Game.loadTowerData();
    MapLoaderRecorder host(data);
    MapLoader loader(data, host);
    ASSERT_TRUE(loader.loadMap(nMap, script)) << loader.error().format();

    Picture upper, lower;
    ASSERT_TRUE(upper.read(host.m_strUpper)) << host.m_strUpper;
    const bool bTall = !host.m_strLower.empty();
    if (bTall) {
        ASSERT_TRUE(lower.read(host.m_strLower)) << host.m_strLower;
        EXPECT_EQ(upper.file.width(), 960);
        EXPECT_EQ(upper.file.height(), 1024);
        EXPECT_EQ(lower.file.height(), 1024);
    } else {
        EXPECT_EQ(upper.file.width(), 960);
        EXPECT_EQ(upper.file.height(), host.m_nMapHeight);
    }
    // The pixel at a map point: upper rows 0-1011 are map rows 0-1011, lower row r map row 992 + r.
    const auto at = [&](int x, int y, uint8_t& r, uint8_t& g, uint8_t& b) {
        if (x < 0 || x >= 960 || y < 0 || y >= host.m_nMapHeight)
            return false;
        if (!bTall || y <= 1011)
            upper.rgb(x, y, r, g, b);
        else
            lower.rgb(x, y - 992, r, g, b);
        return true;
    };
    const MapPalette::Ground ground = MapPalette::kMapGround[nMap];
    int nChecked = 0;
    for (int p = 0; p < Data::PATH_COUNT; ++p) {
        const UnitPath& path = *data.getPathPtr(p);
        int nOff = 0;
        for (int i = 0; i < path.m_nLen; ++i) {
            uint8_t r, g, b;
            if (!at(path.m_nX[i], path.m_nY[i], r, g, b))
                continue; // outside the picture
            ++nChecked;
            if (!MapPalette::isRoad(ground, r, g, b) && nOff++ < 3)
                ADD_FAILURE() << "path " << p << " point " << i << " (" << path.m_nX[i] << ", " << path.m_nY[i]
                              << ") is not on road: " << int(r) << " " << int(g) << " " << int(b);
        }
    }
    EXPECT_GT(nChecked, 1000);
    // Around each slot lies the map's ground or road, not the light cream of a pad.
    ASSERT_GT(data.getTowerTemplateCount(), 0);
    for (int s = 0; s < data.getTowerTemplateCount(); ++s) {
        const BXPoint& pos = data.getTowerTemplate(s)->m_Pos;
        int nCream = 0;
        for (int y = pos.m_nY - 22; y < pos.m_nY + 22; ++y)
            for (int x = pos.m_nX - 22; x < pos.m_nX + 22; ++x) {
                uint8_t r, g, b;
                if (at(x, y, r, g, b) && r >= 240 && g >= 224 && b >= 150 && b <= 200)
                    ++nCream;
            }
        EXPECT_EQ(nCream, 0) << "slot " << s << " at (" << pos.m_nX << ", " << pos.m_nY << ") is marked by a pad";
    }
}

INSTANTIATE_TEST_SUITE_P(AllMaps, BundleMaps, ::testing::Range(0, static_cast<int>(MapScript::MAP_COUNT)));

} // namespace
