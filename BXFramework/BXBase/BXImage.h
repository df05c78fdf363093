// The portable image interface: one texture made from a picture file or from pixels, with
// its logical size and whether it needs blending.
#pragma once

class BXImage {
public:
    // How the texture stores its texels.
    enum PixelFormat {
        PF_RGBA8888 = 0,
        PF_RGB565 = 1,
        PF_A8 = 2,
        PF_RGBA5551 = 3,
        PF_RGBA4444 = 4,
        PF_AUTO = 5, // chosen from the decoded picture: RGBA 8888 with alpha, else RGB 565
    };

    virtual ~BXImage() = default;
    // Decodes the picture file and creates the texture at once. nWidth 0: the picture's own
    // size; otherwise the picture is repeated to fill nWidth x nHeight.
    virtual bool init(const char* pFilename, int nWidth, int nHeight, PixelFormat format) = 0;
    // Creates the texture from texels in memory: texture width x texture height texels of
    // the format, picture in the top-left corner.
    virtual bool init(int nWidth, int nHeight, bool bHasAlpha, PixelFormat format, const void* pPixels) = 0;
    // Creates the texture again from the recorded file, size and format.
    virtual bool load() = 0;
    // Deletes the texture; size, name and format stay for the next load().
    virtual void unload() = 0;

    int getWidth() const { return m_nWidth; }
    int getHeight() const { return m_nHeight; }
    bool hasAlpha() const { return m_bHasAlpha; }
    bool isLoaded() const { return m_bLoaded; }

protected:
    BXImage() = default;
    BXImage(const BXImage&) = delete;
    BXImage& operator=(const BXImage&) = delete;

    int m_nWidth = 0;         // logical size in pixels as drawn; 0 until initialised
    int m_nHeight = 0;
    bool m_bHasAlpha = false; // the picture has transparency: draw it blended
    bool m_bLoaded = false;   // a texture exists
};
