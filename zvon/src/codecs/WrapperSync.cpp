/*
 * Reads a RIFF WAVE header that precedes compressed data and carries its loop and cue points over
 * to the sound. Control runs in three steps: parseWaveWrapper fills the wav fields,
 * takeWrapperPoints copies the points out of them, and addWrapperSyncs adds the copy to the sound
 * and frees it. The separate copy lets the caller free wav.pSync before a sound exists.
 */
#include "codecs/WrapperSync.h"

#include "CodecFileAccess.h"
#include "MemPool.h"
#include "SoundI.h"

#include <cstring>

namespace ZVON {

bool parseWaveWrapper(Codec* codec, CodecWav::Fields& wav, ZVON_RESULT* result)
{
    uint8_t header[12];
    if (codecReadExact(codec, header, 8) != ZVON_OK || std::memcmp(header, "RIFF", 4) != 0 ||
        codecReadExact(codec, header + 8, 4) != ZVON_OK || std::memcmp(header + 8, "WAVE", 4) != 0) {
        return false;
    }
    // The size is little-endian: bytes 24 08 00 00 (hex) give 0x0824, so 2084.
    const uint32_t size =
        uint32_t(header[4]) | (uint32_t(header[5]) << 8) | (uint32_t(header[6]) << 16) | (uint32_t(header[7]) << 24);
    *result = CodecWav::parseChunk(codec, wav, size);
    return true;
}

ZVON_RESULT takeWrapperPoints(const CodecWav::Fields& wav, ZVON_CODEC_WAVEFORMAT& waveFormat, WrapperSync** syncs,
                              int* count)
{
    if (wav.nLoopStart < wav.nLoopEnd) {
        waveFormat.loopstart = wav.nLoopStart;
        waveFormat.loopend = wav.nLoopEnd;
        waveFormat.mode = ZVON_MODE_LOOP_NORMAL;
    }
    if (wav.nSync > 0) {
        WrapperSync* copy = static_cast<WrapperSync*>(ZVON_Memory_Calloc(int(sizeof(WrapperSync)) * wav.nSync));
        if (!copy) {
            return ZVON_ERR_MEMORY;
        }
        for (int i = 0; i < wav.nSync; ++i) {
            copy[i].nOffset = wav.pSync[i].nOffset;
            std::memcpy(copy[i].sName, wav.pSync[i].sName, sizeof(copy[i].sName));
            // A name that fills the whole array would otherwise reach addSyncPoint without an end.
            copy[i].sName[sizeof(copy[i].sName) - 1] = '\0';
        }
        *syncs = copy;
        *count = wav.nSync;
    }
    return ZVON_OK;
}

ZVON_RESULT addWrapperSyncs(Sound* sound, WrapperSync** syncs, int* count)
{
    // Without a sound the points stay pending and owned by the caller, so a later call can still
    // add them.
    if (*count == 0 || !sound) {
        return ZVON_OK;
    }
    SoundI* target = static_cast<SoundI*>(sound);
    ZVON_RESULT result = ZVON_OK;
    for (int i = 0; i < *count && result == ZVON_OK; ++i) {
        result = target->addSyncPoint((*syncs)[i].nOffset, ZVON_TIMEUNIT_PCM, (*syncs)[i].sName, nullptr, 0, false);
    }
    if (result == ZVON_OK) {
        result = target->syncPointFixIndices();
    }
    ZVON_Memory_FreeAndClear(*syncs);
    *count = 0;
    return result;
}

} // namespace ZVON
