// An OpenGL ES texture made from a bundle picture (PNG), a PVR texture file or pixels in
// memory, padded to power-of-two sides.
#pragma once

#include "BXImage.h"
#include "BXString.h"
#include "GLTexelCache.h"

#include <GLES/gl.h>

#include <cstdint>
#include <vector>

struct GLDecodedPicture;

class GLImage : public BXImage {
public:
    // Which reader a file name selects.
    enum LoaderKind {
        LOADER_PICTURE = 0, // decoded pictures (PNG)
        LOADER_PVR = -1,    // PVR texture files
    };

    // An empty image, for textures made from pixels.
    GLImage();
    // Records the file, the requested size (0: the picture's own) and the format; loads nothing.
    GLImage(const char* pFilename, int nWidth, int nHeight, PixelFormat format);
    ~GLImage() override;

    bool init(const char* pFilename, int nWidth, int nHeight, PixelFormat format) override;
    bool init(int nWidth, int nHeight, bool bHasAlpha, PixelFormat format, const void* pPixels) override;
    bool load() override;
    void unload() override;

    // Points the image at another file; a loaded image loads the new one at once. Nothing
    // happens when the name is the current one in any letter case.
    void setFilename(const char* pFilename);
    // A glyph picture: white, with the file's red channel as coverage, on a power-of-two
    // texture whose size is also the logical size. Logs "Image is Null" when the file cannot
    // be read or decoded.
    bool initAsOneColor(const char* pFilename);
    // Sets the logical size and the texture size that holds it.
    void setSize(int nWidth, int nHeight);

    GLuint getTexture() const { return m_nTexture; }
    unsigned getTexWidth() const { return m_nTexWidth; }
    unsigned getTexHeight() const { return m_nTexHeight; }
    uint8_t getTexWidthBits() const { return m_nTexWidthBits; }
    uint8_t getTexHeightBits() const { return m_nTexHeightBits; }
    float getMaxU() const { return m_fMaxU; }
    float getMaxV() const { return m_fMaxV; }
    PixelFormat getPixelFormat() const { return m_nPixelFormat; }
    const BXString& getFilename() const { return m_Filename; }
    int getLoaderKind() const { return m_nLoaderKind; }

    // The loader a name selects: PVR when the text after its first '.' is exactly "pvr".
    static LoaderKind loaderKindOf(const char* pFilename);

    // While on, images made from texels keep their alpha (one byte a texel) for alphaAt; the shell
    // turns it on for runs that record what their screenshots draw.
    static void keepAlpha(bool bOn) { s_bKeepAlpha = bOn; }
    // 0..255 at texel (x, y): 255 for pictures without alpha, and for texels of a compressed
    // texture or of an image made while keepAlpha was off; 0 outside the texture.
    int alphaAt(int x, int y) const;

private:
    bool loadPicture();
    bool loadPvr();
    // The texture's texels from a decoded picture: placed or repeated, premultiplied, packed.
    static GLTexelCache::Texels texelsOf(const GLDecodedPicture& picture, int nWidth, int nHeight, bool bRepeat,
                                         PixelFormat format);
    bool readPicture(const char* pFilename, GLDecodedPicture& picture) const;
    static bool decodePicture(const char* pFilename, const uint8_t* pBytes, size_t nSize, GLDecodedPicture& picture);
    void createTexture();
    void deleteTexture();
    // Keeps the texels' alpha when keepAlpha is on (the size already set).
    void keepAlphaOf(bool bHasAlpha, PixelFormat format, const void* pPixels);

    static inline bool s_bKeepAlpha = false;
    std::vector<uint8_t> m_Alpha;   // texture width x height bytes while keepAlpha was on; else empty

    GLuint m_nTexture = 0;          // owned texture object; 0 = none
    unsigned m_nTexWidth = 1;       // texels, power of two >= m_nWidth
    unsigned m_nTexHeight = 1;      // texels, power of two >= m_nHeight
    uint8_t m_nTexWidthBits = 0;    // log2(m_nTexWidth)
    uint8_t m_nTexHeightBits = 0;   // log2(m_nTexHeight)
    float m_fMaxU = 0.0f;           // m_nWidth / m_nTexWidth: u of the picture's right edge
    float m_fMaxV = 0.0f;           // m_nHeight / m_nTexHeight: v of its bottom edge
    BXString m_Filename;            // bundle file name; empty for pixel images
    int m_nRequestedWidth = 0;      // pixels; 0 = the picture's own size
    int m_nRequestedHeight = 0;
    PixelFormat m_nPixelFormat = PF_RGBA8888;
    int m_nLoaderKind = LOADER_PICTURE;
};
