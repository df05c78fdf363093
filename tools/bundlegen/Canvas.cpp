// Drawing on the stand-in art's RGBA pictures.
#include "Canvas.h"

#include <algorithm>
#include <cmath>

namespace {

// Clamping comes before the added half, so the cast rounds to nearest and cannot overflow: 300
// becomes 255, then 255.5, which truncates to 255.
uint8_t clampByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f); }

} // namespace

Rgba shade(Rgba c, float f)
{
    if (f <= 1.0f)
        return Rgba{clampByte(c.r * f), clampByte(c.g * f), clampByte(c.b * f), c.a};
    // Above 1 the excess is the share of the way to white, so a channel of 100 with f = 1.25 gives
    // 100 + 155 * 0.25 = 138.75, stored as 139. From f = 2 on the result is plain white.
    const float t = std::min(f - 1.0f, 1.0f);
    return Rgba{clampByte(c.r + (255 - c.r) * t), clampByte(c.g + (255 - c.g) * t), clampByte(c.b + (255 - c.b) * t), c.a};
}

// Interpolates alpha like the colours, without weighting them by it. t is not limited here; only
// the resulting channels are clamped.
Rgba mix(Rgba a, Rgba b, float t)
{
    return Rgba{clampByte(a.r + (b.r - a.r) * t), clampByte(a.g + (b.g - a.g) * t), clampByte(a.b + (b.b - a.b) * t),
                clampByte(a.a + (b.a - a.a) * t)};
}

// The sizes must not be negative, since the casts to size_t would turn them into huge values.
Canvas::Canvas(int nWidth, int nHeight, Rgba fill)
    : m_nWidth(nWidth), m_nHeight(nHeight), m_Clip{0, 0, nWidth, nHeight},
      m_Pixels(static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight) * 4)
{
    for (size_t i = 0; i < m_Pixels.size(); i += 4) {
        m_Pixels[i] = fill.r;
        m_Pixels[i + 1] = fill.g;
        m_Pixels[i + 2] = fill.b;
        m_Pixels[i + 3] = fill.a;
    }
}

// Reads anywhere in the picture whatever the clip is; outside it the answer is a transparent
// pixel, so callers may read past the edges.
Rgba Canvas::get(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight)
        return Rgba{0, 0, 0, 0};
    const uint8_t* p = &m_Pixels[(static_cast<size_t>(y) * m_nWidth + x) * 4];
    return Rgba{p[0], p[1], p[2], p[3]};
}

// Stores only the part of the box inside the picture. set and blend index the pixels after testing
// nothing but the clip, so it must never reach outside. On a picture 48 wide, x = 40 with w = 20
// leaves a width of 8; a box wholly outside leaves a size of 0 and nothing is drawn.
void Canvas::setClip(const Box& clip)
{
    const int x0 = std::max(0, clip.x), y0 = std::max(0, clip.y);
    const int x1 = std::min(m_nWidth, clip.right()), y1 = std::min(m_nHeight, clip.bottom());
    m_Clip = Box{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

void Canvas::resetClip() { m_Clip = Box{0, 0, m_nWidth, m_nHeight}; }

bool Canvas::inClip(int x, int y) const
{
    return x >= m_Clip.x && y >= m_Clip.y && x < m_Clip.right() && y < m_Clip.bottom();
}

void Canvas::set(int x, int y, Rgba c)
{
    if (!inClip(x, y))
        return;
    uint8_t* p = &m_Pixels[(static_cast<size_t>(y) * m_nWidth + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

void Canvas::blend(int x, int y, Rgba c)
{
    if (!inClip(x, y) || c.a == 0)
        return;
    uint8_t* p = &m_Pixels[(static_cast<size_t>(y) * m_nWidth + x) * 4];
    // With an opaque source or an empty target the result is the source itself. The larger alpha
    // is right for both: 255 in the first case, c.a in the second.
    if (c.a == 255 || p[3] == 0) {
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = std::max(p[3], c.a);
        return;
    }
    // "Over" with straight alpha.
    const float sa = c.a / 255.0f, da = p[3] / 255.0f;
    // Cannot be 0, because a source alpha of 0 has already returned, so the division below is
    // sound. Alpha 128 over alpha 128 gives about 0.502 + 0.502 * 0.498 = 0.752, stored as 192.
    const float oa = sa + da * (1.0f - sa);
    const auto channel = [&](uint8_t s, uint8_t d) { return clampByte((s * sa + d * da * (1.0f - sa)) / oa); };
    p[0] = channel(c.r, p[0]);
    p[1] = channel(c.g, p[1]);
    p[2] = channel(c.b, p[2]);
    p[3] = clampByte(oa * 255.0f);
}

void Canvas::fillRect(int x, int y, int w, int h, Rgba c)
{
    // Limiting the loops to the clip keeps oversized rectangles cheap; a width or height of 0 or
    // less draws nothing.
    for (int j = std::max(y, m_Clip.y); j < std::min(y + h, m_Clip.bottom()); ++j)
        for (int i = std::max(x, m_Clip.x); i < std::min(x + w, m_Clip.right()); ++i)
            blend(i, j, c);
}

void Canvas::clearRect(int x, int y, int w, int h)
{
    // Uses set because blend ignores a colour with alpha 0.
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            set(i, j, rgb(0, 0, 0, 0));
}

void Canvas::frameRect(int x, int y, int w, int h, int nThick, Rgba c)
{
    fillRect(x, y, w, nThick, c);
    fillRect(x, y + h - nThick, w, nThick, c);
    // The sides leave out the rows of the top and bottom bars, so a translucent colour is not
    // blended twice in the corners.
    fillRect(x, y + nThick, nThick, h - 2 * nThick, c);
    fillRect(x + w - nThick, y + nThick, nThick, h - 2 * nThick, c);
}

void Canvas::gradientRect(int x, int y, int w, int h, Rgba top, Rgba bottom)
{
    // Dividing by h - 1 makes the last row exactly the bottom colour; a single row takes the top
    // colour instead of dividing by 0.
    for (int j = 0; j < h; ++j)
        fillRect(x, y + j, w, 1, mix(top, bottom, h > 1 ? static_cast<float>(j) / (h - 1) : 0.0f));
}

void Canvas::panel(int x, int y, int w, int h, Rgba body, Rgba border, int nBorder, int nRadius)
{
    nRadius = std::min({nRadius, w / 2, h / 2});
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            // Distance outside the rounded corner's circle, if in a corner square.
            float fOut = 0.0f;
            // (cx, cy) is the nearest point of the area inset by the radius. In a corner that is
            // the circle's centre, along a side the distance is straight across, and inside it is
            // 0.
            const int cx = i < nRadius ? nRadius : (i >= w - nRadius ? w - 1 - nRadius : i);
            const int cy = j < nRadius ? nRadius : (j >= h - nRadius ? h - 1 - nRadius : j);
            const float d = std::hypot(static_cast<float>(i - cx), static_cast<float>(j - cy));
            // With radius 8 and border 2, pixel (0, 0) is 11.3 from the centre and skipped, (3, 3)
            // is 7.1 away and lies in the border, and (4, 4) is 5.7 away and belongs to the body.
            if (d > nRadius + 0.5f)
                continue;
            fOut = nRadius > 0 && (cx != i || cy != j) ? d - (nRadius - nBorder) : 0.0f;
            const int nEdge = std::min({i, j, w - 1 - i, h - 1 - j});
            const bool bBorder = nEdge < nBorder || fOut > 0.0f;
            const float t = h > 1 ? static_cast<float>(j) / (h - 1) : 0.0f;
            // A body with alpha 0 leaves the pixels inside the border as they were, since shade
            // and mix keep the alpha and blend skips it.
            blend(x + i, y + j, bBorder ? border : mix(shade(body, 1.25f), shade(body, 0.8f), t));
        }
    }
}

void Canvas::fillEllipse(float cx, float cy, float rx, float ry, Rgba c)
{
    if (rx <= 0 || ry <= 0)
        return;
    const int x0 = static_cast<int>(std::floor(cx - rx)), x1 = static_cast<int>(std::ceil(cx + rx));
    const int y0 = static_cast<int>(std::floor(cy - ry)), y1 = static_cast<int>(std::ceil(cy + ry));
    for (int j = y0; j <= y1; ++j)
        for (int i = x0; i <= x1; ++i) {
            // Tests the pixel's centre, so edges are hard, without partial alpha.
            const float dx = (i + 0.5f - cx) / rx, dy = (j + 0.5f - cy) / ry;
            if (dx * dx + dy * dy <= 1.0f)
                blend(i, j, c);
        }
}

void Canvas::ring(float cx, float cy, float r, float fThick, Rgba c)
{
    const int x0 = static_cast<int>(std::floor(cx - r - 1)), x1 = static_cast<int>(std::ceil(cx + r + 1));
    const int y0 = static_cast<int>(std::floor(cy - r - 1)), y1 = static_cast<int>(std::ceil(cy + r + 1));
    for (int j = y0; j <= y1; ++j)
        for (int i = x0; i <= x1; ++i) {
            const float d = std::hypot(i + 0.5f - cx, j + 0.5f - cy);
            // The thickness grows inwards from r: radius 7.5 and thickness 1.5 cover distances 6
            // to 7.5.
            if (d <= r && d >= r - fThick)
                blend(i, j, c);
        }
}

void Canvas::line(float x0, float y0, float x1, float y1, float fWidth, Rgba c)
{
    // At least half a pixel, so that a very thin line does not slip between pixel centres and
    // vanish.
    const float hw = std::max(fWidth * 0.5f, 0.5f);
    const int bx0 = static_cast<int>(std::floor(std::min(x0, x1) - hw)), bx1 = static_cast<int>(std::ceil(std::max(x0, x1) + hw));
    const int by0 = static_cast<int>(std::floor(std::min(y0, y1) - hw)), by1 = static_cast<int>(std::ceil(std::max(y0, y1) + hw));
    const float dx = x1 - x0, dy = y1 - y0;
    const float len2 = dx * dx + dy * dy;
    for (int j = std::max(by0, m_Clip.y); j <= std::min(by1, m_Clip.bottom() - 1); ++j)
        for (int i = std::max(bx0, m_Clip.x); i <= std::min(bx1, m_Clip.right() - 1); ++i) {
            const float px = i + 0.5f, py = j + 0.5f;
            float t = len2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / len2 : 0.0f;
            // Clamping to the segment measures pixels beyond an end from that end point, which
            // makes the ends round. A line of zero length becomes a dot.
            t = std::clamp(t, 0.0f, 1.0f);
            const float ex = px - (x0 + t * dx), ey = py - (y0 + t * dy);
            if (ex * ex + ey * ey <= hw * hw)
                blend(i, j, c);
        }
}

void Canvas::polygon(const std::vector<float>& points, Rgba c)
{
    const size_t n = points.size() / 2;
    if (n < 3)
        return;
    float fMinY = points[1], fMaxY = points[1];
    for (size_t k = 0; k < n; ++k) {
        fMinY = std::min(fMinY, points[2 * k + 1]);
        fMaxY = std::max(fMaxY, points[2 * k + 1]);
    }
    std::vector<float> crossings;
    for (int j = static_cast<int>(std::floor(fMinY)); j <= static_cast<int>(std::ceil(fMaxY)); ++j) {
        const float py = j + 0.5f;
        crossings.clear();
        for (size_t k = 0; k < n; ++k) {
            const float ax = points[2 * k], ay = points[2 * k + 1];
            const float bx = points[2 * ((k + 1) % n)], by = points[2 * ((k + 1) % n) + 1];
            // Each edge includes its upper end and excludes its lower one, so a vertex on the
            // row's centre is not counted twice where the outline passes through. Level edges
            // never match, so by - ay is not 0.
            if ((ay <= py && by > py) || (by <= py && ay > py))
                crossings.push_back(ax + (py - ay) * (bx - ax) / (by - ay));
        }
        std::sort(crossings.begin(), crossings.end());
        // Fills between pairs of sorted crossings, taking centres from the left one up to but not
        // including the right one. Crossings 2.3 and 5.5 fill pixels 2 to 4, so shapes sharing an
        // edge do not both draw it.
        for (size_t k = 0; k + 1 < crossings.size(); k += 2)
            for (int i = static_cast<int>(std::ceil(crossings[k] - 0.5f)); i < static_cast<int>(std::ceil(crossings[k + 1] - 0.5f)); ++i)
                blend(i, j, c);
    }
}

void Canvas::speckle(const Box& box, int nCount, Rgba a, Rgba b, uint32_t nSeed)
{
    Dice dice(nSeed);
    for (int k = 0; k < nCount; ++k) {
        // The order of the dice calls is part of the result: x, y, colour, then the one-in-three
        // second pixel. Changing it changes the picture for the same seed.
        const int x = box.x + dice.below(std::max(1, box.w));
        const int y = box.y + dice.below(std::max(1, box.h));
        const Rgba c = mix(a, b, dice.unit());
        blend(x, y, c);
        if (dice.below(3) == 0)
            blend(x + 1, y, c);
    }
}

void Canvas::paste(const Canvas& source, int x, int y)
{
    // Transparent source pixels overwrite too, and the clip of this picture applies.
    for (int j = 0; j < source.height(); ++j)
        for (int i = 0; i < source.width(); ++i)
            set(x + i, y + j, source.get(i, j));
}

int Canvas::countVisible(const Box& box) const
{
    int n = 0;
    // Bounded by the picture, not by the clip.
    for (int j = std::max(0, box.y); j < std::min(m_nHeight, box.bottom()); ++j)
        for (int i = std::max(0, box.x); i < std::min(m_nWidth, box.right()); ++i)
            n += m_Pixels[(static_cast<size_t>(j) * m_nWidth + i) * 4 + 3] > 0 ? 1 : 0;
    return n;
}
