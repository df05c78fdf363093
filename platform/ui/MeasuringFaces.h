// The faces text is measured in: FreeType faces of the measuring thread's own, so that laying
// text out on one thread never waits on another's fonts. Cairo keeps the glyphs of every scaled
// font of the process in one cache under one lock, and evicting from it takes the lock of the
// font a glyph came from: a thread measuring with Cairo holds locks the drawing thread waits for
// (and the two can deadlock). Measuring here asks FreeType alone, on faces and sizes no other
// thread uses, and reckons each glyph's metrics as Cairo does for the scaled fonts the text is
// drawn with (whole-pixel metrics, grey antialiasing, no transform), so a width measured here is
// the width drawn, to the last bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;

namespace platform::ui {

// A face's file, FreeType's load flags for its glyphs, and the file's bytes: mapped once, when the
// faces are found, and read by every face opened on them from then on (measuring and drawing
// read the same bytes, and a thread that starts opens no file).
struct FontFaceFile {
    std::string path;
    int32_t loadFlags = 0;
    std::span<const unsigned char> bytes;  // empty when the file cannot be read; never unmapped
};

class MeasuringFaces {
public:
    // The faces, by index: the system font's four (Font::Face's order), then the fallback faces
    // in the order they are tried. Found once for the process, the first time any thread asks;
    // every thread and the drawing open them by these names. Never destroyed (a layout thread may
    // still measure while the process ends).
    static const std::vector<FontFaceFile>& files();
    static constexpr size_t kFirstFallback = 4;
    static size_t fallbackCount() { return files().size() - kFirstFallback; }
    // Opens the face at that index on the library, for whoever owns both; false when it cannot.
    static bool open(FT_Library library, size_t index, FT_Face& face);

    // The calling thread's own, opened on its first use. When the thread ends they go back to a
    // few kept for the threads to come (a layout thread lasts one burst of work); the rest are
    // closed, so the faces open in the process are those of the threads measuring now, and a few.
    static MeasuringFaces& ofThisThread();
    // The sets of faces open in the process: in use by threads and kept for later ones.
    static int openSets();
    static constexpr int kKeptSets = 4;

    ~MeasuringFaces();
    MeasuringFaces(const MeasuringFaces&) = delete;
    MeasuringFaces& operator=(const MeasuringFaces&) = delete;

    // The face's glyph for the character; 0 when it has none (its missing-glyph box).
    uint32_t glyphIndex(size_t face, char32_t ch);
    // Whether the face draws in colour (the emoji's).
    bool colour(size_t face);

    // Of a glyph at a size (points, 1..512, as Font clamps it), in user space, as Cairo has them.
    struct Glyph {
        double advance = 0;  // points
        double xBearing = 0;  // from the pen to the ink's left edge, points
        double width = 0;     // of the ink, points
        bool inked = false;   // Cairo counts its ink: neither its width nor its height is 0
    };
    Glyph glyph(size_t face, double size, uint32_t index);
    // Above and below the baseline at a size, points, as Cairo's font extents have them.
    struct Extents {
        double ascent = 0;
        double descent = 0;
    };
    Extents extents(size_t face, double size);

    // The glyphs whose metrics the set keeps now (at most kKeptGlyphs; then it starts afresh).
    size_t keptGlyphs() const;
    static constexpr size_t kKeptGlyphs = 32768;

private:
    MeasuringFaces();
    class Impl;
    std::unique_ptr<Impl> m_pImpl;  // owned
};

} // namespace platform::ui
