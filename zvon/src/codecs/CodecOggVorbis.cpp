// Ogg Vorbis through the library's file interface: the RIFF WAVE wrapper, the three file
// callbacks over a view of the codec's file (the wrapper's data chunk, or the whole file), the
// comments as tags, and reads (channels in the engine's order) and seeks in frames.
#include "codecs/CodecOggVorbis.h"
#include "ByteOrder.h"
#include "CodecFileAccess.h"
#include "codecs/OggLinkEnd.h"
#include "codecs/WrapperSync.h"

#include "CodecWav.h"
#include "File.h"
#include "MemPool.h"
#include "SoundI.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace ZVON {

// The library's state, and the part of the file it sees: the Ogg data from nBase, nLength bytes
// long, at offsets from 0 as the library expects of a stream of its own.
struct CodecOggVorbis::Decoder {
    OggVorbis_File oFile;
    File* pFile;          // borrowed: the codec's file
    uint64_t nBase;       // file offset of the first Ogg byte
    uint64_t nLength;     // bytes of Ogg data
    bool bOpen;           // ov_open_callbacks succeeded; ov_clear is due
    // The file's failure behind a read the library was told failed: the library reports a
    // failed read as the end of the data.
    ZVON_RESULT nReadFailure;
};

namespace {

ZVON_CODEC_DESCRIPTION_EX gOggCodec;

CodecOggVorbis::Fields& vorbisFieldsOf(Codec* codec)
{
    return *codec->extension<CodecOggVorbis::Fields>();
}

// Vorbis orders three to eight channels front left, centre, front right, then the sides and
// rears, the low-frequency channel last; every other codec (and the speakers) orders them as
// WAV files do: front left, front right, centre, low frequency, rears, sides. Entry c of a row
// is the Vorbis channel that becomes channel c.
constexpr int kMaxReordered = 8;
constexpr uint8_t kFromVorbisOrder[kMaxReordered + 1][kMaxReordered] = {
    {}, {}, {},
    {0, 2, 1},
    {0, 1, 2, 3},
    {0, 2, 1, 3, 4},
    {0, 2, 1, 5, 3, 4},
    {0, 2, 1, 6, 5, 3, 4},
    {0, 2, 1, 7, 5, 6, 3, 4},
};

// Puts interleaved 16-bit frames of `channels` channels from Vorbis order into the engine's.
void fromVorbisOrder(int16_t* samples, size_t frames, int channels)
{
    if (channels < 3 || channels > kMaxReordered) {
        return;
    }
    const uint8_t* from = kFromVorbisOrder[channels];
    int16_t frame[kMaxReordered];
    for (size_t i = 0; i < frames; ++i, samples += channels) {
        std::memcpy(frame, samples, size_t(channels) * sizeof(int16_t));
        for (int c = 0; c < channels; ++c) {
            samples[c] = frame[from[c]];
        }
    }
}

// Calls f(name, value) for every comment that is not empty, split at its first "=" (the name
// null and the whole text the value where it has none); stops at the first failure f answers.
template <class F>
ZVON_RESULT forEachComment(const vorbis_comment* comments, F f)
{
    for (int i = 0; i < comments->comments; ++i) {
        const char* text = comments->user_comments[i];
        const int length = comments->comment_lengths[i];
        if (!text || length <= 0) {
            continue;
        }
        const char* equals = static_cast<const char*>(std::memchr(text, '=', size_t(length)));
        ZVON_RESULT result = ZVON_OK;
        if (equals) {
            const std::string name(text, size_t(equals - text));
            result = f(&name, std::string(equals + 1, size_t(length - (equals + 1 - text))));
        } else {
            result = f(nullptr, std::string(text, size_t(length)));
        }
        if (result != ZVON_OK) {
            return result;
        }
    }
    return ZVON_OK;
}

size_t ZVON_OggVorbis_ReadCallback(void* buffer, size_t size, size_t count, void* source)
{
    auto* decoder = static_cast<CodecOggVorbis::Decoder*>(source);
    if (size == 0) {
        return 0;
    }
    unsigned int at = 0;
    if (decoder->pFile->tell(&at) != ZVON_OK) {
        return size_t(-1);
    }
    const uint64_t end = decoder->nBase + decoder->nLength;
    if (at >= end) {
        return 0;
    }
    const uint64_t room = (end - at) / size;
    const unsigned int items = unsigned(std::min<uint64_t>({uint64_t(count), room, 0x7FFFFFFFu / size}));
    unsigned int got = 0;
    const ZVON_RESULT result = decoder->pFile->read(buffer, unsigned(size), items, &got);
    if (result != ZVON_OK && result != ZVON_ERR_FILE_END) {
        // The first failure is the one to report (the reads after it fail for other reasons).
        if (decoder->nReadFailure == ZVON_OK) {
            decoder->nReadFailure = result;
        }
        if (got == 0) {
            return size_t(-1);
        }
    }
    return got;
}

int ZVON_OggVorbis_SeekCallback(void* source, ogg_int64_t offset, int origin)
{
    auto* decoder = static_cast<CodecOggVorbis::Decoder*>(source);
    File* file = decoder->pFile;
    if (!file->isSeekable()) {
        return -1;
    }
    int64_t target = offset;
    if (origin == SEEK_CUR) {
        unsigned int at = 0;
        if (file->tell(&at) != ZVON_OK) {
            return -1;
        }
        target += int64_t(at) - int64_t(decoder->nBase);
    } else if (origin == SEEK_END) {
        target += int64_t(decoder->nLength);
    } else if (origin != SEEK_SET) {
        return -1;
    }
    if (target < 0 || uint64_t(target) > decoder->nLength) {
        return -1;
    }
    const uint64_t absolute = decoder->nBase + uint64_t(target);
    if (absolute > 0x7FFFFFFFu) {
        return -1;
    }
    return file->seek(int(absolute), 0) == ZVON_OK ? 0 : -1;
}

long ZVON_OggVorbis_TellCallback(void* source)
{
    auto* decoder = static_cast<CodecOggVorbis::Decoder*>(source);
    unsigned int at = 0;
    if (decoder->pFile->tell(&at) != ZVON_OK || at < decoder->nBase) {
        return -1;
    }
    return long(at - decoder->nBase);
}

} // namespace

ZVON_CODEC_DESCRIPTION_EX* CodecOggVorbis::getDescriptionEx()
{
    return Codec::describe<CodecOggVorbis>(gOggCodec, "ZVON Ogg Vorbis Codec", ZVON_SOUND_TYPE_OGGVORBIS,
                                           ZVON_TIMEUNIT_PCM);
}

ZVON_RESULT CodecOggVorbis::openCallback(ZVON_CODEC_STATE* state, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO*)
{
    Codec* codec = Codec::fromState(state);
    codec->m_nSrcDataOffset = 0;
    const ZVON_RESULT result = openInternal(codec, *codec->startOpen<Fields>(ZVON_SOUND_TYPE_OGGVORBIS), mode);
    if (result != ZVON_OK) {
        Codec::closeFields<CodecOggVorbis>(state);
    }
    return result;
}

ZVON_RESULT CodecOggVorbis::readWrapper(Codec* codec, Fields& fields, unsigned int* rawLength)
{
    *rawLength = 0;
    CodecWav::Fields wav{};
    ZVON_RESULT result = ZVON_OK;
    if (!parseWaveWrapper(codec, wav, &result)) {
        return ZVON_OK;
    }
    if (result != ZVON_OK || !wav.bHaveData || !wav.bHaveFormat) {
        ZVON_Memory_Free(wav.pSync);
        codec->m_nSrcDataOffset = 0;
        return result == ZVON_ERR_MEMORY ? result : ZVON_OK;
    }
    if (le16(wav.aFormatChunk) != kWaveTag) {
        ZVON_Memory_Free(wav.pSync);
        return ZVON_ERR_FORMAT;
    }
    *rawLength = wav.nRawLength;
    result = takeWrapperPoints(wav, fields.oWaveFormat, &fields.pSync, &fields.nSync);
    ZVON_Memory_Free(wav.pSync);
    return result;
}

ZVON_RESULT CodecOggVorbis::openInternal(Codec* codec, Fields& fields, ZVON_MODE mode)
{
    ZVON_RESULT result = codecSeek(codec, 0);
    if (result != ZVON_OK) {
        return result;
    }
    unsigned int rawLength = 0;
    result = readWrapper(codec, fields, &rawLength);
    if (result != ZVON_OK) {
        return result;
    }
    const unsigned int dataOffset = codec->m_nSrcDataOffset;
    result = codecSeek(codec, dataOffset);
    if (result != ZVON_OK) {
        return result;
    }
    uint8_t capture[4];
    result = codecReadExact(codec, capture, 4);
    if (result != ZVON_OK) {
        return result;
    }
    if (std::memcmp(capture, "OggS", 4) != 0) {
        return ZVON_ERR_FORMAT;
    }
    unsigned int fileSize = 0;
    codecFile(codec)->getSize(&fileSize);
    if (rawLength == 0) {
        rawLength = fileSize > dataOffset ? fileSize - dataOffset : 0;
    }
    result = codecSeek(codec, dataOffset);
    if (result != ZVON_OK) {
        return result;
    }
    void* memory = ZVON_Memory_Calloc(int(sizeof(Decoder)));
    if (!memory) {
        return ZVON_ERR_MEMORY;
    }
    fields.pDecoder = new (memory) Decoder{};
    Decoder& decoder = *fields.pDecoder;
    decoder.pFile = codecFile(codec);
    decoder.nBase = dataOffset;
    decoder.nLength = rawLength;
    const ov_callbacks callbacks = {&ZVON_OggVorbis_ReadCallback, &ZVON_OggVorbis_SeekCallback, nullptr,
                                    &ZVON_OggVorbis_TellCallback};
    if (ov_open_callbacks(&decoder, &decoder.oFile, nullptr, 0, callbacks) < 0) {
        return decoder.nReadFailure != ZVON_OK ? decoder.nReadFailure : ZVON_ERR_FORMAT;
    }
    decoder.bOpen = true;
    result = readVorbisComments(codec, fields);
    if (result != ZVON_OK) {
        return result;
    }
    const vorbis_info* info = ov_info(&decoder.oFile, -1);
    if (!info || info->channels <= 0 || info->rate <= 0) {
        return ZVON_ERR_FORMAT;
    }
    ZVON_CODEC_WAVEFORMAT& wf = fields.oWaveFormat;
    wf.format = ZVON_SOUND_FORMAT_PCM16;
    wf.channels = info->channels;
    wf.frequency = int(info->rate);
    wf.blockalign = unsigned(wf.channels) * 2;
    wf.lengthbytes = rawLength;
    if (ov_seekable(&decoder.oFile)) {
        // Every logical stream of a chained file plays in turn, up to one in another format
        // than the first (other channels, another rate), which a read refuses. Loaded whole (or
        // only opened, to be described) such a file cannot be held in one format and is refused
        // now; streamed, the links before it play, and the length they have is no end: the
        // stream reads on to the refusal, which it reports.
        // Each link's length is what its last granule claims, from its first audio page's
        // granule on, where its last packets bear the claim out (OggLinkEnd::judge) and it
        // begins at its start. Where they do not (a granule raised, lowered, made 0 or -1, the
        // first one past what its page holds), the length is what the library plays of the
        // link's packets, counted through it (OggLinkEnd::framesPlayed), and an estimate: the
        // data plays to its own end all the same, and only data that holds no audio is refused.
        uint64_t frames = 0;
        uint64_t linkStart = dataOffset;
        const long streams = ov_streams(&decoder.oFile);
        for (long i = 0; i < streams; ++i) {
            const vorbis_info* link = ov_info(&decoder.oFile, int(i));
            if (!link || link->channels != info->channels || link->rate != info->rate) {
                if (!(mode & ZVON_MODE_CREATE_STREAM)) {
                    return ZVON_ERR_FORMAT;
                }
                codec->m_nFlags &= ~Codec::kFlagLengthKnown;
                break;
            }
            int64_t total = ov_pcm_total(&decoder.oFile, int(i));
            // The last link runs to the data's end (the library's own span of it may stop
            // before a last page whose granule it did not believe).
            const uint64_t dataEnd = uint64_t(dataOffset) + rawLength;
            const ogg_int64_t span = ov_raw_total(&decoder.oFile, int(i));
            const uint64_t linkBytes = i + 1 == streams ? (dataEnd > linkStart ? dataEnd - linkStart : 0)
                                                        : uint64_t(std::max<ogg_int64_t>(span, 0));
            const long serial = ov_serialnumber(&decoder.oFile, int(i));
            const bool borneOut =
                total > 0 && decoder.oFile.pcmlengths[2 * i] == 0 && linkBytes > 0 &&
                OggLinkEnd::judge(codec, linkStart, linkBytes, serial, link) == OggLinkEnd::Verdict::kBorneOut;
            if (!borneOut) {
                codec->m_nFlags &= ~Codec::kFlagLengthKnown;
                total = linkBytes > 0 ? OggLinkEnd::framesPlayed(codec, linkStart, linkBytes, serial, link) : 0;
                if (total < 0) {
                    return ZVON_ERR_FILE_BAD;  // its pages could not be read
                }
            }
            frames += uint64_t(total);
            linkStart += linkBytes;
        }
        if (frames == 0) {
            return ZVON_ERR_FORMAT;
        }
        wf.lengthpcm = unsigned(std::min<uint64_t>(frames, 0xFFFFFFFEu));
        // With more than one logical stream the library's open ends at the start of the last
        // one, whose first frame then plays first: the chain is played from its beginning.
        if (seekToStart(decoder) != ZVON_OK) {
            return ZVON_ERR_FILE_BAD;
        }
    } else {
        // A file that cannot seek cannot be measured: the length is a placeholder, and the
        // sound plays to the end of its data.
        wf.lengthpcm = 0x7FFFFFFF;
        codec->m_nFlags &= ~Codec::kFlagLengthKnown;
    }
    if (!(wf.mode & ZVON_MODE_LOOP_NORMAL)) {
        wf.loopstart = 0;
        wf.loopend = wf.lengthpcm - 1;
    }
    if (codec->m_nSrcDataOffset == 0) {
        const ogg_int64_t at = ov_raw_tell(&decoder.oFile);
        codec->m_nSrcDataOffset = at > 0 ? unsigned(std::min<ogg_int64_t>(at, 0x7FFFFFFF)) : 0;
    }
    codec->m_oState.numsubsounds = 0;
    codec->m_oState.waveformat = &wf;
    return ZVON_OK;
}

ZVON_RESULT CodecOggVorbis::readVorbisComments(Codec* codec, Fields& fields)
{
    const vorbis_comment* comments = ov_comment(&fields.pDecoder->oFile, -1);
    if (!comments) {
        return ZVON_OK;
    }
    return forEachComment(comments, [&](const std::string* name, const std::string& value) {
        return name ? codec->metaData(ZVON_TAGTYPE_VORBISCOMMENT, name->c_str(), value.c_str(),
                                      unsigned(value.size() + 1), ZVON_TAGDATATYPE_STRING, false)
                    : ZVON_OK;
    });
}

void CodecOggVorbis::reportComments(Codec* codec, Fields& fields)
{
    vorbis_comment* comments = ov_comment(&fields.pDecoder->oFile, -1);
    if (!comments || comments->comments <= 0) {
        return;
    }
    ZVON_CODEC_STATE* state = &codec->m_oState;
    forEachComment(comments, [&](const std::string* name, const std::string& value) {
        state->metadata(state, ZVON_TAGTYPE_VORBISCOMMENT, name ? name->c_str() : "NONAME", value.c_str(),
                        unsigned(value.size() + 1), ZVON_TAGDATATYPE_STRING, 1);
        return ZVON_OK;
    });
    vorbis_comment_clear(comments);
}

void CodecOggVorbis::freeFields(Fields& fields)
{
    if (fields.pDecoder) {
        if (fields.pDecoder->bOpen) {
            // The file belongs to the codec: the library only lets go of it.
            fields.pDecoder->oFile.datasource = nullptr;
            ov_clear(&fields.pDecoder->oFile);
        }
        fields.pDecoder->~Decoder();
        ZVON_Memory_FreeAndClear(fields.pDecoder);
    }
    ZVON_Memory_FreeAndClear(fields.pSync);
    fields.nSync = 0;
}

ZVON_RESULT CodecOggVorbis::readCallback(ZVON_CODEC_STATE* state, void* buffer, unsigned int bytes,
                                         unsigned int* bytesRead)
{
    Codec* codec = Codec::fromState(state);
    Fields& fields = vorbisFieldsOf(codec);
    *bytesRead = 0;
    if (!fields.pDecoder || !fields.pDecoder->bOpen) {
        return ZVON_ERR_INVALID_PARAM;
    }
    const int request = int(std::min<unsigned int>(bytes, 0x7FFFFFFF));
    long got = OV_HOLE;
    // A hole (lost or damaged pages) delivers nothing; the data after it still plays.
    for (int holes = 0; got == OV_HOLE && holes < kMaxHoles; ++holes) {
        int stream = 0;
        got = ov_read(&fields.pDecoder->oFile, static_cast<char*>(buffer), request, 0, 2, 1, &stream);
    }
    if (got <= 0) {
        return fields.pDecoder->nReadFailure != ZVON_OK ? fields.pDecoder->nReadFailure : ZVON_ERR_FILE_END;
    }
    // A link of a chained stream in another format than the first (more channels, another rate)
    // cannot be delivered as the sound's format: the sound ends there with a refusal instead of
    // playing it misread.
    const vorbis_info* info = ov_info(&fields.pDecoder->oFile, -1);
    const ZVON_CODEC_WAVEFORMAT& wf = fields.oWaveFormat;
    if (!info || info->channels != wf.channels || info->rate != long(wf.frequency)) {
        return ZVON_ERR_FORMAT;
    }
    fromVorbisOrder(static_cast<int16_t*>(buffer), size_t(got) / (size_t(wf.channels) * 2), wf.channels);
    *bytesRead = unsigned(got);
    reportComments(codec, fields);
    return ZVON_OK;
}

ZVON_RESULT CodecOggVorbis::setPositionCallback(ZVON_CODEC_STATE* state, int, unsigned int position,
                                                ZVON_TIMEUNIT unit)
{
    Codec* codec = Codec::fromState(state);
    Fields& fields = vorbisFieldsOf(codec);
    if (!fields.pDecoder || !fields.pDecoder->bOpen) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (unit != ZVON_TIMEUNIT_PCM) {
        return ZVON_ERR_FORMAT;
    }
    Decoder& decoder = *fields.pDecoder;
    decoder.nReadFailure = ZVON_OK;
    if (!ov_seekable(&decoder.oFile)) {
        // Opened where its data begins, and unable to go anywhere else.
        return position == 0 && ov_pcm_tell(&decoder.oFile) <= 0 ? ZVON_OK : ZVON_ERR_FILE_CANNOT_SEEK;
    }
    if (position == 0) {
        return seekToStart(decoder);
    }
    return seekFailure(decoder, ov_pcm_seek(&decoder.oFile, ogg_int64_t(position)));
}

ZVON_RESULT CodecOggVorbis::seekToStart(Decoder& decoder)
{
    // A seek by frames finds its page by the granules, which a file may lie about (a link's
    // first or last page): the start is where the first link's data begins, whatever they say.
    return seekFailure(decoder, ov_raw_seek(&decoder.oFile, 0));
}

ZVON_RESULT CodecOggVorbis::seekFailure(Decoder& decoder, int result)
{
    if (result >= 0) {
        return ZVON_OK;
    }
    if (decoder.nReadFailure != ZVON_OK) {
        return decoder.nReadFailure;  // the file failed under the seek
    }
    switch (result) {
    case OV_EINVAL: return ZVON_ERR_INVALID_POSITION;  // past the end, or before the start
    case OV_ENOSEEK: return ZVON_ERR_FILE_CANNOT_SEEK;
    case OV_EREAD: return ZVON_ERR_FILE_BAD;
    default: return ZVON_ERR_FILE_BAD;  // damaged pages on the way
    }
}

ZVON_RESULT CodecOggVorbis::soundCreateCallback(ZVON_CODEC_STATE* state, int, Sound* sound)
{
    Fields& fields = vorbisFieldsOf(Codec::fromState(state));
    return addWrapperSyncs(sound, &fields.pSync, &fields.nSync);
}

} // namespace ZVON
