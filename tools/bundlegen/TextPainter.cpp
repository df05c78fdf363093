// Glyph-by-glyph copies out of the font pictures.
#include "TextPainter.h"

#include "GLFontTables.h"
#include "PictureFiles.h"

namespace {

const GLFontTables::BitmapFont& tableOf(TextPainter::Font font)
{
    return font == TextPainter::FONT_TITLE ? GLFontTables::kErinGoBragh : GLFontTables::kBookAntiqua;
}

// A glyph is eight ints: character code, source x and y, width, height, x and y offset, advance.
// Null means the font lacks the character.
const int* glyphOf(const GLFontTables::BitmapFont& table, unsigned char c)
{
    for (int i = 0; i < table.nCount; ++i)
        if (table.pGlyphs[i * 8] == c)
            return &table.pGlyphs[i * 8];
    return nullptr;
}

} // namespace

bool TextPainter::load(const std::string& bundleDir)
{
    // The && stops at the first failure, so the title picture is not read when the text picture
    // fails.
    return PictureFiles::read(bundleDir + "/" + GLFontTables::kBookAntiqua.pName + ".png", m_Text)
        && PictureFiles::read(bundleDir + "/" + GLFontTables::kErinGoBragh.pName + ".png", m_Title);
}

int TextPainter::width(Font font, const std::string& text) const
{
    const GLFontTables::BitmapFont& table = tableOf(font);
    int n = 0;
    // Works byte by byte, skipping unknown characters just as draw does, so the measured width
    // matches the pen's travel.
    for (unsigned char c : text)
        if (const int* g = glyphOf(table, c))
            n += g[7];
    return n;
}

int TextPainter::lineHeight(Font font) const { return tableOf(font).nLineHeight; }

void TextPainter::draw(Canvas& canvas, Font font, int x, int y, const std::string& text, Rgba tint) const
{
    const GLFontTables::BitmapFont& table = tableOf(font);
    const Canvas& picture = font == FONT_TITLE ? m_Title : m_Text;
    for (unsigned char c : text) {
        const int* g = glyphOf(table, c);
        if (!g)
            continue;
        for (int j = 0; j < g[4]; ++j)
            for (int i = 0; i < g[3]; ++i) {
                Rgba p = picture.get(g[1] + i, g[2] + j);
                // Each channel is scaled by tint / 255: white leaves the picture unchanged, and
                // 200 under a tint of 128 gives 100.
                p = Rgba{static_cast<uint8_t>(p.r * tint.r / 255), static_cast<uint8_t>(p.g * tint.g / 255),
                         static_cast<uint8_t>(p.b * tint.b / 255), static_cast<uint8_t>(p.a * tint.a / 255)};
                canvas.blend(x + g[5] + i, y + g[6] + j, p);
            }
        x += g[7];
    }
}

void TextPainter::drawCentred(Canvas& canvas, Font font, int cx, int cy, const std::string& text, Rgba tint) const
{
    // Integer halves: a text 41 wide centred on 100 starts at 100 - 20 = 80.
    draw(canvas, font, cx - width(font, text) / 2, cy - lineHeight(font) / 2, text, tint);
}
