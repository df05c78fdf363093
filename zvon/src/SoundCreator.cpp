// Sound creation from a file, a memory block or the caller's own data.
#include "SoundCreator.h"

#include "net/NetFile.h"
#include "PoolBytes.h"

#include "Codec.h"
#include "CodecProbe.h"
#include "DiskFile.h"
#include "File.h"
#include "MemPool.h"
#include "MemoryFile.h"
#include "Metadata.h"
#include "NullFile.h"
#include "SampleSoftware.h"
#include "SoundLoadRequest.h"
#include "Stream.h"
#include "SystemI.h"
#include "UserFile.h"
#include "ZvonAssert.h"
#include "ZvonOS.h"
#include "ZvonString.h"
#include "decode/DSPCodecPool.h"

#include <algorithm>
#include <cstring>

namespace ZVON {

namespace {

// Compares the start of the name with each prefix, ignoring case. A 16-bit name is compared unit
// by unit and stops at the first difference, so the terminator of a short name ends the comparison
// before anything after it is read. Units from 0x80 up fail before ZVON_tolower sees them.
bool isNetworkName(const char* name, bool wide)
{
    static const char* const kPrefixes[] = {"http://", "http:\\", "https://", "https:\\", "mms://", "mms:\\"};
    for (const char* prefix : kPrefixes) {
        int n = ZVON_strlen(prefix);
        if (wide) {
            const char16_t* w = reinterpret_cast<const char16_t*>(name);
            bool same = true;
            for (int i = 0; i < n && same; ++i) {
                same = w[i] < 0x80 && ZVON_tolower(int(w[i])) == prefix[i];
            }
            if (same) {
                return true;
            }
        } else if (ZVON_strnicmp(name, prefix, n) == 0) {
            return true;
        }
    }
    return false;
}

// Where a sound's bytes come from: the first of these its mode, create-info and name call for.
enum class Source { kMemory, kNone, kCallerCallbacks, kUserCallbacks, kNetwork, kDisk };

// The tests run in order of precedence, so a memory bit wins over callbacks and over a name that
// looks like a network one. The caller's callbacks count when all four are set; with one missing
// the choice falls through to the next source. createSound asks here too, to pick a thread, so it
// and chooseFile agree.
Source sourceOf(const char* nameOrData, ZVON_MODE mode, const ZVON_CREATESOUNDEXINFO* exinfo)
{
    if (mode & (ZVON_MODE_OPEN_MEMORY | ZVON_MODE_OPEN_MEMORY_POINT)) {
        return Source::kMemory;
    }
    if (mode & ZVON_MODE_OPEN_USER) {
        return Source::kNone;
    }
    if (exinfo && exinfo->useropen && exinfo->userclose && exinfo->userread && exinfo->userseek) {
        return Source::kCallerCallbacks;
    }
    if (File::gUsesUserCallbacks) {
        return Source::kUserCallbacks;
    }
    if (nameOrData && isNetworkName(nameOrData, (mode & ZVON_MODE_UNICODE) != 0)) {
        return Source::kNetwork;
    }
    return Source::kDisk;
}

void freeFile(File* file)
{
    file->close();
    ZVON_Object_Free(file);
}

// The text after the last '/' or '\' of a narrow or 16-bit file name.
void nameFromPath(const char* path, bool wide, char* out)
{
    if (wide) {
        const char16_t* w = reinterpret_cast<const char16_t*>(path);
        const char16_t* base = w;
        // Both separators count and the last one wins, so a path that ends in a separator gives an
        // empty name. A 16-bit name keeps the low byte of each unit.
        for (const char16_t* p = w; *p; ++p) {
            if (*p == u'/' || *p == u'\\') {
                base = p + 1;
            }
        }
        int i = 0;
        for (; i < 128 && base[i]; ++i) {
            out[i] = static_cast<char>(base[i] & 0xFF);
        }
        out[i] = '\0';
        return;
    }
    const char* base = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '/' || *p == '\\') {
            base = p + 1;
        }
    }
    ZVON_strncpy(out, base, SoundI::kNameLength - 1);
    out[SoundI::kNameLength - 1] = '\0';
}

// The name a sound without one takes: its TITLE tag, else its TT2 tag, else the file's name.
void nameSound(SoundI* sound, const char* name, ZVON_MODE mode)
{
    // Without a buffer, as under ZVON_MODE_LOW_MEMORY, or with a name already in it, nothing is
    // done.
    if (!sound->m_sName || sound->m_sName[0]) {
        return;
    }
    Metadata* tags = sound->m_pCodec ? sound->m_pCodec->getMetadata() : nullptr;
    ZVON_TAG tag{};
    if (tags && (tags->getTag("TITLE", 0, &tag) == ZVON_OK || tags->getTag("TT2", 0, &tag) == ZVON_OK)) {
        // The tag's data may be longer than the buffer and need not end in a zero, so the copy is
        // clamped to kNameLength - 1 bytes and terminated by hand.
        unsigned int n = std::min<unsigned int>(tag.datalen, SoundI::kNameLength - 1);
        std::memcpy(sound->m_sName, tag.data, n);
        sound->m_sName[n] = '\0';
        // Re-add it as updated, so a caller polling for changed tags still sees it: the same
        // bytes, without the terminator the list keeps after text (it would be added again).
        const unsigned int padding = TagNode::textPadding(tag.datatype);
        tags->addTag(tag.type, tag.name, tag.data, tag.datalen >= padding ? tag.datalen - padding : 0, tag.datatype,
                     true);
        return;
    }
    // For memory and user sounds nameOrData is no file name. It may be raw data without a
    // terminator, so it must not be scanned as text.
    if (name && !(mode & (ZVON_MODE_OPEN_MEMORY | ZVON_MODE_OPEN_MEMORY_POINT | ZVON_MODE_OPEN_USER))) {
        nameFromPath(name, (mode & ZVON_MODE_UNICODE) != 0, sound->m_sName);
    }
}

ZVON_RESULT allocName(SoundI* sound, ZVON_MODE mode)
{
    // ZVON_OK does not promise a buffer: under ZVON_MODE_LOW_MEMORY m_sName can stay null, which
    // nameSound checks for. An existing buffer is kept, so a second call does not leak the first.
    if ((mode & ZVON_MODE_LOW_MEMORY) || sound->m_sName) {
        return ZVON_OK;
    }
    sound->m_sName = static_cast<char*>(ZVON_Memory_Calloc(SoundI::kNameLength));
    return sound->m_sName ? ZVON_OK : ZVON_ERR_MEMORY;
}

bool inInclusionList(const ZVON_CREATESOUNDEXINFO* exinfo, int index)
{
    // No list, or a count of zero or less, includes everything. A list of 1 and 3 includes those
    // two indices and leaves out 0 and 2.
    if (!exinfo || !exinfo->inclusionlist || exinfo->inclusionlistnum <= 0) {
        return true;
    }
    for (int i = 0; i < exinfo->inclusionlistnum; ++i) {
        if (exinfo->inclusionlist[i] == index) {
            return true;
        }
    }
    return false;
}

} // namespace

SoundCreator::Settings SoundCreator::fromSystem(SystemI* system)
{
    Settings s;
    s.pSystem = system;
    if (system) {
        s.pFactory = system->getPluginFactory();
        system->getSoftwareFormat(nullptr, nullptr, nullptr, &s.nMaxInputChannels, nullptr, nullptr);
        system->get3DSettings(nullptr, &s.fDistanceFactor, nullptr);
    }
    return s;
}

ZVON_RESULT SoundCreator::chooseFile(const char* nameOrData, ZVON_MODE mode, const ZVON_CREATESOUNDEXINFO* exinfo,
                                     File** out)
{
    *out = nullptr;
    File* file = nullptr;
    // The file object is made but not opened; the caller opens it and frees it on failure.
    // UserFile serves two sources: with the caller's own four callbacks set on it, or as it is
    // when File::gUsesUserCallbacks made the choice.
    switch (sourceOf(nameOrData, mode, exinfo)) {
    case Source::kMemory: file = ZVON_Object_Alloc(MemoryFile); break;
    case Source::kNone: file = ZVON_Object_Alloc(NullFile); break;
    case Source::kCallerCallbacks: {
        UserFile* user = ZVON_Object_Alloc(UserFile);
        if (user) {
            user->setUserCallbacks(exinfo->useropen, exinfo->userclose, exinfo->userread, exinfo->userseek);
        }
        file = user;
        break;
    }
    case Source::kUserCallbacks: file = ZVON_Object_Alloc(UserFile); break;
    case Source::kNetwork: file = ZVON_Object_Alloc(NetFile); break;
    case Source::kDisk: file = ZVON_Object_Alloc(DiskFile); break;
    }
    if (!file) {
        return ZVON_ERR_MEMORY;
    }
    *out = file;
    return ZVON_OK;
}

namespace {

// The mode of a sample of this wave format: software (this platform has no hardware voices),
// 2D or 3D and the loop bits taken from the wave format where the caller gave none, exactly
// one loop bit, and compressed when the wave format says so.
ZVON_MODE sampleMode(ZVON_MODE mode, const ZVON_CODEC_WAVEFORMAT& wf)
{
    ZVON_MODE m = mode;
    if (!(m & (ZVON_MODE_HARDWARE | ZVON_MODE_SOFTWARE))) {
        m |= wf.mode & (ZVON_MODE_2D | ZVON_MODE_3D);
    }
    m = (m & ~ZVON_MODE_HARDWARE) | ZVON_MODE_SOFTWARE;
    if (!(m & (ZVON_MODE_2D | ZVON_MODE_3D))) {
        m |= wf.mode & (ZVON_MODE_2D | ZVON_MODE_3D);
    }
    m = (m & ZVON_MODE_3D) ? (m & ~ZVON_MODE_2D) : (m | ZVON_MODE_2D);
    if (!(m & ZVON_MODE_LOOP_MASK)) {
        m |= wf.mode & ZVON_MODE_LOOP_MASK;
    }
    // One bit is picked when several are set: normal before back-and-forth before off. The stream
    // branch of createSoundInternal orders them differently, with off first.
    ZVON_MODE loop = (m & ZVON_MODE_LOOP_NORMAL) ? ZVON_MODE_LOOP_NORMAL
        : (m & ZVON_MODE_LOOP_BIDI)              ? ZVON_MODE_LOOP_BIDI
                                                 : ZVON_MODE_LOOP_OFF;
    m = (m & ~ZVON_MODE_LOOP_MASK) | loop;
    if (wf.mode & ZVON_MODE_CREATE_COMPRESSED) {
        m = (m | ZVON_MODE_CREATE_COMPRESSED) & ~ZVON_MODE_CREATE_SAMPLE;
    }
    return m;
}

// Gives an empty sample object its name buffer, the wave format's description and, unless it is
// only described (`memory` false: a sound only opened), its memory.
ZVON_RESULT fillSample(SystemI* system, SampleSoftware* sample, ZVON_MODE mode, const ZVON_CODEC_WAVEFORMAT& wf,
                       bool memory = true)
{
    ZVON_MODE m = sampleMode(mode, wf);
    ZVON_RESULT result = ZVON_OK;
    // On failure the sample is left to the caller: newSample releases it, while
    // createSoundInternal keeps a placeholder for the handle already given out.
    if (memory) {
        result = sample->allocate(system, m, wf);
    } else {
        sample->describe(system, m, wf);
    }
    if (result == ZVON_OK) {
        result = allocName(sample, m);
    }
    if (result == ZVON_OK) {
        sample->setFromWaveFormat(wf);
        sample->m_nLoopStart = 0;
        sample->m_nLoopLength = wf.lengthpcm;
    }
    return result;
}

// Frames a decoded sample starts with before its data has shown how long it is (a few seconds
// of audio).
constexpr unsigned int kFirstSampleFrames = 1u << 18;

// A software sample of the wave format, with memory for its frames or (a sound only opened)
// none.
ZVON_RESULT newSample(const SoundCreator::Settings& settings, ZVON_MODE mode, const ZVON_CODEC_WAVEFORMAT& wf,
                      bool memory, SoundI** out)
{
    // Both limits must be exceeded, so up to 16 channels pass here even when nMaxInputChannels is
    // lower. createSoundInternal has by then held the first subsound's channels against
    // nMaxInputChannels alone.
    if (wf.channels > settings.nMaxInputChannels && wf.channels > 16) {
        return ZVON_ERR_TOO_MANY_CHANNELS;
    }
    SampleSoftware* sample = ZVON_Object_Alloc(SampleSoftware);
    if (!sample) {
        return ZVON_ERR_MEMORY;
    }
    const ZVON_RESULT result = fillSample(settings.pSystem, sample, mode, wf, memory);
    if (result != ZVON_OK) {
        sample->release(true);
        return result;
    }
    *out = sample;
    return ZVON_OK;
}

} // namespace

ZVON_RESULT SoundCreator::createSample(const Settings& settings, ZVON_MODE mode, const ZVON_CODEC_WAVEFORMAT& wf,
                                       SoundI** out)
{
    if (!out) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *out = nullptr;
    if (wf.lengthpcm == SoundI::kUnknownLength) {
        return ZVON_ERR_MEMORY;
    }
    return newSample(settings, mode, wf, true, out);
}

unsigned int SoundCreator::firstDecodedFrames(unsigned int length)
{
    // A length of 10000 frames is taken as it is. One of 1000000 starts at 262144 (1 << 18), about
    // 5.5 seconds at 48 kHz, and loadDecoded grows the sample from there as the data goes on. A
    // wrong, huge length therefore costs no more memory than this at the start.
    return std::min(length, kFirstSampleFrames);
}

ZVON_CODEC_WAVEFORMAT SoundCreator::firstSize(Codec* codec, const ZVON_CODEC_WAVEFORMAT& wf, bool decoded)
{
    ZVON_CODEC_WAVEFORMAT sized = wf;
    if (decoded) {
        sized.lengthpcm = firstDecodedFrames(wf.lengthpcm);
        return sized;
    }
    // Kept compressed: no more bytes than the file holds after the data's start.
    unsigned int size = File::kUnknownLength;
    File* file = codec->getFile();
    if (file && file->getSize(&size) == ZVON_OK && size != File::kUnknownLength) {
        // The offset is clamped to the size first, so an offset beyond the end gives zero bytes
        // instead of a wrapped subtraction. A file of 1000 bytes with data from 200 and a told
        // length of 5000 gives 800. When the size cannot be had, the told length stands.
        const unsigned int start = std::min(codec->m_nSrcDataOffset, size);
        sized.lengthbytes = std::min(wf.lengthbytes, size - start);
    }
    return sized;
}

ZVON_RESULT SoundCreator::loadData(SampleSoftware* sample, const ZVON_CODEC_WAVEFORMAT& wf, bool decoded)
{
    Codec* codec = sample->m_pCodec;
    unsigned int got = 0;
    ZVON_RESULT result = ZVON_OK;
    if (decoded) {
        result = loadDecoded(sample, codec, wf.lengthpcm, &got);
    } else {
        // Kept compressed, the whole buffer's bytes (a codec that reports its file's size rather
        // than its data's ends the read early, which is fine; taking the data offset off would
        // cut the end of the data) hold the frames the mixer's units decode of them; data of
        // blocks no unit decodes is read as the frames the sample holds.
        const bool compressed = (sample->m_nMode & ZVON_MODE_CREATE_COMPRESSED) != 0;
        result = sample->read(0, compressed ? sample->getByteLength() : sample->m_nLength, &got);
        // Reaching the end of the file is a normal end here; endAtData then receives the frames
        // that arrived along with the length told.
        if (result == ZVON_ERR_FILE_END) {
            result = ZVON_OK;
        }
        if (result == ZVON_OK) {
            sample->endAtData(wf.lengthpcm, compressed ? DSPCodecPool::framesIn(sample) : got);
        }
    }
    if (codec->getFile() && codec->getFile()->getTransferFailure() != ZVON_OK) {
        // Data that ended because its transfer was cut short is not the whole sound, whatever
        // the codec made of the failed read.
        result = codec->getFile()->getTransferFailure();
    }
    return result;
}

// Reads until the data ends, growing the sample as it fills, then cuts it to the frames read. *got
// is both the count so far and the frame offset of the next read, so after an error it still tells
// how much had arrived.
ZVON_RESULT SoundCreator::loadDecoded(SampleSoftware* sample, Codec* codec, unsigned int length, unsigned int* got)
{
    *got = 0;
    // Looks at the codec's flag on each call, so a codec that settles its length during a read
    // bounds the rest of the loop. Until the flag is set, the length told does not limit the
    // reading.
    const auto bounded = [&] {
        return (codec->m_nFlags & Codec::kFlagLengthKnown) && length != SoundI::kUnknownLength;
    };
    ZVON_RESULT result = ZVON_OK;
    while (!bounded() || *got < length) {
        if (*got >= sample->m_nLength) {
            // Grows by half, and by at least 65536 frames, which keeps the number of reallocations
            // small for long data: 262144 becomes 393216, then 589824. With a known length of
            // 300000 the first step is just the 37856 frames still missing.
            unsigned int more = std::max(sample->m_nLength / 2, 65536u);
            if (bounded()) {
                more = std::min(more, length - *got);
            }
            if (uint64_t(*got) + more > 0x7FFFFFFFull) {
                return ZVON_ERR_MEMORY;
            }
            result = sample->resize(*got + more);
            if (result != ZVON_OK) {
                return result;
            }
        }
        unsigned int want = sample->m_nLength - *got;
        if (bounded()) {
            want = std::min(want, length - *got);
        }
        unsigned int n = 0;
        result = sample->read(*got, want, &n);
        *got += n;
        if (result == ZVON_ERR_FILE_END) {
            break;
        }
        if (result != ZVON_OK) {
            return result;
        }
        // A read shorter than asked for ends the data as well, even with ZVON_OK. Waiting for
        // ZVON_ERR_FILE_END could loop without progress on a codec that returns zero frames.
        if (n < want) {
            break;
        }
    }
    // Gives back the room that was not filled. resize does not clear the frames it adds, so those
    // past *got hold nothing meaningful.
    if (*got != sample->m_nLength) {
        result = sample->resize(*got);
        if (result != ZVON_OK) {
            return result;
        }
    }
    sample->endAtData(length, *got);
    return ZVON_OK;
}

// Checks the arguments, then either opens within this call or hands out a placeholder and leaves
// createSoundInternal to a loader thread through SoundLoadRequest::run. With
// ZVON_MODE_NONBLOCKING, ZVON_OK says that the open was started, not that it worked; the outcome
// shows in the sound's open state and in the callback.
ZVON_RESULT SoundCreator::createSound(const Settings& settings, const char* nameOrData, ZVON_MODE mode,
                                      ZVON_CREATESOUNDEXINFO* exinfo, SoundI** sound)
{
    if (settings.pSystem && !settings.pSystem->isInitialised()) {
        return ZVON_ERR_UNINITIALISED;
    }
    if (!sound || (!nameOrData && !(mode & ZVON_MODE_OPEN_USER))) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if ((mode & ZVON_MODE_NONBLOCKING) && !(mode & (ZVON_MODE_HARDWARE | ZVON_MODE_SOFTWARE))) {
        mode |= ZVON_MODE_HARDWARE;
    }
    if ((mode & ZVON_MODE_OPEN_MEMORY_POINT) && (mode & ZVON_MODE_HARDWARE) && !(mode & ZVON_MODE_CREATE_STREAM)) {
        // Hardware samples become software ones here, so the caller's memory can be played in place.
        mode = (mode & ~ZVON_MODE_HARDWARE) | ZVON_MODE_SOFTWARE;
    }
    *sound = nullptr;
    if (!(mode & ZVON_MODE_NONBLOCKING)) {
        return createSoundInternal(settings, nameOrData, mode, exinfo, false, sound);
    }
    // createSoundInternal validates again, but checking here makes a bad create-info fail at the
    // call itself, before SoundLoadRequest::create copies from it.
    ZVON_RESULT result = ZVON_CreateSoundExInfo_Validate(exinfo);
    if (result != ZVON_OK) {
        return result;
    }
    SoundI* placeholder = nullptr;
    // The kind has to match what createSoundInternal casts the placeholder to: Stream when the
    // caller asked for one, SampleSoftware otherwise.
    if (mode & ZVON_MODE_CREATE_STREAM) {
        placeholder = ZVON_Object_Alloc(Stream);
    } else {
        placeholder = ZVON_Object_Alloc(SampleSoftware);
    }
    if (!placeholder) {
        return ZVON_ERR_MEMORY;
    }
    placeholder->m_nMode = mode;
    placeholder->m_pSystem = settings.pSystem;
    // Set before the request can reach a thread: a later store could overwrite the ready or failed
    // state that SoundLoadRequest::run writes.
    placeholder->m_nOpenState.store(SoundI::kOpenLoading);
    SoundLoadRequest* request = SoundLoadRequest::create(settings, nameOrData, mode, exinfo, placeholder);
    if (!request) {
        placeholder->m_nOpenState.store(SoundI::kOpenFailed);
        placeholder->release(true);
        return ZVON_ERR_MEMORY;
    }
    placeholder->m_pLoadRequest = request;
    if (sourceOf(nameOrData, mode, exinfo) == Source::kNetwork) {
        // It waits on servers and a name's lookup: alone, so that no other open of any system (a
        // local file's) waits behind it.
        result = AsyncThread::runAlone(request);
    } else {
        AsyncThread* thread = nullptr;
        result = AsyncThread::getAsyncThread(&thread);
        if (result == ZVON_OK) {
            result = thread->queue(request);
        }
    }
    if (result != ZVON_OK) {
        placeholder->m_nOpenState.store(SoundI::kOpenFailed);
        placeholder->release(true);
        return result;
    }
    *sound = placeholder;
    return ZVON_OK;
}

// Does the whole open in one pass: normalises the mode, opens the file, finds the codec, then
// builds samples or a stream from it. With async true, *out carries the placeholder in, errors
// leave it in place, and the open state is left to SoundLoadRequest::run; otherwise *out is null
// on failure. An open that fails frees the file; once the probe has succeeded, the error paths
// release the codec instead.
ZVON_RESULT SoundCreator::createSoundInternal(const Settings& settings, const char* nameOrData, ZVON_MODE mode,
                                              ZVON_CREATESOUNDEXINFO* exinfo, bool async, SoundI** out)
{
    if (!out) {
        return ZVON_ERR_INVALID_PARAM;
    }
    SoundI* placeholder = async ? *out : nullptr;
    if (!async) {
        *out = nullptr;
    }
    ZVON_RESULT result = ZVON_CreateSoundExInfo_Validate(exinfo);
    if (result != ZVON_OK) {
        return result;
    }
    if (!settings.pFactory) {
        return ZVON_ERR_UNINITIALISED;
    }
    // Kept because normalising drops bits that still matter: whether the caller asked for
    // ZVON_MODE_CREATE_SAMPLE decides further down what a codec that streams by default becomes.
    const ZVON_MODE original = mode;

    // Normalise the mode.
    if (mode & ZVON_MODE_CREATE_STREAM) {
        mode &= ~(ZVON_MODE_CREATE_SAMPLE | ZVON_MODE_CREATE_COMPRESSED);
    } else if (mode & ZVON_MODE_CREATE_COMPRESSED) {
        mode &= ~ZVON_MODE_CREATE_SAMPLE;
    }
    // The 2D test must come first: it removes the 3D-only bits, so the next test cannot use them
    // to add 3D to a 2D request.
    if (mode & ZVON_MODE_2D) {
        mode &= ~ZVON_MODE_3D_ONLY_MASK;
    }
    if (mode & ZVON_MODE_3D_ONLY_MASK) {
        mode |= ZVON_MODE_3D;
    }
    if (!(mode & ZVON_MODE_SOFTWARE)) {
        // This platform's output has no hardware voices.
        mode = (mode & ~ZVON_MODE_HARDWARE) | ZVON_MODE_SOFTWARE;
    }
    // Raw data and user-made sounds have no header to describe them, so format, channels and rate
    // have to come from the create-info.
    if ((mode & (ZVON_MODE_OPEN_RAW | ZVON_MODE_OPEN_USER)) &&
        (!exinfo || exinfo->format == ZVON_SOUND_FORMAT_NONE || exinfo->numchannels < 1 ||
         exinfo->defaultfrequency <= 0)) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (mode & ZVON_MODE_OPEN_USER) {
        mode &= ~ZVON_MODE_OPEN_RAW;
    }
    bool memory = (mode & (ZVON_MODE_OPEN_MEMORY | ZVON_MODE_OPEN_MEMORY_POINT)) != 0;
    if (memory && (!exinfo || exinfo->length == 0)) {
        return ZVON_ERR_INVALID_PARAM;  // a block without a length cannot be read safely
    }

    File* file = nullptr;
    result = chooseFile(nameOrData, mode, exinfo, &file);
    if (result != ZVON_OK) {
        return result;
    }
    file->setSystem(settings.pSystem);
    // Both cancel signals are attached before open, which can wait on a slow source: a release of
    // the system or of the placeholder can then reach it.
    if (settings.pSystem) {
        file->followCancel(&settings.pSystem->getReleaseSignal());
    }
    if (placeholder) {
        file->followCancel(&placeholder->m_oReleaseSignal);
    }
    unsigned int length = exinfo ? exinfo->length : 0;
    result = file->open(nameOrData, length, (mode & ZVON_MODE_UNICODE) != 0, exinfo ? exinfo->encryptionkey : nullptr);
    if (result != ZVON_OK) {
        freeFile(file);
        return result;
    }
    file->setStartOffset(exinfo ? exinfo->fileoffset : 0);

    // A non-blocking open hands out its sound before the codec is known: a stream when the caller
    // asked for one, else a sample, and the sound is made of that kind. So the codecs are asked
    // for a sample (a song measures its length only then), and one that streams by default (the
    // songs) fills a sample placeholder as a decoded sample, as with ZVON_MODE_CREATE_SAMPLE; made
    // a stream, it wrote stream fields into the sample object.
    const bool samplePlaceholder = placeholder && !(original & ZVON_MODE_CREATE_STREAM);
    Codec* codec = nullptr;
    result = CodecProbe::run(settings.pFactory, settings.pSystem, file,
                             samplePlaceholder ? mode | ZVON_MODE_CREATE_SAMPLE : mode, original, exinfo, &codec);
    if (result != ZVON_OK) {
        return result;  // the probe closed the file
    }
    if (exinfo && exinfo->numsubsounds > 0 && (mode & ZVON_MODE_OPEN_USER)) {
        codec->m_oState.numsubsounds = exinfo->numsubsounds;
    }
    ZVON_CODEC_WAVEFORMAT wf0;
    result = codec->getWaveFormat(0, &wf0);
    if (result == ZVON_OK && wf0.channels > settings.nMaxInputChannels) {
        result = ZVON_ERR_TOO_MANY_CHANNELS;
    }
    if (result != ZVON_OK) {
        codec->release();
        return result;
    }
    if (codec->m_oDescription.defaultasstream && !(original & ZVON_MODE_CREATE_SAMPLE) && !samplePlaceholder) {
        mode |= ZVON_MODE_CREATE_STREAM;
    }
    int subsounds = codec->m_oState.numsubsounds;

    SoundI* sound = nullptr;
    if (!(mode & ZVON_MODE_CREATE_STREAM)) {
        ZVON_ASSERT(!placeholder || samplePlaceholder);
        SoundI* parent = nullptr;
        // A bank gets a parent without audio of its own, holding the codec and the array of
        // subsounds. In a non-blocking open the placeholder takes that part and each subsound is a
        // new sample; without subsounds the placeholder becomes the one sample.
        if (subsounds > 0) {
            parent = placeholder ? placeholder : ZVON_Object_Alloc(SampleSoftware);
            if (!parent) {
                codec->release();
                return ZVON_ERR_MEMORY;
            }
            parent->m_apSubSounds = static_cast<SoundI**>(ZVON_Memory_Calloc(poolBytes(uint64_t(subsounds), sizeof(SoundI*))));
            // The parent does not hold the codec yet, so the two are released separately.
            if (!parent->m_apSubSounds) {
                codec->release();
                if (!placeholder) {
                    parent->release(true);
                }
                return ZVON_ERR_MEMORY;
            }
            parent->m_nNumSubSounds = subsounds;
            parent->m_pCodec = codec;
            parent->m_eType = codec->m_oDescription.type;
            parent->m_nMode = mode;
            parent->m_fDefaultFrequency = float(wf0.frequency);
            parent->m_fMinDistance = settings.fDistanceFactor;
            parent->m_fMaxDistance = settings.fDistanceFactor * 10000.0f;
            parent->m_pUserData = exinfo ? exinfo->userdata : nullptr;
            parent->m_pSystem = settings.pSystem;
            allocName(parent, mode);
            sound = parent;
        }
        // A file without subsounds takes one turn with index 0 and no parent. Each break leaves
        // its error in result for the cleanup at the end.
        for (int i = 0; i < std::max(subsounds, 1); ++i) {
            ZVON_CODEC_WAVEFORMAT wf;
            result = codec->getWaveFormat(i, &wf);
            if (result != ZVON_OK) {
                break;
            }
            if (!inInclusionList(exinfo, i)) {
                continue;
            }
            ZVON_MODE m = mode;
            // Decided per subsound: a request to keep the data compressed stands for IMA ADPCM and
            // MPEG and is dropped for other formats. In a bank of one MPEG and one PCM16 subsound,
            // it holds for the first and not for the second.
            if ((m & ZVON_MODE_CREATE_COMPRESSED) && wf.format != ZVON_SOUND_FORMAT_IMAADPCM &&
                wf.format != ZVON_SOUND_FORMAT_MPEG) {
                m &= ~ZVON_MODE_CREATE_COMPRESSED;
            }
            // A codec without the canpoint hook cannot have its data played in place, and neither
            // can one whose hook refuses. The open then fails rather than falling back to a copy.
            if (m & ZVON_MODE_OPEN_MEMORY_POINT) {
                result = codec->m_oDescription.canpoint ? codec->m_oDescription.canpoint(&codec->m_oState)
                                                        : ZVON_ERR_MEMORY_CANNOT_POINT;
                if (result != ZVON_OK) {
                    break;
                }
            }
            // A sample is sized by the data it reads, never by the length told (firstSize,
            // loadData). A sample only opened reads nothing and holds no memory: the codec's
            // length (unknown included) describes it; one pointing at the caller's memory holds
            // what the codec described of it.
            const bool decoded = !(m & (ZVON_MODE_CREATE_COMPRESSED | ZVON_MODE_OPEN_MEMORY_POINT));
            const bool onlyOpened = (m & ZVON_MODE_OPEN_ONLY) && !(m & ZVON_MODE_OPEN_MEMORY_POINT);
            const ZVON_CODEC_WAVEFORMAT sized =
                onlyOpened || (m & ZVON_MODE_OPEN_MEMORY_POINT) ? wf : firstSize(codec, wf, decoded);
            // One pointing at the caller's memory holds none of its own either.
            const bool ownMemory = !onlyOpened && !(m & ZVON_MODE_OPEN_MEMORY_POINT);
            SoundI* sample = nullptr;
            if (!parent && placeholder) {
                // The non-blocking placeholder becomes the sample itself.
                result = fillSample(settings.pSystem, static_cast<SampleSoftware*>(placeholder), m, sized, ownMemory);
                sample = placeholder;
            } else if (!ownMemory) {
                result = newSample(settings, m, sized, false, &sample);
            } else {
                result = createSample(settings, m, sized, &sample);
            }
            if (result != ZVON_OK) {
                break;
            }
            // From here a parentless sample is covered by the shared cleanup through sound. A
            // subsound is not reachable from its parent until the end of the turn, so each error
            // in between releases it on the spot.
            if (!parent) {
                sound = sample;
            }
            sample->m_nSubSoundIndex = i;
            sample->m_eType = codec->m_oDescription.type;
            sample->m_pCodec = codec;
            sample->m_fMinDistance = settings.fDistanceFactor;
            sample->m_fMaxDistance = settings.fDistanceFactor * 10000.0f;
            sample->m_pUserData = exinfo ? exinfo->userdata : nullptr;
            sample->m_pSystem = settings.pSystem;
            if (!parent && exinfo) {
                sample->m_pfnPCMRead = exinfo->pcmreadcallback;
                sample->m_pfnPCMSetPosition = exinfo->pcmsetposcallback;
            }
            if (codec->m_oDescription.soundcreate) {
                codec->m_oDescription.soundcreate(&codec->m_oState, i, sample);
            }
            codec->reset();
            bool compressed = (sample->m_nMode & ZVON_MODE_CREATE_COMPRESSED) != 0;
            if (compressed && (wf.format == ZVON_SOUND_FORMAT_IMAADPCM || wf.format == ZVON_SOUND_FORMAT_MPEG) &&
                settings.pSystem &&
                settings.pSystem->getSoftwareOutput()) {
                // Its voices decode through the system's units, made now rather than at play.
                result = settings.pSystem->initDSPCodecPool(wf.format);
                if (result != ZVON_OK) {
                    // The codec is shared with the parent. Taking it off the sample first keeps
                    // the release of this one subsound from touching the codec that the parent and
                    // the other subsounds still use.
                    if (parent) {
                        sample->m_pCodec = nullptr;
                        sample->release(true);
                    }
                    break;
                }
            }
            ZVON_RESULT placed = ZVON_OK;
            if (codec->getFile()) {
                // Data kept compressed is positioned in raw bytes, since the sample takes the
                // blocks as they are; decoded data is positioned in frames.
                placed = codec->setPosition(i, 0, compressed ? ZVON_TIMEUNIT_RAWBYTES : ZVON_TIMEUNIT_PCM);
            }
            if (sample->m_pfnPCMSetPosition) {
                sample->m_pfnPCMSetPosition(sample, i, 0, ZVON_TIMEUNIT_PCM);
            }
            if (m & ZVON_MODE_OPEN_MEMORY_POINT) {
                // The caller's block holds the subsound's data from where its codec's reading
                // stands at its start (each of a bank's subsounds at its own): the sample holds
                // no more frames than the block's bytes after that (SoundI::endAtData), whatever
                // was told.
                unsigned int start = 0;
                unsigned int position = 0;
                file->getStartOffset(&start);
                if (placed == ZVON_OK) {
                    placed = file->tell(&position);
                }
                if (placed != ZVON_OK) {
                    result = placed;
                    if (parent) {
                        sample->m_pCodec = nullptr;
                        sample->release(true);
                    }
                    break;
                }
                // Added in 64 bits, so the sum cannot wrap. Start offset 100 and position 44 in a
                // block of 1000 bytes give byte 144 and 856 bytes left, or 428 frames of 16-bit
                // mono. A position at or past the end leaves 0 bytes.
                const uint64_t at = uint64_t(start) + position;
                const unsigned int bytes = exinfo->length > at ? unsigned(exinfo->length - at) : 0u;
                // The pointer is stored, not the data, so the caller's block must outlive the
                // sample. setBufferData also turns the loop-edge work off, so looping writes
                // nothing into the block.
                static_cast<SampleSoftware*>(sample)->setBufferData(const_cast<char*>(nameOrData) + at, bytes);
                unsigned int frames = 0;
                SoundI::getSamplesFromBytes(bytes, &frames, sample->m_nChannels, sample->m_eFormat);
                sample->endAtData(wf.lengthpcm, frames);
            } else if (!(m & ZVON_MODE_OPEN_ONLY)) {
                result = loadData(static_cast<SampleSoftware*>(sample), wf, decoded);
                if (result != ZVON_OK) {
                    if (parent) {
                        sample->m_pCodec = nullptr;
                        sample->release(true);
                    }
                    break;
                }
                sample->m_nPosition = 0;
            }
            // Linked last, once the subsound is complete. With five subsounds and an inclusion
            // list of 1 and 3, m_nNumSubSounds is 5, m_nNumSubSoundsSet is 2, and slots 0, 2 and 4
            // stay null from the zeroed allocation.
            if (parent) {
                parent->m_apSubSounds[i] = sample;
                sample->m_pParent = parent;
                ++parent->m_nNumSubSoundsSet;
            }
        }
        // A sound only opened keeps its file, since its data has not been read yet. Otherwise the
        // file is detached before it is freed, so the codec is not left holding it.
        bool loadLater = subsounds > 0 && exinfo && exinfo->inclusionlist && exinfo->inclusionlistnum > 0;
        if (result == ZVON_OK && !(mode & ZVON_MODE_OPEN_ONLY) && !loadLater && codec->getFile()) {
            // Samples do not keep their file (a bank whose subsounds load later keeps it).
            freeFile(codec->detachFile());
        }
    } else {
        ZVON_ASSERT(!samplePlaceholder);
        Stream* stream = placeholder ? static_cast<Stream*>(placeholder) : ZVON_Object_Alloc(Stream);
        if (!stream) {
            codec->release();
            return ZVON_ERR_MEMORY;
        }
        sound = stream;
        stream->m_pCodec = codec;
        if (codec->getFile()) {
            // The stream's threads read it from now on: its release ends their reads.
            codec->getFile()->followCancel(&stream->m_oReleaseSignal);
        }
        stream->m_pSystem = settings.pSystem;
        stream->m_eType = codec->m_oDescription.type;
        result = allocName(stream, mode);
        // The stream is described by the subsound it starts on: its rate, format, channels and
        // length (a bank's subsounds differ), so the ring and the length fit what plays first.
        ZVON_CODEC_WAVEFORMAT wfFirst = wf0;
        // An index out of range is passed over here and refused further down with
        // ZVON_ERR_INVALID_PARAM. Index 0 needs no lookup, as wf0 already describes it.
        if (exinfo && exinfo->initialsubsound > 0 && exinfo->initialsubsound < subsounds) {
            ZVON_CODEC_WAVEFORMAT chosen;
            if (codec->getWaveFormat(exinfo->initialsubsound, &chosen) == ZVON_OK &&
                chosen.channels <= settings.nMaxInputChannels) {
                wfFirst = chosen;
                codec->m_nCurrentSubsound = exinfo->initialsubsound;
            }
        }
        stream->setFromWaveFormat(wfFirst);
        stream->m_fMinDistance = settings.fDistanceFactor;
        stream->m_fMaxDistance = settings.fDistanceFactor * 10000.0f;
        stream->m_pUserData = exinfo ? exinfo->userdata : nullptr;
        if (exinfo) {
            stream->m_pfnPCMRead = exinfo->pcmreadcallback;
            stream->m_pfnPCMSetPosition = exinfo->pcmsetposcallback;
        }
        // Off wins whether it comes from the caller or the file, and a back-and-forth request
        // becomes off: a stream loops normally or not at all. A file marked as looping, opened
        // with ZVON_MODE_LOOP_OFF, does not loop.
        ZVON_MODE loopBits = ((wfFirst.mode | mode) & ZVON_MODE_LOOP_OFF) ? ZVON_MODE_LOOP_OFF
            : ((wfFirst.mode | mode) & ZVON_MODE_LOOP_NORMAL)             ? ZVON_MODE_LOOP_NORMAL
                                                                      : ZVON_MODE_LOOP_OFF;
        ZVON_MODE m = (mode & ~(ZVON_MODE_OPEN_MEMORY_POINT | ZVON_MODE_CREATE_COMPRESSED | ZVON_MODE_LOOP_MASK)) |
            ZVON_MODE_CREATE_STREAM | ZVON_MODE_UNIQUE | loopBits;
        m = (m & ZVON_MODE_3D) ? (m & ~ZVON_MODE_2D) : (m | ZVON_MODE_2D);
        stream->m_nMode = m;
        if (subsounds > 0) {
            stream->m_nNumSubSounds = subsounds;
        }
        // The caller's size counts frames; the default is a time converted with the rate of the
        // starting subsound. With nDefaultDecodeMs at 400, 44100 Hz gives 17640 frames. The
        // product is 64-bit, and a rate of zero or less counts as 1.
        unsigned int decodeFrames = exinfo && exinfo->decodebuffersize
            ? exinfo->decodebuffersize
            : static_cast<unsigned int>(uint64_t(std::max(wfFirst.frequency, 1)) * settings.nDefaultDecodeMs / 1000u);
        // The steps from here to the end of the branch each run only while result is ZVON_OK, so
        // the first failure falls through to the shared cleanup. Their order matters: the ring
        // sample, for one, must exist before its speaker mask is set.
        if (result == ZVON_OK) {
            result = stream->setUpRing(decodeFrames);
        }
        if (result == ZVON_OK) {
            result = stream->createChannel();
        }
        if (result == ZVON_OK && exinfo && exinfo->speakermap >= 1 && exinfo->speakermap <= 3) {
            static const unsigned int kMasks[] = {ZVON_SPEAKERMAP_MASK_1, ZVON_SPEAKERMAP_MASK_2, ZVON_SPEAKERMAP_MASK_3};
            stream->getRingSample()->m_nChannelMask = kMasks[exinfo->speakermap - 1];
        }
        if (result == ZVON_OK && codec->m_oDescription.soundcreate) {
            codec->m_oDescription.soundcreate(&codec->m_oState, 0, stream);
        }
        if (result == ZVON_OK && exinfo && exinfo->initialsubsound) {
            // Without subsounds the limit is 1, so every nonzero index is refused.
            if (exinfo->initialsubsound < 0 || exinfo->initialsubsound >= std::max(subsounds, 1)) {
                result = ZVON_ERR_INVALID_PARAM;
            } else {
                stream->m_nSubSoundIndex = exinfo->initialsubsound;
            }
        }
        if (result == ZVON_OK) {
            // The position is set before flush, so that the stream is filled from its starting
            // point. Without a type the position counts frames. A sound only opened is positioned
            // but not flushed.
            unsigned int at = exinfo ? exinfo->initialseekposition : 0;
            ZVON_TIMEUNIT unit = exinfo && exinfo->initialseekpostype ? exinfo->initialseekpostype : ZVON_TIMEUNIT_PCM;
            stream->m_nInitialPosition = at;
            result = stream->setPosition(at, unit);
            if (result == ZVON_OK && !(mode & ZVON_MODE_OPEN_ONLY)) {
                result = stream->flush();
            }
        }
        if (result == ZVON_OK && !(mode & ZVON_MODE_OPEN_USER) && codec->getFile()) {
            unsigned int size = settings.nStreamFileBufferSize;
            // The requested size becomes bytes of the file. Milliseconds or PCM bytes first turn
            // into frames: 500 ms at 44100 Hz is 22050 frames. Frames then turn into file bytes by
            // the ratio of the whole sound: with 441000 bytes for 1323000 frames, 22050 * 441000 /
            // 1323000 = 7350.
            if (settings.nStreamFileBufferUnit != ZVON_TIMEUNIT_RAWBYTES) {
                unsigned int frames = size;
                if (settings.nStreamFileBufferUnit == ZVON_TIMEUNIT_MS) {
                    frames = static_cast<unsigned int>(uint64_t(size) * unsigned(std::max(wfFirst.frequency, 0)) / 1000u);
                } else if (settings.nStreamFileBufferUnit == ZVON_TIMEUNIT_PCMBYTES) {
                    SoundI::getSamplesFromBytes(size, &frames, wfFirst.channels, wfFirst.format);
                }
                unsigned int fileSize = 0;
                codec->getFile()->getSize(&fileSize);
                unsigned int compressedLength = wfFirst.lengthbytes ? wfFirst.lengthbytes : fileSize;
                // Without a known length there is no ratio, and a length of 0 would divide by
                // zero, so the size of the decoded frames is taken instead.
                if (wfFirst.lengthpcm == SoundI::kUnknownLength || wfFirst.lengthpcm == 0 || compressedLength == File::kUnknownLength) {
                    SoundI::getBytesFromSamples(frames, &size, wfFirst.channels, wfFirst.format);
                } else {
                    size = static_cast<unsigned int>(uint64_t(frames) * compressedLength / wfFirst.lengthpcm);
                }
            }
            result = codec->getFile()->enableDoubleBuffer(size);
        }
    }

    // ZVON_ERR_FILE_END passes as success: data that ends early, for instance while a stream is
    // first filled, still makes a sound.
    if (result != ZVON_OK && result != ZVON_ERR_FILE_END) {
        // Who holds the codec decides the cleanup. A sound made here takes its codec along; a
        // placeholder gives up its subsounds and the codec but lives on; with neither, the codec
        // is released by itself.
        if (sound && sound != placeholder) {
            sound->release(true);
        } else if (placeholder) {
            // The placeholder stays for the caller's handle; what was made for it goes.
            placeholder->releaseSubSounds();
            if (placeholder->m_pCodec == codec) {
                placeholder->m_pCodec = nullptr;
            }
            codec->release();
        } else {
            codec->release();
        }
        if (!async) {
            *out = nullptr;
        }
        return result;
    }
    if (!sound) {
        // Every subsound was left out by the inclusion list: an empty parent-less result.
        codec->release();
        return ZVON_ERR_FORMAT;
    }
    nameSound(sound, nameOrData, mode);
    // A non-blocking open sets no state here: SoundLoadRequest::run does that after storing the
    // result.
    if (!async) {
        sound->m_nOpenState.store(SoundI::kOpenReady);
        *out = sound;
    }
    return ZVON_OK;
}

// Copies what the caller may free once createSound has returned: the name, the create-info, the
// inclusion list, the bank name and the key. A memory block is the exception: its pointer is kept,
// so the caller's data must stay valid while the load runs. Returns null when an allocation fails.
SoundLoadRequest* SoundLoadRequest::create(const SoundCreator::Settings& settings, const char* nameOrData,
                                           ZVON_MODE mode, const ZVON_CREATESOUNDEXINFO* exinfo, SoundI* sound)
{
    SoundLoadRequest* r = ZVON_Object_Alloc(SoundLoadRequest);
    if (!r) {
        return nullptr;
    }
    r->m_oSettings = settings;
    r->m_pSound = sound;
    r->m_nMode = mode;
    if (mode & (ZVON_MODE_OPEN_MEMORY | ZVON_MODE_OPEN_MEMORY_POINT)) {
        r->m_pNameOrData = nameOrData;
    } else if (nameOrData) {
        if (mode & ZVON_MODE_UNICODE) {
            ZVON_strncpyW(reinterpret_cast<char16_t*>(r->m_acName), reinterpret_cast<const char16_t*>(nameOrData), 255);
        } else {
            ZVON_strncpy(r->m_acName, nameOrData, 255);
        }
        r->m_pNameOrData = r->m_acName;
    }
    if (exinfo) {
        r->m_oInfo = *exinfo;
        r->m_bHasInfo = true;
        // ok stops the later copies after the first failure, and release then frees those already
        // made. Each copy replaces the caller's pointer in m_oInfo, so the loader does not read
        // memory the caller has taken back.
        bool ok = true;
        if (exinfo->inclusionlist && exinfo->inclusionlistnum > 0) {
            r->m_pInclusion = static_cast<int*>(ZVON_Memory_Alloc(int(sizeof(int)) * exinfo->inclusionlistnum));
            ok = r->m_pInclusion != nullptr;
            if (ok) {
                std::memcpy(r->m_pInclusion, exinfo->inclusionlist, sizeof(int) * size_t(exinfo->inclusionlistnum));
            }
            r->m_oInfo.inclusionlist = r->m_pInclusion;
        }
        if (ok && exinfo->dlsname) {
            r->m_sBankName = ZVON_strdup(exinfo->dlsname);
            ok = r->m_sBankName != nullptr;
            r->m_oInfo.dlsname = r->m_sBankName;
        }
        if (ok && exinfo->encryptionkey) {
            r->m_sKey = ZVON_strdup(exinfo->encryptionkey);
            ok = r->m_sKey != nullptr;
            r->m_oInfo.encryptionkey = r->m_sKey;
        }
        if (!ok) {
            r->release();
            return nullptr;
        }
    }
    return r;
}

// Frees the copies made by create, then the object itself, so the request must not be used
// afterwards. A borrowed memory block in m_pNameOrData is left alone.
void SoundLoadRequest::release()
{
    ZVON_Memory_Free(m_pInclusion);
    ZVON_Memory_Free(m_sBankName);
    ZVON_Memory_Free(m_sKey);
    ZVON_Object_Free(this);
}

ZVON_RESULT SoundLoadRequest::run()
{
    SoundI* sound = m_pSound;
    ZVON_CREATESOUNDEXINFO* info = m_bHasInfo ? &m_oInfo : nullptr;
    ZVON_RESULT result = SoundCreator::createSoundInternal(m_oSettings, m_pNameOrData, m_nMode, info, true, &sound);
    // The result goes in before the state, so a thread that sees m_nOpenState change finds the
    // matching m_nAsyncResult. The callback comes last: the sound is already ready or failed when
    // the caller's code runs, on the thread that executes the request.
    m_pSound->m_nAsyncResult = result;
    m_pSound->m_nOpenState.store(result == ZVON_OK ? SoundI::kOpenReady : SoundI::kOpenFailed);
    if (info && info->nonblockcallback) {
        info->nonblockcallback(m_pSound, result);
    }
    return result;
}

} // namespace ZVON
