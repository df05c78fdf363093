// Pictures made by a test with chosen sprite cells in solid colours (the rest transparent), put
// in place of one of the game's shared images while a drawing is read back, and the pixel probe
// that reads them.
#pragma once

#include "GLImage.h"
#include "Game.h"
#include "gl/Picture.h"
#include "model/Res.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace gametest {

struct Colour {
    int r, g, b;
};

// Swaps the game's shared image for a 1024 x 1024 picture whose listed sprite entries are filled
// with their colours; puts the game's own back when it goes.
class CellPicture {
public:
    CellPicture(Game& game, int nImage, std::initializer_list<std::pair<int, Colour>> cells)
        : m_Game(game), m_nImage(nImage)
    {
        std::vector<uint8_t> texels(SIZE * SIZE * 4, 0);
        for (const auto& [nEntry, colour] : cells) {
            const BXRect& r = game.m_pRes->getRect(nEntry);
            for (int y = r.m_nY; y < r.m_nY + r.m_nHeight; y++)
                for (int x = r.m_nX; x < r.m_nX + r.m_nWidth; x++) {
                    uint8_t* p = &texels[(static_cast<size_t>(y) * SIZE + x) * 4];
                    p[0] = static_cast<uint8_t>(colour.r);
                    p[1] = static_cast<uint8_t>(colour.g);
                    p[2] = static_cast<uint8_t>(colour.b);
                    p[3] = 255;
                }
        }
        m_pImage = std::make_unique<GLImage>();
        EXPECT_TRUE(m_pImage->init(SIZE, SIZE, true, BXImage::PF_RGBA8888, texels.data()));
        m_pOld = game.m_pImages[nImage];
        game.m_pImages[nImage] = m_pImage.get();
    }
    ~CellPicture() { m_Game.m_pImages[m_nImage] = m_pOld; }
    CellPicture(const CellPicture&) = delete;
    CellPicture& operator=(const CellPicture&) = delete;

private:
    static constexpr int SIZE = 1024;
    Game& m_Game;
    int m_nImage;
    BXImage* m_pOld = nullptr;
    std::unique_ptr<GLImage> m_pImage;
};

// Whether the pixel is within 24 of the colour in each channel.
inline ::testing::AssertionResult pixelIs(const platform::gl::Picture& screen, int x, int y, Colour c)
{
    const uint8_t* p = screen.at(x, y);
    if (std::abs(p[0] - c.r) <= 24 && std::abs(p[1] - c.g) <= 24 && std::abs(p[2] - c.b) <= 24)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << int(p[0]) << "," << int(p[1]) << ","
                                         << int(p[2]) << ", not " << c.r << "," << c.g << "," << c.b;
}

} // namespace gametest
