// Plane geometry of the view toolkit.
#include "ui/Geometry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace platform::ui {

// A negative size moves the origin to the opposite edge before its sign is flipped, so the same
// area stays covered: {10, 0, -4, 5} becomes {6, 0, 4, 5}.
Rect Rect::standardized() const
{
    Rect r = *this;
    if (r.size.width < 0) {
        r.origin.x += r.size.width;
        r.size.width = -r.size.width;
    }
    if (r.size.height < 0) {
        r.origin.y += r.size.height;
        r.size.height = -r.size.height;
    }
    return r;
}

Rect Rect::intersection(const Rect& other) const
{
    const Rect a = standardized();
    const Rect b = other.standardized();
    const double x0 = std::max(a.minX(), b.minX());
    const double y0 = std::max(a.minY(), b.minY());
    const double x1 = std::min(a.maxX(), b.maxX());
    const double y1 = std::min(a.maxY(), b.maxY());
    // Rectangles that merely touch count as apart: x from 0 to 10 against 10 to 15 gives x0 = x1 =
    // 10.
    if (x1 <= x0 || y1 <= y0)
        return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::unionWith(const Rect& other) const
{
    const Rect a = standardized();
    const Rect b = other.standardized();
    // An empty rectangle adds nothing, wherever its origin lies; otherwise a default one would
    // drag the union to (0, 0). When both are empty the result is the other one, standardized.
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    const double x0 = std::min(a.minX(), b.minX());
    const double y0 = std::min(a.minY(), b.minY());
    return {x0, y0, std::max(a.maxX(), b.maxX()) - x0, std::max(a.maxY(), b.maxY()) - y0};
}

Rect Rect::integral() const
{
    const Rect a = standardized();
    const double x0 = std::floor(a.minX());
    const double y0 = std::floor(a.minY());
    // The far edges are rounded up, not the size: {0.5, 0.5, 1, 1} reaches 1.5, so it becomes {0,
    // 0, 2, 2}, where rounding the width alone would cut it off at 1.
    return {x0, y0, std::ceil(a.maxX()) - x0, std::ceil(a.maxY()) - y0};
}

AffineTransform AffineTransform::rotation(double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {c, s, -s, c, 0, 0};
}

// Order matters: scale(2, 2) followed by translation(10, 0) takes x = 3 to 16, while the
// translation followed by the scale takes it to 26.
AffineTransform AffineTransform::concat(const AffineTransform& o) const
{
    return {a * o.a + b * o.c,           a * o.b + b * o.d,
            c * o.a + d * o.c,           c * o.b + d * o.d,
            tx * o.a + ty * o.c + o.tx,  tx * o.b + ty * o.d + o.ty};
}

AffineTransform AffineTransform::inverted() const
{
    const double det = a * d - b * c;
    // The test is for exactly zero, so a tiny determinant is still divided by. A caller that must
    // tell an inverse from the unchanged transform asks isInvertible() first.
    if (det == 0.0)
        return *this;
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The translation is undone through the inverted matrix: with scale 2 and tx 10, ia is 0.5 and
    // the new tx is -5, which takes 16 back to 3.
    return {ia, ib, ic, id, -(tx * ia + ty * ic), -(tx * ib + ty * id)};
}

Rect AffineTransform::applyToRect(const Rect& r) const
{
    const Rect s = r.standardized();
    const Point corners[4] = {apply({s.minX(), s.minY()}), apply({s.maxX(), s.minY()}),
                              apply({s.minX(), s.maxY()}), apply({s.maxX(), s.maxY()})};
    // The box grows from the first corner, not from zero, which would pull the origin into it. All
    // four corners are needed because a turn can make any of them the outermost.
    double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const Point& p : corners) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

namespace {

// The numbers of a text form; nothing unless exactly nCount numbers are found.
std::optional<std::vector<double>> numbers(std::string_view text, size_t nCount)
{
    std::vector<double> values;
    size_t i = 0;
    while (i < text.size()) {
        const char ch = text[i];
        if (ch == ' ' || ch == ',' || ch == '{' || ch == '}' || ch == '\t') {
            ++i;
            continue;
        }
        double value = 0.0;
        const char* begin = text.data() + i;
        const char* end = text.data() + text.size();
        // std::from_chars takes a leading minus but no plus, so the plus is stepped over here.
        if (*begin == '+')
            ++begin;
        auto [ptr, ec] = std::from_chars(begin, end, value);
        // std::from_chars also reads "inf" and "nan"; these are refused, so a parsed value is
        // finite.
        if (ec != std::errc() || !std::isfinite(value))
            return std::nullopt;
        values.push_back(value);
        // Reading goes on right where the number ended, so a separator is not required: "10-20"
        // gives 10 and -20.
        i = static_cast<size_t>(ptr - text.data());
    }
    if (values.size() != nCount)
        return std::nullopt;
    return values;
}

} // namespace

std::optional<Point> parsePoint(std::string_view text)
{
    auto v = numbers(text, 2);
    if (!v)
        return std::nullopt;
    return Point{(*v)[0], (*v)[1]};
}

std::optional<Size> parseSize(std::string_view text)
{
    auto v = numbers(text, 2);
    if (!v)
        return std::nullopt;
    return Size{(*v)[0], (*v)[1]};
}

std::optional<Rect> parseRect(std::string_view text)
{
    auto v = numbers(text, 4);
    if (!v)
        return std::nullopt;
    // Sizes are taken as written, so a negative one stays negative until standardized() is called.
    return Rect{(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
}

std::optional<EdgeInsets> parseEdgeInsets(std::string_view text)
{
    auto v = numbers(text, 4);
    if (!v)
        return std::nullopt;
    return EdgeInsets{(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
}

std::optional<AffineTransform> parseTransform(std::string_view text)
{
    auto v = numbers(text, 6);
    if (!v)
        return std::nullopt;
    return AffineTransform{(*v)[0], (*v)[1], (*v)[2], (*v)[3], (*v)[4], (*v)[5]};
}

std::string toString(const Point& p)
{
    char text[64];
    // %g keeps six significant digits, so 1234567 prints as 1.23457e+06 and reads back slightly
    // changed. Two such numbers fit well within the buffer.
    std::snprintf(text, sizeof text, "{%g, %g}", p.x, p.y);
    return text;
}

std::string toString(const Size& s)
{
    char text[64];
    std::snprintf(text, sizeof text, "{%g, %g}", s.width, s.height);
    return text;
}

std::string toString(const Rect& r)
{
    // The nested braces make a form that parseRect reads, as in {{0, 0}, {320, 480}}.
    return "{" + toString(r.origin) + ", " + toString(r.size) + "}";
}

} // namespace platform::ui
