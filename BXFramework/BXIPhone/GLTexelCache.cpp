// GLTexelCache: texels by the picture file's bytes and the size and format asked for.
#include "GLTexelCache.h"

#include <cstring>
#include <functional>
#include <string_view>

// Both find and add key entries through this value, so it may depend only on request fields that
// find also compares.
size_t GLTexelCache::hashOf(const Request& request)
{
    size_t h = std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(request.pFile), request.nFileSize));
    for (const int n : {request.nWidth, request.nHeight, static_cast<int>(request.format)})
        h = h * 1000003u ^ std::hash<int>{}(n);
    return h;
}

const GLTexelCache::Texels* GLTexelCache::find(const Request& request) const
{
    // A shared hash proves nothing, so each candidate is compared in full; checking the length
    // first keeps memcmp inside both buffers. The sizes are those asked for: 0 and the picture's
    // own width are separate entries.
    const auto [first, last] = m_Entries.equal_range(hashOf(request));
    for (auto it = first; it != last; ++it) {
        const Entry& e = it->second;
        if (e.nWidth == request.nWidth && e.nHeight == request.nHeight && e.format == request.format &&
            e.file.size() == request.nFileSize && std::memcmp(e.file.data(), request.pFile, request.nFileSize) == 0) {
            ++m_nHits;
            return &e.texels;
        }
    }
    return nullptr;
}

// Does not look for an equal entry, so adding a request twice keeps both.
void GLTexelCache::add(const Request& request, Texels texels)
{
    m_Entries.emplace(hashOf(request),
                      Entry{std::string(reinterpret_cast<const char*>(request.pFile), request.nFileSize), request.nWidth,
                            request.nHeight, request.format, std::move(texels)});
}
