// PVR texture files, version 2 layout: the 52-byte header, its checks, and where the
// pixel data lies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The on-disk header: thirteen little-endian 32-bit fields.
struct GLPvrHeader {
    uint32_t dwHeaderSize;   // pixel data starts this many bytes into the file
    uint32_t dwHeight;       // picture height, pixels
    uint32_t dwWidth;        // picture width, pixels
    uint32_t dwMipMapCount;  // must be 0
    uint32_t dwpfFlags;      // bit 15: the picture has alpha
    uint32_t dwDataSize;     // bytes of pixel data
    uint32_t dwBitCount;     // 2 or 4 (compressed) or 16
    uint32_t dwRBitMask;     // 16-bit files only
    uint32_t dwGBitMask;
    uint32_t dwBBitMask;
    uint32_t dwAlphaBitMask;
    uint32_t dwPVR;          // the letters "PVR!"
    uint32_t dwNumSurfs;     // must be 1

    static constexpr uint32_t kTag = 0x21525650;
    static constexpr uint32_t kAlphaFlag = 0x8000;
};
static_assert(sizeof(GLPvrHeader) == 52, "the PVR header is 52 bytes on disk");

class GLPvrFile {
public:
    enum class Probe { Recognised, Foreign, NeedMore };
    static Probe probe(const uint8_t* pData, size_t nSize);

    // What the pixel data holds.
    enum class Kind {
        Pvrtc2,    // compressed, 2 bits per pixel
        Pvrtc4,    // compressed, 4 bits per pixel
        Rgba4444,  // 16-bit, masks F000 0F00 00F0 000F
        Rgba5551,  // 16-bit, masks F800 07C0 003E 0001
    };

    // Reads and checks the header of a whole file held in memory: the tag, no mipmaps, a bit
    // count of 2, 4 or 16, one surface, sizes from 1 to 4096, known 16-bit masks, a data size
    // that matches the power-of-two texture, and pixel data that lies inside the file. False,
    // with the reason in pError, for any file that breaks one of them.
    bool parse(const uint8_t* pData, size_t nSize, std::string* pError = nullptr);

    const GLPvrHeader& header() const { return m_header; }
    Kind kind() const { return m_kind; }
    bool hasAlpha() const { return (m_header.dwpfFlags & GLPvrHeader::kAlphaFlag) != 0; }
    int width() const { return static_cast<int>(m_header.dwWidth); }
    int height() const { return static_cast<int>(m_header.dwHeight); }
    int textureWidth() const { return m_nTexWidth; }
    int textureHeight() const { return m_nTexHeight; }
    // The texture's pixel data, textureWidth() x textureHeight() texels; borrowed from the
    // buffer given to parse().
    const uint8_t* data() const { return m_pData; }
    size_t dataSize() const { return m_nDataSize; }

private:
    GLPvrHeader m_header{};
    Kind m_kind = Kind::Pvrtc4;
    int m_nTexWidth = 0;            // smallest power of two >= width
    int m_nTexHeight = 0;           // smallest power of two >= height
    const uint8_t* m_pData = nullptr; // borrowed
    size_t m_nDataSize = 0;         // bytes
};
