// Output base: driver calls through the description, voice hand-out and the mix road from the
// soundcard unit down the graph.
#include "Output.h"

#include "ChannelPool.h"
#include "DSPSoundCard.h"
#include "MemPool.h"
#include "PoolBytes.h"
#include "SampleFormat.h"
#include "SystemI.h"
#include "ZvonOS.h"
#include "zvon.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

namespace ZVON {

namespace {

// A region of a ring or a sound, locked in up to two parts (bytes).
struct LockedParts {
    void* p1 = nullptr;
    // Stays null with l2 at 0 when the region lies in one piece, so users test p2 before touching
    // the second part.
    void* p2 = nullptr;
    unsigned int l1 = 0;
    unsigned int l2 = 0;
};

// Converts between a run of floats and the locked parts in `format`, part 1 first.
void convertParts(const LockedParts& parts, float* floats, ZVON_SOUND_FORMAT format, unsigned int bytesPerFrame,
                  int channels, bool toFloats)
{
    // Whole frames first, then samples: 4096 bytes of 4-byte stereo frames are 1024 frames and so
    // 2048 samples. Bytes short of a full frame are dropped by the division.
    const unsigned int samples1 = parts.l1 / bytesPerFrame * unsigned(channels);
    const unsigned int samples2 = parts.p2 ? parts.l2 / bytesPerFrame * unsigned(channels) : 0;
    if (toFloats) {
        DSPI::convert(floats, parts.p1, ZVON_SOUND_FORMAT_PCMFLOAT, format, samples1, 1, 1, 1.0f);
        if (samples2) {
            // The float side is one unbroken run, so part 2 continues right after the samples of
            // part 1. The destination comes first in convert, which is why the two branches swap
            // pointers and formats.
            DSPI::convert(floats + samples1, parts.p2, ZVON_SOUND_FORMAT_PCMFLOAT, format, samples2, 1, 1, 1.0f);
        }
    } else {
        DSPI::convert(parts.p1, floats, format, ZVON_SOUND_FORMAT_PCMFLOAT, samples1, 1, 1, 1.0f);
        if (samples2) {
            DSPI::convert(parts.p2, floats + samples1, format, ZVON_SOUND_FORMAT_PCMFLOAT, samples2, 1, 1, 1.0f);
        }
    }
}

} // namespace

// The list head carries no recording. Walks over the list stop at its address, so its null data is
// not taken for a ZVON_RECORDING_INFO.
Output::Output() { m_oRecordHead.setData(nullptr); }

Output::~Output() = default;

// Refills the engine's two fields before each driver call and leaves plugindata as the driver set
// it. The record is a member, so the pointer handed out is good for as long as this object lives.
ZVON_OUTPUT_STATE* Output::prepareState()
{
    m_oState.instance = this;
    m_oState.readfrommixer = &Output::mixCallback;
    return &m_oState;
}

ZVON_RESULT Output::getFreeChannel(ZVON_MODE mode, ChannelReal** list, int count, int /*channels*/, int* found,
                                   bool /*flag*/)
{
    if (!list) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // Only the 3D bit of mode picks the pool; the channel count and the flag play no part here.
    ChannelPool* pool = (mode & ZVON_MODE_3D) ? m_pChannelPool3D : m_pChannelPool;
    if (!pool) {
        return ZVON_ERR_VOICE_POOL_INDEX;
    }
    return pool->allocateChannel(list, -1, count, found);
}

ZVON_RESULT Output::callInit(int driver, ZVON_INITFLAGS flags, int* rate, int channels, ZVON_SOUND_FORMAT* format,
                             ZVON_SPEAKERMODE* speakerMode, unsigned int blockLength, int blockCount, void* extra)
{
    // The extended callback wins when both are present. The plain one has no parameter for the
    // speaker mode, so a driver with only init cannot see or change it.
    if (m_oDescription.initex) {
        return m_oDescription.initex(prepareState(), driver, flags, rate, channels, format, speakerMode,
                                     int(blockLength), blockCount, nullptr, nullptr, extra);
    }
    if (m_oDescription.init) {
        return m_oDescription.init(prepareState(), driver, flags, rate, channels, format, int(blockLength),
                                   blockCount, extra);
    }
    return ZVON_OK;
}

ZVON_RESULT Output::start()
{
    return m_oDescription.start ? m_oDescription.start(prepareState()) : ZVON_OK;
}

ZVON_RESULT Output::stop()
{
    return m_oDescription.stop ? m_oDescription.stop(prepareState()) : ZVON_OK;
}

ZVON_RESULT Output::callUpdate()
{
    return m_oDescription.update ? m_oDescription.update(prepareState()) : ZVON_OK;
}

ZVON_RESULT Output::callClose()
{
    return m_oDescription.close ? m_oDescription.close(prepareState()) : ZVON_OK;
}

ZVON_RESULT Output::callReverb(const ZVON_REVERB_PROPERTIES* props)
{
    return m_oDescription.reverb ? m_oDescription.reverb(prepareState(), props) : ZVON_OK;
}

// Entry point for drivers that hold only the state record: instance leads back to the output whose
// mix fills the buffer.
ZVON_RESULT Output::mixCallback(ZVON_OUTPUT_STATE* state, void* buffer, unsigned int frames)
{
    if (!state || !state->instance) {
        return ZVON_ERR_INVALID_PARAM;
    }
    return state->instance->mix(buffer, frames);
}

ZVON_RESULT Output::mix(void* buffer, unsigned int frames)
{
    // Each early return up to the locks leaves the buffer, the tick and the DSP clock as they
    // were.
    if (!buffer || frames == 0 || !m_pSystem) {
        return ZVON_ERR_INVALID_PARAM;
    }
    SystemI& system = *m_pSystem;
    DSPSoundCard* soundcard = system.getSoundCard();
    if (!soundcard) {
        return ZVON_ERR_INVALID_PARAM;
    }
    const int channels = system.getOutputChannels();
    unsigned int bytesPerFrame = 0;
    ZVON_RESULT r = SampleFormat::getBytesFromSamples(1, &bytesPerFrame, channels, system.getMixerFormat());
    if (r != ZVON_OK) {
        return r;
    }
    DSPGraph& graph = system.getGraph();
    graph.flushRequests(false);
    {
        // The DSP lock is taken before the mix lock, and other code that needs both must keep that
        // order or the threads can deadlock. Both are held until the whole buffer is done.
        std::lock_guard<std::recursive_mutex> dspLock(system.getDSPLock());
        std::lock_guard<std::recursive_mutex> mixLock(graph.getMixLock());
        // Timed under the DSP lock, which is also what guards the stamp for CPU-use readers.
        system.getMixerStamp().stampIn();
        // Captured input goes into its sounds before the first block is mixed, under the same two
        // locks. The count spares the list walk when nothing records.
        if (m_nRecordingsActive > 0) {
            recordUpdate();
        }
        unsigned char* out = static_cast<unsigned char*>(buffer);
        unsigned int done = 0;
        while (done < frames) {
            // Asks for all that is left; the unit lowers block to what it really made. If it makes
            // 1024 frames at a time, a request for 2500 runs as 1024, 1024 and 452.
            unsigned int block = frames - done;
            graph.setScratchIndex(0);
            void* target = out + size_t(done) * bytesPerFrame;
            void* result = target;
            int outChannels = channels;
            // A failing unit below leaves whatever its parents mixed; the block is still played.
            soundcard->execute(target, &result, &block, channels, &outChannels, system.getSpeakerMode(), m_nMixTick);
            // A unit that reports no frames must not stall the loop: the block counts as one DSP
            // block, or the remainder if shorter, so done still grows and the loop ends.
            if (block == 0) {
                block = std::min(frames - done, system.getDSPBlockLength());
            }
            // Goes up per block, not per call, so two blocks of one buffer carry different numbers
            // when they reach execute.
            ++m_nMixTick;
            // The unit may point result at a buffer of its own instead of filling target; only
            // then is a copy needed.
            if (result && result != target) {
                std::memcpy(target, result, size_t(block) * bytesPerFrame);
            }
            done += block;
        }
        // Runs once per call, after the last block and with both locks still held, so a driver's
        // callback should be brief.
        if (m_oDescription.postmix) {
            m_oDescription.postmix(prepareState());
        }
        system.getMixerStamp().stampOut(95);
    }
    // Advances by the full request once the locks are released, however the blocks were cut.
    system.addDSPClock(frames);
    return ZVON_OK;
}

ZVON_OUTPUT_DESCRIPTION_EX Output::describe(const char* name, ZVON_OUTPUTTYPE type, int size)
{
    // Zeroed first, so callbacks that are not set here are null, which the call methods take as
    // absent, and polling is 0. A derived output adds its own callbacks to the returned copy.
    ZVON_OUTPUT_DESCRIPTION_EX d = {};
    d.name = name;
    d.version = 0x10100;
    d.type = type;
    d.size = size;
    d.getnumdrivers = &Output::oneDriver;
    d.getdrivercaps = &Output::softwareCaps;
    return d;
}

ZVON_RESULT Output::oneDriver(ZVON_OUTPUT_STATE*, int* count)
{
    return answer(count, 1);
}

// The bits are added to what *caps holds already, so the caller must have given it a value.
ZVON_RESULT Output::softwareCaps(ZVON_OUTPUT_STATE*, int, unsigned int* caps)
{
    if (!caps) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *caps |= 0xFC;  // every software format the mixer can write
    return ZVON_OK;
}

void Output::copyDriverName(char* name, int length, const char* text)
{
    if (!name || length < 1) {
        return;
    }
    // strncpy writes no terminator when the text fills the room, hence the explicit zero in the
    // last place. With length 4, "Null device" becomes "Nul".
    std::strncpy(name, text, size_t(length - 1));
    name[length - 1] = '\0';
}

ZVON_RESULT Output::reallocFrames(void** buffer, unsigned int frames, int channels, ZVON_SOUND_FORMAT format,
                                  unsigned int* bytes)
{
    *bytes = 0;
    // The old buffer goes before the new size is known, so its contents are lost even when a later
    // step fails, and *buffer is then null rather than dangling.
    ZVON_Memory_FreeAndClear(*buffer);
    unsigned int size = 0;
    const ZVON_RESULT r = SampleFormat::getBytesFromSamples(frames, &size, channels, format);
    if (r != ZVON_OK) {
        return r;
    }
    *buffer = ZVON_Memory_Calloc(int(size));
    if (!*buffer) {
        return ZVON_ERR_MEMORY;
    }
    *bytes = size;
    return ZVON_OK;
}

ZVON_RESULT Output::lockRing(void* ring, unsigned int size, unsigned int offset, unsigned int length,
                                   void** ptr1, void** ptr2, unsigned int* len1, unsigned int* len2)
{
    if (!ring || size == 0 || !ptr1 || !ptr2 || !len1 || !len2) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // In a ring of 1000 bytes, offset 1200 becomes 200. A length of 900 then gives 800 bytes from
    // 200 on and 100 from the ring's start. A region that ends exactly at the ring's end stays in
    // one part.
    offset %= size;
    if (length > size) {
        length = size;
    }
    auto* base = static_cast<unsigned char*>(ring);
    *ptr1 = base + offset;
    if (offset + length > size) {
        *len1 = size - offset;
        *ptr2 = base;
        *len2 = length - *len1;
    } else {
        *len1 = length;
        *ptr2 = nullptr;
        *len2 = 0;
    }
    return ZVON_OK;
}

ZVON_RESULT Output::recordStart(int driver, Sound* sound, bool loop)
{
    if (!m_oDescription.recordstart || !m_oDescription.recordgetposition || !m_oDescription.recordlock) {
        return ZVON_ERR_UNSUPPORTED;
    }
    // Stays 0 without a counting callback, so the range test below then refuses every driver.
    int drivers = 0;
    if (m_oDescription.recordgetnumdrivers) {
        m_oDescription.recordgetnumdrivers(prepareState(), &drivers);
    }
    unsigned int length = 0;
    ZVON_SOUND_FORMAT format = ZVON_SOUND_FORMAT_NONE;
    int channels = 0;
    if (!sound || driver < 0 || driver >= drivers || sound->getLength(&length, ZVON_TIMEUNIT_PCM) != ZVON_OK ||
        length == 0 || sound->getFormat(nullptr, &format, &channels, nullptr) != ZVON_OK || channels < 1) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // Looked up only after the arguments have passed, so a refused call leaves a running recording
    // alone.
    ZVON_RECORDING_INFO* running = nullptr;
    recordGetInfo(driver, &running);
    if (running) {
        recordStop(running);
    }
    auto* info = ZVON_Object_Alloc(ZVON_RECORDING_INFO);
    if (!info) {
        return ZVON_ERR_MEMORY;
    }
    info->m_oNode.setData(info);
    info->m_nDriver = driver;
    info->m_nChannels = channels;
    // Upper bound for one pass of recordFill. At 1024 frames and two channels the buffer holds
    // 2048 floats, or 8192 bytes.
    info->m_nTempFrames = m_pSystem ? m_pSystem->getDSPBlockLength() : 1024;
    info->m_pTemp = static_cast<float*>(
        ZVON_Memory_Calloc(poolBytes(uint64_t(info->m_nTempFrames) * unsigned(channels), sizeof(float))));
    // The driver starts before the record is listed and before its sound, loop flag and write
    // position are set, so the callback must use its own sound and loop arguments. The ring length
    // is not set in this file; recordUpdate passes over the record while it is 0.
    ZVON_RESULT r = info->m_pTemp ? m_oDescription.recordstart(prepareState(), info, sound, loop) : ZVON_ERR_MEMORY;
    if (r != ZVON_OK) {
        ZVON_Memory_Free(info->m_pTemp);
        ZVON_Object_Free(info);
        return r;
    }
    info->m_pSound = sound;
    info->m_bLoop = loop;
    info->m_nWritePosition = 0;
    // Linked only once the driver has started, so a failure above needs no unlinking. From here on
    // recordUpdate and recordGetInfo find it.
    info->m_oNode.addBefore(&m_oRecordHead);
    ++m_nRecordingsActive;
    return ZVON_OK;
}

// Frees the record whatever the driver answers, so info must not be used after the call. The
// driver's result is still passed back.
ZVON_RESULT Output::recordStop(ZVON_RECORDING_INFO* info)
{
    if (!info) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // Unlinked before the driver is told, while the node's memory is still there; walks that start
    // later no longer meet the record.
    info->m_oNode.removeNode();
    m_nRecordingsActive = m_nRecordingsActive > 0 ? m_nRecordingsActive - 1 : 0;
    const ZVON_RESULT r = m_oDescription.recordstop ? m_oDescription.recordstop(prepareState(), info) : ZVON_OK;
    ZVON_Memory_Free(info->m_pTemp);
    ZVON_Object_Free(info);
    return r;
}

ZVON_RESULT Output::recordUpdate()
{
    if (!m_oDescription.recordgetposition) {
        return ZVON_OK;
    }
    // One failing driver does not hold up the rest: the walk goes on and the last error is what
    // comes back.
    ZVON_RESULT result = ZVON_OK;
    LinkedListNode* next = nullptr;
    for (LinkedListNode* n = m_oRecordHead.getNext(); n != &m_oRecordHead; n = next) {
        next = n->getNext();  // a recording that reaches its end leaves the list
        auto* info = static_cast<ZVON_RECORDING_INFO*>(n->getData());
        // Also keeps the modulo below from dividing by zero.
        if (info->m_nRingLength == 0) {
            continue;
        }
        unsigned int position = 0;
        ZVON_RESULT r = m_oDescription.recordgetposition(prepareState(), info, &position);
        if (r != ZVON_OK) {
            result = r;
            continue;
        }
        const int64_t ring = info->m_nRingLength;
        // Distance from read to capture position, round the ring's end. With a ring of 1000, a
        // read position of 900 and a capture position of 100 it is 200. Equal positions count as
        // nothing new. Signed 64-bit arithmetic lets the difference go below zero before the ring
        // is added.
        int64_t available = (int64_t(position) - int64_t(info->m_nReadPosition) + ring) % ring;
        if (available < 0 || available > ring) {
            available = 0;
        }
        if (available > 0) {
            r = recordFill(info, unsigned(available));
            if (r != ZVON_OK) {
                result = r;
            }
        }
    }
    return result;
}

ZVON_RESULT Output::recordFill(ZVON_RECORDING_INFO* info, unsigned int frames)
{
    Sound* sound = info->m_pSound;
    unsigned int length = 0;
    ZVON_SOUND_FORMAT format = ZVON_SOUND_FORMAT_NONE;
    int channels = 0;
    // Checked on each fill because m_pTemp was sized for m_nChannels at the start; a sound with
    // more channels would overrun it.
    if (!sound || sound->getLength(&length, ZVON_TIMEUNIT_PCM) != ZVON_OK || length == 0 ||
        sound->getFormat(nullptr, &format, &channels, nullptr) != ZVON_OK || channels != info->m_nChannels) {
        return ZVON_ERR_INVALID_PARAM;
    }
    unsigned int bytesPerFrame = 0;
    ZVON_RESULT r = SampleFormat::getBytesFromSamples(1, &bytesPerFrame, channels, format);
    if (r != ZVON_OK || bytesPerFrame == 0) {
        return r != ZVON_OK ? r : ZVON_ERR_FORMAT;
    }
    while (frames > 0) {
        // Bounded by what was captured, the temporary buffer and the room before the sound's end.
        // With 700 frames waiting, 1024 in the buffer and a 48000-frame sound written up to 47500,
        // the passes are 500 and, when looping, 200 from the start.
        const unsigned int chunk = std::min({frames, info->m_nTempFrames, length - info->m_nWritePosition});
        // Moves the driver's read position on by chunk as well, so the loop only tracks the write
        // position.
        r = recordRead(info, nullptr, info->m_pTemp, chunk, 0, channels);
        if (r != ZVON_OK) {
            return r;
        }
        LockedParts parts;
        r = sound->lock(info->m_nWritePosition * bytesPerFrame, chunk * bytesPerFrame, &parts.p1, &parts.p2, &parts.l1,
                        &parts.l2);
        if (r != ZVON_OK) {
            return r;
        }
        convertParts(parts, info->m_pTemp, format, bytesPerFrame, channels, false);
        sound->unlock(parts.p1, parts.p2, parts.l1, parts.l2);
        info->m_nWritePosition += chunk;
        frames -= chunk;
        if (info->m_nWritePosition >= length) {
            if (!info->m_bLoop) {
                // The record is freed here, so nothing may touch info afterwards. Captured frames
                // beyond the sound's end are dropped.
                return recordStop(info);
            }
            info->m_nWritePosition %= length;
        }
    }
    return ZVON_OK;
}

ZVON_RESULT Output::recordRead(ZVON_RECORDING_INFO* info, float*, float* out, unsigned int frames, int,
                               int outchannels)
{
    if (!info || !out || outchannels < 1) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // Frame size in the driver's format, which can differ from the sound's frame size used in
    // recordFill; floats are the common ground between the two.
    unsigned int bytesPerFrame = 0;
    ZVON_RESULT r = SampleFormat::getBytesFromSamples(1, &bytesPerFrame, outchannels, info->m_eFormat);
    if (r != ZVON_OK) {
        return r;
    }
    LockedParts parts;
    r = m_oDescription.recordlock(prepareState(), info, info->m_nReadPosition * bytesPerFrame, frames * bytesPerFrame,
                                  &parts.p1, &parts.p2, &parts.l1, &parts.l2);
    if (r != ZVON_OK) {
        return r;
    }
    if (info->m_eFormat == ZVON_SOUND_FORMAT_PCM8) {
        // Drivers deliver unsigned 8-bit data; the converter reads signed.
        for (auto [p, l] : {std::pair{parts.p1, parts.l1}, std::pair{parts.p2, parts.l2}}) {
            // Flipping the top bit shifts the range: 0x80 (silence) becomes 0, 0xFF becomes 127
            // and 0x00 becomes -128. It is done in place in the locked memory, and a null part is
            // skipped.
            for (unsigned int i = 0; p && i < l; ++i) {
                static_cast<unsigned char*>(p)[i] ^= 0x80;
            }
        }
    }
    convertParts(parts, out, info->m_eFormat, bytesPerFrame, outchannels, true);
    if (m_oDescription.recordunlock) {
        r = m_oDescription.recordunlock(prepareState(), info, parts.p1, parts.p2, parts.l1, parts.l2);
        if (r != ZVON_OK) {
            return r;
        }
    }
    // Wraps with the ring: from 900, reading 200 frames of a 1000-frame ring leaves the position
    // at 100.
    info->m_nReadPosition = (info->m_nReadPosition + frames) % info->m_nRingLength;
    return ZVON_OK;
}

ZVON_RESULT Output::recordGetInfo(int driver, ZVON_RECORDING_INFO** info)
{
    if (!info) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *info = nullptr;
    for (LinkedListNode* n = m_oRecordHead.getNext(); n != &m_oRecordHead; n = n->getNext()) {
        auto* record = static_cast<ZVON_RECORDING_INFO*>(n->getData());
        if (record && record->m_nDriver == driver) {
            *info = record;
            break;
        }
    }
    // Finding no recording is not an error: the answer is ZVON_OK with *info null, which
    // recordStart relies on.
    return ZVON_OK;
}

} // namespace ZVON
