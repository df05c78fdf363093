// Fonts: the system font and its bold, italic and bold italic forms at any size, rasterised at run time
// from the DejaVu Sans faces with FreeType. Characters those faces lack are drawn, character by
// character, from the first fallback face that has them: Chinese and Japanese from WenQuanYi
// Micro Hei (or Noto Sans CJK), emoji in colour from Noto Color Emoji, at the font's size.
// Measurement and drawing use the same scaled fonts, so a measured rectangle holds what is drawn.
#pragma once

#include "objects/Object.h"

#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo_scaled_font cairo_scaled_font_t;
typedef struct _cairo cairo_t;

namespace platform::ui {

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
    // Above the baseline, below it and their sum, in points; a line is lineHeight() high.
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
    // The face at this size for drawing; borrowed, lives as long as the font.
    cairo_scaled_font_t* scaledFont() const;
    // A line of text cut where it changes between the face and the fallback faces: each piece
    // with the scaled font that draws it (borrowed, lives as long as the font). Invalid UTF-8 is
    // dropped; a character no face has stays with the face (its missing-glyph box).
    struct Run {
        std::string text;
        cairo_scaled_font_t* font = nullptr;
    };
    std::vector<Run> runs(std::string_view text) const;
    // Draws a line of text at the context's current point, in the context's source colour (the
    // emoji in their own), each run in its face; the pen ends past the line's advance.
    void showText(cairo_t* cr, std::string_view text) const;
    // Whether a fallback face is installed (they are a build requirement, as the faces are).
    static bool hasFallbackFace();

    bool isEqual(const Object& other) const override;
    std::string description() const override;

private:
    void load() const;

    Face m_face = Face::System;
    double m_dSize = 17.0;                             // points
    mutable cairo_scaled_font_t* m_pScaled = nullptr;  // owned, made on first use
    mutable std::vector<cairo_scaled_font_t*> m_fallbacks;  // owned, made on first use, in the faces' order
    mutable double m_dAscent = 0.0;
    mutable double m_dDescent = 0.0;
};

} // namespace platform::ui
