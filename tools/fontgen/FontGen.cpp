// fontgen: draws the game's three font pictures at build time with FreeType from Debian's
// DejaVu fonts, each glyph into its rectangle of the built-in glyph tables.
//
//   fontgen pictures OUT_DIR SANS.ttf SANS_BOLD.ttf SERIF.ttf
//       writes ComicSansMS9.png, ErinGoBragh19.png and BookAntiqua19.png into OUT_DIR
//   fontgen tables SANS.ttf SANS_BOLD.ttf SERIF.ttf
//       prints glyph tables laid out from the fonts' metrics (how GLFontTables.h was made)
#include "GLFontTables.h"
#include "HelpOption.h"
#include "files/WholeFile.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Pixel sizes the glyphs are drawn at.
constexpr int kSansPixels = 11;   // glyph-table font: 16-pixel rows, baseline 13
constexpr int kBoldPixels = 15;   // title font: line height 19, baseline 15
constexpr int kSerifPixels = 14;  // text font: line height 18
constexpr int kSerifBaseline = 14; // row of the serif glyphs' baseline in their 18-pixel line

// Largest font file read, in bytes; DejaVu's are under 1 MB.
constexpr size_t kMaxFontFileSize = 64u << 20;

struct Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::string bytes;  // the font file; FreeType reads the face from it while the face lives

    bool open(const char* pPath, int nPixels)
    {
        // Read here, as a regular file: FreeType's own open would wait on a pipe for ever.
        std::string error;
        if (!platform::WholeFile::readRegular(pPath, bytes, &error, kMaxFontFileSize)) {
            std::fprintf(stderr, "fontgen: %s\n", error.c_str());
            return false;
        }
        if (FT_Init_FreeType(&library) != 0)
            return false;
        if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()), static_cast<FT_Long>(bytes.size()),
                               0, &face) != 0) {
            std::fprintf(stderr, "fontgen: cannot open %s\n", pPath);
            return false;
        }
        return FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(nPixels)) == 0;
    }
    ~Face()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
    // Renders one character; the glyph slot holds the bitmap afterwards.
    bool render(int nChar) { return FT_Load_Char(face, static_cast<FT_ULong>(nChar), FT_LOAD_RENDER) == 0; }
    FT_GlyphSlot slot() const { return face->glyph; }
};

// An 8-bit RGBA canvas.
struct Canvas {
    int nWidth;
    int nHeight;
    std::vector<uint8_t> pixels;

    Canvas(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
        : nWidth(w), nHeight(h), pixels(static_cast<size_t>(w) * h * 4)
    {
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = r;
            pixels[i + 1] = g;
            pixels[i + 2] = b;
            pixels[i + 3] = a;
        }
    }
    uint8_t* at(int x, int y) { return &pixels[(static_cast<size_t>(y) * nWidth + x) * 4]; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < nWidth && y < nHeight; }

    // Made in memory and written whole: libpng's file writer removes the file when a write fails,
    // losing the picture it replaced.
    bool write(const std::string& path) const
    {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(nWidth);
        image.height = static_cast<png_uint_32>(nHeight);
        image.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> bytes;
        png_alloc_size_t nSize = 0;
        bool bOk = png_image_write_to_memory(&image, nullptr, &nSize, 0, pixels.data(), nWidth * 4, nullptr) != 0;
        if (bOk) {
            bytes.resize(nSize);
            bOk = png_image_write_to_memory(&image, bytes.data(), &nSize, 0, pixels.data(), nWidth * 4, nullptr) != 0;
        }
        if (!bOk)
            std::fprintf(stderr, "fontgen: cannot write %s: %s\n", path.c_str(), image.message);
        png_image_free(&image);
        std::string error;
        if (bOk && !platform::WholeFile::write(path, bytes.data(), nSize, &error)) {
            std::fprintf(stderr, "fontgen: %s\n", error.c_str());
            bOk = false;
        }
        return bOk;
    }
};

// Coverage of a rendered glyph at a position of its bitmap (0 outside).
int coverage(const FT_Bitmap& bitmap, int x, int y)
{
    if (x < 0 || y < 0 || x >= static_cast<int>(bitmap.width) || y >= static_cast<int>(bitmap.rows))
        return 0;
    return bitmap.buffer[y * bitmap.pitch + x];
}

// The glyph-table font: white glyphs on black (the picture's red channel is the coverage),
// each centred in its rectangle with its baseline on row 13.
bool drawGlyphTableFont(const std::string& outDir, const char* pFontPath)
{
    Face face;
    if (!face.open(pFontPath, kSansPixels))
        return false;
    const GLFontTables::GlyphTableFont& font = GLFontTables::kComicSans;
    int nWidth = 0;
    int nHeight = 0;
    for (int i = 0; i < font.nCount; ++i) {
        nWidth = std::max(nWidth, font.pRects[i * 4] + font.pRects[i * 4 + 2]);
        nHeight = std::max(nHeight, font.pRects[i * 4 + 1] + font.pRects[i * 4 + 3]);
    }
    Canvas canvas(nWidth, nHeight, 0, 0, 0, 255);
    for (int i = 0; i < font.nCount; ++i) {
        const int nRectX = font.pRects[i * 4];
        const int nRectY = font.pRects[i * 4 + 1];
        const int nRectW = font.pRects[i * 4 + 2];
        const int nRectH = font.pRects[i * 4 + 3];
        if (!face.render(static_cast<unsigned char>(font.pChars[i])))
            continue;
        const FT_Bitmap& bitmap = face.slot()->bitmap;
        const int nLeft = nRectX + (nRectW - static_cast<int>(bitmap.width)) / 2;
        const int nTop = nRectY + font.nBaseline - face.slot()->bitmap_top;
        for (int y = 0; y < static_cast<int>(bitmap.rows); ++y)
            for (int x = 0; x < static_cast<int>(bitmap.width); ++x) {
                const int cx = nLeft + x;
                const int cy = nTop + y;
                // Ink stays inside its own rectangle so neighbours never bleed into each other.
                if (cx < nRectX || cx >= nRectX + nRectW || cy < nRectY || cy >= nRectY + nRectH)
                    continue;
                uint8_t* p = canvas.at(cx, cy);
                const uint8_t v = static_cast<uint8_t>(coverage(bitmap, x, y));
                p[0] = p[1] = p[2] = std::max(p[0], v);
            }
    }
    return canvas.write(outDir + "/" + font.pName + ".png");
}

// A bitmap-glyph font: each glyph in a fill colour with a one-pixel outline, on a transparent
// picture; the glyph record's rectangle holds the outlined glyph. The colours are the table's.
bool drawBitmapFont(const std::string& outDir, const GLFontTables::BitmapFont& font, const char* pFontPath,
                    int nPixels)
{
    const uint8_t fill[3] = {static_cast<uint8_t>(font.nInk), static_cast<uint8_t>(font.nInk >> 8),
                             static_cast<uint8_t>(font.nInk >> 16)};
    const uint8_t outline[3] = {static_cast<uint8_t>(font.nOutline), static_cast<uint8_t>(font.nOutline >> 8),
                                static_cast<uint8_t>(font.nOutline >> 16)};
    Face face;
    if (!face.open(pFontPath, nPixels))
        return false;
    int nWidth = 1;
    int nHeight = 1;
    for (int i = 0; i < font.nCount; ++i) {
        const int* r = &font.pGlyphs[i * 8];
        nWidth = std::max(nWidth, r[1] + r[3]);
        nHeight = std::max(nHeight, r[2] + r[4]);
    }
    Canvas canvas(nWidth, nHeight, 0, 0, 0, 0);
    for (int i = 0; i < font.nCount; ++i) {
        const int* r = &font.pGlyphs[i * 8];
        const int nRectX = r[1], nRectY = r[2], nRectW = r[3], nRectH = r[4];
        if (nRectW <= 2 || nRectH <= 2 || !face.render(r[0]))
            continue;
        const FT_Bitmap& bitmap = face.slot()->bitmap;
        for (int y = 0; y < nRectH; ++y)
            for (int x = 0; x < nRectW; ++x) {
                // Glyph ink one pixel in from the rectangle's corner; outline = the ink widened by one.
                const int gx = x - 1;
                const int gy = y - 1;
                const int nInk = coverage(bitmap, gx, gy);
                int nNear = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        nNear = std::max(nNear, coverage(bitmap, gx + dx, gy + dy));
                if (nNear == 0)
                    continue;
                uint8_t* p = canvas.at(nRectX + x, nRectY + y);
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<uint8_t>((fill[c] * nInk + outline[c] * (255 - nInk)) / 255);
                p[3] = static_cast<uint8_t>(nNear);
            }
    }
    return canvas.write(outDir + "/" + font.pName + ".png");
}

// Prints the tables as C++ from the fonts' own metrics.
int printTables(const char* pSans, const char* pBold, const char* pSerif)
{
    {
        Face face;
        if (!face.open(pSans, kSansPixels))
            return 1;
        std::printf("// glyph-table font: char, advance, rect x, y, w, h\n");
        int x = 0;
        for (const char* p = GLFontTables::kComicSansChars; *p; ++p) {
            face.render(static_cast<unsigned char>(*p));
            const int nInk = std::max(1, static_cast<int>(face.slot()->bitmap.width));
            const int nAdvance = std::max(nInk + 1, static_cast<int>((face.slot()->advance.x + 32) >> 6));
            std::printf("'%c' %d  %d, 0, %d, 16,\n", *p, nAdvance, x, nInk);
            x += nInk + 2;
        }
    }
    const struct {
        const char* pPath;
        int nPixels;
        int nBaseline;
    } bitmapFonts[2] = {{pBold, kBoldPixels, 15}, {pSerif, kSerifPixels, kSerifBaseline}};
    for (const auto& f : bitmapFonts) {
        Face face;
        if (!face.open(f.pPath, f.nPixels))
            return 1;
        std::printf("// bitmap font %s: id, x, y, w, h, xoffset, yoffset, xadvance\n", f.pPath);
        int x = 0, y = 0, nRowHeight = 0;
        for (int c = 32; c <= 126; ++c) {
            face.render(c);
            const FT_GlyphSlot g = face.slot();
            int w = static_cast<int>(g->bitmap.width) + 2;
            int h = static_cast<int>(g->bitmap.rows) + 2;
            if (g->bitmap.width == 0) {
                w = 1;
                h = 0;
            }
            if (x + w > 256) {
                x = 0;
                y += nRowHeight + 1;
                nRowHeight = 0;
            }
            const int nXOffset = g->bitmap_left - 1;
            const int nYOffset = h ? f.nBaseline - g->bitmap_top - 1 : f.nBaseline;
            std::printf("    %d, %d, %d, %d, %d, %d, %d, %d,\n", c, x, y, w, h, nXOffset, nYOffset,
                        static_cast<int>((g->advance.x + 32) >> 6));
            x += w + 1;
            nRowHeight = std::max(nRowHeight, h);
        }
    }
    return 0;
}

const char* const kUsage = "usage: fontgen pictures OUT_DIR SANS.ttf SANS_BOLD.ttf SERIF.ttf\n"
                           "       fontgen tables SANS.ttf SANS_BOLD.ttf SERIF.ttf\n";

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && tools::asksForHelp(argv[1]))
        return tools::printHelp(kUsage);
    if (argc == 5 && std::strcmp(argv[1], "tables") == 0)
        return printTables(argv[2], argv[3], argv[4]);
    if (argc != 6 || std::strcmp(argv[1], "pictures") != 0) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string outDir = argv[2];
    bool bOk = drawGlyphTableFont(outDir, argv[3]);
    bOk = drawBitmapFont(outDir, GLFontTables::kErinGoBragh, argv[4], kBoldPixels) && bOk;
    bOk = drawBitmapFont(outDir, GLFontTables::kBookAntiqua, argv[5], kSerifPixels) && bOk;
    return bOk ? 0 : 1;
}
