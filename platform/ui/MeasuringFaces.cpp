// Text measured on FreeType faces of the thread's own, each glyph's metrics reckoned as Cairo's
// FreeType fonts reckon them. The arithmetic below is Cairo's, operation for operation (this
// file is compiled without fused multiply-adds, as Cairo is): the text's pieces are drawn by
// Cairo, and a layout that measured them a bit apart would break its lines elsewhere than the
// drawing fills them.
#include "ui/MeasuringFaces.h"

#include <fcntl.h>
#include <ft2build.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include FT_FREETYPE_H
#include FT_SIZES_H

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace platform::ui {

namespace {

// The sizes of a face a set keeps ready at once (a page uses a few; switching between sizes
// kept is cheap, making one runs the face's hinting program for it).
constexpr size_t kSizesPerFace = 16;
// The extents of faces at sizes a set keeps.
constexpr size_t kKeptExtents = 1024;

// The file's bytes, mapped for the rest of the process (read only, shared by every face over
// them); none when it cannot be read.
std::span<const unsigned char> mapFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat st {};
    void* bytes = MAP_FAILED;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        bytes = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (bytes == MAP_FAILED)
        return {};
    return {static_cast<const unsigned char*>(bytes), static_cast<size_t>(st.st_size)};
}

// Whether FreeType reads a face from the bytes.
bool isFace(FT_Library library, std::span<const unsigned char> bytes)
{
    FT_Face face = nullptr;
    if (bytes.empty() || FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) != 0)
        return false;
    FT_Done_Face(face);
    return true;
}

std::vector<FontFaceFile> findFiles()
{
    std::vector<FontFaceFile> files;
    std::string folder = "/usr/share/fonts/truetype/dejavu";
    if (const char* env = std::getenv("RAVELMOOR_FONT_DIR"); env != nullptr && *env != '\0')
        folder = env;
    for (const char* name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"}) {
        const std::string path = folder + "/" + name;
        files.push_back({path, FT_LOAD_DEFAULT, mapFile(path)});
    }
    // The faces for characters DejaVu lacks: the first installed of the CJK faces (one file for
    // every style), then the colour emoji face; each with its colour bitmaps where it has them.
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return files;
    const auto firstOf = [&](std::vector<std::string> candidates, const char* override) {
        if (const char* env = std::getenv(override); env != nullptr)
            candidates.insert(candidates.begin(), env);
        for (const std::string& path : candidates) {
            if (path.empty())
                continue;
            const std::span<const unsigned char> bytes = mapFile(path);
            if (isFace(library, bytes)) {
                files.push_back({path, FT_LOAD_COLOR, bytes});
                return;
            }
            if (!bytes.empty())
                ::munmap(const_cast<unsigned char*>(bytes.data()), bytes.size());
        }
    };
    firstOf({"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"},
            "RAVELMOOR_FALLBACK_FONT");
    firstOf({"/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"}, "RAVELMOOR_EMOJI_FONT");
    FT_Done_FreeType(library);
    return files;
}

// The sets kept for threads to come, and the count of all open.
struct KeptSets {
    std::mutex mutex;  // held to take or give back one set, never while measuring
    std::vector<MeasuringFaces*> sets;
};

KeptSets& keptSets()
{
    static KeptSets* const s_pKept = new KeptSets;  // never destroyed: threads give sets back as they end
    return *s_pKept;
}

std::atomic<int> s_nOpenSets{0};

// The calling thread's set, given back when the thread ends.
struct ThreadSet {
    MeasuringFaces* pFaces = nullptr;  // owned
    ~ThreadSet()
    {
        if (pFaces == nullptr)
            return;
        KeptSets& kept = keptSets();
        std::unique_lock lock(kept.mutex);
        if (kept.sets.size() < static_cast<size_t>(MeasuringFaces::kKeptSets)) {
            kept.sets.push_back(pFaces);
            return;
        }
        lock.unlock();
        delete pFaces;
    }
};

thread_local ThreadSet t_set;

// Memory from malloc: the glyphs kept are the toolkit's, not a page's, so they stay out of the
// layout budget that counts the operator new of the thread measuring (as Cairo's caches did).
template <class T>
struct MallocAllocator {
    using value_type = T;
    MallocAllocator() = default;
    template <class U>
    MallocAllocator(const MallocAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t count)
    {
        if (void* p = std::malloc(count * sizeof(T)))
            return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, size_t) noexcept { std::free(p); }
    template <class U>
    bool operator==(const MallocAllocator<U>&) const noexcept
    {
        return true;
    }
};

struct GlyphKey {
    double size;
    uint32_t index;
    uint32_t face;
    bool operator==(const GlyphKey&) const = default;
};

struct GlyphKeyHash {
    size_t operator()(const GlyphKey& key) const noexcept
    {
        const size_t h = std::hash<double>()(key.size);
        return h ^ (static_cast<size_t>(key.index) * 0x9E3779B97F4A7C15ull + key.face + (h << 6) + (h >> 2));
    }
};

} // namespace

class MeasuringFaces::Impl {
public:
    // A size of a face, ready, with what Cairo derives from it.
    struct Sized {
        double size = 0;          // points
        FT_Size ftSize = nullptr;  // owned by the face
        FT_Matrix shape{};        // the transform Cairo sets for it
        bool bShape = false;
        double xFactor = 0, yFactor = 0;  // from FreeType's pixels back to the font's unit square
        double scaleY = 0;                // the font matrix's vertical scale
        Extents extents;
        uint64_t used = 0;  // when last made current, in the set's count of uses
    };
    struct Face {
        FT_Face ft = nullptr;  // owned
        bool bColour = false;
        std::vector<Sized> sizes;  // at most kSizesPerFace; the one FreeType has active is the last used
    };

    Impl() : m_faces(files().size())
    {
        if (FT_Init_FreeType(&m_library) != 0) {
            std::fprintf(stderr, "ui: FreeType cannot start\n");
            std::abort();
        }
    }
    ~Impl()
    {
        for (Face& face : m_faces)
            if (face.ft != nullptr)
                FT_Done_Face(face.ft);  // its sizes with it
        FT_Done_FreeType(m_library);
    }

    Face& face(size_t index)
    {
        Face& face = m_faces[index];
        if (face.ft == nullptr) {
            if (!MeasuringFaces::open(m_library, index, face.ft)) {
                // Without its fonts the toolkit cannot measure a word; they are a build requirement.
                std::fprintf(stderr, "ui: cannot open the font %s (fonts-dejavu-core, fonts-dejavu-extra)\n",
                             files()[index].path.c_str());
                std::abort();
            }
            face.bColour = FT_HAS_COLOR(face.ft);
        }
        return face;
    }

    // The face at the size, current in FreeType.
    Sized& sized(Face& face, double size)
    {
        ++m_nUses;
        auto it = std::find_if(face.sizes.begin(), face.sizes.end(), [size](const Sized& s) { return s.size == size; });
        if (it == face.sizes.end()) {
            if (face.sizes.size() >= kSizesPerFace) {
                // The least used goes: never the current one, the last used.
                const auto oldest = std::min_element(face.sizes.begin(), face.sizes.end(),
                                                     [](const Sized& a, const Sized& b) { return a.used < b.used; });
                FT_Done_Size(oldest->ftSize);
                face.sizes.erase(oldest);
            }
            face.sizes.push_back(make(face, size));
            it = face.sizes.end() - 1;
        } else if (it->ftSize != face.ft->size) {
            FT_Activate_Size(it->ftSize);
            FT_Set_Transform(face.ft, it->bShape ? &it->shape : nullptr, nullptr);
        }
        it->used = m_nUses;
        return *it;
    }

    // A size made as Cairo makes its FreeType fonts at a scale of size (its font matrix, with no
    // transform besides): the face set to the matrix's scale factors (a character size of at
    // least a point, rounded to FreeType's 64ths; a face of bitmaps alone to its strike nearest
    // at or above the size, else the largest), what remains of the matrix set as FreeType's
    // transform, and the face's extents taken back to the unit square and out by the matrix.
    Sized make(Face& face, double size)
    {
        Sized out;
        out.size = size;
        if (FT_New_Size(face.ft, &out.ftSize) != 0) {
            std::fprintf(stderr, "ui: no memory for a font's size\n");
            std::abort();
        }
        FT_Activate_Size(out.ftSize);
        const double xMajor = std::hypot(size, 0.0);
        const double determinant = size * size - 0.0 * 0.0;
        const double yMinor = determinant / xMajor;
        double xScale = std::max(xMajor, 1.0);
        double yScale = std::max(yMinor, 1.0);
        const bool bScalable = (face.ft->face_flags & FT_FACE_FLAG_SCALABLE) != 0;
        if (!bScalable) {
            double nearest = DBL_MAX;
            bool bMagnify = true;
            double bestX = 0, bestY = 0;
            for (int i = 0; i < face.ft->num_fixed_sizes; ++i) {
                const double x = face.ft->available_sizes[i].x_ppem / 64.;
                const double y = face.ft->available_sizes[i].y_ppem / 64.;
                const double distance = y - yScale;
                // A larger strike scaled down before a smaller one scaled up.
                if ((bMagnify && distance >= 0) || std::fabs(distance) <= nearest) {
                    bMagnify = distance < 0;
                    nearest = std::fabs(distance);
                    bestX = x;
                    bestY = y;
                }
            }
            xScale = bestX;
            yScale = bestY;
        }
        const double shapeXX = (1.0 / xScale) * size + 0.0 * 0.0;
        const double shapeYY = 0.0 * 0.0 + (1.0 / yScale) * size;
        out.shape.xx = static_cast<FT_Fixed>(shapeXX * 65536.0);
        out.shape.yy = static_cast<FT_Fixed>(shapeYY * 65536.0);
        out.shape.xy = out.shape.yx = 0;
        out.bShape = out.shape.xx != 0x10000 || out.shape.yy != 0x10000;
        FT_Set_Transform(face.ft, out.bShape ? &out.shape : nullptr, nullptr);
        if (bScalable)
            FT_Set_Char_Size(face.ft, static_cast<FT_F26Dot6>(xScale * 64.0 + .5), static_cast<FT_F26Dot6>(yScale * 64.0 + .5), 0, 0);
        else
            FT_Set_Char_Size(face.ft, static_cast<FT_F26Dot6>(xScale * 64.0), static_cast<FT_F26Dot6>(yScale * 64.0), 0, 0);
        out.xFactor = xScale == 0 ? 0 : 1 / xScale;
        out.yFactor = yScale == 0 ? 0 : 1 / yScale;
        out.scaleY = yMinor;
        const FT_Size_Metrics& metrics = face.ft->size->metrics;
        out.extents.ascent = (static_cast<double>(metrics.ascender) / 64.0 * out.yFactor) * out.scaleY;
        out.extents.descent = (static_cast<double>(-metrics.descender) / 64.0 * out.yFactor) * out.scaleY;
        return out;
    }

    Glyph load(size_t faceIndex, double size, uint32_t index)
    {
        Face& f = face(faceIndex);
        const Sized& s = sized(f, size);
        Glyph out;
        // Metrics alone: a colour glyph's picture is not decoded for them.
        const auto flags = static_cast<FT_Int32>(files()[faceIndex].loadFlags | FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH |
                                                 FT_LOAD_BITMAP_METRICS_ONLY);
        if (FT_Load_Glyph(f.ft, index, flags) != 0)
            return out;
        // FreeType's hinted metrics, whole pixels, back in the unit square.
        const FT_Glyph_Metrics& m = f.ft->glyph->metrics;
        const double xBearing = static_cast<double>(m.horiBearingX) / 64.0 * s.xFactor;
        const double yBearing = static_cast<double>(-m.horiBearingY) / 64.0 * s.yFactor;
        const double width = static_cast<double>(m.width) / 64.0 * s.xFactor;
        const double height = static_cast<double>(m.height) / 64.0 * s.yFactor;
        const double advance = static_cast<double>(m.horiAdvance) / 64.0 * s.xFactor;
        // Out to user space by the font matrix: the ink's box from its four corners, the advance.
        double minX = 0, maxX = 0, minY = 0, maxY = 0;
        bool bFirst = true;
        for (double hm = 0.0; hm <= 1.0; hm += 1.0)
            for (double wm = 0.0; wm <= 1.0; wm += 1.0) {
                const double x = xBearing + width * wm;
                const double y = yBearing + height * hm;
                const double userX = size * x + 0.0 * y + 0.0;
                const double userY = 0.0 * x + size * y + 0.0;
                if (bFirst) {
                    minX = maxX = userX;
                    minY = maxY = userY;
                    bFirst = false;
                    continue;
                }
                minX = std::min(minX, userX);
                maxX = std::max(maxX, userX);
                minY = std::min(minY, userY);
                maxY = std::max(maxY, userY);
            }
        out.xBearing = minX;
        out.width = maxX - minX;
        out.inked = !(out.width == 0 || maxY - minY == 0);
        out.advance = size * advance + 0.0 * (0.0 * s.yFactor);
        return out;
    }

    FT_Library m_library = nullptr;  // owned: this set's alone
    std::vector<Face> m_faces;       // by index of files(), opened on first use
    uint64_t m_nUses = 0;
    std::unordered_map<GlyphKey, Glyph, GlyphKeyHash, std::equal_to<>, MallocAllocator<std::pair<const GlyphKey, Glyph>>>
        m_glyphs;  // at most kKeptGlyphs
    // The extents of the faces at the sizes measured, apart from the sizes FreeType keeps ready
    // (a page's texts in many sizes, drawn one after another, ask for them in turn). At most
    // kKeptExtents; keyed with glyph 0.
    std::unordered_map<GlyphKey, Extents, GlyphKeyHash, std::equal_to<>, MallocAllocator<std::pair<const GlyphKey, Extents>>>
        m_extents;
};

const std::vector<FontFaceFile>& MeasuringFaces::files()
{
    static const auto* const s_pFiles = new std::vector<FontFaceFile>(findFiles());
    return *s_pFiles;
}

bool MeasuringFaces::open(FT_Library library, size_t index, FT_Face& face)
{
    const std::span<const unsigned char> bytes = files()[index].bytes;
    face = nullptr;
    return !bytes.empty() && FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) == 0;
}

MeasuringFaces& MeasuringFaces::ofThisThread()
{
    if (t_set.pFaces == nullptr) {
        KeptSets& kept = keptSets();
        {
            std::lock_guard lock(kept.mutex);
            if (!kept.sets.empty()) {
                t_set.pFaces = kept.sets.back();
                kept.sets.pop_back();
            }
        }
        if (t_set.pFaces == nullptr)
            t_set.pFaces = new MeasuringFaces;
    }
    return *t_set.pFaces;
}

int MeasuringFaces::openSets()
{
    return s_nOpenSets.load();
}

MeasuringFaces::MeasuringFaces() : m_pImpl(std::make_unique<Impl>())
{
    ++s_nOpenSets;
}

MeasuringFaces::~MeasuringFaces()
{
    --s_nOpenSets;
}

uint32_t MeasuringFaces::glyphIndex(size_t face, char32_t ch)
{
    return FT_Get_Char_Index(m_pImpl->face(face).ft, ch);
}

bool MeasuringFaces::colour(size_t face)
{
    return m_pImpl->face(face).bColour;
}

MeasuringFaces::Glyph MeasuringFaces::glyph(size_t face, double size, uint32_t index)
{
    const GlyphKey key{size, index, static_cast<uint32_t>(face)};
    if (const auto it = m_pImpl->m_glyphs.find(key); it != m_pImpl->m_glyphs.end())
        return it->second;
    const Glyph out = m_pImpl->load(face, size, index);
    if (m_pImpl->m_glyphs.size() >= kKeptGlyphs)
        m_pImpl->m_glyphs.clear();
    m_pImpl->m_glyphs.emplace(key, out);
    return out;
}

MeasuringFaces::Extents MeasuringFaces::extents(size_t face, double size)
{
    const GlyphKey key{size, 0, static_cast<uint32_t>(face)};
    if (const auto it = m_pImpl->m_extents.find(key); it != m_pImpl->m_extents.end())
        return it->second;
    const Extents out = m_pImpl->sized(m_pImpl->face(face), size).extents;
    if (m_pImpl->m_extents.size() >= kKeptExtents)
        m_pImpl->m_extents.clear();
    m_pImpl->m_extents.emplace(key, out);
    return out;
}

size_t MeasuringFaces::keptGlyphs() const
{
    return m_pImpl->m_glyphs.size();
}

} // namespace platform::ui
