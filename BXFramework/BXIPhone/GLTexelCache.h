// Texels made from bundle pictures, kept for the life of the process: a picture whose file holds
// the same bytes, asked for with the same size and format, is not decoded again. A host that
// loads the same pictures over and over (a test program starting hundreds of games one after
// another) installs one; the game installs none, so it keeps no picture it does not show.
#pragma once

#include "BXImage.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class GLTexelCache {
public:
    // What a texture is made of: its logical size, its format and the bytes uploaded (the
    // power-of-two texture, packed as the format says).
    struct Texels {
        int nWidth = 0;
        int nHeight = 0;
        bool bHasAlpha = false;
        BXImage::PixelFormat format = BXImage::PF_RGBA8888;
        std::vector<uint8_t> bytes;
    };
    // A request: the picture file's bytes, the size asked for (0: the picture's own) and the format
    // asked for (PF_AUTO: chosen from the picture).
    struct Request {
        const uint8_t* pFile = nullptr;
        size_t nFileSize = 0;
        int nWidth = 0;
        int nHeight = 0;
        BXImage::PixelFormat format = BXImage::PF_AUTO;
    };

    // The texels kept for the request, or null.
    const Texels* find(const Request& request) const;
    void add(const Request& request, Texels texels);
    size_t size() const { return m_Entries.size(); }
    size_t hits() const { return m_nHits; } // finds that found texels

    // The cache the images use; null (the default) for none. Borrowed.
    static GLTexelCache* installed() { return s_pInstalled; }
    static void install(GLTexelCache* pCache) { s_pInstalled = pCache; }

private:
    struct Entry {
        std::string file; // the picture file's bytes, compared whole on every find
        int nWidth;
        int nHeight;
        BXImage::PixelFormat format;
        Texels texels;
    };
    static size_t hashOf(const Request& request);

    std::unordered_multimap<size_t, Entry> m_Entries;
    mutable size_t m_nHits = 0;
    static inline GLTexelCache* s_pInstalled = nullptr;
};
