// PVRTC decoding. Each 64-bit block holds 32 bits of per-texel modulation and two colours,
// A and B. The colours of all blocks form two low-resolution pictures that are upscaled
// bilinearly (each block's colour sits at its centre, the texture wraps around); each texel
// then blends its upscaled A and B by its modulation weight.
#include "GLPvrtcDecoder.h"
#include "GLLittleEndian.h"

#include <algorithm>

namespace {

// A block colour with 5-bit red, green, blue and 4-bit alpha.
struct Colour {
    int r, g, b, a;
};

int expand4To5(int v) { return (v << 1) | (v >> 3); }
int expand3To5(int v) { return (v << 2) | (v >> 1); }

// Colour B: the upper 16 bits of the colour word; bit 15 marks an opaque colour.
Colour colourB(uint32_t nWord)
{
    const int v = static_cast<int>(nWord >> 16);
    if (v & 0x8000)
        return {(v >> 10) & 31, (v >> 5) & 31, v & 31, 15};
    return {expand4To5((v >> 8) & 15), expand4To5((v >> 4) & 15), expand4To5(v & 15), ((v >> 12) & 7) << 1};
}

// Colour A: the lower 16 bits, bit 0 being the block's modulation mode; one bit less of blue.
Colour colourA(uint32_t nWord)
{
    const int v = static_cast<int>(nWord & 0xFFFF);
    if (v & 0x8000)
        return {(v >> 10) & 31, (v >> 5) & 31, expand4To5((v >> 1) & 15), 15};
    return {expand4To5((v >> 8) & 15), expand4To5((v >> 4) & 15), expand3To5((v >> 1) & 7), ((v >> 12) & 7) << 1};
}

bool isPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// Modulation weights in 32nds: 0 is all colour A, 32 all colour B.
const int kWeights[4] = {0, 12, 20, 32};             // 0, 3/8, 5/8, 1
const int kPunchThroughWeights[4] = {0, 16, 16, 32};  // value 2 is also transparent

} // namespace

uint32_t GLPvrtcDecoder::blockIndex(uint32_t nX, uint32_t nY, uint32_t nBlocksX, uint32_t nBlocksY)
{
    const uint32_t nMin = std::min(nBlocksX, nBlocksY);
    uint32_t nIndex = 0;
    uint32_t nBit = 0;
    uint32_t nShift = 0;
    for (uint32_t m = 1; m < nMin; m <<= 1, ++nShift) {
        nIndex |= ((nY & m) ? 1u : 0u) << nBit++;
        nIndex |= ((nX & m) ? 1u : 0u) << nBit++;
    }
    const uint32_t nRest = nBlocksX > nBlocksY ? nX >> nShift : nY >> nShift;
    return nIndex | nRest << nBit;
}

bool GLPvrtcDecoder::decode(const uint8_t* pData, size_t nSize, int nWidth, int nHeight, int nBitsPerPixel,
                            std::vector<uint8_t>& rgba)
{
    if (nBitsPerPixel != 2 && nBitsPerPixel != 4)
        return false;
    const int nBlockWidth = nBitsPerPixel == 4 ? 4 : 8;
    const int nBlockHeight = 4;
    if (!isPowerOfTwo(nWidth) || !isPowerOfTwo(nHeight) || nWidth < 2 * nBlockWidth || nHeight < 2 * nBlockHeight
        || nWidth > 4096 || nHeight > 4096)
        return false;
    const int nBlocksX = nWidth / nBlockWidth;
    const int nBlocksY = nHeight / nBlockHeight;
    const size_t nBlocks = static_cast<size_t>(nBlocksX) * nBlocksY;
    if (!pData || nSize < nBlocks * 8)
        return false;

    // The two colours of every block, by grid position.
    std::vector<Colour> coloursA(nBlocks);
    std::vector<Colour> coloursB(nBlocks);
    std::vector<uint32_t> modulation(nBlocks);
    std::vector<uint8_t> modes(nBlocks);
    for (int by = 0; by < nBlocksY; ++by)
        for (int bx = 0; bx < nBlocksX; ++bx) {
            const uint8_t* pBlock = pData
                + static_cast<size_t>(blockIndex(static_cast<uint32_t>(bx), static_cast<uint32_t>(by),
                                                 static_cast<uint32_t>(nBlocksX), static_cast<uint32_t>(nBlocksY)))
                    * 8;
            const size_t n = static_cast<size_t>(by) * nBlocksX + bx;
            modulation[n] = readLittle32(pBlock);
            const uint32_t nColours = readLittle32(pBlock + 4);
            coloursA[n] = colourA(nColours);
            coloursB[n] = colourB(nColours);
            modes[n] = static_cast<uint8_t>(nColours & 1);
        }

    // Per-texel modulation weight (32nds) and punch-through mark.
    const size_t nTexels = static_cast<size_t>(nWidth) * nHeight;
    std::vector<uint8_t> weights(nTexels);
    std::vector<uint8_t> punched(nTexels, 0);
    auto blockAt = [&](int x, int y) {
        const int bx = ((x % nWidth + nWidth) % nWidth) / nBlockWidth;
        const int by = ((y % nHeight + nHeight) % nHeight) / nBlockHeight;
        return static_cast<size_t>(by) * nBlocksX + bx;
    };
    // The weight a texel stores itself (2 bpp: the 1-bit mode, or a checkerboard texel of the
    // interpolated mode).
    auto storedWeight = [&](int x, int y) {
        x = (x % nWidth + nWidth) % nWidth;
        y = (y % nHeight + nHeight) % nHeight;
        const size_t n = blockAt(x, y);
        const int i = x % nBlockWidth;
        const int j = y % nBlockHeight;
        const uint32_t bits = modulation[n];
        if (nBitsPerPixel == 4) {
            const int v = static_cast<int>((bits >> (2 * (j * 4 + i))) & 3);
            return modes[n] ? kPunchThroughWeights[v] : kWeights[v];
        }
        if (!modes[n])
            return ((bits >> (j * 8 + i)) & 1) ? 32 : 0;
        const int nStored = j * 4 + i / 2;
        int v = static_cast<int>((bits >> (2 * nStored)) & 3);
        // Stored values 0 and 10 give their low bit to the interpolation flags.
        if (nStored == 0 || nStored == 10)
            v = (v & 2) ? 3 : 0;
        return kWeights[v];
    };
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x) {
            const size_t n = blockAt(x, y);
            const size_t t = static_cast<size_t>(y) * nWidth + x;
            if (nBitsPerPixel == 4) {
                const int i = x % 4;
                const int j = y % 4;
                const int v = static_cast<int>((modulation[n] >> (2 * (j * 4 + i))) & 3);
                weights[t] = static_cast<uint8_t>(modes[n] ? kPunchThroughWeights[v] : kWeights[v]);
                punched[t] = modes[n] && v == 2;
                continue;
            }
            if (!modes[n] || ((x + y) & 1) == 0) {
                weights[t] = static_cast<uint8_t>(storedWeight(x, y));
                continue;
            }
            // A texel between the stored ones of the interpolated 2 bpp mode.
            const uint32_t bits = modulation[n];
            int nWeight;
            if ((bits & 1) == 0)
                nWeight = (storedWeight(x - 1, y) + storedWeight(x + 1, y) + storedWeight(x, y - 1)
                           + storedWeight(x, y + 1) + 2) / 4;
            else if (bits & (1u << 20))
                nWeight = (storedWeight(x, y - 1) + storedWeight(x, y + 1) + 1) / 2;
            else
                nWeight = (storedWeight(x - 1, y) + storedWeight(x + 1, y) + 1) / 2;
            weights[t] = static_cast<uint8_t>(nWeight);
        }

    // Bilinear upscaling of A and B and the blend. Weights of the four blocks around a texel
    // sum to nBlockWidth * nBlockHeight.
    rgba.assign(nTexels * 4, 0);
    const int nArea = nBlockWidth * nBlockHeight;
    for (int y = 0; y < nHeight; ++y) {
        const int py = y - nBlockHeight / 2;
        const int by0 = (py >= 0 ? py : py - nBlockHeight + 1) / nBlockHeight;
        const int fy = py - by0 * nBlockHeight;
        for (int x = 0; x < nWidth; ++x) {
            const int px = x - nBlockWidth / 2;
            const int bx0 = (px >= 0 ? px : px - nBlockWidth + 1) / nBlockWidth;
            const int fx = px - bx0 * nBlockWidth;
            const int bx1 = bx0 + 1;
            const int by1 = by0 + 1;
            auto index = [&](int bx, int by) {
                return static_cast<size_t>((by % nBlocksY + nBlocksY) % nBlocksY) * nBlocksX
                    + static_cast<size_t>((bx % nBlocksX + nBlocksX) % nBlocksX);
            };
            const size_t n00 = index(bx0, by0), n10 = index(bx1, by0), n01 = index(bx0, by1), n11 = index(bx1, by1);
            const int w00 = (nBlockWidth - fx) * (nBlockHeight - fy);
            const int w10 = fx * (nBlockHeight - fy);
            const int w01 = (nBlockWidth - fx) * fy;
            const int w11 = fx * fy;
            auto mix = [&](const std::vector<Colour>& c, int Colour::*pChannel) {
                return c[n00].*pChannel * w00 + c[n10].*pChannel * w10 + c[n01].*pChannel * w01
                    + c[n11].*pChannel * w11;
            };
            const size_t t = static_cast<size_t>(y) * nWidth + x;
            uint8_t* pOut = &rgba[t * 4];
            if (punched[t])
                continue; // transparent black
            const int w = weights[t];
            const int nScale = nArea * 32; // both interpolations' denominators
            const int channels[4] = {
                mix(coloursA, &Colour::r) * (32 - w) + mix(coloursB, &Colour::r) * w,
                mix(coloursA, &Colour::g) * (32 - w) + mix(coloursB, &Colour::g) * w,
                mix(coloursA, &Colour::b) * (32 - w) + mix(coloursB, &Colour::b) * w,
                mix(coloursA, &Colour::a) * (32 - w) + mix(coloursB, &Colour::a) * w,
            };
            for (int c = 0; c < 3; ++c)
                pOut[c] = static_cast<uint8_t>((channels[c] * 255 + nScale * 31 / 2) / (nScale * 31));
            pOut[3] = static_cast<uint8_t>((channels[3] * 255 + nScale * 15 / 2) / (nScale * 15));
        }
    }
    return true;
}
