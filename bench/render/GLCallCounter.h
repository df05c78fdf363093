// The number of OpenGL ES drawing calls made since the last reset (see GLCallCounter.cpp).
#pragma once

struct GLCallCounter {
    static long calls();
    static void reset();
};
