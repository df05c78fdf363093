// Pictures made for tests as PNG bytes, by Cairo's writer.
#pragma once

#include <cairo.h>

#include <string>

namespace testing_support {

// Cairo's PNG writer's sink: appends to the std::string closure.
inline cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// A PNG of w x h pixels of one red (a few tens of kilobytes at 2048 x 2048, 4 x w x h bytes decoded).
inline std::string redPng(int w, int h)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    std::string bytes;
    cairo_surface_write_to_png_stream(surface, appendBytes, &bytes);
    cairo_surface_destroy(surface);
    return bytes;
}

} // namespace testing_support
