// The drawing context of self-drawing views, on Cairo.
#include "ui/GraphicsContext.h"

#include "ui/Font.h"
#include "ui/Image.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::ui {

// The state saved here is popped by the destructor, so each save() made through this object needs
// its restore() before the object goes; otherwise the destructor pops the wrong state.
GraphicsContext::GraphicsContext(cairo_t* cr) : m_pCairo(cr)
{
    cairo_save(m_pCairo);
}

GraphicsContext::~GraphicsContext()
{
    cairo_restore(m_pCairo);
}

// Cairo's state holds the clip, transform, line width and source, but not the path. The fill and
// stroke colours live in this object, so restore() does not bring them back.
void GraphicsContext::save()
{
    cairo_save(m_pCairo);
}

void GraphicsContext::restore()
{
    cairo_restore(m_pCairo);
}

// Cairo transforms points as they are added, so a path already begun stays where it is and only
// later points move.
void GraphicsContext::translate(double dx, double dy)
{
    cairo_translate(m_pCairo, dx, dy);
}

void GraphicsContext::setLineWidth(double width)
{
    cairo_set_line_width(m_pCairo, width);
}

// Cairo has one source for fills and strokes alike, so the colour wanted is set just before each
// drawing call.
void GraphicsContext::setSource(const Colour& colour)
{
    cairo_set_source_rgba(m_pCairo, colour.r, colour.g, colour.b, colour.a);
}

void GraphicsContext::beginPath()
{
    cairo_new_path(m_pCairo);
}

void GraphicsContext::moveTo(Point p)
{
    cairo_move_to(m_pCairo, p.x, p.y);
}

void GraphicsContext::lineTo(Point p)
{
    cairo_line_to(m_pCairo, p.x, p.y);
}

// Cairo draws a straight line from the current point, if there is one, to the arc's start. It adds
// full turns to the end angle until the direction fits: from 0 to -pi/2 clockwise sweeps three
// quarters of a turn.
void GraphicsContext::addArc(Point centre, double radius, double a0, double a1, bool bCounterClockwise)
{
    if (bCounterClockwise)
        cairo_arc_negative(m_pCairo, centre.x, centre.y, radius, a0, a1);
    else
        cairo_arc(m_pCairo, centre.x, centre.y, radius, a0, a1);
}

void GraphicsContext::addRect(const Rect& rect)
{
    cairo_rectangle(m_pCairo, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
}

void GraphicsContext::addRoundedRect(const Rect& rect, double radius)
{
    const Rect r = rect.standardized();
    // Half the shorter side is the largest radius that fits: 40 by 10 with radius 8 gets 5 and
    // round ends. The rectangle is standardized first because a negative upper bound would break
    // std::clamp.
    radius = std::clamp(radius, 0.0, std::min(r.size.width, r.size.height) / 2.0);
    constexpr double pi = std::numbers::pi;
    // Without a new sub-path, Cairo would join the current point to the first arc. The four arcs
    // run clockwise from the top right, and Cairo's joining lines between them make the straight
    // sides.
    cairo_new_sub_path(m_pCairo);
    cairo_arc(m_pCairo, r.maxX() - radius, r.minY() + radius, radius, -pi / 2, 0);
    cairo_arc(m_pCairo, r.maxX() - radius, r.maxY() - radius, radius, 0, pi / 2);
    cairo_arc(m_pCairo, r.minX() + radius, r.maxY() - radius, radius, pi / 2, pi);
    cairo_arc(m_pCairo, r.minX() + radius, r.minY() + radius, radius, pi, 3 * pi / 2);
    cairo_close_path(m_pCairo);
}

void GraphicsContext::closePath()
{
    cairo_close_path(m_pCairo);
}

void GraphicsContext::fillPath()
{
    setSource(m_fill);
    // Filling consumes the path, as stroking and clipping do, so a shape to be both filled and
    // stroked is built twice.
    cairo_fill(m_pCairo);
}

void GraphicsContext::strokePath()
{
    setSource(m_stroke);
    cairo_stroke(m_pCairo);
}

// A clip can only shrink; restore() to a state saved before it is how the wider one comes back.
void GraphicsContext::clipToPath()
{
    cairo_clip(m_pCairo);
}

// Any path under construction is dropped, as it is by clearRect and clipToRect.
void GraphicsContext::fillRect(const Rect& rect)
{
    cairo_new_path(m_pCairo);
    addRect(rect);
    fillPath();
}

void GraphicsContext::clearRect(const Rect& rect)
{
    cairo_save(m_pCairo);
    // CLEAR leaves the pixels fully transparent whatever the source colour; the save and restore
    // around it keep the operator from reaching later drawing.
    cairo_set_operator(m_pCairo, CAIRO_OPERATOR_CLEAR);
    cairo_new_path(m_pCairo);
    addRect(rect);
    cairo_fill(m_pCairo);
    cairo_restore(m_pCairo);
}

void GraphicsContext::clipToRect(const Rect& rect)
{
    cairo_new_path(m_pCairo);
    addRect(rect);
    cairo_clip(m_pCairo);
}

void GraphicsContext::drawLinearGradient(Point start, const Colour& c0, Point end, const Colour& c1)
{
    cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    cairo_pattern_add_color_stop_rgba(pattern, 0.0, c0.r, c0.g, c0.b, c0.a);
    cairo_pattern_add_color_stop_rgba(pattern, 1.0, c1.r, c1.g, c1.b, c1.a);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_source(m_pCairo, pattern);
    // The paint covers the whole clip, not just the stretch between start and end, so callers clip
    // first to limit it.
    cairo_paint(m_pCairo);
    // The context holds its own reference to the pattern, so this releases just the one made here.
    cairo_pattern_destroy(pattern);
}

namespace {

// Draws the source rectangle (sx, sy, sw, sh) of the picture into (dx, dy, dw, dh). The piece is
// copied out first so that a scaled piece repeats its own edge pixels, never a neighbour's.
void drawPiece(cairo_t* cr, cairo_surface_t* surface, double sx, double sy, double sw, double sh, double dx, double dy,
               double dw, double dh, double alpha)
{
    // Empty pieces are normal, such as a middle column squeezed to nothing; returning also keeps
    // the scale below from dividing by zero or becoming zero.
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return;
    const bool bScaled = dw != sw || dh != sh;
    cairo_surface_t* piece = surface;
    // Drawn unscaled, the picture itself is the source, shifted so that its pixel (sx, sy) lands
    // on the destination's corner.
    double ox = -sx, oy = -sy;
    if (bScaled) {
        piece = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(sw), static_cast<int>(sh));
        cairo_t* copy = cairo_create(piece);
        cairo_set_operator(copy, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(copy, surface, -sx, -sy);
        cairo_paint(copy);
        cairo_destroy(copy);
        ox = 0;
        oy = 0;
    }
    cairo_save(cr);
    // The clip is set in the caller's coordinates before they are moved and scaled. Without it the
    // paint would spread the padded edge pixels over everything around the piece.
    cairo_rectangle(cr, dx, dy, dw, dh);
    cairo_clip(cr);
    cairo_translate(cr, dx, dy);
    cairo_scale(cr, dw / sw, dh / sh);
    // Cairo fixes a source to the transform in force when it is set, so this has to follow the
    // translate and scale.
    cairo_set_source_surface(cr, piece, ox, oy);
    cairo_pattern_t* source = cairo_get_source(cr);
    cairo_pattern_set_extend(source, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(source, bScaled ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
    // Only the scaled copy is owned here; the picture's surface is borrowed.
    if (piece != surface)
        cairo_surface_destroy(piece);
}

} // namespace

void GraphicsContext::drawImage(const Image& image, const Rect& rect, ImageFit fit, double alpha)
{
    cairo_surface_t* surface = image.surface();
    if (surface == nullptr)
        return;
    const double w = image.width();
    const double h = image.height();
    const Rect r = rect.standardized();
    if (fit == ImageFit::Centre) {
        // Whole coordinates keep the picture's pixels on the grid when the transform does too. A
        // picture larger than the rectangle overhangs it, as nothing is clipped to it.
        const double x = std::round(r.midX() - w / 2);
        const double y = std::round(r.midY() - h / 2);
        drawPiece(m_pCairo, surface, 0, 0, w, h, x, y, w, h, alpha);
        return;
    }
    if (fit == ImageFit::Tile) {
        cairo_save(m_pCairo);
        cairo_rectangle(m_pCairo, r.origin.x, r.origin.y, r.size.width, r.size.height);
        cairo_clip(m_pCairo);
        // The pattern starts at the rectangle's corner and repeats from there, and the clip cuts
        // the tiles at the right and bottom edges.
        cairo_set_source_surface(m_pCairo, surface, r.origin.x, r.origin.y);
        cairo_pattern_set_extend(cairo_get_source(m_pCairo), CAIRO_EXTEND_REPEAT);
        cairo_paint_with_alpha(m_pCairo, alpha);
        cairo_restore(m_pCairo);
        return;
    }
    const int L = image.leftCapWidth();
    const int T = image.topCapHeight();
    if (L == 0 && T == 0) {
        drawPiece(m_pCairo, surface, 0, 0, w, h, r.origin.x, r.origin.y, r.size.width, r.size.height, alpha);
        return;
    }
    // Three columns and three rows: caps at their own size, the one middle column or row
    // stretched. A zero cap stretches the whole of that direction.
    struct Span {
        double src, srcLen, dst, dstLen;
    };
    // Splits one direction into cap, a single stretched pixel and tail, and returns the number of
    // spans filled. With cap 10, length 21 and 100 to cover, the tail is 10 and the pixel at 10
    // stretches over 80. With 15 to cover, k is 0.75, both ends shrink to 7.5 and the middle
    // vanishes.
    auto spans = [](int cap, double len, double dst, double dstLen, Span out[3]) -> int {
        if (cap == 0) {
            out[0] = {0, len, dst, dstLen};
            return 1;
        }
        const double tail = len - cap - 1;
        // A rectangle smaller than the caps squeezes them in proportion.
        const double fixed = cap + tail;
        const double k = dstLen < fixed ? dstLen / fixed : 1.0;
        const double capDst = cap * k;
        const double tailDst = tail * k;
        out[0] = {0, static_cast<double>(cap), dst, capDst};
        out[1] = {static_cast<double>(cap), 1, dst + capDst, std::max(0.0, dstLen - capDst - tailDst)};
        out[2] = {static_cast<double>(cap + 1), tail, dst + dstLen - tailDst, tailDst};
        return 3;
    };
    Span cols[3];
    Span rows[3];
    const int nCols = spans(L, w, r.origin.x, r.size.width, cols);
    const int nRows = spans(T, h, r.origin.y, r.size.height, rows);
    // Up to nine pieces are drawn side by side; with a cap in one direction only, there are three.
    for (int j = 0; j < nRows; ++j)
        for (int i = 0; i < nCols; ++i)
            drawPiece(m_pCairo, surface, cols[i].src, rows[j].src, cols[i].srcLen, rows[j].srcLen, cols[i].dst,
                      rows[j].dst, cols[i].dstLen, rows[j].dstLen, alpha);
}

// Only the rectangle's width shapes the layout. Its height neither limits nor clips the lines, so
// the size returned may be taller than the rectangle.
Size GraphicsContext::drawText(std::string_view text, const Rect& rect, const Font& font, LineBreakMode mode,
                               TextAlignment alignment, int maxLines)
{
    const TextLayout layout = layoutText(text, font, rect.size.width, mode, maxLines);
    drawTextLayout(layout, rect, font, alignment);
    return layout.size;
}

// The font should be the one the layout was made with, since line widths, offsets and the ascent
// come from the layout while the glyphs come from the font.
void GraphicsContext::drawTextLayout(const TextLayout& layout, const Rect& rect, const Font& font, TextAlignment alignment)
{
    cairo_save(m_pCairo);
    setSource(m_fill);
    double y = rect.origin.y;
    for (const TextLine& line : layout.lines) {
        double x = rect.origin.x;
        // With an infinite width there is no middle or right edge to align to, so the lines stay
        // at the left.
        if (std::isfinite(rect.size.width)) {
            if (alignment == TextAlignment::Center)
                x += std::floor((rect.size.width - line.width) / 2.0);
            else if (alignment == TextAlignment::Right)
                x += rect.size.width - line.width;
        }
        // Cairo places text by its baseline, hence the ascent added to the line's top. The offset
        // moves the pen right so that ink reaching left of it stays inside. Rounding happens per
        // line while y keeps its fraction, so errors do not add up.
        cairo_move_to(m_pCairo, std::round(x) + line.offset, std::round(y + layout.ascent));
        font.showText(m_pCairo, line.text);
        y += layout.lineHeight;
    }
    cairo_restore(m_pCairo);
}

} // namespace platform::ui
