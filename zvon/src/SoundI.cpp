// The sound object: settings with their clamps, loop points and units, sync points, subsounds,
// tags through the codec, chunked reads into samples, and release.
#include "SoundI.h"

#include "AsyncThread.h"
#include "ChannelTable.h"
#include "Codec.h"
#include "DSPFinite.h"
#include "DSPWaveTable.h"
#include "File.h"
#include "MemPool.h"
#include "MemoryCount.h"
#include "MemoryTracker.h"
#include "Metadata.h"
#include "PoolBytes.h"
#include "SampleFormat.h"
#include "SampleSoftware.h"
#include "SoundGroupI.h"
#include "SoundCreator.h"
#include "SoundLoadRequest.h"
#include "SystemI.h"
#include "ZvonOS.h"
#include "ZvonString.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

namespace ZVON {

namespace {

// Bounds a value to lo..hi, both ends included; lo must not exceed hi. With 0 and 256, a priority
// of 300 becomes 256 and -5 becomes 0.
template <class T>
T clampTo(T value, T lo, T hi)
{
    return value < lo ? lo : (value > hi ? hi : value);
}

} // namespace

SoundI::SoundI()
{
    // The node carries the sound, so that code walking a list can get from the node back to the
    // object.
    m_oNode.setData(this);
    // readData and seek pass m_pOwner, not this, to the PCM callbacks. Until something else sets
    // it, the callbacks get this object.
    m_pOwner = this;
}

SoundI::~SoundI() = default;

ZVON_RESULT SoundI::validate(Sound* handle, SoundI** sound)
{
    if (!sound) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *sound = nullptr;
    // The handle is looked up among the sounds of live systems and is cast only after a match. On
    // a miss the caller's pointer is left null.
    if (!handle || !SystemI::anySystem([&](SystemI& system) { return system.ownsSound(handle); })) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    *sound = static_cast<SoundI*>(handle);
    return ZVON_OK;
}

// Tells whether the handle is this sound or one below it, at most depth levels down. It compares
// addresses and doesn't read through the handle, so a pointer to a freed sound may be asked about.
// With depth 1 the subsounds are compared, but not their own subsounds.
bool SoundI::holds(const Sound* handle, int depth) const
{
    if (handle == this) {
        return true;
    }
    const int state = m_nOpenState.load();
    if (depth <= 0 || (state != kOpenReady && state != kOpenReadyToo) || !m_apSubSounds) {
        return false;  // a loader may still be making the subsounds
    }
    // The shared subsound can fill many slots, so it is searched once here and skipped in the
    // loop.
    if (m_pSubSoundShared && m_pSubSoundShared->holds(handle, depth - 1)) {
        return true;
    }
    for (int i = 0; i < m_nNumSubSounds; ++i) {
        SoundI* sub = m_apSubSounds[i];
        if (sub && sub != m_pSubSoundShared && sub->holds(handle, depth - 1)) {
            return true;
        }
    }
    return false;
}

ZVON_RESULT SoundI::getBitsFromFormat(ZVON_SOUND_FORMAT format, int* bits)
{
    return SampleFormat::getBitsFromFormat(format, bits);
}

ZVON_RESULT SoundI::getSamplesFromBytes(unsigned int bytes, unsigned int* frames, int channels,
                                        ZVON_SOUND_FORMAT format)
{
    return SampleFormat::getSamplesFromBytes(bytes, frames, channels, format);
}

ZVON_RESULT SoundI::getBytesFromSamples(unsigned int frames, unsigned int* bytes, int channels,
                                        ZVON_SOUND_FORMAT format)
{
    return SampleFormat::getBytesFromSamples(frames, bytes, channels, format);
}

// Takes format, length and loop over from the codec's description. A missing or unusable loop
// becomes the whole sound.
void SoundI::setFromWaveFormat(const ZVON_CODEC_WAVEFORMAT& wf)
{
    m_eFormat = wf.format;
    m_nChannels = wf.channels;
    m_fDefaultFrequency = float(wf.frequency);
    m_nLength = wf.lengthpcm;
    m_nLengthBytes = wf.lengthbytes;
    m_nBlockAlign = wf.blockalign;
    m_nBlockFrames = wf.format == ZVON_SOUND_FORMAT_IMAADPCM ? wf.blockframes : 0;
    m_nChannelMask = wf.channelmask;
    if (m_sName) {
        ZVON_strncpy(m_sName, wf.name, kNameLength - 1);
        m_sName[kNameLength - 1] = '\0';
    }
    m_nLoopStart = 0;
    m_nLoopLength = m_nLength;
    // loopend is the last frame of the loop, hence the + 1: start 100 and end 199 give 100 frames.
    // The end has to lie inside the sound, so an end equal to the length leaves the whole-sound
    // loop in place.
    if (wf.loopend > wf.loopstart && wf.loopend < m_nLength) {
        m_nLoopStart = wf.loopstart;
        m_nLoopLength = wf.loopend - wf.loopstart + 1;
    }
}

// Settles the length by the data: told is the stated length, held the amount found. The stated
// length counts only if it is known and the codec, where there is one, flags its length as known;
// then the smaller of the two wins. Otherwise held replaces it, even when it is larger.
void SoundI::endAtData(unsigned int told, uint64_t held)
{
    const bool final = told != kUnknownLength && (!m_pCodec || (m_pCodec->m_nFlags & Codec::kFlagLengthKnown));
    if (m_pCodec && final && held < told && m_pCodec->m_oState.numsubsounds == 0) {
        // The codec's length is an estimate from here. The flag is the codec's, not a
        // subsound's: in a bank the other samples keep their lengths (each meets its own data
        // here as it is read).
        m_pCodec->m_nFlags &= ~Codec::kFlagLengthKnown;
    }
    // held is 64 bits wide, so it is capped before the cast, which would otherwise wrap a very
    // long count into a short one.
    const unsigned int length = unsigned(std::min<uint64_t>(final ? std::min<uint64_t>(told, held) : held, 0xFFFFFFFEu));
    const uint64_t loopEnd = uint64_t(m_nLoopStart) + m_nLoopLength;
    // A loop that reached the old end follows the new end, and one that would overrun is cut. With
    // length 1000, loop start 200 and loop length 800, a new length of 900 leaves a loop of 700. A
    // loop that ended earlier and still fits keeps its points; a start at or past the new end
    // gives loop length 0.
    if ((m_nLoopLength > 0 && loopEnd >= m_nLength) || loopEnd > length) {
        m_nLoopLength = length > m_nLoopStart ? length - m_nLoopStart : 0;
    }
    // Stored last, because the loop test above compares against the old length.
    m_nLength = length;
}

ZVON_RESULT SoundI::setPosition(unsigned int position, ZVON_TIMEUNIT)
{
    // The number is kept as given: the unit is ignored and no range is checked.
    m_nPosition = position;
    return ZVON_OK;
}

ZVON_RESULT SoundI::getPosition(unsigned int* position, ZVON_TIMEUNIT)
{
    return answer(position, m_nPosition);
}

ZVON_RESULT SoundI::getSystemObject(System** system)
{
    return answer(system, reinterpret_cast<System*>(m_pSystem));
}

// This version has no buffer to hand out. walkRegion fills its region through lock, so read and
// clear return this refusal for a class that has no lock of its own.
ZVON_RESULT SoundI::lock(unsigned int, unsigned int, void**, void**, unsigned int*, unsigned int*)
{
    return ZVON_ERR_UNSUPPORTED_FOR_OBJECT;
}

ZVON_RESULT SoundI::unlock(void*, void*, unsigned int, unsigned int)
{
    return ZVON_ERR_UNSUPPORTED_FOR_OBJECT;
}

// Volume, pan and priority are clamped rather than refused, while the frequency is stored as
// given. A pan of -2 becomes -1.
ZVON_RESULT SoundI::setDefaults(float frequency, float volume, float pan, int priority)
{
    m_fDefaultFrequency = frequency;
    m_fDefaultVolume = clampTo(volume, 0.0f, 1.0f);
    m_fDefaultPan = clampTo(pan, -1.0f, 1.0f);
    m_nDefaultPriority = clampTo(priority, 0, 256);
    return ZVON_OK;
}

// Each output is optional; a null pointer skips that value, and the call succeeds even if all four
// are null.
ZVON_RESULT SoundI::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    if (frequency) {
        *frequency = m_fDefaultFrequency;
    }
    if (volume) {
        *volume = m_fDefaultVolume;
    }
    if (pan) {
        *pan = m_fDefaultPan;
    }
    if (priority) {
        *priority = m_nDefaultPriority;
    }
    return ZVON_OK;
}

// A negative argument leaves its setting alone: (-1, 0.5, -1) changes the volume variation and
// nothing else.
ZVON_RESULT SoundI::setVariations(float frequency, float volume, float pan)
{
    if (frequency >= 0.0f) {
        m_fFrequencyVariation = frequency;
    }
    if (volume >= 0.0f) {
        m_fVolumeVariation = volume;
    }
    if (pan >= 0.0f) {
        m_fPanVariation = pan;
    }
    return ZVON_OK;
}

ZVON_RESULT SoundI::getVariations(float* frequency, float* volume, float* pan)
{
    if (frequency) {
        *frequency = m_fFrequencyVariation;
    }
    if (volume) {
        *volume = m_fVolumeVariation;
    }
    if (pan) {
        *pan = m_fPanVariation;
    }
    return ZVON_OK;
}

ZVON_RESULT SoundI::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    // Equal distances are accepted. The test runs before either value is stored, so a refusal
    // keeps the old pair together.
    if (minDistance < 0.0f || maxDistance < 0.0f || minDistance > maxDistance) {
        return ZVON_ERR_INVALID_PARAM;
    }
    m_fMinDistance = minDistance;
    m_fMaxDistance = maxDistance;
    return ZVON_OK;
}

ZVON_RESULT SoundI::get3DMinMaxDistance(float* minDistance, float* maxDistance)
{
    if (minDistance) {
        *minDistance = m_fMinDistance;
    }
    if (maxDistance) {
        *maxDistance = m_fMaxDistance;
    }
    return ZVON_OK;
}

ZVON_RESULT SoundI::set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume)
{
    // The angles are clamped one by one and are not compared with each other.
    m_fConeInsideAngle = clampTo(insideAngle, 0.0f, 360.0f);
    m_fConeOutsideAngle = clampTo(outsideAngle, 0.0f, 360.0f);
    m_fConeOutsideVolume = clampTo(outsideVolume, 0.0f, 1.0f);
    return ZVON_OK;
}

ZVON_RESULT SoundI::get3DConeSettings(float* insideAngle, float* outsideAngle, float* outsideVolume)
{
    if (insideAngle) {
        *insideAngle = m_fConeInsideAngle;
    }
    if (outsideAngle) {
        *outsideAngle = m_fConeOutsideAngle;
    }
    if (outsideVolume) {
        *outsideVolume = m_fConeOutsideVolume;
    }
    return ZVON_OK;
}

// The points are kept by address, not copied, so the caller's array must stay alive and unchanged
// for as long as this sound uses it. A count of 0 is accepted with or without an array.
ZVON_RESULT SoundI::set3DCustomRolloff(ZVON_VECTOR* points, int count)
{
    if (count < 0 || (count > 0 && !points)) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // Distances (x) must rise and volumes (y) lie in 0..1, checked from the second point on.
    for (int i = 1; i < count; ++i) {
        // Equal distances count as not rising: 1, 5, 5 is refused at the third point. Nothing has
        // been stored by then, so the old curve stays in force.
        if (points[i].x <= points[i - 1].x || points[i].y < 0.0f || points[i].y > 1.0f) {
            return ZVON_ERR_INVALID_PARAM;
        }
    }
    m_pRolloffPoints = points;
    m_nRolloffPoints = count;
    return ZVON_OK;
}

ZVON_RESULT SoundI::get3DCustomRolloff(ZVON_VECTOR** points, int* count)
{
    if (points) {
        *points = m_pRolloffPoints;
    }
    if (count) {
        *count = m_nRolloffPoints;
    }
    return ZVON_OK;
}

// An empty slot is a success with a null subsound, so callers must test the pointer as well as the
// result.
ZVON_RESULT SoundI::getSubSound(int index, SoundI** subsound)
{
    if (!subsound || index < 0 || index >= m_nNumSubSounds) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (!m_apSubSounds) {
        // A stream's subsounds are chosen by position and sentence, not handed out as objects.
        *subsound = nullptr;
        return ZVON_ERR_UNSUPPORTED_FOR_OBJECT;
    }
    *subsound = m_apSubSounds[index];
    // The pointer has already been handed out at this point; the result tells the caller to wait
    // for the seek before using it.
    if (*subsound && (*subsound)->m_nOpenState.load() == kOpenSeeking) {
        return ZVON_ERR_NOT_READY;
    }
    return ZVON_OK;
}

// Puts a subsound into a slot, or empties the slot when subsound is null. The refusals come before
// the first change and leave the parent as it was. A replaced subsound is detached but not
// released, so someone else must still release it.
ZVON_RESULT SoundI::setSubSound(int index, SoundI* subsound)
{
    if (index < 0 || index >= m_nNumSubSounds || !m_apSubSounds) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // One parent at a time: a subsound that sits in a slot, even a slot of this sound, has to be
    // taken out first.
    if (subsound && subsound->m_pParent) {
        return ZVON_ERR_SUBSOUND_ALLOCATED;
    }
    // With a shared subsound the slots are not separate objects, so one can't be exchanged by
    // itself.
    if (m_pSubSoundShared) {
        return ZVON_ERR_SUBSOUND_CANNOT_MOVE;
    }
    // A sentence plays as one sound in one format, so a newcomer must match the parent in kind,
    // format and channel count. Without a sentence no such match is asked for.
    if (subsound && m_aSentence) {
        if (subsound->isStream() != isStream() ||
            (subsound->m_nMode & ZVON_MODE_CREATE_COMPRESSED) != (m_nMode & ZVON_MODE_CREATE_COMPRESSED)) {
            return ZVON_ERR_SUBSOUND_MIXED_KINDS;
        }
        if (subsound->m_eFormat != m_eFormat || subsound->m_nChannels != m_nChannels) {
            return ZVON_ERR_FORMAT;
        }
    }
    // Channels must be off the sentence before the slot changes, because rebuildSentenceWave frees
    // the block that describes it.
    stopSentencePlayers();
    SoundI* old = m_apSubSounds[index];
    // The count follows the filled slots: exchanging one subsound for another takes 1 off here and
    // adds 1 below.
    if (old) {
        old->m_pParent = nullptr;
        --m_nNumSubSoundsSet;
    }
    m_apSubSounds[index] = subsound;
    if (subsound) {
        subsound->m_pParent = this;
        subsound->m_nSubSoundIndex = index;
        ++m_nNumSubSoundsSet;
    }
    if (m_aSentence) {
        unsigned int total = 0;
        for (int i = 0; i < m_nSentenceEntries; ++i) {
            SentenceEntry& e = m_aSentence[i];
            // A slot may occur several times in the order. With order 2, 0, 2 and 50 frames in
            // slot 0, a 300-frame subsound put into slot 2 makes 300 + 50 + 300 = 650 frames;
            // emptying slot 2 leaves 50.
            if (e.nIndex == index) {
                e.nLength = subsound ? subsound->m_nLength : 0;
            }
            total += e.nLength;
        }
        m_nLength = total;
        // The old loop points were measured on the old sentence, so the loop goes back to the
        // whole length.
        m_nLoopStart = 0;
        m_nLoopLength = total;
        return rebuildSentenceWave();
    }
    return ZVON_OK;
}

// Makes the sample for an empty slot through the parent's codec, fills it unless only an open is
// asked for, and hands it to setSubSound. The codec and its file position are shared, so nothing
// else may read through this codec meanwhile.
ZVON_RESULT SoundI::loadSubSound(int index, ZVON_MODE mode)
{
    if (m_nNumSubSounds == 0 || !m_apSubSounds || !m_pCodec) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    if (index < 0 || index >= m_nNumSubSounds) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (m_apSubSounds[index]) {
        return ZVON_ERR_SUBSOUND_ALLOCATED;
    }
    if (!m_pCodec->getFile()) {
        return ZVON_ERR_FILE_CANNOT_SEEK;
    }
    ZVON_CODEC_WAVEFORMAT wf;
    ZVON_RESULT result = m_pCodec->getWaveFormat(index, &wf);
    if (result != ZVON_OK) {
        return result;
    }
    // It is sized by the data it reads, as every loaded sample is (SoundCreator::loadData): the
    // subsound's stated length is a hint for its first size.
    const bool decoded = !(mode & (ZVON_MODE_CREATE_COMPRESSED | ZVON_MODE_OPEN_ONLY)) &&
                         !(wf.mode & ZVON_MODE_CREATE_COMPRESSED) && wf.format >= ZVON_SOUND_FORMAT_PCM8 &&
                         wf.format <= ZVON_SOUND_FORMAT_PCMFLOAT;
    // An open-only subsound loads nothing here, so it keeps the stated format unchanged.
    const ZVON_CODEC_WAVEFORMAT sized = (mode & ZVON_MODE_OPEN_ONLY) ? wf : SoundCreator::firstSize(m_pCodec, wf, decoded);
    SoundI* sample = nullptr;
    result = SoundCreator::createSample(SoundCreator::fromSystem(m_pSystem), mode, sized, &sample);
    if (result != ZVON_OK) {
        return result;
    }
    sample->m_eType = m_eType;
    // The codec is borrowed. Once the sample has its parent, release recognises this by finding
    // the same codec there.
    sample->m_pCodec = m_pCodec;
    sample->m_pSystem = m_pSystem;
    sample->m_nSubSoundIndex = index;
    if (m_pCodec->m_oDescription.soundcreate) {
        m_pCodec->m_oDescription.soundcreate(&m_pCodec->m_oState, index, sample);
    }
    // The codec may stand in the middle of another subsound, so it is reset and moved to the first
    // frame of this one before any data is read.
    m_pCodec->reset();
    result = sample->seek(index, 0);
    if (result == ZVON_OK && !(mode & ZVON_MODE_OPEN_ONLY)) {
        result = SoundCreator::loadData(static_cast<SampleSoftware*>(sample), wf, decoded);
        // Loading moved the position forward; the finished subsound starts again at its first
        // frame.
        sample->m_nPosition = 0;
    }
    if (result == ZVON_OK) {
        result = setSubSound(index, sample);
    }
    if (result != ZVON_OK) {
        // If the failure came before setSubSound linked a parent, release would take the borrowed
        // codec for the sample's own and release it while the parent still uses it. Clearing the
        // pointer first prevents that.
        sample->m_pCodec = nullptr;
        sample->release(true);
    }
    return result;
}

// Sets the order in which subsounds play; a null list takes each slot once, in slot order. The
// entries are checked in a first pass and the new array is allocated before the old sentence is
// touched, so a failure in either step leaves the old sentence in place.
ZVON_RESULT SoundI::setSubSoundSentence(const int* list, int count)
{
    if (m_nNumSubSounds == 0 || (list && count <= 0)) {
        return ZVON_ERR_INVALID_PARAM;
    }
    int n = list ? count : m_nNumSubSounds;
    SoundI* first = nullptr;
    for (int i = 0; i < n; ++i) {
        int index = list ? list[i] : i;
        if (index < 0 || index >= m_nNumSubSounds) {
            return ZVON_ERR_INVALID_PARAM;
        }
        SoundI* sub = m_apSubSounds ? m_apSubSounds[index] : nullptr;
        if (!sub) {
            continue;
        }
        // The first filled slot sets the kind and format the later ones must match. Empty slots
        // are passed over and may be filled afterwards.
        if (!first) {
            first = sub;
            continue;
        }
        if (sub->isStream() != first->isStream() ||
            (sub->m_nMode & ZVON_MODE_CREATE_COMPRESSED) != (first->m_nMode & ZVON_MODE_CREATE_COMPRESSED)) {
            return ZVON_ERR_SUBSOUND_MIXED_KINDS;
        }
        if (sub->m_eFormat != first->m_eFormat || sub->m_nChannels != first->m_nChannels) {
            return ZVON_ERR_FORMAT;
        }
    }
    SentenceEntry* sentence = static_cast<SentenceEntry*>(ZVON_Memory_Calloc(int(sizeof(SentenceEntry)) * n));
    if (!sentence) {
        return ZVON_ERR_MEMORY;
    }
    stopSentencePlayers();
    unsigned int total = 0;
    for (int i = 0; i < n; ++i) {
        int index = list ? list[i] : i;
        SoundI* sub = m_apSubSounds ? m_apSubSounds[index] : nullptr;
        sentence[i].nIndex = index;
        sentence[i].nLength = 0;
        ZVON_CODEC_WAVEFORMAT wf;
        // A shared subsound can stand for many slots, so its own length says nothing certain about
        // this entry and the codec is asked instead. An entry whose length can't be learned counts
        // as 0 frames.
        if (sub && sub != m_pSubSoundShared) {
            sentence[i].nLength = sub->m_nLength;
        } else if (m_pCodec && m_pCodec->getWaveFormat(index, &wf) == ZVON_OK && wf.lengthpcm != kUnknownLength) {
            // Subsounds that are not objects of their own are described by the codec.
            sentence[i].nLength = wf.lengthpcm;
        }
        total += sentence[i].nLength;
    }
    ZVON_Memory_Free(m_aSentence);
    m_aSentence = sentence;
    m_nSentenceEntries = n;
    if (first) {
        // The parent plays as its entries are kept: decoded, or compressed through decoding units.
        m_eFormat = first->m_eFormat;
        m_nChannels = first->m_nChannels;
        m_nMode = (m_nMode & ~ZVON_MODE_CREATE_COMPRESSED) | (first->m_nMode & ZVON_MODE_CREATE_COMPRESSED);
    }
    // The parent's length is the sum of its entries: 100, 50 and 100 frames make 250, with the
    // loop over all of them.
    m_nLength = total;
    m_nLoopStart = 0;
    m_nLoopLength = total;
    return rebuildSentenceWave();
}

// Has to run before the sentence or its wave is changed or freed. Streams are left out because
// rebuildSentenceWave makes no wave for them.
void SoundI::stopSentencePlayers()
{
    if (m_aSentence && !isStream() && m_pSystem && m_pSystem->getChannelTable()) {
        m_pSystem->getChannelTable()->stopSound(this);
    }
}

// Builds the record a sentence plays from: format and length of the whole, a table of slot records
// and the order of entries. The old block is freed first, so callers stop the players beforehand.
// With no sentence, for a stream, or without a slot array, m_pSentenceWave stays null and the call
// succeeds.
ZVON_RESULT SoundI::rebuildSentenceWave()
{
    ZVON_Memory_FreeAndClear(m_pSentenceWave);
    if (!m_aSentence || isStream() || !m_apSubSounds) {
        return ZVON_OK;
    }
    // One block: the whole sentence, one record per subsound slot, their addresses, the order.
    const size_t slots = size_t(m_nNumSubSounds);
    // For 3 slots and 4 entries this is 4 records, 3 addresses and 4 ints. The records come first
    // and the ints last, so each part starts aligned without padding. getMemoryUsedImpl repeats
    // this sum and must change with it.
    const size_t bytes = sizeof(DSPWaveData) * (1 + slots) + sizeof(DSPWaveData*) * slots +
                         sizeof(int) * size_t(m_nSentenceEntries);
    auto* block = static_cast<unsigned char*>(ZVON_Memory_Calloc(poolBytes(bytes)));
    if (!block) {
        return ZVON_ERR_MEMORY;
    }
    auto* whole = new (block) DSPWaveData();
    auto* parts = reinterpret_cast<DSPWaveData*>(block + sizeof(DSPWaveData));
    auto* addresses = reinterpret_cast<const DSPWaveData**>(block + sizeof(DSPWaveData) * (1 + slots));
    auto* order = reinterpret_cast<int*>(block + sizeof(DSPWaveData) * (1 + slots) + sizeof(DSPWaveData*) * slots);
    for (size_t i = 0; i < slots; ++i) {
        const SoundI* sub = m_apSubSounds[i];
        new (&parts[i]) DSPWaveData();
        addresses[i] = nullptr;
        // Only decoded samples offer a buffer here. Empty, streamed and compressed slots keep a
        // null address, though their index may still occur in the order.
        if (sub && !sub->isStream() && !(sub->m_nMode & ZVON_MODE_CREATE_COMPRESSED)) {
            const auto* sample = static_cast<const SampleSoftware*>(sub);
            parts[i].format = sample->m_eFormat;
            parts[i].channels = sample->m_nChannels;
            parts[i].length = sample->m_nLength;
            // The buffer still belongs to the subsound, so the record goes stale when that
            // subsound is released. That is why release rebuilds the parent's wave.
            parts[i].data = sample->getBuffer();
            addresses[i] = &parts[i];
        }
    }
    for (int e = 0; e < m_nSentenceEntries; ++e) {
        order[e] = m_aSentence[e].nIndex;
    }
    whole->format = m_eFormat;
    whole->channels = m_nChannels;
    whole->length = m_nLength;
    whole->subsounds = addresses;
    whole->numSubsounds = m_nNumSubSounds;
    whole->sentence = order;
    whole->sentenceLength = m_nSentenceEntries;
    m_pSentenceWave = whole;
    return ZVON_OK;
}

// Writes at most kNameLength characters, terminator included, however large the caller's buffer
// is. A zero or negative length succeeds and writes nothing.
ZVON_RESULT SoundI::getName(char* name, int length)
{
    if (!name) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (length <= 0) {
        return ZVON_OK;
    }
    int n = std::min(length, kNameLength);
    ZVON_strncpy(name, m_sName ? m_sName : "(null)", n - 1);
    name[n - 1] = '\0';
    return ZVON_OK;
}

ZVON_RESULT SoundI::getLength(unsigned int* length, ZVON_TIMEUNIT unit)
{
    if (!length) {
        return ZVON_ERR_INVALID_PARAM;
    }
    switch (unit) {
    case 0x80000:
        *length = static_cast<unsigned int>(m_nSentenceEntries);
        return ZVON_OK;
    case ZVON_TIMEUNIT_PCM:
        *length = m_nLength;
        return ZVON_OK;
    case ZVON_TIMEUNIT_MS:
        // An unknown length stays unknown instead of being scaled into a number that looks real.
        // The product is 64 bits wide because from 4,294,968 frames on, a thousand times the
        // length no longer fits in 32. For example, 66150 frames at 44100 Hz give 1500 ms.
        if (m_fDefaultFrequency <= 0.0f || m_nLength == kUnknownLength) {
            *length = kUnknownLength;
        } else {
            *length = static_cast<unsigned int>(uint64_t(m_nLength) * 1000u / uint64_t(m_fDefaultFrequency));
        }
        return ZVON_OK;
    case ZVON_TIMEUNIT_PCMBYTES:
        // Compressed sounds are measured as decoded output of two bytes a sample, so 1000 stereo
        // frames give 4000 bytes. The others are measured in their own format.
        if (m_nLength == kUnknownLength) {
            *length = kUnknownLength;
        } else if (m_nMode & ZVON_MODE_CREATE_COMPRESSED) {
            *length = static_cast<unsigned int>(uint64_t(m_nChannels) * m_nLength * 2u);
        } else {
            return getBytesFromSamples(m_nLength, length, m_nChannels, m_eFormat);
        }
        return ZVON_OK;
    default:
        // Other units are left to the codec, so a sound without one can't answer them.
        if (!m_pCodec) {
            return ZVON_ERR_INVALID_PARAM;
        }
        return m_pCodec->getLength(length, unit);
    }
}

ZVON_RESULT SoundI::getFormat(ZVON_SOUND_TYPE* type, ZVON_SOUND_FORMAT* format, int* channels, int* bits)
{
    if (type) {
        *type = m_eType;
    }
    if (format) {
        *format = m_eFormat;
    }
    if (channels) {
        *channels = m_nChannels;
    }
    // Comes last because it can fail; the other outputs are already written by then.
    if (bits) {
        return getBitsFromFormat(m_eFormat, bits);
    }
    return ZVON_OK;
}

ZVON_RESULT SoundI::getNumSubSounds(int* count)
{
    return answer(count, m_nNumSubSounds);
}

ZVON_RESULT SoundI::getNumTags(int* count, int* updated)
{
    // Either pointer may be null, but not both. The outputs are zeroed first so that a sound
    // without a codec reports no tags.
    if (!count && !updated) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (count) {
        *count = 0;
    }
    if (updated) {
        *updated = 0;
    }
    // A stream's tags grow on the stream thread while it fills; the codec's tag lock, not a
    // lock of the stream, keeps them still.
    return m_pCodec ? m_pCodec->getNumTags(count, updated) : ZVON_OK;
}

ZVON_RESULT SoundI::getTag(const char* name, int index, ZVON_TAG* tag)
{
    return m_pCodec ? m_pCodec->getTag(name, index, tag) : ZVON_ERR_TAG_NOT_FOUND;
}

// Reports progress without taking a lock. State and flags are loaded once each, so the answer is a
// snapshot that may be out of date by the time the caller acts on it.
ZVON_RESULT SoundI::getOpenState(int* state, unsigned int* percentBuffered, bool* starving)
{
    int s = m_nOpenState.load();
    unsigned int flags = m_nFlags.load();
    // While a non-blocking open runs, the loader thread owns the codec and its file.
    bool settled = s == kOpenReady || s == kOpenFailed || s == kOpenReadyToo;
    File* file = (settled && m_pCodec) ? m_pCodec->getFile() : nullptr;
    // Buffering and streaming are worked out here from the flags of a ready sound, and the stored
    // state stays as it is. A read in progress is tested first and so wins over streaming.
    if (s == kOpenReady && (flags & kFlagReading)) {
        s = kOpenBuffering;
    } else if (s == kOpenReady && isStream() &&
               (((flags & kFlagStreamFilling) && !(flags & kFlagStreamLetGo)) ||
                (file && (file->getFlags() & File::kFlagReading)))) {
        s = kOpenStreaming;
    }
    if (state) {
        *state = s;
    }
    // While an open still runs, file is null, so the caller sees 0 percent and not starving.
    if (percentBuffered) {
        *percentBuffered = (file && (s == kOpenReady || s == kOpenBuffering))
            ? static_cast<unsigned int>(file->getPercentBuffered())
            : 0;
    }
    if (starving) {
        *starving = file && file->isStarving();
    }
    // The result of the open means something only once it has settled, so an open in progress
    // answers ZVON_OK.
    return settled ? m_nAsyncResult : ZVON_OK;
}

// Chooses how much readData asks for at a time, in whole codec blocks. If kReadChunk were 1000,
// blocks of 36 bytes would give 27 blocks, or 972 bytes. A block larger than kReadChunk becomes
// the chunk itself, and 0 means there is no block size to respect.
ZVON_RESULT SoundI::readChunkSize(unsigned int* chunk)
{
    unsigned int align = 0;
    ZVON_RESULT result = m_pCodec->getBlockAlign(&align);
    if (result != ZVON_OK) {
        return result;
    }
    if (align == 0) {
        *chunk = kReadChunk;
    } else if (align > kReadChunk) {
        *chunk = align;
    } else {
        *chunk = kReadChunk / align * align;
    }
    return ZVON_OK;
}

// Fills the buffer chunk by chunk from where the codec stands and moves m_nPosition along. ZVON_OK
// means the whole request was delivered. ZVON_ERR_FILE_END can come with part of it or even all of
// it, so callers have to look at bytesRead too.
ZVON_RESULT SoundI::readData(void* buffer, unsigned int bytes, unsigned int* bytesRead)
{
    if (bytesRead) {
        *bytesRead = 0;
    }
    if (!m_pCodec) {
        return ZVON_ERR_PLUGIN_MISSING;
    }
    if (!buffer) {
        return ZVON_ERR_INVALID_PARAM;
    }
    int bits = 0;
    if (getBitsFromFormat(m_eFormat, &bits) != ZVON_OK) {
        return ZVON_ERR_FORMAT;
    }
    File* file = m_pCodec->getFile();
    if (!file) {
        return ZVON_ERR_UNSUPPORTED;
    }
    unsigned int chunk = 0;
    ZVON_RESULT result = readChunkSize(&chunk);
    if (result != ZVON_OK) {
        return result;
    }
    bool compressed = (m_nMode & ZVON_MODE_CREATE_COMPRESSED) != 0;
    // From here on release waits for this read and getOpenState reports buffering. The loop leaves
    // by break so that the flag is cleared at the end; a return inside it would keep release
    // waiting forever.
    m_nFlags.fetch_or(kFlagReading);
    unsigned char* dest = static_cast<unsigned char*>(buffer);
    unsigned int delivered = 0;
    while (delivered < bytes) {
        unsigned int want = std::min(chunk, bytes - delivered);
        unsigned int got = 0;
        // A compressed sound keeps the bytes as the file holds them, so it reads the file directly
        // and passes the decoder by.
        result = compressed ? file->read(dest + delivered, 1, want, &got) : m_pCodec->read(dest + delivered, want, &got);
        // A count larger than the request would carry delivered past the end of the buffer.
        got = std::min(got, want);
        // The end of the file may arrive together with a last partial chunk, which is still
        // counted below. After other errors the bytes of this step are not counted.
        if (result != ZVON_OK && result != ZVON_ERR_FILE_END) {
            break;
        }
        if (got && !compressed && m_eFormat == ZVON_SOUND_FORMAT_PCMFLOAT &&
            reinterpret_cast<uintptr_t>(dest + delivered) % alignof(float) == 0) {
            // Float data from a file or a caller's callback: NaN and infinities are no sound.
            ZVON_DSP_SilenceNonFinite(reinterpret_cast<float*>(dest + delivered), got / sizeof(float));
        }
        if (got && m_pfnPCMRead) {
            m_pfnPCMRead(m_pOwner, dest + delivered, got);
        }
        unsigned int frames = 0;
        // The position of a compressed sound advances in bytes, the same measure walkRegion uses
        // for it.
        if (compressed) {
            frames = got;
        } else {
            getSamplesFromBytes(got, &frames, m_nChannels, m_eFormat);
        }
        // The data may run past the stated length, so the position is held there: 990 plus 64
        // frames in a 1000-frame sound gives 1000. The 64-bit sum can't wrap before it is
        // compared.
        if (m_nLength != kUnknownLength) {
            m_nPosition = static_cast<unsigned int>(std::min<uint64_t>(uint64_t(m_nPosition) + frames, m_nLength));
        } else {
            m_nPosition += frames;
        }
        delivered += got;
        if (result == ZVON_ERR_FILE_END) {
            break;
        }
        if (got == 0) {
            // A codec that reports success but delivers nothing has nothing more to give.
            result = ZVON_ERR_FILE_END;
            break;
        }
    }
    if (bytesRead) {
        *bytesRead = delivered;
    }
    m_nFlags.fetch_and(~kFlagReading);
    return result;
}

// The loop behind read and clear: locks the region piece by piece, fills each piece with data or
// zero bytes and unlocks it. For compressed sounds start, frames and framesDone are byte counts.
// Reading goes on from where the codec stands, so the caller seeks first.
ZVON_RESULT SoundI::walkRegion(unsigned int start, unsigned int frames, bool zero, unsigned int* framesDone)
{
    if (framesDone) {
        *framesDone = 0;
    }
    bool compressed = (m_nMode & ZVON_MODE_CREATE_COMPRESSED) != 0;
    unsigned int offset = start;
    unsigned int length = frames;
    if (!compressed) {
        ZVON_RESULT result = getBytesFromSamples(start, &offset, m_nChannels, m_eFormat);
        if (result == ZVON_OK) {
            result = getBytesFromSamples(frames, &length, m_nChannels, m_eFormat);
        }
        if (result != ZVON_OK) {
            return result;
        }
    }
    unsigned int chunk = kReadChunk;
    // Clearing needs no codec. Reading asks for whole blocks at a time, and a block larger than
    // kReadChunk is refused here, whereas readChunkSize would enlarge the chunk.
    if (!zero) {
        if (!m_pCodec) {
            return ZVON_ERR_PLUGIN_MISSING;
        }
        unsigned int align = 0;
        ZVON_RESULT result = m_pCodec->getBlockAlign(&align);
        if (result != ZVON_OK) {
            return result;
        }
        if (align > kReadChunk) {
            return ZVON_ERR_INTERNAL;
        }
        if (align) {
            chunk = kReadChunk / align * align;
        }
    }
    ZVON_RESULT result = ZVON_OK;
    unsigned int done = 0;
    while (done < length) {
        unsigned int want = std::min(chunk, length - done);
        void* p1 = nullptr;
        void* p2 = nullptr;
        unsigned int l1 = 0;
        unsigned int l2 = 0;
        result = lock(offset, want, &p1, &p2, &l1, &l2);
        if (result != ZVON_OK) {
            return result;
        }
        // A lock that succeeds without giving any bytes is reported as a bad file, apart from the
        // ordinary end of data below. It is still paired with its unlock.
        if (l1 == 0 && l2 == 0) {
            unlock(p1, p2, l1, l2);
            return ZVON_ERR_FILE_BAD;
        }
        unsigned int got = 0;
        if (zero) {
            std::memset(p1, 0, l1);
            if (p2) {
                std::memset(p2, 0, l2);
            }
            got = l1 + l2;
        } else {
            unsigned int g1 = 0;
            result = readData(p1, l1, &g1);
            got = g1;
            // readData returns ZVON_OK only when the first part was filled, so the second part
            // continues the data without a gap.
            if (result == ZVON_OK && p2 && l2) {
                unsigned int g2 = 0;
                result = readData(p2, l2, &g2);
                got += g2;
            }
        }
        // Unlocks on failure as well, with the lengths the lock gave and not the amount read.
        unlock(p1, p2, l1, l2);
        done += got;
        offset += got;
        // Bytes that arrived before the stop are already in done, so framesDone reports a partial
        // read alongside the error.
        if (result != ZVON_OK || got == 0) {
            if (result == ZVON_OK) {
                result = ZVON_ERR_FILE_END;
            }
            break;
        }
    }
    if (framesDone) {
        unsigned int f = done;
        if (!compressed) {
            getSamplesFromBytes(done, &f, m_nChannels, m_eFormat);
        }
        *framesDone = f;
    }
    return result;
}

ZVON_RESULT SoundI::read(unsigned int start, unsigned int frames, unsigned int* framesRead)
{
    return walkRegion(start, frames, false, framesRead);
}

ZVON_RESULT SoundI::clear(unsigned int start, unsigned int frames)
{
    return walkRegion(start, frames, true, nullptr);
}

// Moves the codec and then asks where it landed, since that may differ from the frame asked for.
// If the codec can't say, the requested frame is assumed.
ZVON_RESULT SoundI::seek(int subsound, unsigned int frame)
{
    if (!m_pCodec || !m_pCodec->getFile()) {
        return ZVON_ERR_FILE_CANNOT_SEEK;
    }
    ZVON_RESULT result = m_pCodec->setPosition(subsound, frame, ZVON_TIMEUNIT_PCM);
    unsigned int reached = frame;
    if (m_pCodec->getPosition(&reached, ZVON_TIMEUNIT_PCM) != ZVON_OK) {
        reached = frame;
    }
    m_nPosition = reached;
    if (m_pfnPCMSetPosition) {
        // The callback gets the frame reached, so that the caller's data lines up with
        // m_nPosition.
        m_pfnPCMSetPosition(m_pOwner, subsound, reached, ZVON_TIMEUNIT_PCM);
    }
    return result;
}

ZVON_RESULT SoundI::seekData(unsigned int frame)
{
    if (!m_pCodec) {
        return ZVON_ERR_FILE_CANNOT_SEEK;
    }
    // Resets the codec before seeking, as loadSubSound does, and stays within the subsound the
    // codec is on.
    m_pCodec->reset();
    return seek(m_pCodec->m_nCurrentSubsound, frame);
}

// Loop points and sync points are stored in frames, and this brings a caller's value into that
// unit. 1500 ms at 44100 Hz become 66150 frames.
ZVON_RESULT SoundI::convertToFrames(unsigned int value, ZVON_TIMEUNIT unit, unsigned int* frames) const
{
    switch (unit) {
    case ZVON_TIMEUNIT_PCM:
        *frames = value;
        return ZVON_OK;
    case ZVON_TIMEUNIT_MS:
        *frames = static_cast<unsigned int>(float(value) / 1000.0f * m_fDefaultFrequency);
        return ZVON_OK;
    case ZVON_TIMEUNIT_PCMBYTES:
        return getSamplesFromBytes(value, frames, m_nChannels, m_eFormat);
    default:
        return ZVON_ERR_FORMAT;
    }
}

// The way back from frames, with fractions dropped: 100 frames at 44100 Hz are 2 ms, which
// convertToFrames turns into 88 frames. A round trip through milliseconds can therefore move a
// point.
ZVON_RESULT SoundI::convertFromFrames(unsigned int frames, ZVON_TIMEUNIT unit, unsigned int* value) const
{
    switch (unit) {
    case ZVON_TIMEUNIT_PCM:
        *value = frames;
        return ZVON_OK;
    case ZVON_TIMEUNIT_MS:
        *value = m_fDefaultFrequency > 0.0f
            ? static_cast<unsigned int>(uint64_t(frames) * 1000u / uint64_t(m_fDefaultFrequency))
            : 0;
        return ZVON_OK;
    case ZVON_TIMEUNIT_PCMBYTES:
        return getBytesFromSamples(frames, value, m_nChannels, m_eFormat);
    default:
        return ZVON_ERR_FORMAT;
    }
}

// Takes the first and the last frame of the loop, both played. Values outside the sound are
// corrected first: in a 1000-frame sound, 0 and 0 become 0 and 999, a loop of 1000 frames, and a
// start of 2000 becomes 0.
ZVON_RESULT SoundI::setLoopPoints(unsigned int start, ZVON_TIMEUNIT startUnit, unsigned int end, ZVON_TIMEUNIT endUnit)
{
    unsigned int s = 0;
    unsigned int e = 0;
    if (convertToFrames(start, startUnit, &s) != ZVON_OK || convertToFrames(end, endUnit, &e) != ZVON_OK) {
        return ZVON_ERR_FORMAT;
    }
    if (s >= m_nLength) {
        s = 0;
    }
    if (e >= m_nLength || e == 0) {
        e = m_nLength ? m_nLength - 1 : 0;
    }
    // The end must lie past the start after the corrections, which rules out a loop of one frame.
    // The old loop stays when this fails.
    if (s >= e) {
        return ZVON_ERR_INVALID_PARAM;
    }
    m_nLoopStart = s;
    m_nLoopLength = e - s + 1;
    return ZVON_OK;
}

ZVON_RESULT SoundI::getLoopPoints(unsigned int* start, ZVON_TIMEUNIT startUnit, unsigned int* end,
                                  ZVON_TIMEUNIT endUnit)
{
    if (start) {
        ZVON_RESULT result = convertFromFrames(m_nLoopStart, startUnit, start);
        if (result != ZVON_OK) {
            return result;
        }
    }
    if (end) {
        // The reverse of setLoopPoints: start 100 and length 100 end at frame 199. An empty loop
        // answers with its start, because taking 1 from a sum of 0 would wrap.
        unsigned int last = m_nLoopLength ? m_nLoopStart + m_nLoopLength - 1 : m_nLoopStart;
        return convertFromFrames(last, endUnit, end);
    }
    return ZVON_OK;
}

// Changes the parts of the mode that are open to change after creation; other bits in the argument
// have no effect. The loop, 3D reference, roll-off and 2D/3D groups stay as they are unless the
// argument names one of their bits.
ZVON_RESULT SoundI::setMode(ZVON_MODE mode)
{
    if (mode & ZVON_MODE_LOOP_MASK) {
        // One bit of the group survives. If several are given, off wins over normal and normal
        // over bidi.
        ZVON_MODE loop = (mode & ZVON_MODE_LOOP_OFF) ? ZVON_MODE_LOOP_OFF
            : (mode & ZVON_MODE_LOOP_NORMAL)         ? ZVON_MODE_LOOP_NORMAL
                                                     : ZVON_MODE_LOOP_BIDI;
        m_nMode = (m_nMode & ~ZVON_MODE_LOOP_MASK) | loop;
        // Marks left by a stream that had ended or let go no longer fit once it loops, so they are
        // cleared, in the parent too if the stream is a subsound.
        if (isStream() && loop != ZVON_MODE_LOOP_OFF) {
            m_nFlags.fetch_and(~(kFlagStreamLetGo | kFlagStreamEnded));
            if (m_pParent) {
                m_pParent->m_nFlags.fetch_and(~(kFlagStreamLetGo | kFlagStreamEnded));
            }
        }
    }
    if (mode & (ZVON_MODE_3D_HEAD_RELATIVE | ZVON_MODE_3D_WORLD_RELATIVE)) {
        ZVON_MODE bit = (mode & ZVON_MODE_3D_HEAD_RELATIVE) ? ZVON_MODE_3D_HEAD_RELATIVE : ZVON_MODE_3D_WORLD_RELATIVE;
        m_nMode = (m_nMode & ~(ZVON_MODE_3D_HEAD_RELATIVE | ZVON_MODE_3D_WORLD_RELATIVE)) | bit;
    }
    if (mode & ZVON_MODE_3D_ROLLOFF_MASK) {
        ZVON_MODE bit = (mode & ZVON_MODE_3D_LOG_ROLLOFF) ? ZVON_MODE_3D_LOG_ROLLOFF
            : (mode & ZVON_MODE_3D_LINEAR_ROLLOFF)        ? ZVON_MODE_3D_LINEAR_ROLLOFF
                                                          : ZVON_MODE_3D_CUSTOM_ROLLOFF;
        m_nMode = (m_nMode & ~ZVON_MODE_3D_ROLLOFF_MASK) | bit;
    }
    // These two bits have no opposite bit, so leaving them out of the argument switches them off,
    // unlike the groups above.
    const ZVON_MODE kept = ZVON_MODE_3D_IGNORE_GEOMETRY | ZVON_MODE_VIRTUAL_PLAY_FROM_START;
    m_nMode = (m_nMode & ~kept) | (mode & kept);
    // A hardware sound keeps the 2D or 3D choice it already has.
    if (!(m_nMode & ZVON_MODE_HARDWARE) && (mode & (ZVON_MODE_2D | ZVON_MODE_3D))) {
        ZVON_MODE bit = (mode & ZVON_MODE_2D) ? ZVON_MODE_2D : ZVON_MODE_3D;
        m_nMode = (m_nMode & ~(ZVON_MODE_2D | ZVON_MODE_3D)) | bit;
    }
    return ZVON_OK;
}

ZVON_RESULT SoundI::getMode(ZVON_MODE* mode)
{
    return answer(mode, m_nMode);
}

ZVON_RESULT SoundI::setLoopCount(int count)
{
    return setChecked(count >= -1, m_nLoopCount, count);
}

ZVON_RESULT SoundI::getLoopCount(int* count)
{
    return answer(count, m_nLoopCount);
}

// Answered by the codec's own function. A sound without a codec, or with a codec that lacks the
// function, gives ZVON_ERR_FORMAT; the two volume calls below follow the same pattern.
ZVON_RESULT SoundI::getMusicNumChannels(int* count)
{
    if (!m_pCodec || !m_pCodec->m_oDescription.getmusicnumchannels) {
        return ZVON_ERR_FORMAT;
    }
    return m_pCodec->m_oDescription.getmusicnumchannels(&m_pCodec->m_oState, count);
}

ZVON_RESULT SoundI::setMusicChannelVolume(int channel, float volume)
{
    if (!m_pCodec || !m_pCodec->m_oDescription.setmusicchannelvolume) {
        return ZVON_ERR_FORMAT;
    }
    return m_pCodec->m_oDescription.setmusicchannelvolume(&m_pCodec->m_oState, channel, volume);
}

ZVON_RESULT SoundI::getMusicChannelVolume(int channel, float* volume)
{
    if (!m_pCodec || !m_pCodec->m_oDescription.getmusicchannelvolume) {
        return ZVON_ERR_FORMAT;
    }
    return m_pCodec->m_oDescription.getmusicchannelvolume(&m_pCodec->m_oState, channel, volume);
}

ZVON_RESULT SoundI::setUserData(void* data)
{
    m_pUserData = data;
    return ZVON_OK;
}

ZVON_RESULT SoundI::getUserData(void** data)
{
    return answer(data, m_pUserData);
}

// Sync points.

ZVON_RESULT SoundI::addSyncPoint(unsigned int offset, ZVON_TIMEUNIT unit, const char* name, ZVON_SYNCPOINT** point,
                                 int subsound, bool fixIndices)
{
    // The offset is turned into frames before anything is allocated, so a bad unit leaves the list
    // untouched.
    unsigned int frames = 0;
    if (unit != ZVON_TIMEUNIT_PCM && unit != ZVON_TIMEUNIT_PCMBYTES && unit != ZVON_TIMEUNIT_MS) {
        return ZVON_ERR_INVALID_PARAM;
    }
    ZVON_RESULT result = convertToFrames(offset, unit, &frames);
    if (result != ZVON_OK) {
        return result;
    }
    // The list is made when the first point arrives: two end nodes in one block, with the lowest
    // and highest priority, between which the real points go. The head has the address of the
    // block, so release frees the head alone.
    if (!m_pSyncHead) {
        void* pair = ZVON_Memory_Calloc(int(sizeof(ZVON_SYNCPOINT) * 2));
        if (!pair) {
            return ZVON_ERR_MEMORY;
        }
        m_pSyncHead = new (pair) ZVON_SYNCPOINT();
        m_pSyncTail = new (static_cast<ZVON_SYNCPOINT*>(pair) + 1) ZVON_SYNCPOINT();
        m_pSyncHead->setPriority(0);
        m_pSyncTail->setPriority(0xFFFFFFFF);
        m_pSyncTail->addAfter(m_pSyncHead);
    }
    // Point and name share one block, the name directly behind the point, so a single free removes
    // both.
    int extra = name ? kNameLength : 0;
    void* memory = ZVON_Memory_Calloc(int(sizeof(ZVON_SYNCPOINT)) + extra);
    if (!memory) {
        return ZVON_ERR_MEMORY;
    }
    ZVON_SYNCPOINT* p = new (memory) ZVON_SYNCPOINT();
    if (name) {
        p->m_sName = reinterpret_cast<char*>(p + 1);
        ZVON_strncpy(p->m_sName, name, kNameLength - 1);
        p->m_sName[kNameLength - 1] = '\0';
    }
    p->m_nOffset = frames;
    p->m_nSubsound = subsound < 0 ? m_nSubSoundIndex : subsound;
    p->m_pSound = this;
    p->setData(p);
    // The frame offset serves as the sort key for the place between the two end nodes.
    p->addAt(m_pSyncHead, m_pSyncTail, frames);
    ++m_nSyncPoints;
    // Someone adding many points can pass false and renumber once at the end with
    // syncPointFixIndices. Until then m_nIndex doesn't reflect the new order.
    if (fixIndices) {
        syncPointFixIndices();
    }
    if (point) {
        *point = p;
    }
    return ZVON_OK;
}

ZVON_RESULT SoundI::getNumSyncPoints(int* count)
{
    if (!count) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // With a shared subsound the list can hold points of several subsounds, so those tagged with
    // the current m_nSubSoundIndex have to be counted one by one. Otherwise the running total will
    // do.
    if (!m_pSubSoundShared || !m_pSyncHead) {
        *count = m_nSyncPoints;
        return ZVON_OK;
    }
    int n = 0;
    for (LinkedListNode* p = m_pSyncHead->getNext(); p != m_pSyncTail; p = p->getNext()) {
        n += static_cast<ZVON_SYNCPOINT*>(p)->m_nSubsound == m_nSubSoundIndex ? 1 : 0;
    }
    *count = n;
    return ZVON_OK;
}

ZVON_RESULT SoundI::getSyncPoint(int index, ZVON_SYNCPOINT** point)
{
    int count = 0;
    // Also protects the walk below: while there is no list the count is 0, every index is refused,
    // and the null head isn't touched.
    getNumSyncPoints(&count);
    if (!point || index < 0 || index >= count) {
        return ZVON_ERR_INVALID_PARAM;
    }
    int i = 0;
    for (LinkedListNode* p = m_pSyncHead->getNext(); p != m_pSyncTail; p = p->getNext()) {
        ZVON_SYNCPOINT* sp = static_cast<ZVON_SYNCPOINT*>(p);
        // Skipped before i is advanced, so the index counts only the points of the current
        // subsound, in step with getNumSyncPoints.
        if (m_pSubSoundShared && sp->m_nSubsound != m_nSubSoundIndex) {
            continue;
        }
        if (i++ == index) {
            *point = sp;
            return ZVON_OK;
        }
    }
    return ZVON_ERR_INVALID_PARAM;
}

// Reads the point alone and not this sound's list, except that the offset is converted with this
// sound's frequency and format. An unnamed point gives an empty string.
ZVON_RESULT SoundI::getSyncPointInfo(ZVON_SYNCPOINT* point, char* name, int nameLength, unsigned int* offset,
                                     ZVON_TIMEUNIT unit)
{
    if (!point || (!name && !offset)) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (name && nameLength > 0) {
        int n = std::min(nameLength, kNameLength);
        ZVON_strncpy(name, point->m_sName ? point->m_sName : "", n - 1);
        name[n - 1] = '\0';
    }
    if (offset) {
        if (unit != ZVON_TIMEUNIT_PCM && unit != ZVON_TIMEUNIT_PCMBYTES && unit != ZVON_TIMEUNIT_MS) {
            return ZVON_ERR_INVALID_PARAM;
        }
        return convertFromFrames(point->m_nOffset, unit, offset);
    }
    return ZVON_OK;
}

ZVON_RESULT SoundI::deleteSyncPointInternal(ZVON_SYNCPOINT* point, bool keepIndices)
{
    if (!point) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // The owner is read from the point itself, so the pointer must refer to a point that still
    // exists.
    if (point->m_pSound != this) {
        return ZVON_ERR_SUBSOUND_OWNER;
    }
    // Unlinked while the object is intact, then destroyed by hand, because it was built by
    // placement new in a plain memory block. The name goes with the block.
    point->removeNode();
    point->~ZVON_SYNCPOINT();
    ZVON_Memory_Free(point);
    --m_nSyncPoints;
    if (!keepIndices) {
        syncPointFixIndices();
    }
    return ZVON_OK;
}

// Renumbers the points 0, 1, 2 and so on in list order, across subsounds, after an insertion or
// removal.
ZVON_RESULT SoundI::syncPointFixIndices()
{
    if (!m_pSyncHead) {
        return ZVON_OK;
    }
    int i = 0;
    for (LinkedListNode* p = m_pSyncHead->getNext(); p != m_pSyncTail; p = p->getNext()) {
        static_cast<ZVON_SYNCPOINT*>(p)->m_nIndex = i++;
    }
    return ZVON_OK;
}

// Release and accounting.

void SoundI::withdrawOpen()
{
    // Withdrawal succeeds only for a request the loader hasn't started. One that is already
    // running stays in place, and release waits for it later.
    if (m_pLoadRequest && AsyncThread::withdraw(m_pLoadRequest)) {
        // It never ran, and never will: nothing of it is left to wait for.
        m_pLoadRequest->release();
        m_pLoadRequest = nullptr;
        // The result is set before the state, because getOpenState hands out the result as soon as
        // the state says settled. The failed state also lets waitUntilSettled return.
        m_nAsyncResult = ZVON_ERR_INVALID_HANDLE;
        m_nOpenState.store(kOpenFailed);
    }
}

void SoundI::waitUntilSettled()
{
    // Release waits for readers instead of locking them out.
    for (;;) {
        // Looks every 2 ms until the open has ended one way or the other and no readData is
        // running. A thread inside readData must not come here, since its own flag would keep it
        // waiting.
        int state = m_nOpenState.load();
        if ((state == kOpenReady || state == kOpenFailed || state == kOpenReadyToo) &&
            !(m_nFlags.load() & kFlagReading)) {
            return;
        }
        ZVON_OS_Time_Sleep(2);
    }
}

// Releases the subsounds and then the slot array. Each slot is emptied before its subsound goes,
// and the shared one, which may sit in many slots, is kept back and released once at the end.
void SoundI::releaseSubSounds()
{
    if (m_apSubSounds) {
        SoundI* shared = m_pSubSoundShared;
        for (int i = 0; i < m_nNumSubSounds; ++i) {
            SoundI* sub = m_apSubSounds[i];
            m_apSubSounds[i] = nullptr;
            if (sub && sub != shared) {
                releaseSubSound(sub);
            }
        }
        if (shared) {
            releaseSubSound(shared);
            m_pSubSoundShared = nullptr;
        }
        ZVON_Memory_FreeAndClear(m_apSubSounds);
    }
    m_nNumSubSounds = 0;
    m_nNumSubSoundsSet = 0;
}

void SoundI::releaseSubSound(SoundI* sub)
{
    // Without a parent the subsound's release doesn't reach back into this sound's slots and
    // sentence while they are being taken apart.
    sub->m_pParent = nullptr;
    if (sub->m_pCodec == m_pCodec) {
        sub->m_pCodec = nullptr;  // ours, released by us
    }
    sub->release(true);
}

ZVON_RESULT SoundI::release(bool free)
{
    // Cancel first, then wait: a source that trickles would hold the wait for as long as it
    // lasts. The open's reads are given up before the release shows in the flags (a second
    // release meanwhile sets the same again).
    m_oReleaseSignal.raise();
    // fetch_or returns the flags as they were, so of two simultaneous calls exactly one goes on
    // and the other gets the error.
    if (m_nFlags.fetch_or(kFlagReleasing) & kFlagReleasing) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    withdrawOpen();
    waitUntilSettled();
    releaseOwnParts();
    {
        // Group membership and the sound list are guarded by this lock, so a group's walk sees the
        // sound either fully listed or gone. It is held for these two steps and not through the
        // waits.
        std::lock_guard<std::recursive_mutex> lock(SoundGroupI::getSoundListLock());
        m_oSoundNode.removeNode();
        m_pSoundGroup = nullptr;
    }
    if (m_pLoadRequest) {
        // The loader thread may still be leaving the request it ran for this sound.
        while (!m_pLoadRequest->isDone()) {
            ZVON_OS_Time_Sleep(2);
        }
        m_pLoadRequest->release();
        m_pLoadRequest = nullptr;
    }
    // A codec shared with the parent stays in use there, so its file must not be cancelled. The
    // same test decides below whether the codec is released.
    if (m_pCodec && m_pCodec->getFile() && !(m_pParent && m_pParent->m_pCodec == m_pCodec)) {
        m_pCodec->getFile()->cancel();
    }
    // No channel may go on playing memory that is about to be freed, nor a parent's sentence
    // that holds it.
    if (m_pSystem && m_pSystem->getChannelTable()) {
        m_pSystem->getChannelTable()->stopSound(this);
    }
    // The slot is checked to hold this very sound, because the stored index alone doesn't prove
    // that the parent still lists it.
    if (m_pParent && m_pParent->m_apSubSounds && m_nSubSoundIndex >= 0 &&
        m_nSubSoundIndex < m_pParent->m_nNumSubSounds && m_pParent->m_apSubSounds[m_nSubSoundIndex] == this) {
        m_pParent->stopSentencePlayers();
    }

    if (m_pSyncHead) {
        // Ends only because addSyncPoint makes this sound the owner of each point; a point with
        // another owner would be refused and stay at the front. Indices are not renumbered on the
        // way, as the whole list is going.
        while (m_pSyncHead->getNext() != m_pSyncTail) {
            deleteSyncPointInternal(static_cast<ZVON_SYNCPOINT*>(m_pSyncHead->getNext()), true);
        }
        m_pSyncHead->~ZVON_SYNCPOINT();
        m_pSyncTail->~ZVON_SYNCPOINT();
        ZVON_Memory_Free(m_pSyncHead);
        m_pSyncHead = m_pSyncTail = nullptr;
    }

    // Runs before the codec is released, while releaseSubSound can still compare codecs and tell
    // borrowed ones apart.
    releaseSubSounds();

    if (m_pCodec && !(m_pParent && m_pParent->m_pCodec == m_pCodec)) {
        m_pCodec->release();
    }
    m_pCodec = nullptr;
    if (m_pParent && m_pParent->m_apSubSounds && m_nSubSoundIndex >= 0 &&
        m_nSubSoundIndex < m_pParent->m_nNumSubSounds && m_pParent->m_apSubSounds[m_nSubSoundIndex] == this) {
        // Emptied before the rebuild, so that the new sentence wave holds no address of this
        // sound's buffer.
        m_pParent->m_apSubSounds[m_nSubSoundIndex] = nullptr;
        --m_pParent->m_nNumSubSoundsSet;
        m_pParent->rebuildSentenceWave();  // the entry plays as silence from now on
    }
    ZVON_Memory_FreeAndClear(m_aSentence);
    ZVON_Memory_FreeAndClear(m_pSentenceWave);
    ZVON_Memory_FreeAndClear(m_sName);
    m_oNode.removeNode();

    if (free) {
        // The cast to void* gives the start of the complete object, which may differ from this in
        // a derived class. It has to be taken before the destructor ends the object.
        void* block = dynamic_cast<void*>(this);
        this->~SoundI();
        memPool().free(block, __FILE__, __LINE__);
    }
    return ZVON_OK;
}

// A call with a null tracker prepares the count and is passed on to the codec; a call with a
// tracker does the counting. getMemoryInfo makes them in that order.
ZVON_RESULT SoundI::getMemoryUsed(MemoryTracker* tracker)
{
    if (!tracker && m_pCodec) {
        m_pCodec->getMemoryUsed(nullptr);
    }
    return countOnce(m_bCounted, tracker, [this](MemoryTracker* t) { return getMemoryUsedImpl(t); });
}

ZVON_RESULT SoundI::getMemoryUsedImpl(MemoryTracker* tracker)
{
    trackerAdd(tracker, MemoryTracker::kSounds, sizeof(SoundI));
    if (m_sName) {
        trackerAdd(tracker, MemoryTracker::kNames, kNameLength);
    }
    if (m_pSyncHead) {
        trackerAdd(tracker, MemoryTracker::kSyncPoints, sizeof(ZVON_SYNCPOINT) * 2);
        for (LinkedListNode* p = m_pSyncHead->getNext(); p != m_pSyncTail; p = p->getNext()) {
            trackerAdd(tracker, MemoryTracker::kSyncPoints,
                       sizeof(ZVON_SYNCPOINT) + (static_cast<ZVON_SYNCPOINT*>(p)->m_sName ? kNameLength : 0));
        }
    }
    // A codec shared with the parent is counted there, so it is left out here.
    if (m_pCodec && !(m_pParent && m_pParent->m_pCodec == m_pCodec)) {
        ZVON_RESULT result = m_pCodec->getMemoryUsed(tracker);
        if (result != ZVON_OK) {
            return result;
        }
    }
    if (m_apSubSounds) {
        trackerAdd(tracker, MemoryTracker::kSounds, sizeof(SoundI*) * m_nNumSubSounds);
        for (int i = 0; i < m_nNumSubSounds; ++i) {
            if (m_apSubSounds[i]) {
                m_apSubSounds[i]->getMemoryUsed(tracker);
            }
        }
    }
    if (m_aSentence) {
        trackerAdd(tracker, MemoryTracker::kSounds, sizeof(SentenceEntry) * m_nSentenceEntries);
    }
    if (m_pSentenceWave) {
        // Must stay in step with the block laid out in rebuildSentenceWave: one record for the
        // whole and one for each slot, then the addresses and the order.
        trackerAdd(tracker, MemoryTracker::kSounds,
                   sizeof(DSPWaveData) * size_t(1 + m_nNumSubSounds) + sizeof(DSPWaveData*) * size_t(m_nNumSubSounds) +
                       sizeof(int) * size_t(m_nSentenceEntries));
    }
    return ZVON_OK;
}

// The details receive the full count, while bits and eventBits narrow down only the total given in
// used. Both are filled even when the count reports an error, which is returned at the end.
ZVON_RESULT SoundI::getMemoryInfo(unsigned int bits, unsigned int eventBits, unsigned int* used, MemoryTracker* details)
{
    MemoryTracker tracker;
    tracker.clear();
    getMemoryUsed(nullptr);
    ZVON_RESULT result = getMemoryUsed(&tracker);
    if (details) {
        *details = tracker;
    }
    if (used) {
        *used = tracker.getMemUsedFromBits(bits, eventBits);
    }
    return result;
}

} // namespace ZVON
