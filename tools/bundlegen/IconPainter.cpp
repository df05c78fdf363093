// Icons as polygons, lines and circles in a unit square scaled to the box.
#include "IconPainter.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

using SpriteCatalogue::Glyph;

namespace {

// Draws each button or badge glyph as a stack of flat shapes, later ones covering earlier ones, so
// the order of calls within a glyph matters. The entry point fits the largest centred square into
// the box, and glyph coordinates are fractions of that square, with v growing downwards. The
// square's helpers turn them into pixels, add dark rims and keep thin strokes visible at small
// sizes. The star and the coin work from a box directly, so they can be drawn alone or as part of
// a glyph. No state is kept between calls; the canvas is the only thing changed.
constexpr float kPi = 3.14159265f;
// The rim colour of the glyphs built from the square's helpers. The star and the coin carry their
// own darker edges, so changing this leaves them as they are.
const Rgba kOutline = rgb(35, 22, 12);

// A square of side s centred in the box; points given in 0..1 of it.
struct Square {
    // A borrowed reference: the square must not outlive the canvas it draws on.
    Canvas& c;
    // Top left corner and side in canvas pixels, kept as floats so that centring does not lose
    // half pixels.
    float x0, y0, s;

    float X(float u) const { return x0 + u * s; }
    float Y(float v) const { return y0 + v * s; }
    // Takes u, v pairs in one flat list. The loop steps by two until it meets the end exactly, so
    // the list must hold an even number of values.
    void poly(std::initializer_list<float> uv, Rgba col) const
    {
        std::vector<float> pts;
        for (auto it = uv.begin(); it != uv.end(); it += 2) {
            pts.push_back(X(*it));
            pts.push_back(Y(*(it + 1)));
        }
        c.polygon(pts, col);
    }
    // The polygon with a dark rim: drawn grown about its centre first.
    void outlined(std::initializer_list<float> uv, Rgba col) const
    {
        // The centre is the mean of the corners, not of the area, so extra points on one side pull
        // it that way and make the rim uneven.
        float cu = 0, cv = 0;
        int n = 0;
        for (auto it = uv.begin(); it != uv.end(); it += 2, ++n) {
            cu += *it;
            cv += *(it + 1);
        }
        cu /= n;
        cv /= n;
        std::vector<float> grown, pts;
        // Growth is 8.8 / s, capped at a quarter: a side of 88 gives 1.1, and below about 35
        // pixels the cap of 1.25 takes over. Corners move in proportion to their distance from the
        // centre, so the rim is thicker at far corners: one 0.3 away at side 88 moves out about
        // 2.6 pixels.
        const float k = 1.0f + 2.2f / s * 4.0f;
        for (auto it = uv.begin(); it != uv.end(); it += 2) {
            grown.push_back(X(cu + (*it - cu) * std::min(k, 1.25f)));
            grown.push_back(Y(cv + (*(it + 1) - cv) * std::min(k, 1.25f)));
            pts.push_back(X(*it));
            pts.push_back(Y(*(it + 1)));
        }
        c.polygon(grown, kOutline);
        c.polygon(pts, col);
    }
    void line(float u0, float v0, float u1, float v1, float w, Rgba col) const
    {
        // Widths are fractions of the side, but at least one pixel is drawn so that details
        // survive in small boxes.
        c.line(X(u0), Y(v0), X(u1), Y(v1), std::max(1.0f, w * s), col);
    }
    void inkLine(float u0, float v0, float u1, float v1, float w, Rgba col) const
    {
        // The extra 0.08 leaves 0.04 of rim on each side, matching the inked disc. In tiny boxes
        // both widths can reach the one-pixel floor: at side 5 and width 0.12 both strokes are 1
        // pixel and the rim disappears.
        line(u0, v0, u1, v1, w + 0.08f, kOutline);
        line(u0, v0, u1, v1, w, col);
    }
    // Two inked strokes that meet or cross; the first's ink goes on again over the second's rim.
    void inkStrokes(float u0, float v0, float u1, float v1, float u2, float v2, float u3, float v3, float w, Rgba col) const
    {
        inkLine(u0, v0, u1, v1, w, col);
        inkLine(u2, v2, u3, v3, w, col);
        // Colour only, without ink: a full inked line here would cut a dark rim across the second
        // stroke instead.
        line(u0, v0, u1, v1, w, col);
    }
    void disc(float u, float v, float r, Rgba col) const { c.fillCircle(X(u), Y(v), std::max(0.8f, r * s), col); }
    void inkDisc(float u, float v, float r, Rgba col) const
    {
        disc(u, v, r + 0.04f, kOutline);
        disc(u, v, r, col);
    }
    // Only the thickness has a floor; the radius scales freely.
    void ring(float u, float v, float r, float w, Rgba col) const { c.ring(X(u), Y(v), r * s, std::max(1.0f, w * s), col); }
};

void arrowLeft(const Square& q, Rgba ink)
{
    // Starts at the tip and runs round the head and shaft. The next glyph is this list with u
    // replaced by 1 - u, so change both together.
    q.outlined({0.08f, 0.5f, 0.5f, 0.12f, 0.5f, 0.34f, 0.92f, 0.34f, 0.92f, 0.66f, 0.5f, 0.66f, 0.5f, 0.88f}, ink);
}

} // namespace

void IconPainter::star(Canvas& canvas, const Box& b, Rgba colour)
{
    std::vector<float> outer, inner;
    // The centre sits slightly low because the bottom points reach down only about 0.81 of the
    // radius. In a 100 x 100 box the radius is 49 and the centre is at 54, so the star spans about
    // 5 to 94.
    const float cx = b.x + b.w / 2.0f, cy = b.y + b.h / 2.0f + std::min(b.w, b.h) * 0.04f;
    const float r = std::min(b.w, b.h) * 0.49f;
    for (int k = 0; k < 10; ++k) {
        // Ten corners 36 degrees apart, starting straight up; even ones are tips, odd ones the
        // notches at 0.45 of the radius.
        const float a = -kPi / 2 + k * kPi / 5, rr = k % 2 ? r * 0.45f : r;
        outer.push_back(cx + rr * std::cos(a));
        outer.push_back(cy + rr * std::sin(a));
        // The inner star is pulled in by the same distance at tips and notches, at least one
        // pixel, which leaves the darker shade showing as an edge.
        inner.push_back(cx + (rr - std::max(1.0f, r * 0.12f)) * std::cos(a));
        inner.push_back(cy + (rr - std::max(1.0f, r * 0.12f)) * std::sin(a));
    }
    canvas.polygon(outer, shade(colour, 0.55f));
    canvas.polygon(inner, colour);
}

void IconPainter::coin(Canvas& canvas, const Box& b)
{
    const float cx = b.x + b.w / 2.0f, cy = b.y + b.h / 2.0f, r = std::min(b.w, b.h) * 0.46f;
    canvas.fillCircle(cx, cy, r, rgb(150, 100, 20));
    canvas.fillCircle(cx, cy, r * 0.86f, rgb(250, 205, 60));
    // The highlight is shifted up and left, yet stays inside the face: its farthest reach is about
    // 0.69 of the radius against 0.86.
    canvas.fillCircle(cx - r * 0.1f, cy - r * 0.1f, r * 0.55f, rgb(255, 230, 120));
    canvas.ring(cx, cy, r * 0.62f, std::max(1.0f, r * 0.1f), rgb(200, 145, 30));
}

void IconPainter::draw(Canvas& canvas, const Box& b, Glyph glyph, Rgba ink)
{
    const float s = static_cast<float>(std::min(b.w, b.h));
    // A 40 x 20 box at the origin gives side 20 and corner (10, 0).
    const Square q{canvas, b.x + (b.w - s) / 2.0f, b.y + (b.h - s) / 2.0f, s};
    switch (glyph) {
    case SpriteCatalogue::GLYPH_BACK: // a U-turn arrow: back the way one came
        // Both strokes start at the upper right corner; the arrowhead comes afterwards to cover
        // the bar's left end.
        q.inkStrokes(0.78f, 0.3f, 0.78f, 0.58f, 0.78f, 0.3f, 0.4f, 0.3f, 0.12f, ink);
        q.outlined({0.1f, 0.3f, 0.42f, 0.06f, 0.42f, 0.54f}, ink);
        break;
    case SpriteCatalogue::GLYPH_CLOSE:
        q.inkStrokes(0.22f, 0.22f, 0.78f, 0.78f, 0.78f, 0.22f, 0.22f, 0.78f, 0.14f, ink);
        break;
    case SpriteCatalogue::GLYPH_OPTIONS: // a gear
        // The spokes run from the centre past this dark disc, and the smaller ink disc then hides
        // their crossing, leaving eight teeth with dark gaps between them.
        q.disc(0.5f, 0.5f, 0.36f, kOutline);
        for (int k = 0; k < 8; ++k)
            q.line(0.5f, 0.5f, 0.5f + 0.4f * std::cos(k * kPi / 4), 0.5f + 0.4f * std::sin(k * kPi / 4), 0.13f, ink);
        q.disc(0.5f, 0.5f, 0.3f, ink);
        q.disc(0.5f, 0.5f, 0.12f, kOutline);
        break;
    case SpriteCatalogue::GLYPH_HERO: // a knight's helmet with a plume
        // The plume goes first so that the helmet covers its root.
        q.inkLine(0.5f, 0.2f, 0.72f, 0.08f, 0.1f, rgb(210, 40, 40));
        q.inkDisc(0.5f, 0.48f, 0.28f, ink);
        // As wide as the disc at its middle (0.5 plus and minus 0.28), and without a rim, so dome
        // and jaw join with no dark seam.
        q.poly({0.22f, 0.48f, 0.78f, 0.48f, 0.74f, 0.86f, 0.26f, 0.86f}, ink);
        q.line(0.24f, 0.86f, 0.76f, 0.86f, 0.05f, kOutline);
        q.line(0.3f, 0.52f, 0.7f, 0.52f, 0.07f, kOutline); // the eye slit
        q.line(0.5f, 0.52f, 0.5f, 0.8f, 0.06f, kOutline);  // the nose guard
        break;
    case SpriteCatalogue::GLYPH_SKILLS:
        star(canvas, Box{b.x + b.w / 6, b.y + b.h / 6, b.w * 2 / 3, b.h * 2 / 3}, ink);
        break;
    case SpriteCatalogue::GLYPH_HIGH_SCORES: // a trophy cup
        // The handles come before the bowl, which hides their inner halves.
        q.ring(0.22f, 0.34f, 0.12f, 0.06f, kOutline);
        q.ring(0.78f, 0.34f, 0.12f, 0.06f, kOutline);
        q.outlined({0.24f, 0.14f, 0.76f, 0.14f, 0.7f, 0.46f, 0.56f, 0.58f, 0.44f, 0.58f, 0.3f, 0.46f}, ink);
        q.poly({0.44f, 0.56f, 0.56f, 0.56f, 0.58f, 0.74f, 0.42f, 0.74f}, shade(ink, 0.8f));
        q.outlined({0.28f, 0.74f, 0.72f, 0.74f, 0.72f, 0.88f, 0.28f, 0.88f}, shade(ink, 0.7f));
        break;
    case SpriteCatalogue::GLYPH_LOG_BOOK: // a closed book with a bookmark
        q.outlined({0.2f, 0.14f, 0.8f, 0.14f, 0.8f, 0.86f, 0.2f, 0.86f}, rgb(150, 60, 40));
        q.poly({0.28f, 0.76f, 0.8f, 0.76f, 0.8f, 0.86f, 0.28f, 0.86f}, rgb(245, 235, 205)); // the pages
        q.line(0.27f, 0.14f, 0.27f, 0.86f, 0.05f, kOutline);                                // the spine
        q.poly({0.62f, 0.14f, 0.72f, 0.14f, 0.72f, 0.5f, 0.67f, 0.44f, 0.62f, 0.5f}, ink); // the bookmark
        q.line(0.36f, 0.34f, 0.56f, 0.34f, 0.05f, ink);
        q.line(0.36f, 0.44f, 0.56f, 0.44f, 0.05f, ink);
        break;
    case SpriteCatalogue::GLYPH_DASHBOARD: // two friends side by side
        q.inkDisc(0.34f, 0.34f, 0.13f, rgb(240, 200, 160));
        q.outlined({0.12f, 0.86f, 0.16f, 0.58f, 0.34f, 0.5f, 0.52f, 0.58f, 0.56f, 0.86f}, rgb(70, 130, 220));
        q.inkDisc(0.66f, 0.3f, 0.13f, rgb(240, 200, 160));
        // Drawn last, so this friend stands in front where the bodies overlap, from 0.44 to 0.56.
        q.outlined({0.44f, 0.86f, 0.48f, 0.54f, 0.66f, 0.46f, 0.84f, 0.54f, 0.88f, 0.86f}, ink);
        break;
    case SpriteCatalogue::GLYPH_PAUSE:
        q.outlined({0.26f, 0.2f, 0.42f, 0.2f, 0.42f, 0.8f, 0.26f, 0.8f}, ink);
        q.outlined({0.58f, 0.2f, 0.74f, 0.2f, 0.74f, 0.8f, 0.58f, 0.8f}, ink);
        break;
    case SpriteCatalogue::GLYPH_PLAY: q.outlined({0.3f, 0.18f, 0.8f, 0.5f, 0.3f, 0.82f}, ink); break;
    case SpriteCatalogue::GLYPH_FAST:
    case SpriteCatalogue::GLYPH_FASTER: {
        const Rgba col = glyph == SpriteCatalogue::GLYPH_FASTER ? rgb(255, 240, 120) : ink;
        q.outlined({0.12f, 0.22f, 0.5f, 0.5f, 0.12f, 0.78f}, col);
        q.outlined({0.5f, 0.22f, 0.88f, 0.5f, 0.5f, 0.78f}, col);
        break;
    }
    case SpriteCatalogue::GLYPH_GOLD:
    case SpriteCatalogue::GLYPH_TOKEN:
        // The coin has fixed colours, so the ink passed in has no effect on these two glyphs.
        coin(canvas, Box{b.x + b.w / 2 - static_cast<int>(s) / 2, b.y + b.h / 2 - static_cast<int>(s) / 2, static_cast<int>(s), static_cast<int>(s)});
        if (glyph == SpriteCatalogue::GLYPH_TOKEN) // a crown on the token
            q.poly({0.32f, 0.62f, 0.32f, 0.38f, 0.42f, 0.48f, 0.5f, 0.32f, 0.58f, 0.48f, 0.68f, 0.38f, 0.68f, 0.62f}, rgb(150, 90, 20));
        break;
    case SpriteCatalogue::GLYPH_LIVES: // a heart
        // The whole dark heart is laid down before the red one. Rimming each part in turn would
        // leave dark seams where the discs meet the triangle.
        q.disc(0.34f, 0.38f, 0.2f, kOutline);
        q.disc(0.66f, 0.38f, 0.2f, kOutline);
        q.poly({0.1f, 0.44f, 0.9f, 0.44f, 0.5f, 0.9f}, kOutline);
        q.disc(0.34f, 0.38f, 0.16f, rgb(220, 40, 50));
        q.disc(0.66f, 0.38f, 0.16f, rgb(220, 40, 50));
        q.poly({0.16f, 0.44f, 0.84f, 0.44f, 0.5f, 0.82f}, rgb(220, 40, 50));
        break;
    case SpriteCatalogue::GLYPH_POTION: // a round flask of red potion
        q.outlined({0.4f, 0.1f, 0.6f, 0.1f, 0.6f, 0.4f, 0.4f, 0.4f}, rgb(210, 225, 235));
        q.inkDisc(0.5f, 0.62f, 0.26f, rgb(210, 225, 235));
        // Set lower and smaller than the flask, so clear glass shows above the potion: its top is
        // at 0.45, the flask's at 0.36.
        q.disc(0.5f, 0.66f, 0.21f, rgb(210, 30, 60));
        q.disc(0.42f, 0.58f, 0.05f, rgb(255, 200, 210));
        q.line(0.36f, 0.1f, 0.64f, 0.1f, 0.06f, rgb(120, 80, 40)); // the cork
        break;
    case SpriteCatalogue::GLYPH_SPELL: // a lightning bolt in a blue glow
        q.disc(0.5f, 0.5f, 0.42f, rgb(90, 140, 255, 110));
        q.outlined({0.56f, 0.06f, 0.24f, 0.54f, 0.46f, 0.54f, 0.36f, 0.94f, 0.78f, 0.4f, 0.54f, 0.4f, 0.7f, 0.06f}, rgb(250, 240, 120));
        break;
    case SpriteCatalogue::GLYPH_SELL: // a coin going out of an open hand... a coin and an arrow out
        // The coin's box is cut to whole pixels; the arrow follows because its tail overlaps the
        // coin.
        coin(canvas, Box{static_cast<int>(q.X(0.06f)), static_cast<int>(q.Y(0.3f)), static_cast<int>(s * 0.6f), static_cast<int>(s * 0.6f)});
        q.outlined({0.6f, 0.12f, 0.94f, 0.3f, 0.6f, 0.48f, 0.6f, 0.38f, 0.46f, 0.38f, 0.46f, 0.22f, 0.6f, 0.22f}, rgb(120, 230, 110));
        break;
    case SpriteCatalogue::GLYPH_PREVIOUS: arrowLeft(q, ink); break;
    case SpriteCatalogue::GLYPH_NEXT:
        q.outlined({0.92f, 0.5f, 0.5f, 0.12f, 0.5f, 0.34f, 0.08f, 0.34f, 0.08f, 0.66f, 0.5f, 0.66f, 0.5f, 0.88f}, ink);
        break;
    case SpriteCatalogue::GLYPH_MINUS: q.outlined({0.14f, 0.4f, 0.86f, 0.4f, 0.86f, 0.6f, 0.14f, 0.6f}, ink); break;
    case SpriteCatalogue::GLYPH_PLUS:
        q.outlined({0.14f, 0.4f, 0.86f, 0.4f, 0.86f, 0.6f, 0.14f, 0.6f}, ink);
        q.outlined({0.4f, 0.14f, 0.6f, 0.14f, 0.6f, 0.86f, 0.4f, 0.86f}, ink);
        break;
    case SpriteCatalogue::GLYPH_CHECK:
        q.inkStrokes(0.16f, 0.52f, 0.42f, 0.78f, 0.42f, 0.78f, 0.86f, 0.2f, 0.14f, ink);
        break;
    case SpriteCatalogue::GLYPH_PADLOCK:
        // Two rings of equal radius: the wider dark one leaves 0.03 of rim on both sides of the
        // grey one. The body then covers the shackle from 0.44 down.
        q.ring(0.5f, 0.36f, 0.22f, 0.14f, kOutline);
        q.ring(0.5f, 0.36f, 0.22f, 0.08f, rgb(190, 195, 205));
        q.outlined({0.18f, 0.44f, 0.82f, 0.44f, 0.82f, 0.92f, 0.18f, 0.92f}, ink);
        q.disc(0.5f, 0.62f, 0.07f, kOutline);
        q.line(0.5f, 0.62f, 0.5f, 0.8f, 0.06f, kOutline);
        break;
    case SpriteCatalogue::GLYPH_SWITCH_HERO: // two arrows turning round each other
        q.inkLine(0.2f, 0.36f, 0.7f, 0.36f, 0.1f, ink);
        // The head starts at 0.66, before the shaft ends at 0.7, so it hides the shaft's end. The
        // lower arrow is this one turned half round.
        q.outlined({0.66f, 0.18f, 0.9f, 0.36f, 0.66f, 0.54f}, ink);
        q.inkLine(0.8f, 0.66f, 0.3f, 0.66f, 0.1f, ink);
        q.outlined({0.34f, 0.48f, 0.1f, 0.66f, 0.34f, 0.84f}, ink);
        break;
    // A glyph without a case leaves the canvas untouched.
    default: break;
    }
}
