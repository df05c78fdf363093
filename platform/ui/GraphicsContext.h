// The drawing context a self-drawing view is handed: a Cairo image surface of the view's
// bounds, in the view's own coordinates (points, origin top left). Paths, fills, clips, two-stop
// linear gradients, pictures and text.
#pragma once

#include "ui/Colour.h"
#include "ui/Geometry.h"
#include "ui/TextLayout.h"

#include <string_view>

typedef struct _cairo cairo_t;

namespace platform::ui {

class Font;
class Image;

// How a picture fills a rectangle.
enum class ImageFit {
    Stretch,  // scaled to the rectangle (a stretchable picture keeps its caps)
    Centre,   // at its own size in the middle
    Tile,     // repeated from the rectangle's top-left corner
};

class GraphicsContext {
public:
    // Borrows cr for the life of the context; the state is saved and restored around it.
    explicit GraphicsContext(cairo_t* cr);
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    cairo_t* cairo() const { return m_pCairo; }

    void save();
    void restore();
    void translate(double dx, double dy);

    void setFillColour(const Colour& colour) { m_fill = colour; }
    void setStrokeColour(const Colour& colour) { m_stroke = colour; }
    void setLineWidth(double width);

    // Paths.
    void beginPath();
    void moveTo(Point p);
    void lineTo(Point p);
    // An arc about centre from angle a0 to a1 (radians, x toward y), clockwise on the screen
    // when !bCounterClockwise.
    void addArc(Point centre, double radius, double a0, double a1, bool bCounterClockwise = false);
    void addRect(const Rect& rect);
    void addRoundedRect(const Rect& rect, double radius);
    void closePath();
    void fillPath();
    void strokePath();
    // Limits later drawing to the current path (intersected with any earlier clip).
    void clipToPath();

    void fillRect(const Rect& rect);
    void clearRect(const Rect& rect);
    void clipToRect(const Rect& rect);
    // Fills the current clip from start (colour c0) to end (colour c1); colours beyond the ends
    // hold the end colours.
    void drawLinearGradient(Point start, const Colour& c0, Point end, const Colour& c1);

    // Draws the picture into rect; alpha 0..1.
    void drawImage(const Image& image, const Rect& rect, ImageFit fit = ImageFit::Stretch, double alpha = 1.0);

    // Draws text laid out in rect's width with the fill colour; the lines start at rect's top.
    // Returns the size drawn.
    Size drawText(std::string_view text, const Rect& rect, const Font& font, LineBreakMode mode = LineBreakMode::WordWrap,
                  TextAlignment alignment = TextAlignment::Left, int maxLines = 0);
    void drawTextLayout(const TextLayout& layout, const Rect& rect, const Font& font, TextAlignment alignment);

private:
    void setSource(const Colour& colour);

    cairo_t* m_pCairo;  // borrowed
    Colour m_fill = Colour::black();
    Colour m_stroke = Colour::black();
};

} // namespace platform::ui
