// Helpers of the toolkit tests: views drawn into a Cairo picture and read back, pixel access.
#pragma once

#include "ui/View.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace platform::ui::test {

// A view's own drawing (drawRect, as the compositor would ask for it) as straight RGBA pixels.
struct Pixels {
    int nWidth = 0;
    int nHeight = 0;
    std::vector<uint8_t> rgba;  // rows top to bottom
    const uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * nWidth + x) * 4]; }
};
Pixels renderView(View& view);

// A premultiplied Cairo ARGB32 surface read as straight RGBA.
Pixels readSurface(cairo_surface_t* surface);

// An environment variable set (or, with no value, unset) for a scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : m_sName(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_sName.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_sName.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_sName;
    std::optional<std::string> m_old;
};

} // namespace platform::ui::test
