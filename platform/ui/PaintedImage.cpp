// Pictures painted in code.
#include "ui/PaintedImage.h"

#include <cairo.h>

#include <cstring>
#include <vector>

namespace platform::ui {

// Paints into an off-screen cairo surface through a GraphicsContext, then copies the pixels out
// and builds the Image from them. A size out of range, or a surface cairo cannot create, gives
// null before paint is called.
Ref<Image> paintedImage(int nWidth, int nHeight, const std::function<void(GraphicsContext&)>& paint)
{
    // The product is taken in 64 bits because two allowed sides could still overflow an int.
    if (nWidth <= 0 || nHeight <= 0 || nWidth > Image::MAX_SIDE || nHeight > Image::MAX_SIDE ||
        static_cast<int64_t>(nWidth) * nHeight > Image::MAX_PIXELS)
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, nWidth, nHeight);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_t* cr = cairo_create(surface);
    {
        // The inner scope ends the context before the cairo_t it draws with is destroyed.
        GraphicsContext context(cr);
        paint(context);
    }
    cairo_destroy(cr);
    // Pending drawing must reach the surface's memory before the bytes are read directly.
    cairo_surface_flush(surface);
    // Premultiplied native-order ARGB to straight RGBA.
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::vector<uint8_t> rgba(static_cast<size_t>(nWidth) * nHeight * 4);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x) {
            uint32_t argb;
            // Rows are stride bytes apart, which may be more than nWidth * 4.
            std::memcpy(&argb, data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4, 4);
            const uint32_t a = argb >> 24;
            uint8_t* out = &rgba[(static_cast<size_t>(y) * nWidth + x) * 4];
            for (int c = 0; c < 3; ++c) {
                const uint32_t v = (argb >> (16 - 8 * c)) & 0xFF;
                // Divides the alpha back out, rounding to nearest: v = 64 at a = 128 gives (16320
                // + 64) / 128 = 128. Zero alpha would divide by zero, so it becomes black.
                out[c] = static_cast<uint8_t>(a == 0 ? 0 : (v * 255 + a / 2) / a);
            }
            out[3] = static_cast<uint8_t>(a);
        }
    cairo_surface_destroy(surface);
    return Image::fromRgba(nWidth, nHeight, rgba.data());
}

} // namespace platform::ui
