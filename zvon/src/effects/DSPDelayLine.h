// The delay line of the echo, the IT echo, the modulated delays (chorus, flanger) and the
// environmental reverb: a silent block of samples in pool memory, the frame written next and the
// frames in use. Each unit lays out its own frames and moves the position itself.
#pragma once

#include "MemPool.h"
#include "ZvonResult.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ZVON {

// The most the chorus's line keeps of itself on one pass round its feedback loop (its feedback
// times the sum of its taps). Below 1, so that whatever the parameters, what the line holds dies
// away once the input ends (by 60 dB in 66 passes at this limit). At 1 a tone on one of the
// comb's peaks gained its own level on every pass, up to the line's rail, and rang there for good
// after the input had stopped; here the loop lifts it tenfold at most. The echo's decay of 1 and
// the IT echo's feedback of 100 % stay what they are meant to be: a line that keeps what it holds.
inline constexpr float kDelayLoopGainLimit = 0.9f;

template <class Sample>
struct DSPDelayLine {
    void* pMemory = nullptr;     // owned (pool memory); null while there is no line
    Sample* pLine = nullptr;     // inside pMemory, at the alignment it was made with
    unsigned int nBytes = 0;     // what clear() silences: the frames and any room read past them
    unsigned int nPosition = 0;  // the frame written next
    unsigned int nLength = 0;    // frames in use

    // bytes of silence from the pool on an empty record, at a multiple of alignment (a power of
    // two; 0: where the pool places them) inside an allocation that many bytes larger. The
    // position and length are left as they are. ZVON_ERR_MEMORY when the pool has no room.
    ZVON_RESULT allocate(size_t bytes, size_t alignment)
    {
        const size_t total = bytes + alignment;
        pMemory = total < 0x7FFFFFFF ? ZVON_Memory_Calloc(int(total)) : nullptr;
        if (!pMemory)
            return ZVON_ERR_MEMORY;
        uintptr_t at = reinterpret_cast<uintptr_t>(pMemory);
        if (alignment != 0)
            at = (at + alignment - 1u) & ~uintptr_t(alignment - 1u);
        pLine = reinterpret_cast<Sample*>(at);
        nBytes = unsigned(bytes);
        return ZVON_OK;
    }
    // The memory freed and every field back to empty.
    void release()
    {
        ZVON_Memory_Free(pMemory);
        *this = DSPDelayLine{};
    }
    // The line silent, the position kept.
    void silence()
    {
        if (pLine)
            std::memset(pLine, 0, nBytes);
    }
    // For a line of interleaved frames `width` samples wide: the columns whose bit is set in
    // columns (a speaker mask: the lowest 16 at most) silent over the frames in use.
    void silenceColumns(unsigned short columns, int width)
    {
        for (int c = 0; c < width && c < 16; ++c) {
            if (columns >> c & 1) {
                for (unsigned int f = 0; f < nLength; ++f)
                    pLine[size_t(f) * size_t(width) + size_t(c)] = 0;
            }
        }
    }
    // Back to the first frame, the line silent.
    void clear()
    {
        nPosition = 0;
        silence();
    }
};

} // namespace ZVON
