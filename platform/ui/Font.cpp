// Fonts from the DejaVu Sans faces through FreeType and Cairo, with CJK and emoji fallback faces.
#include "ui/Font.h"

#include "objects/ClassDefinition.h"
#include "ui/Assertion.h"
#include "ui/Utf8.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace platform::ui {

namespace {

// The characters a piece of a line holds at most when the line is measured or drawn whole.
constexpr size_t kMeasuredChars = 256;

const char* faceFile(Font::Face face)
{
    switch (face) {
    case Font::Face::Bold:
        return "DejaVuSans-Bold.ttf";
    case Font::Face::Italic:
        return "DejaVuSans-Oblique.ttf";
    case Font::Face::BoldItalic:
        return "DejaVuSans-BoldOblique.ttf";
    case Font::Face::System:
        break;
    }
    return "DejaVuSans.ttf";
}

// The four faces, loaded once and kept for the life of the process.
cairo_font_face_t* fontFace(Font::Face face)
{
    static std::mutex s_mutex;
    static FT_Library s_library = nullptr;
    static cairo_font_face_t* s_faces[4] = {};
    std::lock_guard lock(s_mutex);
    const int index = static_cast<int>(face);
    if (s_faces[index] != nullptr)
        return s_faces[index];
    if (s_library == nullptr && FT_Init_FreeType(&s_library) != 0) {
        std::fprintf(stderr, "ui: FreeType cannot start\n");
        std::abort();
    }
    std::string folder = "/usr/share/fonts/truetype/dejavu";
    if (const char* env = std::getenv("RAVELMOOR_FONT_DIR"); env != nullptr && *env != '\0')
        folder = env;
    const std::string path = folder + "/" + faceFile(face);
    FT_Face ftFace = nullptr;
    if (FT_New_Face(s_library, path.c_str(), 0, &ftFace) != 0) {
        // Without its fonts the toolkit cannot draw a word; the packages are a build requirement.
        std::fprintf(stderr, "ui: cannot open the font %s (fonts-dejavu-core, fonts-dejavu-extra)\n", path.c_str());
        std::abort();
    }
    s_faces[index] = cairo_ft_font_face_create_for_ft_face(ftFace, 0);
    return s_faces[index];
}

// The faces for characters DejaVu lacks, tried in order, each loaded once: the first installed of
// the CJK faces (one file for every style), then the colour emoji face. Empty when none is
// installed.
const std::vector<cairo_font_face_t*>& fallbackFontFaces()
{
    static std::once_flag s_once;
    static std::vector<cairo_font_face_t*> s_faces;
    std::call_once(s_once, [] {
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0)
            return;
        const auto firstOf = [library](std::vector<std::string> candidates, const char* override) {
            if (const char* env = std::getenv(override); env != nullptr)
                candidates.insert(candidates.begin(), env);
            for (const std::string& path : candidates) {
                FT_Face ftFace = nullptr;
                if (!path.empty() && FT_New_Face(library, path.c_str(), 0, &ftFace) == 0) {
                    // Colour bitmaps where the face has them (the emoji), drawn in their own colours.
                    s_faces.push_back(cairo_ft_font_face_create_for_ft_face(ftFace, static_cast<int>(FT_LOAD_COLOR)));
                    return;
                }
            }
        };
        firstOf({"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"},
                "RAVELMOOR_FALLBACK_FONT");
        firstOf({"/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"}, "RAVELMOOR_EMOJI_FONT");
    });
    return s_faces;
}

} // namespace

// The faces of a font locked for lookups of their glyphs, for as long as this lives.
class Font::LockedFaces {
public:
    explicit LockedFaces(const std::vector<cairo_scaled_font_t*>& fonts)
    {
        for (cairo_scaled_font_t* font : fonts)
            m_faces.push_back({font, cairo_ft_scaled_font_lock_face(font)});
    }
    ~LockedFaces()
    {
        for (auto [font, face] : m_faces)
            if (face != nullptr)
                cairo_ft_scaled_font_unlock_face(font);
    }
    LockedFaces(const LockedFaces&) = delete;
    LockedFaces& operator=(const LockedFaces&) = delete;
    // Whether the face at that place has a glyph for the character.
    bool has(size_t index, char32_t ch) const
    {
        const FT_Face face = m_faces[index].second;
        return face != nullptr && FT_Get_Char_Index(face, ch) != 0;
    }

private:
    std::vector<std::pair<cairo_scaled_font_t*, FT_Face>> m_faces;
};

namespace {

// The selectors of text or emoji presentation and the joiner of emoji sequences: no glyph of
// their own here (a face would draw its box).
bool isSelectorOrJoiner(char32_t ch)
{
    return ch == 0xFE0E || ch == 0xFE0F || ch == 0x200D;
}

// Whether the scaled font's face draws in colour (the emoji face).
bool hasColour(cairo_scaled_font_t* font)
{
    FT_Face face = cairo_ft_scaled_font_lock_face(font);
    if (face == nullptr)
        return false;
    const bool bColour = FT_HAS_COLOR(face);
    cairo_ft_scaled_font_unlock_face(font);
    return bColour;
}

} // namespace

const ClassInfo& Font::staticClass()
{
    return platform::defineClassOnce<Font, Object>("Font");
}

Font::~Font()
{
    if (m_pScaled != nullptr)
        cairo_scaled_font_destroy(m_pScaled);
    for (cairo_scaled_font_t* fallback : m_fallbacks)
        cairo_scaled_font_destroy(fallback);
}

bool Font::hasFallbackFace()
{
    return !fallbackFontFaces().empty();
}

Ref<Font> Font::make(Face face, double size)
{
    auto font = makeRef<Font>();
    font->m_face = face;
    font->m_dSize = std::clamp(std::isfinite(size) ? size : 17.0, 1.0, 512.0);
    return font;
}

Ref<Font> Font::parse(std::string_view text)
{
    Face face = Face::System;
    for (auto [prefix, kind] : {std::pair{std::string_view("system"), Face::System},
                                {std::string_view("boldItalic"), Face::BoldItalic},
                                {std::string_view("bold"), Face::Bold},
                                {std::string_view("italic"), Face::Italic}}) {
        if (text.substr(0, prefix.size()) == prefix) {
            face = kind;
            text.remove_prefix(prefix.size());
            break;
        }
    }
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    char* end = nullptr;
    const std::string number(text);
    const double size = std::strtod(number.c_str(), &end);
    if (number.empty() || end == number.c_str() || *end != '\0' || !(size > 0.0))
        return nullptr;
    return make(face, size);
}

Ref<Font> Font::named(std::string_view family, double size)
{
    Face face = Face::System;
    if (family == "Helvetica-Bold")
        face = Face::Bold;
    else if (family == "Helvetica-Oblique")
        face = Face::Italic;
    else if (family == "Helvetica-BoldOblique")
        face = Face::BoldItalic;
    return make(face, size);
}

void Font::load() const
{
    if (m_pScaled != nullptr)
        return;
    cairo_matrix_t size;
    cairo_matrix_t ctm;
    cairo_matrix_init_scale(&size, m_dSize, m_dSize);
    cairo_matrix_init_identity(&ctm);
    cairo_font_options_t* options = cairo_font_options_create();
    // Whole-pixel advances: what is measured is what lands on the screen.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    m_pScaled = cairo_scaled_font_create(fontFace(m_face), &size, &ctm, options);
    for (cairo_font_face_t* fallback : fallbackFontFaces()) {
        m_fallbacks.push_back(cairo_scaled_font_create(fallback, &size, &ctm, options));
        m_fallbackColour.push_back(hasColour(m_fallbacks.back()));
    }
    cairo_font_options_destroy(options);
    cairo_font_extents_t extents;
    cairo_scaled_font_extents(m_pScaled, &extents);
    m_dAscent = std::ceil(extents.ascent);
    m_dDescent = std::ceil(extents.descent);
}

double Font::ascent() const
{
    load();
    return m_dAscent;
}

double Font::descent() const
{
    load();
    return m_dDescent;
}

double Font::lineHeight() const
{
    load();
    return m_dAscent + m_dDescent;
}

Font::Piece Font::piece(std::string_view text, size_t from, size_t maxChars) const
{
    load();
    std::vector<cairo_scaled_font_t*> fonts{m_pScaled};
    fonts.insert(fonts.end(), m_fallbacks.begin(), m_fallbacks.end());
    const LockedFaces faces(fonts);
    return pieceOf(faces, text, from, maxChars);
}

Font::Piece Font::pieceOf(const LockedFaces& faces, std::string_view text, size_t from, size_t maxChars) const
{
    // The selectors and the joiner are left out. A character asked to show as an emoji (a
    // selector follows it), and every one of the pictographs' planes from U+1F000 on (DejaVu has
    // a few of them in black), takes a colour face that has it first; any other character its own
    // face where it has the glyph, else the first fallback that has it, else its own face (its
    // missing-glyph box). A character's face depends on it alone, so a piece ends where the face
    // changes.
    const auto faceOf = [&](char32_t ch, bool bEmoji) -> size_t {
        if (bEmoji)
            for (size_t i = 0; i < m_fallbacks.size(); ++i)
                if (m_fallbackColour[i] && faces.has(i + 1, ch))
                    return i + 1;
        if (faces.has(0, ch))
            return 0;
        for (size_t i = 0; i < m_fallbacks.size(); ++i)
            if (faces.has(i + 1, ch))
                return i + 1;
        return 0;
    };
    size_t face = 0;
    std::u32string chars;
    size_t at = std::min(from, text.size());
    while (at < text.size()) {
        char32_t ch;
        size_t next = decodeUtf8At(text, at, ch);
        if (ch == kNoCharacter || isSelectorOrJoiner(ch)) {
            at = next;  // before the piece's first character: it follows nothing here
            continue;
        }
        if (chars.size() >= std::max<size_t>(1, maxChars))
            break;
        // What follows it up to the next character: a selector of emoji presentation makes it one.
        bool bEmoji = ch >= 0x1F000 && ch <= 0x1FAFF;
        while (next < text.size()) {
            char32_t after;
            const size_t past = decodeUtf8At(text, next, after);
            if (after != kNoCharacter && !isSelectorOrJoiner(after))
                break;
            bEmoji = bEmoji || after == 0xFE0F;
            next = past;
        }
        const size_t chFace = faceOf(ch, bEmoji);
        if (!chars.empty() && chFace != face)
            break;
        face = chFace;
        chars.push_back(ch);
        at = next;
    }
    Piece piece;
    piece.text = encodeUtf8(chars);
    piece.font = face == 0 ? m_pScaled : m_fallbacks[face - 1];
    piece.chars = chars.size();
    piece.next = at;
    piece.colour = face > 0 && m_fallbackColour[face - 1];
    return piece;
}

std::vector<Font::Run> Font::runs(std::string_view text) const
{
    load();
    std::vector<cairo_scaled_font_t*> fonts{m_pScaled};
    fonts.insert(fonts.end(), m_fallbacks.begin(), m_fallbacks.end());
    const LockedFaces faces(fonts);
    // The pieces, joined where the face goes on.
    std::vector<Run> out;
    for (size_t at = 0; at < text.size();) {
        Piece part = pieceOf(faces, text, at, kMeasuredChars);
        at = part.next;
        if (part.chars == 0)
            break;
        if (!out.empty() && out.back().font == part.font)
            out.back().text += part.text;
        else
            out.push_back({std::move(part.text), part.font});
    }
    return out;
}

void Font::showPiece(cairo_t* cr, const Piece& piece, Pen& pen)
{
    if (piece.chars == 0)
        return;
    const bool bNewRun = pen.font != piece.font;
    const double x = bNewRun ? pen.endX : pen.x;
    const double y = bNewRun ? pen.endY : pen.y;
    // As Cairo draws text: the glyphs laid from the point, each its advance past the one before.
    cairo_glyph_t* glyphs = nullptr;
    int nGlyphs = 0;
    if (cairo_scaled_font_text_to_glyphs(piece.font, x, y, piece.text.data(), static_cast<int>(piece.text.size()), &glyphs,
                                         &nGlyphs, nullptr, nullptr, nullptr) != CAIRO_STATUS_SUCCESS ||
        nGlyphs == 0) {
        cairo_glyph_free(glyphs);
        return;
    }
    cairo_set_scaled_font(cr, piece.font);
    cairo_show_glyphs(cr, glyphs, nGlyphs);
    const cairo_glyph_t last = glyphs[nGlyphs - 1];
    cairo_glyph_free(glyphs);
    // The last glyph's advance: where the run's next glyph would be laid. And where Cairo's call
    // leaves its point: the glyph's extents past it, kept at the precision of Cairo's points.
    cairo_glyph_t atOrigin = last;
    atOrigin.x = atOrigin.y = 0;
    cairo_text_extents_t advance;
    cairo_scaled_font_glyph_extents(piece.font, &atOrigin, 1, &advance);
    cairo_text_extents_t extents;
    cairo_scaled_font_glyph_extents(piece.font, &last, 1, &extents);
    pen.x = last.x + advance.x_advance;
    pen.y = last.y + advance.y_advance;
    cairo_move_to(cr, last.x + extents.x_advance, last.y + extents.y_advance);
    cairo_get_current_point(cr, &pen.endX, &pen.endY);
    pen.font = piece.font;
}

void Font::showText(cairo_t* cr, std::string_view text) const
{
    load();
    double x = 0, y = 0;
    cairo_get_current_point(cr, &x, &y);
    Pen pen = Pen::at(x, y);
    for (size_t at = 0; at < text.size();) {
        const Piece part = piece(text, at, kMeasuredChars);
        at = part.next;
        showPiece(cr, part, pen);
    }
}

double Font::widthOf(std::string_view text) const
{
    double width = 0;
    for (const Run& run : runs(text)) {
        cairo_text_extents_t extents;
        cairo_scaled_font_text_extents(run.font, run.text.c_str(), &extents);
        width += extents.x_advance;
    }
    return width;
}

Font::LineExtent Font::lineExtent(std::string_view text) const
{
    // The runs side by side: the advance is their sum, the inked box their union.
    cairo_text_extents_t extents{};
    double pen = 0;
    double inkLeft = 0, inkRight = 0;
    bool inked = false;
    for (const Run& run : runs(text)) {
        cairo_text_extents_t part;
        cairo_scaled_font_text_extents(run.font, run.text.c_str(), &part);
        if (part.width > 0) {
            const double left = pen + part.x_bearing, right = left + part.width;
            inkLeft = inked ? std::min(inkLeft, left) : left;
            inkRight = inked ? std::max(inkRight, right) : right;
            inked = true;
        }
        pen += part.x_advance;
    }
    extents.x_advance = pen;
    if (inked) {
        extents.x_bearing = inkLeft;
        extents.width = inkRight - inkLeft;
    }
    LineExtent out;
    if (extents.width <= 0) {
        out.width = std::ceil(extents.x_advance);
        return out;
    }
    // Antialiased edges reach up to a pixel past the outline's box.
    out.offset = extents.x_bearing < 0 ? std::ceil(-extents.x_bearing) + 1 : 0;
    out.width = std::max(std::ceil(extents.x_advance), std::ceil(extents.x_bearing + extents.width) + 1) + out.offset;
    return out;
}

cairo_scaled_font_t* Font::scaledFont() const
{
    load();
    return m_pScaled;
}

bool Font::isEqual(const Object& other) const
{
    const auto* font = dynamic_cast<const Font*>(&other);
    return font != nullptr && font->m_face == m_face && font->m_dSize == m_dSize;
}

std::string Font::description() const
{
    static const char* const s_names[] = {"system", "bold", "italic", "boldItalic"};
    char text[64];
    std::snprintf(text, sizeof text, "%s %g", s_names[static_cast<int>(m_face)], m_dSize);
    return text;
}

} // namespace platform::ui
