// Loop and cue points of a RIFF WAVE wrapper around compressed data (MPEG, Ogg Vorbis): taken
// from the parsed wrapper at open, handed to the sound once it exists.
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

// Takes the wrapper's loop (when it has one) into `waveFormat` and a pool copy of its cue
// points into *syncs / *count. The wrapper keeps its own points (the caller frees them).
// ZVON_ERR_MEMORY when the copy cannot be allocated.
ZVON_RESULT takeWrapperPoints(const CodecWav::Fields& wav, ZVON_CODEC_WAVEFORMAT& waveFormat, WrapperSync** syncs,
                              int* count);

// Adds the pending cue points to `sound` as sync points, then frees them (also on failure).
ZVON_RESULT addWrapperSyncs(Sound* sound, WrapperSync** syncs, int* count);

} // namespace ZVON
