// Fonts from the DejaVu Sans faces through FreeType and Cairo, with CJK and emoji fallback faces:
// measured on the measuring thread's own faces, drawn with Cairo's scaled fonts.
#include "ui/Font.h"

#include "objects/ClassDefinition.h"
#include "ui/Assertion.h"
#include "ui/MeasuringFaces.h"
#include "ui/Utf8.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace platform::ui {

namespace {

// The characters a piece of a line holds at most when the line is drawn whole.
constexpr size_t kMeasuredChars = 256;

// Drawing: Cairo's faces of the font files, made once for the process on the first drawing, each
// over a FreeType face of its own (Cairo locks it). Only threads that draw use them: a thread that
// measures uses faces of its own (MeasuringFaces) and never Cairo's fonts, whose glyph cache and
// its locks every scaled font of the process shares.
cairo_font_face_t* drawingFace(size_t index)
{
    static std::mutex s_mutex;  // held by drawing threads only, to make a face
    static FT_Library s_library = nullptr;
    static auto* const s_pFaces = new std::vector<cairo_font_face_t*>(MeasuringFaces::files().size());
    std::lock_guard lock(s_mutex);
    cairo_font_face_t*& face = (*s_pFaces)[index];
    if (face != nullptr)
        return face;
    if (s_library == nullptr && FT_Init_FreeType(&s_library) != 0) {
        std::fprintf(stderr, "ui: FreeType cannot start\n");
        std::abort();
    }
    const FontFaceFile& file = MeasuringFaces::files()[index];
    FT_Face ftFace = nullptr;
    if (!MeasuringFaces::open(s_library, index, ftFace)) {
        // Without its fonts the toolkit cannot draw a word; the packages are a build requirement.
        std::fprintf(stderr, "ui: cannot open the font %s (fonts-dejavu-core, fonts-dejavu-extra)\n", file.path.c_str());
        std::abort();
    }
    // Colour bitmaps where the face has them (the emoji), drawn in their own colours.
    face = cairo_ft_font_face_create_for_ft_face(ftFace, file.loadFlags);
    return face;
}

// Whether this thread has made scaled fonts to draw with (a thread that draws).
thread_local bool t_bDraws = false;

// Scaled fonts let go of on a thread that does not draw (a layout handed there to be freed once
// it was drawn): destroying one may take Cairo's locks, so they wait for a thread that draws.
struct RetiredFonts {
    std::mutex mutex;  // held to add or take the list, never around Cairo
    std::vector<cairo_scaled_font_t*> fonts;  // owned
    std::atomic<bool> bAny{false};
};

RetiredFonts& retiredFonts()
{
    static auto* const s_pRetired = new RetiredFonts;  // never destroyed: fonts may retire as the process ends
    return *s_pRetired;
}

void destroyRetiredFonts()
{
    RetiredFonts& retired = retiredFonts();
    if (!retired.bAny.load(std::memory_order_acquire))
        return;
    std::vector<cairo_scaled_font_t*> fonts;
    {
        std::lock_guard lock(retired.mutex);
        fonts.swap(retired.fonts);
        retired.bAny.store(false, std::memory_order_relaxed);
    }
    for (cairo_scaled_font_t* font : fonts)
        cairo_scaled_font_destroy(font);
}

// The selectors of text or emoji presentation and the joiner of emoji sequences: no glyph of
// their own here (a face would draw its box).
bool isSelectorOrJoiner(char32_t ch)
{
    return ch == 0xFE0E || ch == 0xFE0F || ch == 0x200D;
}

} // namespace

// A line's run of one face, measured as Cairo's text extents measure it: the glyphs laid from 0,
// each its advance past the one before; the ink the union of the inked glyphs' boxes.
struct Font::RunExtents {
    double advance = 0;   // points
    double inkLeft = 0;   // from the run's start, points
    double inkWidth = 0;  // 0 when nothing is inked
};

const ClassInfo& Font::staticClass()
{
    return platform::defineClassOnce<Font, Object>("Font");
}

Font::~Font()
{
    std::vector<cairo_scaled_font_t*> fonts;
    if (m_pScaled != nullptr)
        fonts.push_back(m_pScaled);
    for (cairo_scaled_font_t* fallback : m_fallbacks)
        if (fallback != nullptr)
            fonts.push_back(fallback);
    if (fonts.empty())
        return;
    if (t_bDraws) {
        for (cairo_scaled_font_t* font : fonts)
            cairo_scaled_font_destroy(font);
        return;
    }
    RetiredFonts& retired = retiredFonts();
    std::lock_guard lock(retired.mutex);
    retired.fonts.insert(retired.fonts.end(), fonts.begin(), fonts.end());
    retired.bAny.store(true, std::memory_order_release);
}

bool Font::hasFallbackFace()
{
    return MeasuringFaces::fallbackCount() > 0;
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
    m_pScaled = makeScaled(ownFace());
    m_fallbacks.assign(MeasuringFaces::fallbackCount(), nullptr);
}

cairo_scaled_font_t* Font::makeScaled(size_t face) const
{
    t_bDraws = true;
    destroyRetiredFonts();
    cairo_matrix_t size;
    cairo_matrix_t ctm;
    cairo_matrix_init_scale(&size, m_dSize, m_dSize);
    cairo_matrix_init_identity(&ctm);
    cairo_font_options_t* options = cairo_font_options_create();
    // Whole-pixel advances: what is measured is what lands on the screen.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_scaled_font_t* scaled = cairo_scaled_font_create(drawingFace(face), &size, &ctm, options);
    cairo_font_options_destroy(options);
    return scaled;
}

size_t Font::ownFace() const
{
    return static_cast<size_t>(m_face);
}

double Font::ascent() const
{
    return std::ceil(MeasuringFaces::ofThisThread().extents(ownFace(), m_dSize).ascent);
}

double Font::descent() const
{
    return std::ceil(MeasuringFaces::ofThisThread().extents(ownFace(), m_dSize).descent);
}

double Font::lineHeight() const
{
    const MeasuringFaces::Extents extents = MeasuringFaces::ofThisThread().extents(ownFace(), m_dSize);
    return std::ceil(extents.ascent) + std::ceil(extents.descent);
}

Font::Placed Font::placed(MeasuringFaces& faces, std::string_view text, size_t at) const
{
    // The selectors and the joiner are left out. A character asked to show as an emoji (a
    // selector follows it), and every one of the pictographs' planes from U+1F000 on (DejaVu has
    // a few of them in black), takes a colour face that has it first; any other character its own
    // face where it has the glyph, else the first fallback that has it, else its own face (its
    // missing-glyph box). A character's face depends on it alone.
    Placed out;
    at = std::min(at, text.size());
    while (at < text.size()) {
        char32_t ch;
        size_t next = decodeUtf8At(text, at, ch);
        if (ch == kNoCharacter || isSelectorOrJoiner(ch)) {
            at = next;  // it follows nothing here
            continue;
        }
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
        out.ch = ch;
        out.start = at;
        out.next = next;
        const size_t fallbacks = MeasuringFaces::fallbackCount();
        const auto take = [&](size_t face) {
            if (const uint32_t glyph = faces.glyphIndex(face, ch); glyph != 0) {
                out.face = face;
                out.glyph = glyph;
                return true;
            }
            return false;
        };
        if (bEmoji)
            for (size_t i = 0; i < fallbacks; ++i)
                if (faces.colour(MeasuringFaces::kFirstFallback + i) && take(MeasuringFaces::kFirstFallback + i))
                    return out;
        if (take(ownFace()))
            return out;
        for (size_t i = 0; i < fallbacks; ++i)
            if (take(MeasuringFaces::kFirstFallback + i))
                return out;
        out.face = ownFace();
        out.glyph = 0;
        return out;
    }
    out.start = out.next = text.size();
    return out;
}

Font::Piece Font::piece(std::string_view text, size_t from, size_t maxChars) const
{
    load();
    MeasuringFaces& faces = MeasuringFaces::ofThisThread();
    // A piece ends where the face changes.
    std::u32string chars;
    std::vector<uint32_t> glyphs;
    size_t face = ownFace();
    size_t at = std::min(from, text.size());
    // What follows a character up to the next is taken with it, so a piece that is full ends
    // where its next character starts.
    while (chars.size() < std::max<size_t>(1, maxChars)) {
        const Placed next = placed(faces, text, at);
        at = next.start;
        if (next.ch == kNoCharacter || (!chars.empty() && next.face != face))
            break;
        face = next.face;
        chars.push_back(next.ch);
        glyphs.push_back(next.glyph);
        at = next.next;
    }
    Piece piece;
    piece.text = encodeUtf8(chars);
    piece.font = drawingFont(face);
    piece.chars = chars.size();
    piece.next = at;
    piece.colour = face >= MeasuringFaces::kFirstFallback && faces.colour(face);
    piece.glyphs = std::move(glyphs);
    piece.face = face;
    piece.size = m_dSize;
    return piece;
}

cairo_scaled_font_t* Font::drawingFont(size_t face) const
{
    if (face < MeasuringFaces::kFirstFallback)
        return m_pScaled;
    // A fallback's font is made when it first draws: most texts need none.
    cairo_scaled_font_t*& fallback = m_fallbacks[face - MeasuringFaces::kFirstFallback];
    if (fallback == nullptr)
        fallback = makeScaled(face);
    return fallback;
}

std::vector<Font::Run> Font::runs(std::string_view text) const
{
    // The pieces, joined where the face goes on.
    std::vector<Run> out;
    for (size_t at = 0; at < text.size();) {
        Piece part = piece(text, at, kMeasuredChars);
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

std::vector<Font::RunExtents> Font::measuredRuns(std::string_view text) const
{
    MeasuringFaces& faces = MeasuringFaces::ofThisThread();
    std::vector<RunExtents> out;
    size_t face = 0;
    double x = 0;  // the pen in the run, from its start
    double inkLeft = 0, inkRight = 0;
    bool bInked = false;
    const auto close = [&] {
        RunExtents run;
        run.advance = x;
        if (bInked) {
            run.inkLeft = inkLeft;
            run.inkWidth = inkRight - inkLeft;
        }
        out.push_back(run);
    };
    bool bOpen = false;
    for (size_t at = 0;;) {
        const Placed next = placed(faces, text, at);
        if (next.ch == kNoCharacter)
            break;
        at = next.next;
        if (bOpen && next.face != face) {
            close();
            bOpen = false;
        }
        if (!bOpen) {
            face = next.face;
            x = 0;
            bInked = false;
            bOpen = true;
        }
        const MeasuringFaces::Glyph glyph = faces.glyph(face, m_dSize, next.glyph);
        if (glyph.inked) {
            const double left = glyph.xBearing + x, right = left + glyph.width;
            inkLeft = bInked ? std::min(inkLeft, left) : left;
            inkRight = bInked ? std::max(inkRight, right) : right;
            bInked = true;
        }
        x += glyph.advance;
    }
    if (bOpen)
        close();
    return out;
}

void Font::showPiece(cairo_t* cr, const Piece& piece, Pen& pen)
{
    if (piece.chars == 0 || piece.glyphs.empty())
        return;
    const bool bNewRun = pen.font != piece.font;
    double x = bNewRun ? pen.endX : pen.x;
    const double y = bNewRun ? pen.endY : pen.y;
    // As Cairo lays text out: the glyphs from the point, each its advance past the one before.
    MeasuringFaces& faces = MeasuringFaces::ofThisThread();
    std::vector<cairo_glyph_t> glyphs;
    glyphs.reserve(piece.glyphs.size());
    double advance = 0;  // of the last glyph
    for (const uint32_t index : piece.glyphs) {
        glyphs.push_back({index, x, y});
        advance = faces.glyph(piece.face, piece.size, index).advance;
        x += advance;
    }
    cairo_set_scaled_font(cr, piece.font);
    cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
    // Where the run's next glyph would be laid; and where Cairo's call leaves its point (the last
    // glyph's extents past it, as Cairo reckons them, kept at the precision of Cairo's points).
    const cairo_glyph_t last = glyphs.back();
    pen.x = last.x + advance;
    pen.y = last.y + 0.0;
    cairo_move_to(cr, last.x + ((last.x + advance) - last.x), last.y + ((last.y + 0.0) - last.y));
    cairo_get_current_point(cr, &pen.endX, &pen.endY);
    pen.font = piece.font;
}

void Font::showText(cairo_t* cr, std::string_view text) const
{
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
    for (const RunExtents& run : measuredRuns(text))
        width += run.advance;
    return width;
}

Font::LineExtent Font::lineExtent(std::string_view text) const
{
    // The runs side by side: the advance is their sum, the inked box their union.
    double pen = 0;
    double inkLeft = 0, inkRight = 0;
    bool inked = false;
    for (const RunExtents& run : measuredRuns(text)) {
        if (run.inkWidth > 0) {
            const double left = pen + run.inkLeft, right = left + run.inkWidth;
            inkLeft = inked ? std::min(inkLeft, left) : left;
            inkRight = inked ? std::max(inkRight, right) : right;
            inked = true;
        }
        pen += run.advance;
    }
    const double xBearing = inked ? inkLeft : 0;
    const double width = inked ? inkRight - inkLeft : 0;
    LineExtent out;
    if (width <= 0) {
        out.width = std::ceil(pen);
        return out;
    }
    // Antialiased edges reach up to a pixel past the outline's box.
    out.offset = xBearing < 0 ? std::ceil(-xBearing) + 1 : 0;
    out.width = std::max(std::ceil(pen), std::ceil(xBearing + width) + 1) + out.offset;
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
