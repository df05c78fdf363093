// FLAC through libFLAC's stream decoder: the eight callbacks that connect it to the codec's file,
// the stream information and comments, and frame-at-a-time reads through the decode buffer.
#include "codecs/CodecFLAC.h"
#include "CodecFileAccess.h"
#include "codecs/FlacFrameSpan.h"

#include "File.h"
#include "MemPool.h"
#include "SampleFormat.h"
#include "SoundI.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cstring>

namespace ZVON {

namespace {

ZVON_CODEC_DESCRIPTION_EX gFlacCodec;

CodecFLAC::Fields& flacFieldsOf(Codec* codec)
{
    return *codec->extension<CodecFLAC::Fields>();
}

Codec* codecOf(void* client)
{
    return static_cast<Codec*>(client);
}

unsigned int flacSampleBytes(ZVON_SOUND_FORMAT format)
{
    switch (format) {
    case ZVON_SOUND_FORMAT_PCM8:
        return 1;
    case ZVON_SOUND_FORMAT_PCM16:
        return 2;
    case ZVON_SOUND_FORMAT_PCM24:
        return 3;
    default:
        return 4;
    }
}

FLAC__StreamDecoderReadStatus ZVON_FLAC_ReadCallback(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                                     void* client)
{
    Codec* codec = codecOf(client);
    unsigned int got = 0;
    const unsigned int want = unsigned(std::min<size_t>(*bytes, 0x7FFFFFFF));
    const ZVON_RESULT result = codecFile(codec)->read(buffer, 1, want, &got);
    // The first failure is the one to report: a file that could not deliver a block refuses
    // the reads after it for other reasons (it cannot go back for the block).
    ZVON_RESULT& failure = flacFieldsOf(codec).nReadFailure;
    if (result != ZVON_OK && result != ZVON_ERR_FILE_END && failure == ZVON_OK) {
        failure = result;
    }
    *bytes = got;
    return got > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_ABORT;
}

FLAC__StreamDecoderSeekStatus ZVON_FLAC_SeekCallback(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* client)
{
    return codecSeek(codecOf(client), offset) == ZVON_OK ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                         : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
}

FLAC__StreamDecoderTellStatus ZVON_FLAC_TellCallback(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* client)
{
    unsigned int at = 0;
    if (codecFile(codecOf(client))->tell(&at) != ZVON_OK) {
        return FLAC__STREAM_DECODER_TELL_STATUS_ERROR;
    }
    *offset = at;
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus ZVON_FLAC_LengthCallback(const FLAC__StreamDecoder*, FLAC__uint64* length,
                                                         void* client)
{
    unsigned int size = 0;
    if (codecFile(codecOf(client))->getSize(&size) != ZVON_OK) {
        return FLAC__STREAM_DECODER_LENGTH_STATUS_ERROR;
    }
    *length = size;
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool ZVON_FLAC_EofCallback(const FLAC__StreamDecoder*, void* client)
{
    File* file = codecFile(codecOf(client));
    unsigned int at = 0;
    unsigned int size = 0;
    if (file->tell(&at) != ZVON_OK || file->getSize(&size) != ZVON_OK) {
        return true;
    }
    return at >= size;
}

void ZVON_FLAC_ErrorCallback(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*)
{
    // A damaged frame is skipped by the decoder, which finds the next one itself.
}

// Interleaves one decoded frame into the current target, cut at its capacity (a stream whose
// frames are longer than its stream information promised loses their excess, never memory).
FLAC__StreamDecoderWriteStatus ZVON_FLAC_WriteCallback(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                       const FLAC__int32* const channels[], void* client)
{
    Codec* codec = codecOf(client);
    CodecFLAC::Fields& fields = flacFieldsOf(codec);
    fields.nWritten = 0;
    const ZVON_CODEC_WAVEFORMAT& wf = fields.oWaveFormat;
    // Where this frame ends in the stream: frames past the total the stream information gave
    // contradict it, and the length is only an estimate from here (the data plays to its end).
    const uint64_t first = frame->header.number_type == FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER
        ? frame->header.number.sample_number
        : uint64_t(frame->header.number.frame_number) * frame->header.blocksize;
    fields.nReached = first + frame->header.blocksize;
    if (wf.lengthpcm != 0xFFFFFFFFu && fields.nReached > wf.lengthpcm) {
        codec->m_nFlags &= ~Codec::kFlagLengthKnown;
    }
    if (!fields.pTarget || wf.channels <= 0 || int(frame->header.channels) != wf.channels) {
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }
    const unsigned int sample = flacSampleBytes(wf.format);
    const unsigned int frameBytes = sample * unsigned(wf.channels);
    const unsigned int frames = std::min(frame->header.blocksize, fields.nTargetBytes / frameBytes);
    uint8_t* out = fields.pTarget;
    const unsigned int shift = fields.nShift;
    for (unsigned int i = 0; i < frames; ++i) {
        for (int c = 0; c < wf.channels; ++c) {
            const uint32_t v = uint32_t(channels[c][i]) << shift;
            switch (sample) {
            case 1:
                *out++ = uint8_t(v);
                break;
            case 2:
                *out++ = uint8_t(v);
                *out++ = uint8_t(v >> 8);
                break;
            case 3:
                *out++ = uint8_t(v);
                *out++ = uint8_t(v >> 8);
                *out++ = uint8_t(v >> 16);
                break;
            default:
                std::memcpy(out, &v, 4);
                out += 4;
                break;
            }
        }
    }
    fields.nWritten = frames * frameBytes;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void ZVON_FLAC_MetadataCallback(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* client)
{
    Codec* codec = codecOf(client);
    CodecFLAC::Fields& fields = flacFieldsOf(codec);
    if (block->type == FLAC__METADATA_TYPE_STREAMINFO) {
        const FLAC__StreamMetadata_StreamInfo& info = block->data.stream_info;
        ZVON_CODEC_WAVEFORMAT& wf = fields.oWaveFormat;
        // The format's depths are 4 to 32 bits.
        const unsigned int width = (info.bits_per_sample + 7) / 8 * 8;
        if (info.bits_per_sample < 4 || SampleFormat::getIntegerFormatFromBits(int(width), &wf.format) != ZVON_OK) {
            fields.bFormatRefused = true;
            return;
        }
        fields.nShift = width - info.bits_per_sample;
        wf.channels = int(info.channels);
        wf.frequency = int(info.sample_rate);
        // The length is judged against the frames at the open's end (the total is a claim).
        fields.nClaimedTotal = info.total_samples;
        fields.nFixedBlock = info.min_blocksize == info.max_blocksize ? info.max_blocksize : 0;
        fields.nMaxBlock = std::max(info.max_blocksize, info.min_blocksize);
        return;
    }
    if (block->type != FLAC__METADATA_TYPE_VORBIS_COMMENT) {
        return;
    }
    const FLAC__StreamMetadata_VorbisComment& comments = block->data.vorbis_comment;
    for (FLAC__uint32 i = 0; i < comments.num_comments; ++i) {
        const FLAC__StreamMetadata_VorbisComment_Entry& entry = comments.comments[i];
        if (!entry.entry || entry.length >= CodecFLAC::kMaxCommentBytes) {
            continue;
        }
        char text[CodecFLAC::kMaxCommentBytes];
        std::memcpy(text, entry.entry, entry.length);
        text[entry.length] = '\0';
        char* equals = std::strchr(text, '=');
        if (!equals) {
            continue;
        }
        *equals = '\0';
        const char* value = equals + 1;
        codec->m_oState.metadata(&codec->m_oState, ZVON_TAGTYPE_VORBISCOMMENT, text, value,
                                 unsigned(std::strlen(value) + 1), ZVON_TAGDATATYPE_STRING, 0);
    }
}

} // namespace

ZVON_CODEC_DESCRIPTION_EX* CodecFLAC::getDescriptionEx()
{
    return Codec::describe<CodecFLAC>(gFlacCodec, "ZVON FLAC Codec", ZVON_SOUND_TYPE_FLAC, ZVON_TIMEUNIT_PCM);
}

ZVON_RESULT CodecFLAC::openCallback(ZVON_CODEC_STATE* state, ZVON_MODE, ZVON_CREATESOUNDEXINFO*)
{
    Codec* codec = Codec::fromState(state);
    const ZVON_RESULT result = openInternal(codec, *codec->startOpen<Fields>(ZVON_SOUND_TYPE_FLAC));
    return result == ZVON_OK ? result : codec->refuseOpen<CodecFLAC>(result);
}

ZVON_RESULT CodecFLAC::openInternal(Codec* codec, Fields& fields)
{
    ZVON_RESULT result = codecSeek(codec, 0);
    if (result != ZVON_OK) {
        return result;
    }
    uint8_t marker[4];
    unsigned int got = 0;
    result = codecFile(codec)->read(marker, 1, 4, &got);
    if (result != ZVON_OK) {
        return result;  // 22 for an empty or short file: not ours, the probe goes on
    }
    if (got < 4) {
        return ZVON_ERR_FILE_BAD;
    }
    if (std::memcmp(marker, "fLaC", 4) != 0) {
        return ZVON_ERR_FORMAT;
    }
    result = codecSeek(codec, 0);
    if (result != ZVON_OK) {
        return result;
    }
    fields.pDecoder = FLAC__stream_decoder_new();
    if (!fields.pDecoder) {
        return ZVON_ERR_FILE_BAD;
    }
    FLAC__stream_decoder_set_md5_checking(fields.pDecoder, false);
    FLAC__stream_decoder_set_metadata_respond(fields.pDecoder, FLAC__METADATA_TYPE_VORBIS_COMMENT);
    if (FLAC__stream_decoder_init_stream(fields.pDecoder, &ZVON_FLAC_ReadCallback, &ZVON_FLAC_SeekCallback,
                                         &ZVON_FLAC_TellCallback, &ZVON_FLAC_LengthCallback, &ZVON_FLAC_EofCallback,
                                         &ZVON_FLAC_WriteCallback, &ZVON_FLAC_MetadataCallback,
                                         &ZVON_FLAC_ErrorCallback, codec) != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        return ZVON_ERR_FILE_BAD;
    }
    if (!FLAC__stream_decoder_process_until_end_of_metadata(fields.pDecoder)) {
        return fields.nReadFailure != ZVON_OK ? fields.nReadFailure : ZVON_ERR_FILE_BAD;
    }
    ZVON_CODEC_WAVEFORMAT& wf = fields.oWaveFormat;
    // A depth this codec does not deliver, or no stream information at all.
    if (fields.bFormatRefused || wf.channels <= 0 || wf.format == ZVON_SOUND_FORMAT_NONE) {
        return ZVON_ERR_FORMAT;
    }
    codecFile(codec)->getSize(&wf.lengthbytes);
    codec->m_nSrcDataOffset = 0;
    // The length: the stream information's total where the frames bear it out (the last frame
    // ends there); where they end elsewhere, where they end, as an estimate (the data plays to
    // its end); where no last frame can be found (a file that cannot seek, say), the total as an
    // estimate, or unknown where it has none or none the engine can count.
    uint64_t spanned = 0;
    FLAC__uint64 firstFrame = 0;
    const bool measured = codecFile(codec)->isSeekable() && wf.lengthbytes != File::kUnknownLength &&
                          FLAC__stream_decoder_get_decode_position(fields.pDecoder, &firstFrame) &&
                          FlacFrameSpan::measure(codec, firstFrame, wf.lengthbytes, fields.nFixedBlock, &spanned);
    uint64_t length = fields.nClaimedTotal ? fields.nClaimedTotal : uint64_t(SoundI::kUnknownLength);
    if (!measured || spanned != fields.nClaimedTotal) {
        codec->m_nFlags &= ~Codec::kFlagLengthKnown;
        length = measured ? spanned : length;
    }
    wf.lengthpcm = length < SoundI::kUnknownLength ? unsigned(length) : SoundI::kUnknownLength;
    result = SampleFormat::getBytesFromSamples(1, &wf.blockalign, wf.channels, wf.format);
    if (result != ZVON_OK) {
        return result;
    }
    wf.loopstart = 0;
    wf.loopend = wf.lengthpcm && wf.lengthpcm != 0xFFFFFFFFu ? wf.lengthpcm - 1 : 0;
    // Room for the stream's largest block, so that every sample of every frame arrives (the
    // format allows 65,535 frames a block).
    fields.nMaxBlock = std::clamp(fields.nMaxBlock, 16u, 65535u);
    unsigned int bytes = 0;
    result = SampleFormat::getBytesFromSamples(fields.nMaxBlock, &bytes, wf.channels, wf.format);
    if (result != ZVON_OK) {
        return result;
    }
    result = codec->allocDecodeBuffer(bytes);
    if (result != ZVON_OK) {
        return result;
    }
    codec->m_oState.waveformat = &wf;
    return ZVON_OK;
}

void CodecFLAC::freeFields(Fields& fields)
{
    if (fields.pDecoder) {
        FLAC__stream_decoder_finish(fields.pDecoder);
        FLAC__stream_decoder_delete(fields.pDecoder);
        fields.pDecoder = nullptr;
    }
    ZVON_Memory_FreeAndClear(fields.pSeekFrame);
    fields.pTarget = nullptr;
}

ZVON_RESULT CodecFLAC::readCallback(ZVON_CODEC_STATE* state, void* buffer, unsigned int bytes,
                                    unsigned int* bytesRead)
{
    Codec* codec = Codec::fromState(state);
    Fields& fields = flacFieldsOf(codec);
    *bytesRead = 0;
    if (!fields.pDecoder) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (fields.bJustSought) {
        fields.bJustSought = false;
        const unsigned int n = std::min(fields.nWritten, bytes);
        std::memcpy(buffer, fields.pSeekFrame, n);
        *bytesRead = n;
        if (n) {
            return ZVON_OK;
        }
    }
    // A call may process metadata or a damaged frame without delivering samples: go on until a
    // frame arrives or the stream ends.
    fields.pTarget = static_cast<uint8_t*>(buffer);
    fields.nTargetBytes = bytes;
    ZVON_RESULT result = ZVON_OK;
    for (;;) {
        fields.nWritten = 0;
        const bool ok = FLAC__stream_decoder_process_single(fields.pDecoder);
        if (fields.nWritten) {
            break;
        }
        const FLAC__StreamDecoderState decoderState = FLAC__stream_decoder_get_state(fields.pDecoder);
        if (decoderState == FLAC__STREAM_DECODER_END_OF_STREAM || decoderState == FLAC__STREAM_DECODER_ABORTED) {
            result = fields.nReadFailure != ZVON_OK ? fields.nReadFailure : ZVON_ERR_FILE_END;
            break;
        }
        if (!ok) {
            result = ZVON_ERR_FILE_BAD;
            break;
        }
    }
    fields.pTarget = nullptr;
    *bytesRead = fields.nWritten;
    return result;
}

ZVON_RESULT CodecFLAC::setPositionCallback(ZVON_CODEC_STATE* state, int, unsigned int position, ZVON_TIMEUNIT unit)
{
    Codec* codec = Codec::fromState(state);
    Fields& fields = flacFieldsOf(codec);
    if (!fields.pDecoder) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (unit != ZVON_TIMEUNIT_PCM) {
        return ZVON_ERR_FORMAT;
    }
    if (!codecFile(codec)->isSeekable()) {
        return ZVON_OK;
    }
    const ZVON_CODEC_WAVEFORMAT& wf = fields.oWaveFormat;
    unsigned int bytes = 0;
    ZVON_RESULT result = SampleFormat::getBytesFromSamples(fields.nMaxBlock, &bytes, wf.channels, wf.format);
    if (result != ZVON_OK) {
        return result;
    }
    if (!fields.pSeekFrame) {
        fields.pSeekFrame = static_cast<uint8_t*>(ZVON_Memory_Alloc(int(bytes)));
        if (!fields.pSeekFrame) {
            return ZVON_ERR_MEMORY;
        }
    }
    // The decoder delivers the target frame from the target sample on during the seek.
    fields.pTarget = fields.pSeekFrame;
    fields.nTargetBytes = bytes;
    fields.nWritten = 0;
    fields.bJustSought = false;
    const bool ok = FLAC__stream_decoder_seek_absolute(fields.pDecoder, position);
    fields.pTarget = nullptr;
    if (!ok) {
        // A failed seek leaves the decoder needing a flush before it decodes again.
        if (FLAC__stream_decoder_get_state(fields.pDecoder) == FLAC__STREAM_DECODER_SEEK_ERROR) {
            FLAC__stream_decoder_flush(fields.pDecoder);
        }
        return ZVON_ERR_INTERNAL;
    }
    fields.bJustSought = true;
    return ZVON_OK;
}

} // namespace ZVON
