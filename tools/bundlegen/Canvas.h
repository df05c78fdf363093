// An 8-bit RGBA picture with the few drawing operations the stand-in art needs. Every operation
// clips to the picture and, where a clip rectangle is set, to that rectangle.
#pragma once

#include <cstdint>
#include <vector>

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

constexpr Rgba rgb(int r, int g, int b, int a = 255)
{
    return Rgba{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), static_cast<uint8_t>(a)};
}

// The colour scaled towards black (f < 1) or white (f > 1); alpha kept.
Rgba shade(Rgba c, float f);
Rgba mix(Rgba a, Rgba b, float t);

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    int right() const { return x + w; }
    int bottom() const { return y + h; }
};

class Canvas {
public:
    Canvas(int nWidth, int nHeight, Rgba fill = Rgba{0, 0, 0, 0});

    int width() const { return m_nWidth; }
    int height() const { return m_nHeight; }
    const std::vector<uint8_t>& pixels() const { return m_Pixels; }
    std::vector<uint8_t>& pixels() { return m_Pixels; }
    Rgba get(int x, int y) const;

    // Drawing stays inside this box until it is reset (the whole picture).
    void setClip(const Box& clip);
    void resetClip();

    void set(int x, int y, Rgba c);   // replaces the pixel
    void blend(int x, int y, Rgba c); // draws c over the pixel by c's alpha
    void fillRect(int x, int y, int w, int h, Rgba c);
    void clearRect(int x, int y, int w, int h); // makes the pixels transparent, replacing them
    void frameRect(int x, int y, int w, int h, int nThick, Rgba c);
    // Vertical gradient from top to bottom colour.
    void gradientRect(int x, int y, int w, int h, Rgba top, Rgba bottom);
    // A rounded panel: gradient body, a darker border of nBorder pixels, corners cut by nRadius.
    void panel(int x, int y, int w, int h, Rgba body, Rgba border, int nBorder, int nRadius);
    void fillEllipse(float cx, float cy, float rx, float ry, Rgba c);
    void fillCircle(float cx, float cy, float r, Rgba c) { fillEllipse(cx, cy, r, r, c); }
    void ring(float cx, float cy, float r, float nThick, Rgba c);
    // A line of the given width with round ends.
    void line(float x0, float y0, float x1, float y1, float fWidth, Rgba c);
    // A filled polygon (even-odd), points as x, y pairs.
    void polygon(const std::vector<float>& points, Rgba c);
    // Seeded speckle: nCount dots of 1-2 pixels in the box, colours between a and b.
    void speckle(const Box& box, int nCount, Rgba a, Rgba b, uint32_t nSeed);
    // Copies the source's pixels into this picture at (x, y), replacing.
    void paste(const Canvas& source, int x, int y);
    // Pixels with alpha above 0 inside the box.
    int countVisible(const Box& box) const;

private:
    bool inClip(int x, int y) const;

    int m_nWidth;
    int m_nHeight;
    Box m_Clip;
    std::vector<uint8_t> m_Pixels; // RGBA, rows top to bottom
};

// A small deterministic generator (xorshift32) for speckles and noise; never 0.
class Dice {
public:
    explicit Dice(uint32_t nSeed) : m_nState(nSeed ? nSeed : 0x9E3779B9u) {}
    uint32_t next()
    {
        m_nState ^= m_nState << 13;
        m_nState ^= m_nState >> 17;
        m_nState ^= m_nState << 5;
        return m_nState;
    }
    int below(int n) { return n > 0 ? static_cast<int>(next() % static_cast<uint32_t>(n)) : 0; }
    float unit() { return static_cast<float>(next() >> 8) / 16777216.0f; } // 0..1

private:
    uint32_t m_nState;
};
