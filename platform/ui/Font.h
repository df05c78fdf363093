// Fonts: the system font and its bold, italic and bold italic forms at any size, rasterised at run time
// from the DejaVu Sans faces with FreeType. Characters those faces lack are drawn, character by
// character, from the first fallback face that has them: Chinese and Japanese from WenQuanYi
// Micro Hei (or Noto Sans CJK), emoji in colour from Noto Color Emoji, at the font's size.
// A font is measured on the calling thread's own faces (MeasuringFaces: a layout thread measuring
// shares no lock with the thread drawing) and drawn with Cairo's scaled fonts, made on the thread
// that draws; the two reckon every glyph alike, so a measured rectangle holds what is drawn.
#pragma once

#include "objects/Object.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo_scaled_font cairo_scaled_font_t;
typedef struct _cairo cairo_t;

namespace platform::ui {

class MeasuringFaces;

class Font final : public Object {
    PLATFORM_OBJECT_CLASS()
public:
    enum class Face { System, Bold, Italic, BoldItalic };

    Font() = default;  // the system font at 17 points
    ~Font() override;

    static Ref<Font> systemFont(double size) { return make(Face::System, size); }
    static Ref<Font> boldSystemFont(double size) { return make(Face::Bold, size); }
    static Ref<Font> italicSystemFont(double size) { return make(Face::Italic, size); }
    // Sizes are clamped to 1..512 points.
    static Ref<Font> make(Face face, double size);
    // Interface-file form: "system 14", "bold 17", "italic 12", "boldItalic 12" (a bare size is
    // the system font).
    static Ref<Font> parse(std::string_view text);
    // By family name: "Helvetica" is the system face, "Helvetica-Bold" the bold one,
    // "Helvetica-Oblique" the italic and "Helvetica-BoldOblique" the bold italic; another name
    // gives the system face.
    static Ref<Font> named(std::string_view family, double size);

    Face face() const { return m_face; }
    double pointSize() const { return m_dSize; }
    // Above the baseline, below it and their sum, in whole points; a line is lineHeight() high.
    double ascent() const;
    double descent() const;
    double lineHeight() const;
    // The advance of a single line of UTF-8 text (invalid bytes dropped), in points.
    double widthOf(std::string_view text) const;
    // The room a single line of text takes when drawn: its advance widened to hold every inked
    // pixel, and how far right of the pen the drawing must start so nothing lands left of it.
    struct LineExtent {
        double width = 0;   // points, whole
        double offset = 0;  // points, whole, >= 0
    };
    LineExtent lineExtent(std::string_view text) const;
    // The face at this size for drawing; borrowed, lives as long as the font. The drawing calls
    // below make the scaled fonts on the thread that calls them first, a thread that draws: one
    // that only measures never touches Cairo's fonts (nor, when a font it drops was drawn, lets
    // go of them: a thread that draws does).
    cairo_scaled_font_t* scaledFont() const;
    // A line of text cut where it changes between the face and the fallback faces: each piece
    // with the scaled font that draws it (borrowed, lives as long as the font). Invalid UTF-8 is
    // dropped; a character no face has stays with the face (its missing-glyph box).
    struct Run {
        std::string text;
        cairo_scaled_font_t* font = nullptr;
    };
    std::vector<Run> runs(std::string_view text) const;
    // The same line taken a piece at a time, for whoever draws it in parts: from byte from of the
    // text, its characters up to the next change of face and maxChars of them at most (1 at
    // least), with the face that draws them. Taking pieces costs what they hold, however long the
    // text: the pieces of a line, drawn one after another, draw what showText draws.
    struct Piece {
        std::string text;                     // UTF-8, without the selectors and joiners
        cairo_scaled_font_t* font = nullptr;  // borrowed, lives as long as the font
        size_t chars = 0;                     // the characters in text, each a glyph; 0 at the end
        size_t next = 0;                      // the byte of the line the next piece starts at
        bool colour = false;                  // drawn from a colour face (the emoji)
        std::vector<uint32_t> glyphs;         // of the face, one a character
        size_t face = 0;                      // the face's index among MeasuringFaces::files()
        double size = 0;                      // points
    };
    Piece piece(std::string_view text, size_t from, size_t maxChars) const;
    // Where the next piece of a line is drawn (user coordinates), as a line drawn whole leaves
    // it: within a run of one face the glyphs go on where they would in one call of Cairo, and
    // where the face changes the line goes on from the point Cairo's call leaves. Start it at the
    // line's start (Cairo's current point, when the line is drawn from there).
    struct Pen {
        double x = 0, y = 0;        // where the run drawn last would go on
        double endX = 0, endY = 0;  // where a new run goes on: Cairo's point after the last
        cairo_scaled_font_t* font = nullptr;  // of the piece drawn last, null before the first
        static Pen at(double x, double y) { return {x, y, x, y, nullptr}; }
    };
    // Draws the piece at the pen, in the context's source colour (an emoji in its own), and moves
    // the pen past it. Drawn one after another, the pieces of a line draw what showText draws.
    // The glyphs are laid by the calling thread's measure, which is Cairo's (Cairo is asked for
    // their pictures alone: a glyph new to it is made once, not measured first and made again).
    static void showPiece(cairo_t* cr, const Piece& piece, Pen& pen);
    // Draws a line of text at the context's current point, in the context's source colour (the
    // emoji in their own), each run in its face; the pen ends past the line's advance.
    void showText(cairo_t* cr, std::string_view text) const;
    // Whether a fallback face is installed (they are a build requirement, as the faces are).
    static bool hasFallbackFace();

    bool isEqual(const Object& other) const override;
    std::string description() const override;

private:
    // Makes the scaled font to draw with, on the thread drawing (the fallbacks' as they first draw).
    void load() const;
    cairo_scaled_font_t* makeScaled(size_t face) const;
    // The font's own face among MeasuringFaces::files().
    size_t ownFace() const;
    cairo_scaled_font_t* drawingFont(size_t face) const;
    // The character at byte at of a line or after it (what has no glyph here passed over), and
    // the face that draws it, by index of MeasuringFaces::files(); kNoCharacter at the end.
    struct Placed {
        char32_t ch = 0xFFFFFFFF;
        size_t face = 0;
        uint32_t glyph = 0;  // of the face
        size_t start = 0;    // its first byte
        size_t next = 0;     // the byte after it and the selectors and joiners that follow it
    };
    Placed placed(MeasuringFaces& faces, std::string_view text, size_t at) const;
    struct RunExtents;
    // The line's runs of one face, each measured as Cairo measures it.
    std::vector<RunExtents> measuredRuns(std::string_view text) const;

    Face m_face = Face::System;
    double m_dSize = 17.0;                             // points
    mutable cairo_scaled_font_t* m_pScaled = nullptr;  // owned, made on the first drawing
    mutable std::vector<cairo_scaled_font_t*> m_fallbacks;  // owned, in the faces' order; null until one draws
};

} // namespace platform::ui
