// A RIFF WAVE wrapper around compressed data (MPEG, Ogg Vorbis): read at open, its loop and cue
// points taken into the wrapped codec's fields, the cue points handed to the sound once it exists.
#pragma once

#include "Codec.h"
#include "CodecWav.h"

#include <cstdint>

namespace ZVON {

// A cue point of the wrapper, waiting for the sound to exist.
struct WrapperSync {
    uint32_t nOffset;  // frames
    char sName[256];
};

// Reads a RIFF WAVE wrapper from the file's position into `wav`: false (the file's position
// moved) when the file begins otherwise, else true with the parse's result in *result. The
// caller frees wav.pSync.
bool parseWaveWrapper(Codec* codec, CodecWav::Fields& wav, ZVON_RESULT* result);

// Takes the wrapper's loop (when it has one) into `waveFormat` and a pool copy of its cue
// points into *syncs / *count. The wrapper keeps its own points (the caller frees them).
// ZVON_ERR_MEMORY when the copy cannot be allocated.
ZVON_RESULT takeWrapperPoints(const CodecWav::Fields& wav, ZVON_CODEC_WAVEFORMAT& waveFormat, WrapperSync** syncs,
                              int* count);

// Adds the pending cue points to `sound` as sync points, then frees them (also on failure).
ZVON_RESULT addWrapperSyncs(Sound* sound, WrapperSync** syncs, int* count);

} // namespace ZVON
