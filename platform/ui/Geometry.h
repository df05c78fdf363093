// Plane geometry of the view toolkit: points, sizes, rectangles, edge insets and affine
// transforms, all in points (one point is one framebuffer pixel on the handheld's screen).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::ui {

struct Point {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0.0;
    double height = 0.0;
    friend bool operator==(const Size&, const Size&) = default;
};

// An origin and a size; a negative size is normalised by standardized().
struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
    Rect(Point o, Size s) : origin(o), size(s) {}

    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    double midX() const { return origin.x + size.width / 2.0; }
    double midY() const { return origin.y + size.height / 2.0; }
    bool isEmpty() const { return size.width <= 0.0 || size.height <= 0.0; }
    // Half-open: the left and top edges are inside, the right and bottom edges outside.
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    Rect offsetBy(double dx, double dy) const { return {origin.x + dx, origin.y + dy, size.width, size.height}; }
    Rect insetBy(double dx, double dy) const { return {origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy}; }
    Rect standardized() const;
    // The common part; an empty rectangle at the origin when they do not overlap.
    Rect intersection(const Rect& other) const;
    Rect unionWith(const Rect& other) const;
    // The smallest rectangle of whole points holding this one.
    Rect integral() const;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Distances inward from each edge.
struct EdgeInsets {
    double top = 0.0;
    double left = 0.0;
    double bottom = 0.0;
    double right = 0.0;
    Rect apply(const Rect& r) const
    {
        return {r.origin.x + left, r.origin.y + top, r.size.width - left - right, r.size.height - top - bottom};
    }
    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// x' = a x + c y + tx, y' = b x + d y + ty.
struct AffineTransform {
    double a = 1.0, b = 0.0, c = 0.0, d = 1.0, tx = 0.0, ty = 0.0;

    static AffineTransform identity() { return {}; }
    static AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Angle in radians; positive turns x toward y (clockwise on a screen whose y points down).
    static AffineTransform rotation(double angle);

    bool isIdentity() const { return *this == AffineTransform{}; }
    // This transform followed by other.
    AffineTransform concat(const AffineTransform& other) const;
    // The inverse; the transform unchanged when it cannot be inverted.
    AffineTransform inverted() const;
    bool isInvertible() const { return a * d - b * c != 0.0; }
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Size applyToSize(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
    // The axis-aligned box around the transformed rectangle.
    Rect applyToRect(const Rect& r) const;
    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

// Text forms used by interface files: numbers separated by spaces or commas, braces ignored
// ("10 20", "{10, 20}", "{{0, 0}, {320, 480}}"). Nothing when the count or a number is wrong.
std::optional<Point> parsePoint(std::string_view text);
std::optional<Size> parseSize(std::string_view text);
std::optional<Rect> parseRect(std::string_view text);
// top left bottom right
std::optional<EdgeInsets> parseEdgeInsets(std::string_view text);
// a b c d tx ty
std::optional<AffineTransform> parseTransform(std::string_view text);

std::string toString(const Point& p);
std::string toString(const Size& s);
std::string toString(const Rect& r);

} // namespace platform::ui
