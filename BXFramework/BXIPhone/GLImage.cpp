// Textures from PNG pictures, PVR files and pixels.
#include "GLImage.h"

#include "BXAssert.h"
#include "BXSystem.h"
#include "GLBundle.h"
#include "GLDecodedPicture.h"
#include "GLPngDecoder.h"
#include "GLPvrFile.h"
#include "GLPvrtcDecoder.h"
#include "GLTexelCache.h"
#include "GLTextureBuffer.h"
#include "GLTextureSize.h"

#include <GLES/glext.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Turns a bundle picture, a PVR texture or raw pixels into one OpenGL ES texture and keeps the
// sizes and texture limits needed to draw it. Pictures pass through decoding, premultiplying and
// packing, or come ready from the texel cache, and end in the pixel form of init(); PVR files
// upload by their own path. Both paths release the old texture, set the size, create and bind the
// new texture, then upload, and that order matters because each step uses what the one before
// left. The GL calls need a current context.
void logProblem(const char* pWhat, const char* pFilename, const std::string& reason)
{
    std::fprintf(stderr, "%s\n", pWhat);
    // A null name is replaced because passing null to %s is undefined.
    std::fprintf(stderr, "  %s: %s\n", pFilename ? pFilename : "(no name)", reason.c_str());
}

// A bundle file as an owned block of nSize bytes, or null: through the system object when
// there is one (it owns the bundle), else straight from the bundle folders.
std::unique_ptr<uint8_t[]> readResource(const char* pName, size_t& nSize)
{
    // Cleared first, so a failed read through the system object leaves the caller a size of 0.
    nSize = 0;
    if (BXSystem* pSystem = BXSystem::m_pInstance) {
        int nRead = 0;
        std::unique_ptr<uint8_t[]> pData = pSystem->readFile(pName, nRead);
        // An empty file counts as a failed read, so callers need to test only the pointer.
        if (!pData || nRead <= 0)
            return nullptr;
        nSize = static_cast<size_t>(nRead);
        return pData;
    }
    return GLBundle::readBlock(pName, nSize);
}

// Matches a whole word in the space-separated extension list. A plain substring search would find
// GL_IMG_texture_compression_pvrtc inside GL_IMG_texture_compression_pvrtc2, so the characters on
// both sides are checked and the search moves on after a partial match. Gives false when GL
// returns no list, as it does without a current context.
bool hasExtension(const char* pName)
{
    const char* pExtensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!pExtensions)
        return false;
    const size_t nLength = std::strlen(pName);
    for (const char* p = std::strstr(pExtensions, pName); p; p = std::strstr(p + 1, pName))
        if ((p == pExtensions || p[-1] == ' ') && (p[nLength] == ' ' || p[nLength] == '\0'))
            return true;
    return false;
}

// Texture uploads with rows packed tight: 16-bit and one-byte textures one or two texels wide
// have rows shorter than the default alignment of 4.
class TightUnpack {
public:
    // The alignment is global GL state, so the old value is saved here and restored on scope exit,
    // early returns included. Example: a one-texel-wide 16-bit row is 2 bytes, but with alignment
    // 4 GL would step 4 bytes per row and read beyond the buffer.
    TightUnpack()
    {
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &m_nSaved);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }
    ~TightUnpack() { glPixelStorei(GL_UNPACK_ALIGNMENT, m_nSaved); }
    // Not copyable, since a copy would restore the alignment a second time at some later point.
    TightUnpack(const TightUnpack&) = delete;
    TightUnpack& operator=(const TightUnpack&) = delete;

private:
    GLint m_nSaved = 4;
};

#ifndef GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG
#define GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG 0x8C00
#define GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG 0x8C01
#define GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG 0x8C02
#define GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG 0x8C03
#endif

} // namespace

// Picks the loader from the text after the first dot, compared case-sensitively with "pvr". A null
// name, a name without a dot and every other ending go to the picture loader.
GLImage::LoaderKind GLImage::loaderKindOf(const char* pFilename)
{
    if (!pFilename)
        return LOADER_PICTURE;
    const char* pDot = std::strchr(pFilename, '.');
    return pDot && std::strcmp(pDot + 1, "pvr") == 0 ? LOADER_PVR : LOADER_PICTURE;
}

GLImage::GLImage() = default;

// Only records the request and touches no GL state; the texture appears when load() is called.
GLImage::GLImage(const char* pFilename, int nWidth, int nHeight, PixelFormat format)
    : m_Filename(pFilename ? pFilename : ""), m_nRequestedWidth(nWidth), m_nRequestedHeight(nHeight),
      m_nPixelFormat(format), m_nLoaderKind(loaderKindOf(pFilename))
{
}

GLImage::~GLImage() { deleteTexture(); }

// Can be called repeatedly, because the name is zeroed after deletion and 0 means no texture. It
// leaves m_bLoaded alone, so callers must keep that flag in step.
void GLImage::deleteTexture()
{
    m_Alpha.clear();
    if (m_nTexture) {
        glDeleteTextures(1, &m_nTexture);
        m_nTexture = 0;
    }
}

// Leaves the new texture bound, and the upload that follows relies on this. Call deleteTexture()
// first, since m_nTexture is overwritten and the old name would be lost.
void GLImage::createTexture()
{
    glGenTextures(1, &m_nTexture);
    glBindTexture(GL_TEXTURE_2D, m_nTexture);
    // The default minifying filter expects mipmaps; none are uploaded, so without this line the
    // texture would be incomplete and not be drawn.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // Clamped at the edges: a magnified picture filters linearly, and a repeating texture
    // would bleed its opposite edge into the picture's border.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Keeps one alpha byte per texel for alphaAt(). It covers the whole texture, padding included, so
// setSize() must have run before it.
void GLImage::keepAlphaOf(bool bHasAlpha, PixelFormat format, const void* pPixels)
{
    m_Alpha.clear();
    if (!s_bKeepAlpha || !bHasAlpha || pPixels == nullptr)
        return;
    const size_t nTexels = static_cast<size_t>(m_nTexWidth) * m_nTexHeight;
    m_Alpha.resize(nTexels, 255);
    const auto* pBytes = static_cast<const uint8_t*>(pPixels);
    for (size_t i = 0; i < nTexels; ++i) {
        // Copied with memcpy because the byte buffer need not be aligned for 16-bit reads.
        uint16_t n16 = 0;
        if (format == PF_RGBA5551 || format == PF_RGBA4444)
            std::memcpy(&n16, pBytes + i * 2, 2);
        switch (format) {
        case PF_RGBA8888: m_Alpha[i] = pBytes[i * 4 + 3]; break;
        case PF_A8: m_Alpha[i] = pBytes[i]; break;
        case PF_RGBA5551: m_Alpha[i] = (n16 & 1) ? 255 : 0; break;
        // Multiplying by 17 spreads 4 bits over the full byte range: 0 gives 0, 8 gives 136, 15
        // gives 255.
        case PF_RGBA4444: m_Alpha[i] = static_cast<uint8_t>((n16 & 0xF) * 17); break;
        default: break;
        }
    }
}

// Takes texel coordinates in the whole texture, not just the picture area. Outside it the answer
// is 0; with no alpha kept, as for PVR textures or opaque pictures, each texel inside counts as
// 255.
int GLImage::alphaAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= static_cast<int>(m_nTexWidth) || y >= static_cast<int>(m_nTexHeight))
        return 0;
    if (m_Alpha.empty())
        return 255;
    return m_Alpha[static_cast<size_t>(y) * m_nTexWidth + static_cast<size_t>(x)];
}

void GLImage::setSize(int nWidth, int nHeight)
{
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_nTexWidth = static_cast<unsigned>(GLTextureSize::powerOfTwo(nWidth));
    m_nTexHeight = static_cast<unsigned>(GLTextureSize::powerOfTwo(nHeight));
    m_nTexWidthBits = GLTextureSize::bits(static_cast<int>(m_nTexWidth));
    m_nTexHeightBits = GLTextureSize::bits(static_cast<int>(m_nTexHeight));
    // The picture fills only part of its texture, and these are the coordinates where it ends.
    // Example: a width of 100 in a texture 128 wide gives 100 / 128 = 0.78125.
    m_fMaxU = static_cast<float>(nWidth) / static_cast<float>(m_nTexWidth);
    m_fMaxV = static_cast<float>(nHeight) / static_cast<float>(m_nTexHeight);
}

// Uploads pixels that are already in the given format. When pPixels is not null it must hold the
// full power-of-two texture in tightly packed rows, not just nWidth x nHeight texels; null
// reserves storage with undefined contents. PF_AUTO must be resolved beforehand, as the switch has
// no case for it.
bool GLImage::init(int nWidth, int nHeight, bool bHasAlpha, PixelFormat format, const void* pPixels)
{
    GLenum nFormat = GL_RGBA;
    GLenum nType = GL_UNSIGNED_BYTE;
    switch (format) {
    case PF_RGBA8888:
        break;
    case PF_RGB565:
        nFormat = GL_RGB;
        nType = GL_UNSIGNED_SHORT_5_6_5;
        break;
    case PF_A8:
        nFormat = GL_ALPHA;
        break;
    case PF_RGBA5551:
        nType = GL_UNSIGNED_SHORT_5_5_5_1;
        break;
    case PF_RGBA4444:
        nType = GL_UNSIGNED_SHORT_4_4_4_4;
        break;
    default:
        BX_ASSERT(!"Invalid pixel formt!");
    }
    // Checked before deleteTexture(), so a rejected size leaves the existing texture in place.
    if (nWidth <= 0 || nHeight <= 0 || nWidth > GLDecodedPicture::kMaxSide || nHeight > GLDecodedPicture::kMaxSide)
        return false;
    deleteTexture();
    setSize(nWidth, nHeight);
    keepAlphaOf(bHasAlpha, format, pPixels);
    createTexture();
    {
        TightUnpack tight;
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(nFormat), static_cast<GLsizei>(m_nTexWidth),
                     static_cast<GLsizei>(m_nTexHeight), 0, nFormat, nType, pPixels);
    }
    m_bLoaded = true;
    m_nPixelFormat = format;
    m_bHasAlpha = bHasAlpha;
    return true;
}

// Drops what was loaded, stores the new request and loads it at once. With a null or empty name it
// returns false, and the previous texture is already gone.
bool GLImage::init(const char* pFilename, int nWidth, int nHeight, PixelFormat format)
{
    if (m_bLoaded)
        unload();
    m_Filename.set(pFilename ? pFilename : "");
    m_nRequestedWidth = nWidth;
    m_nRequestedHeight = nHeight;
    m_nPixelFormat = format;
    m_nLoaderKind = loaderKindOf(pFilename);
    if (m_Filename.isEmpty())
        return false;
    return m_nLoaderKind == LOADER_PVR ? loadPvr() : loadPicture();
}

// Needs a filename and an image that is not loaded. A failed load leaves m_bLoaded false, so it
// may be tried again.
bool GLImage::load()
{
    BX_ASSERT(m_Filename.getLength() > 0);
    BX_ASSERT(!m_bLoaded);
    return m_nLoaderKind == LOADER_PVR ? loadPvr() : loadPicture();
}

// Frees the texture but keeps the filename, requested size and format, from which load() can build
// it again.
void GLImage::unload()
{
    BX_ASSERT(m_bLoaded);
    deleteTexture();
    m_bLoaded = false;
}

// A loaded image is reloaded at once under the new name; an unloaded one only remembers it. Null,
// or a name differing only in case, changes nothing.
void GLImage::setFilename(const char* pFilename)
{
    if (!pFilename || m_Filename.isEqualCaseInsensitive(pFilename))
        return;
    m_Filename.set(pFilename);
    m_nLoaderKind = loaderKindOf(pFilename);
    if (m_bLoaded) {
        unload();
        load();
    }
}

bool GLImage::readPicture(const char* pFilename, GLDecodedPicture& picture) const
{
    size_t nSize = 0;
    const std::unique_ptr<uint8_t[]> pBytes = readResource(pFilename, nSize);
    if (!pBytes) {
        logProblem("Image is Null", pFilename, "no such picture in the bundle");
        return false;
    }
    return decodePicture(pFilename, pBytes.get(), nSize, picture);
}

bool GLImage::decodePicture(const char* pFilename, const uint8_t* pBytes, size_t nSize, GLDecodedPicture& picture)
{
    std::string reason;
    if (!GLPngDecoder::decode(pBytes, nSize, picture, &reason)) {
        logProblem("Image is Null", pFilename, reason);
        return false;
    }
    return true;
}

// Reads the file itself instead of calling readPicture(), because the cache request is made of the
// file's bytes as well as the requested size and format.
bool GLImage::loadPicture()
{
    const char* pFilename = m_Filename.getText();
    size_t nSize = 0;
    const std::unique_ptr<uint8_t[]> pBytes = readResource(pFilename, nSize);
    if (!pBytes) {
        logProblem("Image is Null", pFilename, "no such picture in the bundle");
        return false;
    }
    GLTexelCache* pCache = GLTexelCache::installed();
    // Holds a pointer into pBytes, which therefore has to stay alive until the add() at the end.
    const GLTexelCache::Request request{pBytes.get(), nSize, m_nRequestedWidth, m_nRequestedHeight, m_nPixelFormat};
    if (pCache != nullptr) {
        // A hit skips decoding, premultiplying and packing and goes straight to the upload.
        if (const GLTexelCache::Texels* pKept = pCache->find(request))
            return init(pKept->nWidth, pKept->nHeight, pKept->bHasAlpha, pKept->format, pKept->bytes.data());
    }
    GLDecodedPicture picture;
    if (!decodePicture(pFilename, pBytes.get(), nSize, picture))
        return false;
    PixelFormat format = m_nPixelFormat;
    // Opaque pictures take 2 bytes per texel instead of 4; those with alpha keep 8 bits per
    // component.
    if (format == PF_AUTO)
        format = picture.m_bHasAlpha ? PF_RGBA8888 : PF_RGB565;
    // The requested width alone decides: 0 takes both dimensions from the picture. A width given
    // with height 0 fails the range check below.
    const bool bOwnSize = m_nRequestedWidth == 0;
    const int nWidth = bOwnSize ? picture.m_nWidth : m_nRequestedWidth;
    const int nHeight = bOwnSize ? picture.m_nHeight : m_nRequestedHeight;
    if (nWidth <= 0 || nHeight <= 0 || nWidth > GLDecodedPicture::kMaxSide || nHeight > GLDecodedPicture::kMaxSide) {
        logProblem("Image is Null", pFilename, "requested size out of range");
        return false;
    }
    GLTexelCache::Texels texels = texelsOf(picture, nWidth, nHeight, !bOwnSize, format);
    if (!init(texels.nWidth, texels.nHeight, texels.bHasAlpha, texels.format, texels.bytes.data()))
        return false;
    // Added only after a successful upload, so failures are not cached. The move must come last,
    // since init() reads the same bytes.
    if (pCache != nullptr)
        pCache->add(request, std::move(texels));
    return true;
}

GLTexelCache::Texels GLImage::texelsOf(const GLDecodedPicture& picture, int nWidth, int nHeight, bool bRepeat,
                                       PixelFormat format)
{
    const int nTexWidth = GLTextureSize::powerOfTwo(nWidth);
    const int nTexHeight = GLTextureSize::powerOfTwo(nHeight);
    GLTexelCache::Texels texels{nWidth, nHeight, picture.m_bHasAlpha, format, {}};
    std::vector<uint8_t> rgba =
        GLTextureBuffer::premultiplied(picture, nWidth, nHeight, bRepeat, nTexWidth, nTexHeight);
    // Stores 16-bit texels as bytes in the machine's own order, which is how GL reads its packed
    // short types. Example: 4 x 4 texels become 32 bytes.
    auto packed = [&](GLTextureBuffer::Packing packing) {
        const std::vector<uint16_t> texels16 = GLTextureBuffer::pack(rgba, packing);
        std::vector<uint8_t> bytes(texels16.size() * sizeof(uint16_t));
        std::memcpy(bytes.data(), texels16.data(), bytes.size());
        return bytes;
    };
    switch (format) {
    case PF_RGBA8888:
        texels.bytes = std::move(rgba);
        break;
    case PF_RGB565:
        texels.bytes = packed(GLTextureBuffer::Packing::Rgb565);
        break;
    case PF_RGBA5551:
        texels.bytes = packed(GLTextureBuffer::Packing::Rgba5551);
        break;
    case PF_RGBA4444:
        texels.bytes = packed(GLTextureBuffer::Packing::Rgba4444);
        break;
    case PF_A8:
        texels.bytes = GLTextureBuffer::alphaOnly(rgba);
        break;
    default:
        BX_ASSERT(!"Invalid pixel format");
    }
    return texels;
}

bool GLImage::initAsOneColor(const char* pFilename)
{
    m_Filename.set(pFilename ? pFilename : "");
    m_nLoaderKind = LOADER_PICTURE;
    GLDecodedPicture picture;
    if (!readPicture(pFilename, picture))
        return false;
    const int nTexWidth = GLTextureSize::powerOfTwo(picture.m_nWidth);
    const int nTexHeight = GLTextureSize::powerOfTwo(picture.m_nHeight);
    std::vector<uint8_t> rgba =
        GLTextureBuffer::premultiplied(picture, picture.m_nWidth, picture.m_nHeight, false, nTexWidth, nTexHeight);
    GLTextureBuffer::redToWhiteCoverage(rgba);
    // The texture's dimensions are passed as the image size, so the image reports the padded size
    // and m_fMaxU and m_fMaxV are both 1.
    return init(nTexWidth, nTexHeight, true, PF_RGBA8888, rgba.data());
}

// Takes size and alpha from the file, so the requested size and format play no part, and the texel
// cache is not used.
bool GLImage::loadPvr()
{
    size_t nSize = 0;
    const std::unique_ptr<uint8_t[]> pBytes = readResource(m_Filename.getText(), nSize);
    if (!pBytes) {
        logProblem("Image is Null", m_Filename.getText(), "no such texture in the bundle");
        return false;
    }
    GLPvrFile file;
    std::string reason;
    if (!file.parse(pBytes.get(), nSize, &reason)) {
        logProblem("Image is Null", m_Filename.getText(), reason);
        return false;
    }
    deleteTexture();
    setSize(file.width(), file.height());
    m_bHasAlpha = file.hasAlpha();
    createTexture();
    const GLsizei nTexWidth = static_cast<GLsizei>(m_nTexWidth);
    const GLsizei nTexHeight = static_cast<GLsizei>(m_nTexHeight);
    TightUnpack tight;
    switch (file.kind()) {
    case GLPvrFile::Kind::Pvrtc2:
    case GLPvrFile::Kind::Pvrtc4: {
        const bool b4 = file.kind() == GLPvrFile::Kind::Pvrtc4;
        // With driver support the compressed data is uploaded as it is. Otherwise it is decoded to
        // RGBA, which costs memory: 64 x 64 texels at 4 bits are 2048 bytes, but 16384 once
        // decoded.
        if (hasExtension("GL_IMG_texture_compression_pvrtc")) {
            const GLenum nInternal = m_bHasAlpha
                ? (b4 ? GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG : GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG)
                : (b4 ? GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG : GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG);
            glCompressedTexImage2D(GL_TEXTURE_2D, 0, nInternal, nTexWidth, nTexHeight, 0,
                                   static_cast<GLsizei>(file.dataSize()), file.data());
            break;
        }
        std::vector<uint8_t> rgba;
        if (!GLPvrtcDecoder::decode(file.data(), file.dataSize(), nTexWidth, nTexHeight, b4 ? 4 : 2, rgba)) {
            // The texture name was generated before decoding, so it has to be released on this
            // failure.
            deleteTexture();
            logProblem("Image is Null", m_Filename.getText(), "PVRTC data cannot be decoded");
            return false;
        }
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, nTexWidth, nTexHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        break;
    }
    case GLPvrFile::Kind::Rgba4444:
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, nTexWidth, nTexHeight, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4,
                     file.data());
        break;
    case GLPvrFile::Kind::Rgba5551:
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, nTexWidth, nTexHeight, 0, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1,
                     file.data());
        break;
    }
    m_bLoaded = true;
    return true;
}
