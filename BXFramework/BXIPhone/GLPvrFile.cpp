// PVR version 2 header reading and checking.
#include "GLPvrFile.h"
#include "GLLittleEndian.h"

#include "GLTextureSize.h"

// Checks a PVR file held in memory and finds its pixel data without copying it. probe() looks at
// the tag alone, but wants the full 52 header bytes first, so a shorter buffer gives NeedMore.
// parse() makes its own tag check, stops at the first rule the header breaks, rounds the sides up
// to powers of two and measures the data against that texture. The pixel pointer it leaves points
// into the caller's buffer, which must outlive it.
GLPvrFile::Probe GLPvrFile::probe(const uint8_t* pData, size_t nSize)
{
    if (nSize < sizeof(GLPvrHeader))
        return Probe::NeedMore;
    // The tag is the twelfth field, so it starts at byte 11 x 4 = 44.
    return readLittle32(pData + 44) == GLPvrHeader::kTag ? Probe::Recognised : Probe::Foreign;
}

bool GLPvrFile::parse(const uint8_t* pData, size_t nSize, std::string* pError)
{
    auto fail = [pError](const char* pReason) {
        if (pError)
            *pError = pReason;
        return false;
    };
    if (!pData || nSize < sizeof(GLPvrHeader))
        return fail("PVR file shorter than its header");
    uint32_t fields[13];
    for (int i = 0; i < 13; ++i)
        fields[i] = readLittle32(pData + 4 * i);
    GLPvrHeader& h = m_header;
    // Stored before the checks, so after a failed parse header() shows the rejected file's fields.
    h = GLPvrHeader{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6],
                    fields[7], fields[8], fields[9], fields[10], fields[11], fields[12]};

    // The same order of checks as the texture loader has always made.
    if (h.dwPVR != GLPvrHeader::kTag)
        return fail("PVR tag missing");
    if (h.dwMipMapCount != 0)
        return fail("PVR file has mipmaps");
    if (h.dwBitCount != 2 && h.dwBitCount != 4 && h.dwBitCount != 16)
        return fail("PVR bit count is not 2, 4 or 16");
    if (h.dwNumSurfs != 1)
        return fail("PVR file has more than one surface");
    if (h.dwWidth == 0 || h.dwHeight == 0 || h.dwWidth > 4096 || h.dwHeight > 4096)
        return fail("PVR picture size out of range");
    m_nTexWidth = GLTextureSize::powerOfTwo(static_cast<int>(h.dwWidth));
    m_nTexHeight = GLTextureSize::powerOfTwo(static_cast<int>(h.dwHeight));

    const uint64_t nTexels = static_cast<uint64_t>(m_nTexWidth) * static_cast<uint64_t>(m_nTexHeight);
    // A 100 x 60 picture at 4 bits gets a 128 x 64 texture: 8192 texels, 4096 bytes.
    const uint64_t nExpected = nTexels * h.dwBitCount / 8;
    if (h.dwBitCount == 16) {
        if (h.dwRBitMask == 0xF000 && h.dwGBitMask == 0x0F00 && h.dwBBitMask == 0x00F0 && h.dwAlphaBitMask == 0x000F)
            m_kind = Kind::Rgba4444;
        else if (h.dwRBitMask == 0xF800 && h.dwGBitMask == 0x07C0 && h.dwBBitMask == 0x003E
                 && h.dwAlphaBitMask == 0x0001)
            m_kind = Kind::Rgba5551;
        else
            return fail("PVR 16-bit masks not supported");
        // The whole texture is uploaded, so the file must hold all of it.
        if (h.dwDataSize < nExpected)
            return fail("PVR data size smaller than the texture");
    } else {
        m_kind = h.dwBitCount == 4 ? Kind::Pvrtc4 : Kind::Pvrtc2;
        // PVRTC blocks cover 4 x 4 (4 bpp) or 8 x 4 (2 bpp) texels and a texture has at least
        // 2 x 2 of them.
        const int nMinWidth = h.dwBitCount == 4 ? 8 : 16;
        if (m_nTexWidth < nMinWidth || m_nTexHeight < 8)
            return fail("PVRTC texture smaller than its smallest block grid");
        if (h.dwDataSize != nExpected)
            return fail("PVR data size does not match the texture size");
    }
    // The header size is compared with nSize first, so the subtraction cannot wrap round below
    // zero.
    if (h.dwHeaderSize < sizeof(GLPvrHeader) || h.dwHeaderSize > nSize
        || nSize - h.dwHeaderSize < nExpected)
        return fail("PVR pixel data runs past the end of the file");
    m_pData = pData + h.dwHeaderSize;
    // The texture's own size, not dwDataSize: a 16-bit file may declare more, and the surplus is
    // ignored.
    m_nDataSize = static_cast<size_t>(nExpected);
    return true;
}
