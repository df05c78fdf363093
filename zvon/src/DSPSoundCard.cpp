// Soundcard unit: the generic mix into a float block, converted once per block to the device.
#include "DSPSoundCard.h"

#include "DSPAlign.h"
#include "DSPGraph.h"
#include "MemPool.h"
#include "PoolBytes.h"
#include "SampleFormat.h"

#include <algorithm>
#include <cstring>

namespace ZVON {

DSPSoundCard::~DSPSoundCard() { freeMixBuffer(); }

// Memory goes back through the raw pointer, since the aligned view may start further into the
// block. The view is cleared with it, because a null view makes execute mix straight into the
// caller's memory.
void DSPSoundCard::freeMixBuffer()
{
    ZVON_Memory_FreeAndClear(m_pMixBufferRaw);
    m_pMixBuffer = nullptr;
}

ZVON_RESULT DSPSoundCard::alloc(const ZVON_DSP_DESCRIPTION_EX* description)
{
    ZVON_RESULT r = DSPFilter::alloc(description);
    if (r != ZVON_OK) {
        return r;
    }
    // A repeated alloc drops the earlier block, and a change to float output leaves the view null.
    freeMixBuffer();
    if (description->format != ZVON_SOUND_FORMAT_PCMFLOAT) {
        // Sized like every mix buffer of the graph: a block of the widest channel count.
        const unsigned int floats = m_pGraph ? m_pGraph->getBufferFloats()
                                             : unsigned(std::max(description->channels, 1)) * 1024u;
        // The 16 goes with aligning the start to 16 bytes. Without a graph the size is 1024
        // frames, so two channels need 2048 floats.
        m_pMixBufferRaw = ZVON_Memory_Calloc(poolBytes(floats, sizeof(float), 16));
        if (!m_pMixBufferRaw) {
            return ZVON_ERR_MEMORY;
        }
        m_pMixBuffer = dspAlign16(m_pMixBufferRaw);
    }
    return updateTreeLevel(0);
}

ZVON_RESULT DSPSoundCard::execute(void* out, void** outptr, unsigned int* length, int channels, int* outchannels,
                                  ZVON_SPEAKERMODE speakermode, unsigned int tick)
{
    if (!out || !outptr || !length || !outchannels) {
        return ZVON_ERR_INVALID_PARAM;
    }
    float* mixed = nullptr;
    float* into = m_pMixBuffer ? m_pMixBuffer : static_cast<float*>(out);
    ZVON_RESULT r = DSPFilter::execute(into, &mixed, length, channels, outchannels, speakermode, tick);
    // Read after the mix, which takes length by pointer and can change it.
    const unsigned int frames = *length;
    const bool silent = !mixed || isSilent();
    if (!m_pMixBuffer) {
        // mixed may be null here, so the caller gets its own memory back, zeroed.
        if (silent) {
            std::fill_n(static_cast<float*>(out), size_t(frames) * size_t(channels), 0.0f);
            mixed = static_cast<float*>(out);
            *outchannels = channels;
        }
        *outptr = mixed;
    } else {
        const ZVON_SOUND_FORMAT format = m_oDescription.format;
        int sampleBits = 0;
        // For 512 stereo frames of PCM16 this clears 512 x 2 x 2 = 2048 bytes.
        if (silent && SampleFormat::getBitsFromFormat(format, &sampleBits) == ZVON_OK && sampleBits > 0) {
            // Silence is zero bytes in every sample format: no conversion sample by sample.
            std::memset(out, 0, size_t(frames) * size_t(channels) * size_t(sampleBits / 8));
        } else if (silent) {
            static const float kZero = 0.0f;
            convert(out, &kZero, format, ZVON_SOUND_FORMAT_PCMFLOAT, frames * unsigned(channels), 1, 0, 1.0f);
        } else if (*outchannels == channels) {
            // Equal channel counts mean equal interleaving, so the block converts as one run of
            // samples.
            convert(out, mixed, format, ZVON_SOUND_FORMAT_PCMFLOAT, frames * unsigned(channels), 1, 1, 1.0f);
        } else {
            // Another channel count came up: each output channel takes its own or silence.
            static const float kZero = 0.0f;
            auto* bytes = static_cast<unsigned char*>(out);
            int bits = 32;
            SampleFormat::getBitsFromFormat(format, &bits);
            // A stereo mix for six output channels fills channels 0 and 1 and silences 2 to 5;
            // surplus mixed channels are dropped. In PCM16, channel 3 starts at byte 6 of each
            // frame.
            for (int c = 0; c < channels; ++c) {
                void* dest = bytes + size_t(c) * size_t(bits / 8);
                if (c < *outchannels) {
                    convert(dest, mixed + c, format, ZVON_SOUND_FORMAT_PCMFLOAT, frames, channels, *outchannels, 1.0f);
                } else {
                    convert(dest, &kZero, format, ZVON_SOUND_FORMAT_PCMFLOAT, frames, channels, 0, 1.0f);
                }
            }
        }
        *outchannels = channels;
        *outptr = out;
    }
    // The block is written even when the mix failed, but its tick is not recorded.
    if (r == ZVON_OK) {
        setLastTick(tick);
    }
    return r;
}

ZVON_RESULT DSPSoundCard::release(bool freeThis)
{
    freeMixBuffer();
    return DSPFilter::release(freeThis);
}

} // namespace ZVON
