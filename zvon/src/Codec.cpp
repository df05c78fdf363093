// The codec base: unit conversion for seeks, the decode buffer behind reads, tags and release.
#include "Codec.h"

#include "File.h"
#include "MemPool.h"
#include "MemoryCount.h"
#include "MemoryTracker.h"
#include "PluginFactory.h"
#include "PoolBytes.h"
#include "SampleFormat.h"

#include <algorithm>
#include <cstring>

namespace ZVON {

// Wires the built-in file and tag callbacks into the state, so a codec kind's open can read, seek
// and report tags without setting them up itself.
Codec::Codec()
{
    // Clears just the base record. The back pointer of the derived State lies outside it and is
    // set on the next line; fromState depends on that pointer.
    std::memset(static_cast<ZVON_CODEC_STATE*>(&m_oState), 0, sizeof(ZVON_CODEC_STATE));
    m_oState.m_pCodec = this;
    m_oState.fileread = &Codec::defaultFileRead;
    m_oState.fileseek = &Codec::defaultFileSeek;
    m_oState.metadata = &Codec::defaultMetaData;
    std::memset(&m_oDescription, 0, sizeof(m_oDescription));
}

ZVON_RESULT Codec::create(const ZVON_CODEC_DESCRIPTION_EX* description, SystemI* system, Codec** out)
{
    if (!description || !out) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // The allocation uses the description's size rather than sizeof(Codec), because a kind's own
    // fields live behind the base object and extension() hands out that memory.
    ZVON_RESULT result = PluginFactory::allocPlugin<Codec>(description->size, out);
    if (result != ZVON_OK) {
        return result;
    }
    Codec* codec = *out;
    // The object works on its own copy, so the default wave-format callback added below never
    // changes the registered description that other codecs share.
    codec->m_oDescription = *description;
    if (!codec->m_oDescription.getwaveformat) {
        codec->m_oDescription.getwaveformat = &Codec::defaultGetWaveFormat;
    }
    codec->m_nHandle = description->handle;
    codec->m_pSystem = system;
    return ZVON_OK;
}

// The downcast holds only for a state embedded in a Codec as m_oState. A free-standing
// ZVON_CODEC_STATE must not be passed here.
Codec* Codec::fromState(ZVON_CODEC_STATE* state)
{
    return static_cast<State*>(state)->m_pCodec;
}

// Replaces the pointer without closing a file held before. With a null file the handle is null
// too, and the default read and seek callbacks then answer ZVON_ERR_INVALID_PARAM.
void Codec::setFile(File* file)
{
    m_pFile = file;
    m_oState.filehandle = file;
    m_oState.filesize = 0;
    if (file) {
        file->getSize(&m_oState.filesize);
    }
}

// Clears both the owning pointer and the state's handle, so a later release() leaves the file
// alone; from here on the caller has to close it.
File* Codec::detachFile()
{
    File* file = m_pFile;
    m_pFile = nullptr;
    m_oState.filehandle = nullptr;
    return file;
}

Metadata* Codec::detachMetadata()
{
    std::lock_guard<std::mutex> lock(m_oTagLock);
    Metadata* metadata = m_pMetadata;
    m_pMetadata = nullptr;
    return metadata;
}

// Overwrites the pointer without releasing the old list, so a list already held must be taken out
// with detachMetadata first.
void Codec::setMetadata(Metadata* metadata)
{
    std::lock_guard<std::mutex> lock(m_oTagLock);
    m_pMetadata = metadata;
}

ZVON_RESULT Codec::getNumTags(int* count, int* updated)
{
    std::lock_guard<std::mutex> lock(m_oTagLock);
    // No list yet is a normal state and reports zero tags with ZVON_OK, while getTag in the same
    // state reports ZVON_ERR_TAG_NOT_FOUND.
    if (!m_pMetadata) {
        if (count) {
            *count = 0;
        }
        if (updated) {
            *updated = 0;
        }
        return ZVON_OK;
    }
    return m_pMetadata->getNumTags(count, updated);
}

ZVON_RESULT Codec::getTag(const char* name, int index, ZVON_TAG* tag)
{
    std::lock_guard<std::mutex> lock(m_oTagLock);
    return m_pMetadata ? m_pMetadata->getTag(name, index, tag) : ZVON_ERR_TAG_NOT_FOUND;
}

ZVON_RESULT Codec::getWaveFormat(int index, ZVON_CODEC_WAVEFORMAT* waveformat)
{
    // create() always fills this callback in; the fallback serves a Codec whose description is
    // still zeroed by the constructor.
    if (!m_oDescription.getwaveformat) {
        return defaultGetWaveFormat(&m_oState, index, waveformat);
    }
    return m_oDescription.getwaveformat(&m_oState, index, waveformat);
}

ZVON_RESULT Codec::getBlockAlign(unsigned int* align)
{
    if (m_nBlockAlign) {
        *align = m_nBlockAlign;
        return ZVON_OK;
    }
    ZVON_CODEC_WAVEFORMAT wf;
    ZVON_RESULT result = getWaveFormat(m_nCurrentSubsound, &wf);
    *align = result == ZVON_OK ? wf.blockalign : 0;
    return result;
}

ZVON_RESULT Codec::getLength(unsigned int* length, ZVON_TIMEUNIT unit)
{
    if (!length) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // Raw length comes from the current subsound's wave format and never reaches the codec's
    // callback. Other units go to the callback as they are, without the conversion that
    // setPosition does.
    if (unit == ZVON_TIMEUNIT_RAWBYTES) {
        ZVON_CODEC_WAVEFORMAT wf;
        ZVON_RESULT result = getWaveFormat(m_nCurrentSubsound, &wf);
        if (result != ZVON_OK) {
            return result;
        }
        *length = wf.lengthbytes;
        return ZVON_OK;
    }
    if (!m_oDescription.getlength) {
        *length = 0;
        return ZVON_ERR_UNSUPPORTED;
    }
    return m_oDescription.getlength(&m_oState, length, unit);
}

// Resolves the subsound, converts the position into a unit the codec accepts, drops buffered PCM
// and then calls the codec. The current subsound changes only when the seek succeeds.
ZVON_RESULT Codec::setPosition(int subsound, unsigned int position, ZVON_TIMEUNIT unit)
{
    if (m_oState.numsubsounds != 0 && subsound >= m_oState.numsubsounds) {
        return ZVON_ERR_INVALID_POSITION;
    }
    if (!m_oDescription.setposition) {
        return ZVON_ERR_UNSUPPORTED;
    }
    // A negative index means "stay on the current subsound". It passes the range check above,
    // which looks only at the upper end.
    if (subsound < 0) {
        subsound = m_nCurrentSubsound;
    }
    // With numsubsounds 0 there is a single sound at index 0, so whatever index was asked for
    // becomes 0.
    if (m_oState.numsubsounds == 0) {
        subsound = 0;
    }
    ZVON_CODEC_WAVEFORMAT wf;
    ZVON_RESULT result = getWaveFormat(subsound, &wf);
    if (result != ZVON_OK) {
        return result;
    }
    // Convert into a unit the codec takes: frames first, then PCM bytes, then milliseconds.
    ZVON_TIMEUNIT units = m_oDescription.timeunits;
    // timeunits is a bit mask. A unit the codec takes directly skips this block; others go through
    // frames as the common middle step.
    if (!(units & unit)) {
        unsigned int frames = position;
        bool haveFrames = true;
        if (unit == ZVON_TIMEUNIT_PCMBYTES) {
            haveFrames = SampleFormat::getSamplesFromBytes(position, &frames, wf.channels, wf.format) == ZVON_OK;
        } else if (unit == ZVON_TIMEUNIT_MS) {
            // For example, 1500 ms at 48000 Hz gives 1.5 * 48000 = 72000 frames.
            frames = static_cast<unsigned int>(float(position) / 1000.0f * float(wf.frequency));
        } else if (unit != ZVON_TIMEUNIT_PCM) {
            haveFrames = false;
        }
        if (haveFrames && (units & ZVON_TIMEUNIT_PCM)) {
            position = frames;
            unit = ZVON_TIMEUNIT_PCM;
        } else if (haveFrames && (units & ZVON_TIMEUNIT_PCMBYTES)) {
            SampleFormat::getBytesFromSamples(frames, &position, wf.channels, wf.format);
            // Position and unit have to change together, since the callback reads the number in
            // the unit passed beside it.
            unit = ZVON_TIMEUNIT_PCMBYTES;
        } else if (haveFrames && (units & ZVON_TIMEUNIT_MS) && wf.frequency > 0) {
            // The frequency test in the condition keeps this division from running with a zero
            // rate; such a seek ends in ZVON_ERR_FORMAT instead.
            position = static_cast<unsigned int>(float(frames) / float(wf.frequency) * 1000.0f);
            unit = ZVON_TIMEUNIT_MS;
        } else {
            return ZVON_ERR_FORMAT;
        }
    }
    // Decoded bytes left in the buffer belong to the old place. Offset 0 makes the next read
    // refill, and this happens even if the seek below fails.
    m_nDecodeOffset = 0;
    result = m_oDescription.setposition(&m_oState, subsound, position, unit);
    // Reaching the end of the file counts as a successful seek, so the subsound is switched and
    // the caller sees ZVON_OK.
    if (result == ZVON_OK || result == ZVON_ERR_FILE_END) {
        m_nCurrentSubsound = subsound;
        return ZVON_OK;
    }
    return result;
}

ZVON_RESULT Codec::getPosition(unsigned int* position, ZVON_TIMEUNIT unit)
{
    if (!position) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (unit == ZVON_TIMEUNIT_RAWBYTES) {
        *position = 0;
        if (m_pFile) {
            unsigned int at = 0;
            ZVON_RESULT result = m_pFile->tell(&at);
            if (result != ZVON_OK) {
                return result;
            }
            *position = at >= m_nSrcDataOffset ? at - m_nSrcDataOffset : 0;
        }
    }
    if (!m_oDescription.getposition) {
        return ZVON_ERR_UNSUPPORTED;
    }
    // Unlike setPosition, nothing is converted here: the caller must ask in a unit the codec
    // lists.
    if (!(m_oDescription.timeunits & unit)) {
        return ZVON_ERR_FORMAT;
    }
    return m_oDescription.getposition(&m_oState, position, unit);
}

// Without a decode buffer the request goes straight to the codec with the caller's size. With one,
// whole buffers are decoded and handed out piecemeal, and the remainder waits for the next call.
ZVON_RESULT Codec::read(void* buffer, unsigned int bytes, unsigned int* bytesRead)
{
    unsigned int delivered = 0;
    if (bytesRead) {
        *bytesRead = 0;
    }
    if (!buffer) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (!m_oDescription.read) {
        return ZVON_ERR_UNSUPPORTED;
    }
    if (!m_pDecodeBuffer || m_nDecodeLength == 0) {
        ZVON_RESULT result = m_oDescription.read(&m_oState, buffer, bytes, &delivered);
        // Caps the count the codec reports, so the caller is never told of more bytes than it
        // asked for.
        delivered = std::min(delivered, bytes);
        if (bytesRead) {
            *bytesRead = delivered;
        }
        if (result == ZVON_OK) {
            getMetadataFromFile();
        }
        return result;
    }
    ZVON_RESULT result = ZVON_OK;
    bool refilled = false;
    unsigned char* dest = static_cast<unsigned char*>(buffer);
    // With a 4096-byte buffer and a request for 6000, the first pass copies 4096 and wraps the
    // offset to 0, the second refills and copies 1904. The next read starts with the 2192 bytes
    // left.
    while (delivered < bytes) {
        // Offset 0 doubles as the mark for "nothing left to hand out", which is why a used-up
        // buffer and a seek both set it.
        if (m_nDecodeOffset == 0) {
            unsigned int filled = 0;
            result = m_oDescription.read(&m_oState, m_pDecodeBuffer, m_nDecodeLength, &filled);
            // The copy below trusts this count, so it must not exceed the buffer's size.
            m_nDecodeFilled = std::min(filled, m_nDecodeLength);
            refilled = true;
            if (result != ZVON_OK) {
                // Bytes from the failed refill are not copied, and the offset stays 0 so the next
                // read decodes again. What was delivered earlier in this call is still reported
                // along with the error.
                break;
            }
        }
        unsigned int n = std::min(bytes - delivered, m_nDecodeFilled - m_nDecodeOffset);
        std::memcpy(dest + delivered, m_pDecodeBuffer + m_nDecodeOffset, n);
        delivered += n;
        m_nDecodeOffset += n;
        if (m_nDecodeOffset >= m_nDecodeFilled) {
            m_nDecodeOffset = 0;
        }
        // A refill that succeeds with zero bytes would otherwise loop forever. The caller gets
        // ZVON_OK with a short count.
        if (n == 0) {
            break;
        }
    }
    // New file tags can turn up only when the codec has read, so calls served wholly from the
    // buffer skip the merge. Its result is ignored: a tag failure does not fail the read.
    if (refilled) {
        getMetadataFromFile();
    }
    if (bytesRead) {
        *bytesRead = delivered;
    }
    return result;
}

ZVON_RESULT Codec::reset()
{
    m_nDecodeOffset = 0;
    if (m_pDecodeBuffer) {
        std::memset(m_pDecodeBuffer, 0, m_nDecodeLength);
    }
    return m_oDescription.reset ? m_oDescription.reset(&m_oState) : ZVON_OK;
}

ZVON_RESULT Codec::openHeaderless(ZVON_SOUND_TYPE type, ZVON_CODEC_WAVEFORMAT* waveformat)
{
    // Must precede the assignment of waveformat below, since startOpen clears that pointer. If the
    // rewind fails, the state is left without a format.
    startOpen(type);
    ZVON_RESULT result = m_oState.fileseek(m_oState.filehandle, 0, nullptr);
    if (result != ZVON_OK) {
        return result;
    }
    // The state keeps this pointer, so the record has to live as long as the codec uses it; a
    // kind's own fields are a fitting place.
    m_oState.waveformat = waveformat;
    m_nSrcDataOffset = 0;
    return m_pFile ? m_pFile->getSize(&waveformat->lengthbytes) : ZVON_ERR_INVALID_PARAM;
}

// Fills only the format, length, block and loop fields; lengthbytes, mode and the rest stay as the
// caller left them. For 176400 bytes of 16-bit stereo: 44100 frames, blockalign 4, loop from 0 to
// 44099.
ZVON_RESULT Codec::describeFrames(ZVON_CODEC_WAVEFORMAT& wf, ZVON_SOUND_FORMAT format, int channels, int frequency,
                                  unsigned int pcmBytes)
{
    if (channels <= 0) {
        return ZVON_ERR_INVALID_PARAM;
    }
    wf.format = format;
    wf.channels = channels;
    wf.frequency = frequency;
    ZVON_RESULT result = SampleFormat::getSamplesFromBytes(pcmBytes, &wf.lengthpcm, channels, format);
    if (result != ZVON_OK) {
        return result;
    }
    result = SampleFormat::getBytesFromSamples(1, &wf.blockalign, channels, format);
    if (result != ZVON_OK) {
        return result;
    }
    wf.loopstart = 0;
    // The loop end is the last frame itself, not one past it. An empty sound gets 0, as 0 - 1
    // would wrap to 0xFFFFFFFF.
    wf.loopend = wf.lengthpcm ? wf.lengthpcm - 1 : 0;
    return ZVON_OK;
}

ZVON_RESULT Codec::allocDecodeBuffer(unsigned int bytes)
{
    ZVON_Memory_FreeAndClear(m_pDecodeBuffer);
    // The length stays 0 until the new allocation has succeeded, so after ZVON_ERR_MEMORY, or a
    // request for 0 bytes, read() takes the direct path.
    m_nDecodeLength = m_nDecodeOffset = m_nDecodeFilled = 0;
    if (bytes == 0) {
        return ZVON_OK;
    }
    m_pDecodeBuffer = static_cast<unsigned char*>(ZVON_Memory_Calloc(poolBytes(bytes)));
    if (!m_pDecodeBuffer) {
        return ZVON_ERR_MEMORY;
    }
    m_nDecodeLength = bytes;
    return ZVON_OK;
}

// The order matters: the codec's close runs first, while file, fields and buffer still exist, and
// Plugin::release comes last because no member may be touched after it.
ZVON_RESULT Codec::release()
{
    if (m_oDescription.close) {
        m_oDescription.close(&m_oState);
    }
    if (m_pFile) {
        m_pFile->close();
        ZVON_Object_Free(m_pFile);
        m_pFile = nullptr;
    }
    if (m_eRecordedType == ZVON_SOUND_TYPE_ZSB) {
        ZVON_Memory_FreeAndClear(m_pWaveFormatMemory);
    }
    // The list is detached under the tag lock but released outside it, so the lock is not held
    // while the tags are freed.
    if (Metadata* tags = detachMetadata()) {
        tags->release();
    }
    ZVON_Memory_FreeAndClear(m_pDecodeBuffer);
    return Plugin::release();
}

// The list is created on the first tag, under the same lock that guards its use, so two threads
// cannot each create one.
ZVON_RESULT Codec::metaData(ZVON_TAGTYPE type, const char* name, const void* data, unsigned int length,
                            ZVON_TAGDATATYPE dataType, bool unique)
{
    std::lock_guard<std::mutex> lock(m_oTagLock);
    if (!m_pMetadata) {
        m_pMetadata = Metadata::create();
        if (!m_pMetadata) {
            return ZVON_ERR_MEMORY;
        }
    }
    return m_pMetadata->addTag(type, name, data, length, dataType, unique);
}

ZVON_RESULT Codec::getMetadataFromFile()
{
    if (!m_pFile) {
        return ZVON_OK;
    }
    Metadata* fileTags = nullptr;
    ZVON_RESULT result = m_pFile->getMetadata(&fileTags);
    if (result != ZVON_OK) {
        return result;
    }
    // The file's list is the reading thread's own; only the merge is seen by readers.
    std::lock_guard<std::mutex> lock(m_oTagLock);
    if (!m_pMetadata) {
        m_pMetadata = Metadata::create();
        if (!m_pMetadata) {
            return ZVON_ERR_MEMORY;
        }
    }
    m_pMetadata->add(fileTags);
    return ZVON_OK;
}

ZVON_RESULT Codec::getMemoryUsed(MemoryTracker* tracker)
{
    if (!tracker && m_pFile) {
        m_pFile->getMemoryUsed(nullptr);
    }
    return countOnce(m_bCounted, tracker, [this](MemoryTracker* t) { return getMemoryUsedImpl(t); });
}

ZVON_RESULT Codec::getMemoryUsedImpl(MemoryTracker* tracker)
{
    // The description's size covers the kind's fields behind the base. A Codec without a
    // description has size 0 there and is counted with sizeof(Codec).
    trackerAdd(tracker, MemoryTracker::kCodecs,
               static_cast<unsigned int>(std::max<int>(m_oDescription.size, int(sizeof(Codec)))) + m_nDecodeLength);
    if (m_pFile) {
        ZVON_RESULT result = m_pFile->getMemoryUsed(tracker);
        if (result != ZVON_OK) {
            return result;
        }
    }
    if (m_oDescription.getmemoryused) {
        return m_oDescription.getmemoryused(&m_oState, tracker);
    }
    return ZVON_OK;
}

ZVON_RESULT Codec::defaultFileRead(void* handle, void* buffer, unsigned int bytes, unsigned int* bytesRead, void*)
{
    if (!handle) {
        return ZVON_ERR_INVALID_PARAM;
    }
    return static_cast<File*>(handle)->read(buffer, 1, bytes, bytesRead);
}

ZVON_RESULT Codec::defaultFileSeek(void* handle, unsigned int position, void*)
{
    if (!handle) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // File::seek is given a signed int, and a larger value would turn negative in the cast.
    if (position > 0x7FFFFFFFu) {
        return ZVON_ERR_INVALID_PARAM;
    }
    return static_cast<File*>(handle)->seek(static_cast<int>(position), 0);
}

ZVON_RESULT Codec::defaultMetaData(ZVON_CODEC_STATE* state, ZVON_TAGTYPE type, const char* name, const void* data,
                                   unsigned int length, ZVON_TAGDATATYPE dataType, int unique)
{
    // Only exactly 1 means unique; any other non-zero value is treated as not unique.
    return fromState(state)->metaData(type, name, data, length, dataType, unique == 1);
}

// Looks the format up in the state's array. Fails with ZVON_ERR_INTERNAL until an open has set the
// array, and again after closeFields has cleared it.
ZVON_RESULT Codec::defaultGetWaveFormat(ZVON_CODEC_STATE* state, int index, ZVON_CODEC_WAVEFORMAT* out)
{
    if (!state->waveformat) {
        return ZVON_ERR_INTERNAL;
    }
    // With numsubsounds 0 only index 0 is valid; with 3, indices 0 to 2 are.
    if (index < 0 || (state->numsubsounds == 0 && index > 0) ||
        (state->numsubsounds != 0 && index >= state->numsubsounds)) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // A null out is allowed and turns the call into a plain check of the index.
    if (out) {
        *out = state->waveformat[index];
    }
    return ZVON_OK;
}

} // namespace ZVON
