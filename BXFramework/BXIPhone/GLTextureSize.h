// Power-of-two texture sizes for pictures of any size.
#pragma once

#include <cstdint>

struct GLTextureSize {
    // The smallest power of two that is at least nSize; 1 for 0 and 1. nSize up to 2^30.
    static int powerOfTwo(int nSize)
    {
        int nPower = 1;
        while (nPower < nSize)
            nPower <<= 1;
        return nPower;
    }
    // log2 of a power of two.
    static uint8_t bits(int nPower)
    {
        uint8_t nBits = 0;
        while ((1 << nBits) < nPower)
            ++nBits;
        return nBits;
    }
};
