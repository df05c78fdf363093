// The record of a frame's draw calls: where each picture and text lands on the screen, what later
// opaque texels cover of a text, the ink a bitmap font shows, and the table written beside a
// screenshot.
#include "RenderFixture.h"

#include "GLBMFont.h"
#include "GLDrawRecord.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

class DrawRecordTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        GLImage::keepAlpha(true);
        m_pGraphics->loadFonts();
        m_pGraphics->setDrawRecord(&m_Record);
    }
    void TearDown() override
    {
        m_pGraphics->setDrawRecord(nullptr);
        GLImage::keepAlpha(false);
        RenderTest::TearDown();
    }
    const GLDrawRecord::Call& last() const { return m_Record.calls().back(); }

    GLDrawRecord m_Record;
};

TEST_F(DrawRecordTest, PicturesLandWhereTheViewRectanglePutsThem)
{
    auto pImage = solid(32, 32, Rgba{255, 0, 0, 255}, false);
    struct Case {
        const char* pName;
        BXRect view;
        int x, y;
        BXRect expected;
    };
    const Case cases[] = {
        {"the screen", BXRect(0, 0, 480, 320), 10, 20, BXRect(10, 20, 16, 8)},
        {"a view moved right and down", BXRect(100, 50, 480, 320), 110, 70, BXRect(10, 20, 16, 8)},
        {"a view twice the screen (zoomed out)", BXRect(0, 0, 960, 640), 20, 40, BXRect(10, 20, 8, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        m_pGraphics->setViewRect(c.view);
        m_pGraphics->drawImage(pImage.get(), c.x, c.y, 4, 8, 16, 8);
        const GLDrawRecord::Call& call = last();
        EXPECT_EQ(call.kind, GLDrawRecord::KIND_SPRITE);
        EXPECT_EQ(BXRect(call.x, call.y, call.w, call.h), c.expected);
        EXPECT_EQ(BXRect(call.tx, call.ty, call.tw, call.th), BXRect(4, 8, 16, 8));
    }
    m_pGraphics->setViewRect(0, 0, 480, 320);
}

TEST_F(DrawRecordTest, ALaterOpaquePictureCoversTheTextUnderIt)
{
    BXFont* pFont = m_pGraphics->getFont("ComicSansMS9");
    ASSERT_NE(pFont, nullptr);
    // A picture opaque in its left half and clear in its right half.
    std::vector<Rgba> texels(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            texels[static_cast<size_t>(y * 16 + x)] = x < 8 ? Rgba{0, 0, 255, 255} : Rgba{0, 0, 0, 0};
    auto pHalf = image(16, 16, texels, true);
    const int nLine = pFont->getLineHeight();
    struct Case {
        const char* pName;
        int x;          // where the picture goes, over a text at (100, 100)
        int nCovered;   // text pixels under opaque texels
    };
    const int nWidth = pFont->stringWidth("Cover");
    const int nRows = std::min(16, nLine);
    const Case cases[] = {
        {"beside the text", 100 + nWidth + 2, 0},
        {"its clear half over the text's start", 100 - 8, 0},
        {"its opaque half over the text's start", 100 - 4, 4 * nRows},
        {"its opaque half wholly on the text", 102, 8 * nRows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        m_Record.clear();
        m_pGraphics->drawText(100, 100, "Cover", 0xFFFFFF, pFont, BXGraphics::ALIGN_LEFT);
        m_pGraphics->drawImage(pHalf.get(), c.x, 100, 0, 0, 16, 16);
        ASSERT_EQ(m_Record.calls().size(), 2u);
        const GLDrawRecord::Call& text = m_Record.calls()[0];
        EXPECT_EQ(text.kind, GLDrawRecord::KIND_TEXT);
        EXPECT_EQ(text.text, "Cover");
        EXPECT_EQ(BXRect(text.x, text.y, text.w, text.h), BXRect(100, 100, nWidth, nLine));
        EXPECT_EQ(text.nCovered, c.nCovered);
        EXPECT_EQ(text.nCoveredBy, c.nCovered > 0 ? 1 : -1);
    }
    // A box drawn over the text starts a layer of its own: its pictures cover nothing below.
    m_Record.clear();
    m_pGraphics->drawText(100, 100, "Cover", 0xFFFFFF, pFont, BXGraphics::ALIGN_LEFT);
    m_pGraphics->markLayer("dialog");
    m_pGraphics->drawImage(pHalf.get(), 102, 100, 0, 0, 16, 16);
    EXPECT_EQ(m_Record.calls()[0].nCovered, 0);
    EXPECT_EQ(m_Record.calls()[1].kind, GLDrawRecord::KIND_LAYER);
    EXPECT_EQ(m_Record.calls()[2].nLayer, 1);
}

TEST_F(DrawRecordTest, TextsCarryTheirPlaceAndTheInkAReaderSees)
{
    BXFont* pComic = m_pGraphics->getFont("ComicSansMS9");
    auto* pErin = dynamic_cast<GLBMFont*>(m_pGraphics->getFont("ErinGoBragh19"));
    ASSERT_TRUE(pComic != nullptr && pErin != nullptr);
    const int w = pComic->stringWidth("Price");
    struct Case {
        const char* pName;
        BXFont* pFont;
        BXGraphics::Alignment align;
        unsigned nColour;
        int nLeft;
        unsigned nInk;
        int nAlpha;
    };
    const Case cases[] = {
        {"left", pComic, BXGraphics::ALIGN_LEFT, 0x3020FF, 200, 0x3020FF, 255},
        {"centred", pComic, BXGraphics::ALIGN_CENTER, 0x3020FF, 200 - w / 2, 0x3020FF, 255},
        {"right", pComic, BXGraphics::ALIGN_RIGHT, 0x3020FF, 200 - w, 0x3020FF, 255},
        {"half transparent", pComic, BXGraphics::ALIGN_LEFT, 0x803020FF, 200, 0x3020FF, 0x80},
        // A bitmap font shows its own picture's colours whatever the colour asked for.
        {"bitmap font", pErin, BXGraphics::ALIGN_LEFT, 0xFFFFFF, 200, pErin->getInk(), 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        m_pGraphics->drawText(200, 40, "Price", c.nColour, c.pFont, c.align);
        EXPECT_EQ(last().x, c.nLeft);
        EXPECT_EQ(last().w, c.pFont->stringWidth("Price"));
        EXPECT_EQ(last().nColour, c.nInk);
        EXPECT_EQ(last().nAlpha, c.nAlpha);
        EXPECT_EQ(last().sheet, c.pFont->getName().getText());
    }
    // The bitmap font's box is the rows its outlined glyphs cover, within its line.
    int nTop = 0, nBottom = 0;
    ASSERT_TRUE(pErin->inkRows("Price", nTop, nBottom));
    EXPECT_EQ(last().y, 40 + nTop);
    EXPECT_EQ(last().h, nBottom - nTop);
    EXPECT_GE(nTop, 0);
    EXPECT_LE(nBottom, pErin->getLineHeight());
    // The gold title font's ink is the fill its picture is drawn with.
    EXPECT_EQ(pErin->getInk(), 0x60D6FFu);
}

TEST_F(DrawRecordTest, ATurnedPictureRecordsThePointItTurnsAbout)
{
    // A reader finds where a point of a turned picture lands from its bounds before the turn, its
    // angle and the point it turns about: the pivot, or the middle of a centred picture.
    auto pImage = solid(64, 64, Rgba{255, 0, 0, 255}, false);
    struct Case {
        const char* pName;
        BXRect view;
        bool bPivot;
        BXRect bounds; // on the screen, before the turn
        int nTurnX, nTurnY;
    };
    const Case cases[] = {
        {"a pivot on the screen", BXRect(0, 0, 480, 320), true, BXRect(107, 200, 40, 20), 100, 200},
        {"a pivot in a moved view", BXRect(50, 100, 480, 320), true, BXRect(57, 100, 40, 20), 50, 100},
        {"a centred picture", BXRect(0, 0, 480, 320), false, BXRect(80, 190, 40, 20), 100, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        m_pGraphics->setViewRect(c.view);
        if (c.bPivot) // the pivot 7 pixels left of the picture's top-left corner
            m_pGraphics->drawImageCenter(pImage.get(), 100, 200, 40, 20, 0, 0, 40, 20, -7, 0, 90);
        else
            m_pGraphics->drawImageCenter(pImage.get(), 100, 200, 40, 20, 0, 0, 40, 20, 90);
        EXPECT_EQ(BXRect(last().x, last().y, last().w, last().h), c.bounds);
        EXPECT_EQ(last().nAngle, 90);
        EXPECT_EQ(last().nTurnX, c.nTurnX);
        EXPECT_EQ(last().nTurnY, c.nTurnY);
    }
}

TEST_F(DrawRecordTest, TheTableHoldsOneLineACallInDrawingOrder)
{
    BXFont* pFont = m_pGraphics->getFont("ComicSansMS9");
    auto pImage = solid(8, 8, Rgba{0, 255, 0, 255}, false);
    m_pGraphics->drawImage(pImage.get(), 5, 6, 0, 0, 8, 8);
    m_pGraphics->drawText(10, 12, "Tab\there", 0x00FF00, pFont, BXGraphics::ALIGN_LEFT);
    m_pGraphics->prepareDrawLine(1.0f, 1.0f, 0.5f, 0.0f);
    m_pGraphics->drawSquare(1, 2, 3, 4, 0);
    m_pGraphics->endDrawLine();
    const std::string path = testing::TempDir() + "record-" + std::to_string(::getpid()) + ".draws.tsv";
    ASSERT_TRUE(m_Record.write(path));
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::remove(path.c_str());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "index\tkind\tlayer\tx\ty\tw\th\tsheet\ttx\tty\ttw\tth\tangle\tmirror\tcolour\talpha\tcovered\t"
                        "covered_by\tturn_x\tturn_y\ttext");
    EXPECT_EQ(lines[1].rfind("0\tsprite\t0\t5\t6\t8\t8\t\t0\t0\t8\t8\t0\t0\t000000\t255\t", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find("\t255\t0\t-1\t9\t10\t"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("\t00FF00\t255\t0\t-1\t0\t0\tTab here"), std::string::npos) << lines[2];
    EXPECT_EQ(lines[3], "2\tfill\t0\t1\t2\t3\t4\t\t0\t0\t0\t0\t0\t0\tFF8000\t255\t0\t-1\t0\t0\t");
    EXPECT_EQ(GLDrawRecord::pathBeside("shots/01-FormMenu.png"), "shots/01-FormMenu.draws.tsv");
}

} // namespace
