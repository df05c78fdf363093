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

// Whether the scaled font's face has a glyph for each character (the face is locked meanwhile).
std::vector<bool> coverage(cairo_scaled_font_t* font, const std::u32string& chars)
{
    std::vector<bool> covered(chars.size(), false);
    FT_Face face = cairo_ft_scaled_font_lock_face(font);
    if (face == nullptr)
        return covered;
    for (size_t i = 0; i < chars.size(); ++i)
        covered[i] = FT_Get_Char_Index(face, chars[i]) != 0;
    cairo_ft_scaled_font_unlock_face(font);
    return covered;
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
    for (cairo_font_face_t* fallback : fallbackFontFaces())
        m_fallbacks.push_back(cairo_scaled_font_create(fallback, &size, &ctm, options));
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

std::vector<Font::Run> Font::runs(std::string_view text) const
{
    load();
    // The selectors of text or emoji presentation and the joiner of emoji sequences have no
    // glyph of their own here (a face would draw its box): they are left out. A character asked
    // to show as an emoji, and every one of the pictographs' planes from U+1F000 on (DejaVu has a
    // few of them in black), takes a colour face that has it first.
    std::u32string chars;
    std::vector<bool> asEmoji;
    for (const char32_t ch : decodeUtf8(text)) {
        if (ch == 0xFE0F && !asEmoji.empty())
            asEmoji.back() = true;
        if (ch == 0xFE0E || ch == 0xFE0F || ch == 0x200D)
            continue;
        chars.push_back(ch);
        asEmoji.push_back(ch >= 0x1F000 && ch <= 0x1FAFF);
    }
    std::vector<Run> out;
    if (chars.empty())
        return out;
    // Each character's face: a colour face that has it for one asked to show as an emoji, else
    // the own face where it has the glyph, else the first fallback that has it, else the own
    // face (its missing-glyph box).
    std::vector<cairo_scaled_font_t*> faceOf(chars.size(), nullptr);
    const std::vector<bool> own = coverage(m_pScaled, chars);
    const bool bAnyEmoji = std::find(asEmoji.begin(), asEmoji.end(), true) != asEmoji.end();
    for (const bool bColourPass : {true, false}) {
        if (bColourPass && !bAnyEmoji)
            continue;
        for (cairo_scaled_font_t* fallback : m_fallbacks) {
            if (bColourPass && !hasColour(fallback))
                continue;
            std::vector<bool> has;
            for (size_t i = 0; i < chars.size(); ++i) {
                if (faceOf[i] != nullptr || (bColourPass ? !asEmoji[i] : own[i]))
                    continue;
                if (has.empty())
                    has = coverage(fallback, chars);
                if (has[i])
                    faceOf[i] = fallback;
            }
        }
    }
    for (cairo_scaled_font_t*& face : faceOf)
        if (face == nullptr)
            face = m_pScaled;
    size_t start = 0;
    for (size_t i = 1; i <= chars.size(); ++i) {
        if (i == chars.size() || faceOf[i] != faceOf[start]) {
            out.push_back({encodeUtf8(std::u32string_view(chars).substr(start, i - start)), faceOf[start]});
            start = i;
        }
    }
    return out;
}

void Font::showText(cairo_t* cr, std::string_view text) const
{
    // Drawing a run moves the pen by its advance.
    for (const Run& run : runs(text)) {
        cairo_set_scaled_font(cr, run.font);
        cairo_show_text(cr, run.text.c_str());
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
