// Reads PNG pictures of every colour type and bit depth into 8-bit RGBA.
#pragma once

#include "GLDecodedPicture.h"

#include <cstddef>
#include <cstdint>
#include <string>

class GLPngDecoder {
public:
    enum class Probe {
        Recognised, // starts with the PNG signature
        Foreign,    // some other kind of file
        NeedMore,   // too short to tell
    };
    static Probe probe(const uint8_t* pData, size_t nSize);

    // Decodes a whole file held in memory. False, with the reason in pError, for anything that
    // is not a complete, valid PNG of at most GLDecodedPicture::kMaxSide pixels a side; the
    // picture is then left as it was.
    static bool decode(const uint8_t* pData, size_t nSize, GLDecodedPicture& picture, std::string* pError = nullptr);
};
