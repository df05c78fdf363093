// Pictures for views: decoded from PNG or JPEG bytes or bundle files into premultiplied 32-bit
// pixels, with optional stretch caps, and encoded back as JPEG. A truncated, garbled or absurdly
// large picture gives no image (null), never a crash.
#pragma once

#include "objects/Object.h"
#include "ui/Geometry.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace platform::ui {

class Image final : public Object {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr int MAX_SIDE = 8192;            // pixels, either side
    static constexpr int64_t MAX_PIXELS = 16 << 20;  // pixels in all

    Image() = default;
    ~Image() override;

    // PNG or JPEG, told apart by their signatures.
    static Ref<Image> fromBytes(std::string_view bytes);
    // The same, reduced while it is decoded to at most maxPixels pixels when it has more: by the
    // least whole factor in both directions that does it, each pixel the mean of its block.
    static Ref<Image> fromBytes(std::string_view bytes, int64_t maxPixels);
    // The same, given up (null) once stop, when given, is set: a picture no longer wanted. Both
    // kinds look at it between rows (a PNG's rows of pixels, each pass's; a JPEG's rows of blocks,
    // each scan's, and its rows out), so a decode ends within a row of the flag being set.
    static Ref<Image> fromBytes(std::string_view bytes, int64_t maxPixels, const std::atomic<bool>* stop);
    // The rows, counted as above, that the process's decodes have gone through so far: the work
    // pictures have cost, for tests that count it (one no longer wanted adds nothing once stopped).
    static int64_t rowsDecoded();
    // A progressive JPEG of more scans than this gives no image: each scan goes over the whole
    // picture, and its header and data may take a few bytes (12,000 scans of a picture of 8
    // megapixels, 285 KB, took a minute to decode). Ordinary files have ten or so.
    static constexpr int MAX_JPEG_SCANS = 100;
    static Ref<Image> fromFile(const std::string& path);
    // A picture of the bundle ("name.png", or the name with its type), or null.
    static Ref<Image> named(const std::string& name);
    // A picture of the given size filled from straight RGBA bytes (rows top to bottom).
    static Ref<Image> fromRgba(int nWidth, int nHeight, const uint8_t* pRgba);

    // JPEG bytes at quality 0..1; empty when encoding fails.
    std::vector<uint8_t> jpegData(double quality) const;

    // A copy that stretches only its middle: the first leftCapWidth columns and, when
    // leftCapWidth > 0, the columns after the one stretched column keep their size; the same
    // for rows with topCapHeight (0 stretches the whole height).
    Ref<Image> stretchable(int leftCapWidth, int topCapHeight) const;
    int leftCapWidth() const { return m_nLeftCap; }
    int topCapHeight() const { return m_nTopCap; }

    Size size() const { return {static_cast<double>(m_nWidth), static_cast<double>(m_nHeight)}; }
    int width() const { return m_nWidth; }
    int height() const { return m_nHeight; }
    // Premultiplied ARGB in native byte order, as Cairo keeps it; borrowed.
    cairo_surface_t* surface() const { return m_pSurface; }
    // Straight RGBA of one pixel (for tests and the image cache's checks).
    void pixel(int x, int y, uint8_t rgba[4]) const;

private:
    // maxPixels: as fromBytes; 0 for no limit.
    static Ref<Image> fromPng(std::string_view bytes, int64_t maxPixels, const std::atomic<bool>* stop);
    static Ref<Image> fromJpeg(std::string_view bytes, int64_t maxPixels, const std::atomic<bool>* stop);
    static Ref<Image> wrap(cairo_surface_t* surface);

    cairo_surface_t* m_pSurface = nullptr;  // owned
    int m_nWidth = 0;                       // pixels (one pixel is one point)
    int m_nHeight = 0;
    int m_nLeftCap = 0;                     // pixels; 0 when the picture is not stretchable
    int m_nTopCap = 0;
};

} // namespace platform::ui
