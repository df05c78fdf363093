// Helpers of the toolkit tests.
#include "UiTestSupport.h"

#include <cairo.h>

#include <algorithm>

namespace platform::ui::test {

// The result owns a copy of the pixels, so the caller may destroy the surface afterwards.
Pixels readSurface(cairo_surface_t* surface)
{
    Pixels out;
    // Cairo must finish pending drawing before its memory is read directly.
    cairo_surface_flush(surface);
    out.nWidth = cairo_image_surface_get_width(surface);
    out.nHeight = cairo_image_surface_get_height(surface);
    out.rgba.resize(static_cast<size_t>(out.nWidth) * out.nHeight * 4);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < out.nHeight; ++y)
        for (int x = 0; x < out.nWidth; ++x) {
            const uint32_t v = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride)[x];
            const uint32_t a = v >> 24;
            uint8_t* p = &out.rgba[(static_cast<size_t>(y) * out.nWidth + x) * 4];
            p[3] = static_cast<uint8_t>(a);
            for (int i = 0; i < 3; ++i) {
                const uint32_t c = (v >> (16 - 8 * i)) & 0xFF;
                // Undoes the premultiplication, rounding to nearest: c = 64 with a = 128 gives
                // (16320 + 64) / 128 = 128. Zero alpha is handled apart to avoid dividing by zero,
                // and the cap holds results to a byte.
                p[i] = a == 0 ? 0 : static_cast<uint8_t>(std::min<uint32_t>(255, (c * 255 + a / 2) / a));
            }
        }
    return out;
}

Pixels renderView(View& view)
{
    cairo_surface_t* surface = view.renderContent();
    // No surface gives an empty picture of size 0 by 0.
    if (surface == nullptr)
        return {};
    Pixels out = readSurface(surface);
    cairo_surface_destroy(surface);
    return out;
}

} // namespace platform::ui::test
