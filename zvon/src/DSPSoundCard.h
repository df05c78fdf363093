// The root of the mixer graph: mixes everything below it and hands the block over in the
// output's sample format.
#pragma once

#include "DSPFilter.h"

namespace ZVON {

class DSPSoundCard : public DSPFilter {
public:
    static constexpr const char* kName = "ZVON SoundCard Unit";

    DSPSoundCard() = default;
    ~DSPSoundCard() override;

    // With a format other than float a private float block is kept for the mix (ZVON_ERR_MEMORY
    // when it cannot be had); the unit becomes the root of its tree.
    ZVON_RESULT alloc(const ZVON_DSP_DESCRIPTION_EX* description) override;
    // out receives length x outchannels samples in the description's format (outptr = out), or,
    // for a float output, the mixed floats wherever the graph left them (outptr says where).
    ZVON_RESULT execute(void* out, void** outptr, unsigned int* length, int channels, int* outchannels,
                        ZVON_SPEAKERMODE speakermode, unsigned int tick) override;
    using DSPFilter::execute;
    ZVON_RESULT release(bool freeThis) override;
    using DSPFilter::release;

private:
    void freeMixBuffer();

    void* m_pMixBufferRaw = nullptr;  // owned (pool memory)
    float* m_pMixBuffer = nullptr;    // 16-byte aligned view of the raw block; null for float output
};

} // namespace ZVON
