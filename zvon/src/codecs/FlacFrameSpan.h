// The samples a FLAC stream's frames span, read from their own headers: the first frame's first
// sample, and the last frame's end, found from the end of the data (a frame header whose
// checksum holds, and whose frame's checksum holds up to the data's end). What the stream
// information's total claims is judged against it.
#pragma once

#include "Codec.h"

#include <cstdint>

namespace ZVON {

class FlacFrameSpan {
public:
    // Bytes looked at from the end for the last frame's header.
    static constexpr unsigned int kWindowBytes = 1u << 18;
    static constexpr unsigned int kMaxHeaderBytes = 16;

    // A frame header: where its samples start in the stream and how many it holds. false when
    // `bytes` (at least kMaxHeaderBytes, or what is left) do not begin with a valid header.
    // `fixedBlock` is the stream's block size where frames are numbered, not their samples.
    struct Header {
        uint64_t nFirstSample = 0;
        unsigned int nBlockSize = 0;
        unsigned int nHeaderBytes = 0;
    };
    static bool parseHeader(const uint8_t* bytes, unsigned int length, unsigned int fixedBlock, Header* header);

    // The samples from the first frame (its header at file offset `firstFrame`) to the end of
    // the last, the data ending at file offset `dataEnd`; `fixedBlock` as for parseHeader, 0 for
    // the first frame's size. false where either cannot be found (the file position is left
    // where it was either way).
    static bool measure(Codec* codec, uint64_t firstFrame, uint64_t dataEnd, unsigned int fixedBlock,
                        uint64_t* samples);
};

} // namespace ZVON
