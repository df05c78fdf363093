// MPEG audio files: the frame search, the RIFF wrapper, the "Xing" frame, length, seeking and
// reading a frame at a time. A frame that does not decode becomes a frame of silence; an
// invalid header makes the reader slide on byte by byte (over an ID3v1 "TAG" block whole).
#include "codecs/CodecMPEG.h"
#include "ByteOrder.h"
#include "CodecFileAccess.h"
#include "codecs/TagSpan.h"
#include "codecs/WrapperSync.h"

#include "CodecWav.h"
#include "File.h"
#include "MemPool.h"
#include "MemoryTracker.h"
#include "SoundI.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace ZVON {

namespace {

ZVON_CODEC_DESCRIPTION_EX gMpegCodec;

CodecMPEG::Fields& mpegFieldsOf(Codec* codec)
{
    return *codec->extension<CodecMPEG::Fields>();
}

// Frames of PCM per decoded frame.
int samplesPerFrame(const MpegDecoder::Header& h)
{
    return (h.nLayer == 3 && h.nLsf) ? 576 : 1152;
}

// The 16-bit checksum an encoder's tag ends in (polynomial 0x8005, bits reflected, from 0).
uint16_t tagChecksum(const uint8_t* bytes, int length)
{
    uint16_t crc = 0;
    for (int i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
        }
    }
    return crc;
}

} // namespace

ZVON_CODEC_DESCRIPTION_EX* CodecMPEG::getDescriptionEx()
{
    return Codec::describe<CodecMPEG>(gMpegCodec, "ZVON MPEG Codec", ZVON_SOUND_TYPE_MPEG,
                                      ZVON_TIMEUNIT_PCM | ZVON_TIMEUNIT_RAWBYTES);
}

const CodecMPEG::Fields* CodecMPEG::fieldsOfSound(const SoundI* sound)
{
    Codec* codec = sound ? sound->m_pCodec : nullptr;
    if (!codec || codec->m_oDescription.open != &CodecMPEG::openCallback) {
        return nullptr;
    }
    return &mpegFieldsOf(codec);
}

ZVON_RESULT CodecMPEG::decodeXingHeader(const uint8_t* frame, int frameBytes, const MpegDecoder::Header& h,
                                        Fields& fields)
{
    int at = 0;
    if (!h.nLsf) {
        at = h.nChannels == 2 ? 36 : 21;
    } else {
        at = h.nChannels == 2 ? 21 : 13;
    }
    // "Info" is the same header as encoders write it into constant-bitrate files.
    if (at + 8 > frameBytes || (std::memcmp(frame + at, "Xing", 4) != 0 && std::memcmp(frame + at, "Info", 4) != 0)) {
        return decodeVbriHeader(frame, frameBytes, fields);
    }
    fields.bXingConstant = std::memcmp(frame + at, "Info", 4) == 0;
    const uint32_t flags = be32(frame + at + 4);
    int p = at + 8;
    if ((flags & 1) && p + 4 <= frameBytes) {
        fields.nXingFrameCount = be32(frame + p);
        fields.bXingFrames = true;
    }
    p += (flags & 1) ? 4 : 0;
    // A byte count of 0 counts nothing: the encoder left it out.
    if ((flags & 2) && p + 4 <= frameBytes && be32(frame + p) != 0) {
        fields.nXingByteCount = be32(frame + p);
        fields.bXingBytes = true;
    }
    p += (flags & 2) ? 4 : 0;
    if ((flags & 4) && p + 100 <= frameBytes) {
        std::memcpy(fields.aToc, frame + p, 100);
        fields.bXingToc = true;
    }
    p += (flags & 4) ? 100 : 0;
    p += (flags & 8) ? 4 : 0;
    // The encoder's tag: a 9-byte version, 12 bytes of levels and settings, then the delay and
    // the padding in 12 bits each. Encoders of this family begin the version with one of these.
    if (p + 24 <= frameBytes && (std::memcmp(frame + p, "LAME", 4) == 0 || std::memcmp(frame + p, "Lavf", 4) == 0 ||
                                 std::memcmp(frame + p, "Lavc", 4) == 0)) {
        const uint8_t* delays = frame + p + 21;
        fields.nEncoderDelay = (unsigned(delays[0]) << 4) | (delays[1] >> 4);
        fields.nEncoderPadding = (unsigned(delays[1] & 0x0F) << 8) | delays[2];
        fields.bEncoderTag = true;
        // The tag's last two bytes check the frame up to them: a count changed since the
        // encoder wrote it shows there.
        if (p + 36 <= frameBytes) {
            fields.bXingTagAltered = tagChecksum(frame, p + 34) != be16(frame + p + 34);
        }
    }
    return ZVON_OK;
}

ZVON_RESULT CodecMPEG::decodeVbriHeader(const uint8_t* frame, int frameBytes, Fields& fields)
{
    // 32 bytes after the frame's header, whatever the frame: the tag, a version (1), the delay and
    // the quality in 16 bits each, then the byte count and the frame count. A frame that holds
    // it describes the file and holds no audio, as a "Xing" frame; its seek table is not used.
    constexpr int kAt = 4 + 32;
    if (kAt + 18 > frameBytes || std::memcmp(frame + kAt, "VBRI", 4) != 0 || be16(frame + kAt + 4) != 1) {
        return ZVON_ERR_FORMAT;
    }
    if (be32(frame + kAt + 10) != 0) {
        fields.nXingByteCount = be32(frame + kAt + 10);
        fields.bXingBytes = true;
    }
    fields.nXingFrameCount = be32(frame + kAt + 14);
    fields.bXingFrames = true;
    return ZVON_OK;
}

ZVON_RESULT CodecMPEG::openCallback(ZVON_CODEC_STATE* state, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO*)
{
    Codec* codec = Codec::fromState(state);
    codec->m_nSrcDataOffset = 0;
    const ZVON_RESULT result = openInternal(codec, *codec->startOpen<Fields>(ZVON_SOUND_TYPE_MPEG), mode);
    return result == ZVON_OK ? result : codec->refuseOpen<CodecMPEG>(result);
}

ZVON_RESULT CodecMPEG::readWrapper(Codec* codec, Fields& fields, unsigned int* wrapperLength)
{
    *wrapperLength = 0;
    CodecWav::Fields wav{};
    ZVON_RESULT result = ZVON_OK;
    if (!parseWaveWrapper(codec, wav, &result)) {
        return ZVON_OK;
    }
    if (result == ZVON_OK && wav.bHaveData && wav.bHaveFormat) {
        const uint16_t tag = le16(wav.aFormatChunk);
        if (tag != CodecWav::kTagMpeg && tag != CodecWav::kTagMpegLayer3) {
            ZVON_Memory_Free(wav.pSync);
            return ZVON_ERR_FORMAT;
        }
        *wrapperLength = wav.nRawLength;
        result = takeWrapperPoints(wav, fields.oWaveFormat, &fields.pSync, &fields.nSync);
        ZVON_Memory_Free(wav.pSync);
        return result;
    }
    // Not a usable wrapper: read the file as bare MPEG data.
    ZVON_Memory_Free(wav.pSync);
    codec->m_nSrcDataOffset = 0;
    return result == ZVON_OK || result == ZVON_ERR_FILE_END || result == ZVON_ERR_FILE_BAD ? ZVON_OK : result;
}

ZVON_RESULT CodecMPEG::findFirstFrame(Codec* codec, Fields& fields, ZVON_MODE mode, MpegDecoder::Header* header)
{
    MpegDecoder& decoder = *fields.pDecoder;
    const bool bank = (codec->m_nFlags & kFlagBank) != 0;
    uint64_t limit = fields.nByteLength;
    if (!(mode & ZVON_MODE_MPEG_SEARCH) && limit > uint64_t(kSearchLimit)) {
        limit = kSearchLimit;
    }
    uint64_t offset = codec->m_nSrcDataOffset;
    uint64_t tried = 0;
    for (;;) {
        if (tried >= limit) {
            return ZVON_ERR_FORMAT;
        }
        ZVON_RESULT result = codecSeek(codec, offset);
        if (result == ZVON_ERR_FILE_CANNOT_SEEK) {
            ++offset;
            ++tried;
            continue;
        }
        if (result != ZVON_OK) {
            return result;
        }
        uint8_t bytes[4];
        result = codecReadExact(codec, bytes, 4);
        if (result != ZVON_OK) {
            return result;
        }
        decoder.clearLayerLock();
        MpegDecoder::Header first;
        if (decoder.decodeHeader(bytes, &first, bank) != ZVON_OK) {
            ++offset;
            ++tried;
            continue;
        }
        // Confirmed by the header one frame further on, or by the end of the file there.
        result = codecFile(codec)->seek(first.nFrameSize, 1);
        if (result == ZVON_OK) {
            result = codecReadExact(codec, bytes, 4);
        }
        if (result == ZVON_ERR_FILE_END) {
            *header = first;
            codec->m_nSrcDataOffset = static_cast<unsigned int>(offset);
            return ZVON_OK;
        }
        if (result != ZVON_OK) {
            return result;
        }
        MpegDecoder::Header second;
        if (decoder.decodeHeader(bytes, &second, bank) == ZVON_OK) {
            first.nChannels = second.nChannels;
            first.nFreqIndex = second.nFreqIndex;
            *header = first;
            codec->m_nSrcDataOffset = static_cast<unsigned int>(offset);
            return ZVON_OK;
        }
        ++offset;
        tried = 0;
    }
}

namespace {

// Whether visit(header) answers true for one of the first `frames` frames from the data's start
// (as far as headers follow one another there).
template <class Visit>
bool anyOfFirstFrames(Codec* codec, MpegDecoder& decoder, int frames, Visit visit)
{
    uint64_t at = codec->m_nSrcDataOffset;
    for (int i = 0; i < frames; ++i) {
        uint8_t bytes[4];
        if (codecSeek(codec, at) != ZVON_OK || codecReadExact(codec, bytes, 4) != ZVON_OK) {
            return false;
        }
        MpegDecoder::Header header;
        decoder.clearLayerLock();
        if (decoder.decodeHeader(bytes, &header) != ZVON_OK) {
            return false;
        }
        if (visit(header)) {
            return true;
        }
        at += unsigned(header.nFrameSize) + 4;
    }
    return false;
}

// Whether any of the first frames carries the padding bit (a constant bitrate whose frame size
// has a fraction pads at least one frame in five).
bool framesArePadded(Codec* codec, MpegDecoder& decoder, const MpegDecoder::Header& first)
{
    return first.nPadding ||
           anyOfFirstFrames(codec, decoder, 16, [](const MpegDecoder::Header& h) { return h.nPadding != 0; });
}

} // namespace

ZVON_RESULT CodecMPEG::openInternal(Codec* codec, Fields& fields, ZVON_MODE mode)
{
    ZVON_CODEC_STATE* state = &codec->m_oState;
    ZVON_RESULT result = codecSeek(codec, 0);
    if (result != ZVON_OK) {
        return result;
    }
    unsigned int wrapperLength = 0;
    result = readWrapper(codec, fields, &wrapperLength);
    if (result != ZVON_OK) {
        return result;
    }
    const unsigned int dataOrigin = codec->m_nSrcDataOffset;  // where the wrapper's data begins
    bool lengthFromFile = false;
    if (wrapperLength) {
        fields.nByteLength = wrapperLength;
    } else {
        if (codecFile(codec)->getSize(&fields.nByteLength) != ZVON_OK) {
            fields.nByteLength = File::kUnknownLength;
        }
        lengthFromFile = true;
    }
    fields.bLengthFromFile = lengthFromFile;

    void* memory = ZVON_Memory_Calloc(int(sizeof(MpegDecoder)));
    if (!memory) {
        return ZVON_ERR_MEMORY;
    }
    fields.pDecoder = new (memory) MpegDecoder();
    MpegDecoder& decoder = *fields.pDecoder;

    MpegDecoder::Header header;
    result = findFirstFrame(codec, fields, mode, &header);
    if (result != ZVON_OK) {
        return result;
    }
    decoder.reset();
    ZVON_CODEC_WAVEFORMAT& wf = fields.oWaveFormat;
    wf.channels = header.nChannels;
    static const int kFreqs[9] = {44100, 48000, 32000, 22050, 24000, 16000, 11025, 12000, 8000};
    wf.frequency = kFreqs[header.nFreqIndex];
    fields.nFreqIndex = header.nFreqIndex;
    wf.format = ZVON_SOUND_FORMAT_PCM16;

    // The first frame: a "Xing" frame describes the file and holds no audio.
    const unsigned int first = codec->m_nSrcDataOffset;
    unsigned int frameBytes = unsigned(header.nFrameSize) + 4;
    result = codecSeek(codec, first);
    if (result == ZVON_OK) {
        result = codecReadExact(codec, fields.aFrame, frameBytes);
    }
    if (result != ZVON_OK && result != ZVON_ERR_FILE_END) {
        return result;
    }
    if (result == ZVON_OK && decodeXingHeader(fields.aFrame, int(frameBytes), header, fields) == ZVON_OK) {
        codec->m_nSrcDataOffset = first + frameBytes;
        if (codecReadExact(codec, fields.aFrame, frameBytes) != ZVON_OK) {
            std::memset(fields.aFrame, 0, frameBytes);
        }
    }
    // Decode it once to learn how much PCM a frame gives.
    int samples = 0;
    int16_t pcm[MpegDecoder::kMaxSamplesPerFrame * 2];
    decoder.clearLayerLock();
    decoder.decodeFrame(fields.aFrame, int(frameBytes), pcm, wf.channels, &samples);
    decoder.reset();
    if (samples == 0) {
        samples = samplesPerFrame(header);
    }
    fields.nPcmFrameBytes = unsigned(samples) * unsigned(wf.channels) * 2;
    fields.nEstimateFrameBytes = (unsigned(header.nFrameSize) + 1) & ~1u;
    {
        fields.fFrameBytesExact = decoder.frameBytesAt(header, header.nBitrateIndex);
        // No frame of this stream is smaller than one at the lowest bitrate without padding, nor
        // larger than one at the highest with it.
        fields.nSmallestFrameBytes = std::max(unsigned(decoder.frameBytesAt(header, 1)), 1u);
        fields.nLargestFrameBytes = unsigned(std::ceil(decoder.frameBytesAt(header, 14))) + 1;
        // That average holds for an encoder that pads frames to keep the bitrate exact; one that
        // never pads (a two-layer encoder's default) writes every frame at the first frame's size.
        if (fields.fFrameBytesExact != std::floor(fields.fFrameBytesExact) && codecFile(codec)->isSeekable() &&
            !framesArePadded(codec, decoder, header)) {
            fields.fFrameBytesExact = double(frameBytes);
        }
        decoder.reset();
    }
    result = codecSeek(codec, codec->m_nSrcDataOffset);
    if (result != ZVON_OK) {
        return result;
    }

    // Decoded samples in the file: counted frame by frame where accurate time asks for it, where
    // a compressed sample needs the table of its frames anyway, or where a "Xing" frame count is
    // contradicted by the data; else from a "Xing" frame count; else estimated from the first
    // frame's size (codec flag kFlagLengthKnown cleared).
    const bool seekable = codecFile(codec)->isSeekable();
    const bool compressed = (mode & ZVON_MODE_CREATE_COMPRESSED) && !(mode & ZVON_MODE_CREATE_STREAM);
    const bool byteLengthKnown = fields.nByteLength != File::kUnknownLength;
    if (compressed && (!seekable || !byteLengthKnown)) {
        // A compressed sample keeps the frames as they are; the mixer's decoding units decode
        // them, finding each frame through the table of frame offsets made here.
        return ZVON_ERR_FORMAT;
    }
    uint64_t decoded = kUnknownSamples;
    bool exact = true;
    // The data's end, from where the file's visible bytes begin (past an ID3v2 tag).
    const uint64_t dataEnd = uint64_t(fields.nByteLength) + (lengthFromFile ? 0 : dataOrigin);
    if (byteLengthKnown && fields.bXingBytes && dataEnd > fields.nXingByteCount) {
        // Bytes past the byte count by more than a sixteenth of it: another file joined on. Its
        // count places no padding, as the reference decoder reads such a file.
        fields.bJoined = dataEnd - fields.nXingByteCount > fields.nXingByteCount / 16;
    }
    bool count = (mode & ZVON_MODE_ACCURATE_TIME || compressed) && seekable && byteLengthKnown;
    if (count) {
        // Counted below.
    } else if (!byteLengthKnown) {
        exact = false;
    } else if (fields.bXingFrames) {
        // The count may disagree with the data (a file cut short, or joined to another, or a
        // count written wrong): where the data bears it out it is the length, unless the frames
        // read contradict it later; where the data contradicts it, the frames are counted, or
        // where they cannot be (a file that cannot go back), the length is one no shorter than
        // the sound, or unknown.
        const uint64_t counted = uint64_t(fields.nXingFrameCount) * unsigned(samplesPerFrame(header));
        const CountCheck check = checkXingCount(codec, fields, header, first, frameBytes, dataEnd);
        if (check == CountCheck::kBorneOut) {
            decoded = counted;
            fields.bCountOnTrial = true;
            codec->m_nFlags |= Codec::kFlagLengthOnTrial;
        } else if (seekable) {
            count = true;
        } else {
            // Data cut short of the byte count holds no more frames than the count, nor than
            // its bytes can hold.
            const uint64_t held = framesHeld(fields, first + frameBytes, dataEnd) * unsigned(samplesPerFrame(header));
            decoded = check == CountCheck::kDataShorter ? std::min(counted, held) : kUnknownSamples;
            exact = false;
            codec->m_nFlags &= ~Codec::kFlagLengthKnown;
        }
    } else {
        // An estimate from the first frame's size: at one bitrate a few frames more than the
        // audio, at a variable one anything (a quiet start makes it long, a loud one short).
        // Only the frames tell, and counting them reads the whole file: accurate time asks for
        // that. The reading ends at the data's end either way.
        const uint64_t frames = (uint64_t(fields.nByteLength) + fields.nEstimateFrameBytes - 1) /
            fields.nEstimateFrameBytes;
        decoded = (frames + 1) * fields.nPcmFrameBytes / 2 / unsigned(wf.channels);
        exact = false;
        codec->m_nFlags &= ~Codec::kFlagLengthKnown;
    }
    if (count) {
        unsigned int pcmBytes = 0;
        result = getPCMLength(codec, fields, &pcmBytes);
        if (result != ZVON_OK) {
            return result;
        }
        decoded = pcmBytes / 2 / unsigned(wf.channels);
    }
    if (seekable) {
        // Back from wherever the looks at the frames left the file.
        result = codecSeek(codec, codec->m_nSrcDataOffset);
        if (result != ZVON_OK) {
            return result;
        }
    }
    if (lengthFromFile && byteLengthKnown) {
        const unsigned int dataStart = codec->m_nSrcDataOffset;
        fields.nByteLength = fields.nByteLength > dataStart ? fields.nByteLength - dataStart : 0;
        fields.bLengthFromFile = false;  // from here on it counts from the data's start
    }
    fields.nDecodedTotal = exact ? decoded : 0;
    const unsigned int length = trimmedLength(codec, fields, decoded);
    wf.lengthpcm = length;
    wf.lengthbytes = fields.nByteLength;
    if (!(wf.mode & ZVON_MODE_LOOP_NORMAL)) {
        wf.loopstart = 0;
        wf.loopend = length && length != 0xFFFFFFFFu ? length - 1 : 0;
    }
    wf.blockalign = unsigned(wf.channels) * 2304;
    if (compressed) {
        wf.format = ZVON_SOUND_FORMAT_MPEG;
        if (!(mode & (ZVON_MODE_HARDWARE | ZVON_MODE_SOFTWARE))) {
            wf.mode |= ZVON_MODE_SOFTWARE;
        }
        result = codec->allocDecodeBuffer(0);
    } else {
        result = codec->allocDecodeBuffer(unsigned(wf.channels) * 1152 * 2);
    }
    if (result != ZVON_OK) {
        return result;
    }
    codec->m_nBlockAlign = wf.blockalign;
    state->waveformat = &wf;
    state->numsubsounds = 0;
    decoder.reset();
    return ZVON_OK;
}

CodecMPEG::CountCheck CodecMPEG::checkXingCount(Codec* codec, Fields& fields, const MpegDecoder::Header& header,
                                                unsigned int xingStart, unsigned int frameBytes, uint64_t dataEnd)
{
    if (fields.bXingTagAltered) {
        return CountCheck::kContradicted;
    }
    // More frames than the bytes after the "Xing" frame can hold, to the end of its byte count
    // or else of the data, is no count, nor are fewer than would fill them (a header made to
    // match itself says nothing of them): a count of none would make the sound empty.
    const uint64_t audioStart = uint64_t(xingStart) + frameBytes;
    const uint64_t described = fields.bXingBytes ? uint64_t(xingStart) + fields.nXingByteCount : dataEnd;
    const uint64_t filled = described > audioStart ? (described - audioStart) / fields.nLargestFrameBytes : 0;
    if (fields.nXingFrameCount > framesHeld(fields, audioStart, described) || uint64_t(fields.nXingFrameCount) + 1 < filled) {
        return CountCheck::kContradicted;
    }
    if (!fields.bXingBytes) {
        return CountCheck::kBorneOut;  // nothing closer to hold it against until the frames are read
    }
    if (fields.nXingByteCount < frameBytes) {
        return CountCheck::kContradicted;
    }
    const uint64_t xingEnd = described;
    fields.nXingEnd = xingEnd;
    // One bitrate throughout: the count times the frame's size is the byte count, to within the
    // padding's byte here and there.
    if (fields.bXingConstant && fields.fFrameBytesExact > 0.0) {
        const double audio = double(fields.nXingByteCount - frameBytes);
        if (std::fabs(audio - double(fields.nXingFrameCount) * fields.fFrameBytesExact) >= fields.fFrameBytesExact / 2) {
            return CountCheck::kContradicted;
        }
    }
    if (dataEnd < xingEnd) {
        return CountCheck::kDataShorter;
    }
    if (dataEnd == xingEnd) {
        return CountCheck::kBorneOut;
    }
    // Bytes after the data the count describes: tags (an ID3v1 block or an APE tag at the end of
    // the file, the next file's ID3v2 tag) are no audio; a frame after them is (another file
    // joined on). Where the file cannot go there before it is read, a file joined on shows in
    // the bytes' number; fewer are taken for tags, and the reading judges the count where it
    // gets there.
    if (!codecFile(codec)->isSeekable()) {
        return fields.bJoined ? CountCheck::kContradicted : CountCheck::kBorneOut;
    }
    const bool frame = frameAfterTags(codec, fields, header, xingEnd, dataEnd);
    codecSeek(codec, codec->m_nSrcDataOffset);
    return frame ? CountCheck::kContradicted : CountCheck::kBorneOut;
}

bool CodecMPEG::frameAfterTags(Codec* codec, Fields& fields, const MpegDecoder::Header& like, uint64_t at,
                               uint64_t dataEnd)
{
    MpegDecoder& decoder = *fields.pDecoder;
    const bool bank = (codec->m_nFlags & kFlagBank) != 0;
    const auto frameAt = [&](uint64_t offset, MpegDecoder::Header* h) {
        uint8_t bytes[4];
        decoder.clearLayerLock();
        const bool found = offset + 4 <= dataEnd && codecReadAt(codec, offset, bytes, 4) == ZVON_OK &&
                           decoder.decodeHeader(bytes, h, bank) == ZVON_OK && h->nChannels == like.nChannels &&
                           h->nFreqIndex == like.nFreqIndex;
        decoder.clearLayerLock();
        return found;
    };
    for (;;) {
        uint8_t head[kTagHeadBytes];
        const unsigned int length = unsigned(std::min<uint64_t>(kTagHeadBytes, dataEnd > at ? dataEnd - at : 0));
        if (length == 0 || codecReadAt(codec, at, head, length) != ZVON_OK) {
            return false;
        }
        uint64_t tag = tagSpanAt(head, length);
        if (tag == 0) {
            // An APE tag without its header: its footer, after its items, gives its length.
            tag = apeItemsSpanAt(at, dataEnd, [&](uint64_t offset, uint8_t* bytes, unsigned int n) {
                return codecReadAt(codec, offset, bytes, n) == ZVON_OK;
            });
        }
        if (tag == 0) {
            break;
        }
        at += tag;
    }
    // A frame there, or (past what no tag told, damaged bytes say) one within the next few
    // kilobytes that the frame after it confirms.
    MpegDecoder::Header h;
    if (frameAt(at, &h)) {
        return true;
    }
    for (uint64_t offset = at + 1; offset < at + kSearchLimit && offset + 4 <= dataEnd; ++offset) {
        MpegDecoder::Header next;
        if (frameAt(offset, &h) && frameAt(offset + 4 + unsigned(h.nFrameSize), &next)) {
            return true;
        }
    }
    return false;
}

uint64_t CodecMPEG::framesHeld(const Fields& fields, uint64_t from, uint64_t to)
{
    // One more than whole smallest frames fit: the count may include the "Xing" frame itself.
    return (to > from ? (to - from) / fields.nSmallestFrameBytes : 0) + 1;
}

uint64_t CodecMPEG::countedSoundEnd(const Fields& fields)
{
    if (fields.bGapless && fields.nAudioEnd != kUnknownSamples) {
        return fields.nAudioEnd;
    }
    const uint64_t frameSamples = fields.nPcmFrameBytes / 2 / unsigned(fields.oWaveFormat.channels);
    return uint64_t(fields.nXingFrameCount) * frameSamples;
}

void CodecMPEG::judgeCount(Codec* codec, Fields& fields, bool shown)
{
    fields.bCountOnTrial = false;
    codec->m_nFlags &= ~Codec::kFlagLengthOnTrial;
    bool contradicted = shown;
    if (!shown) {
        // The encoder's padding in the frames the count still names is dropped anyway: read
        // through it, to stand where the counted frames end.
        const uint64_t frameSamples = fields.nPcmFrameBytes / 2 / unsigned(fields.oWaveFormat.channels);
        const uint64_t countEnd = uint64_t(fields.nXingFrameCount) * frameSamples;
        int16_t scratch[MpegDecoder::kMaxSamplesPerFrame * 2];
        while (fields.nDecoded < countEnd) {
            unsigned int bytes = 0;
            if (decodeNextFrame(codec, fields, scratch, &bytes) != ZVON_OK) {
                return;  // the data ends in the padding: the audio it counts is all there
            }
            fields.nDecoded += bytes / 2 / unsigned(fields.oWaveFormat.channels);
        }
        // Another frame after the last one counted: the data goes on past the count.
        File* file = codecFile(codec);
        unsigned int at = 0;
        if (fields.nDecoded != countEnd || file->tell(&at) != ZVON_OK) {
            return;
        }
        if (file->isSeekable()) {
            // Past the tags that may follow (the next file's ID3v2, say).
            unsigned int size = 0;
            const uint64_t end = file->getSize(&size) == ZVON_OK && size != File::kUnknownLength ? size : uint64_t(at) + 4;
            MpegDecoder::Header like;
            like.nChannels = fields.oWaveFormat.channels;
            like.nFreqIndex = fields.nFreqIndex;
            contradicted = frameAfterTags(codec, fields, like, at, end);
            codecSeek(codec, at);
        } else {
            // What follows can be looked at only as far as it is read: a frame joins on where
            // the count's data should have ended, unless what is there begins a tag.
            uint8_t head[4];
            MpegDecoder::Header next;
            MpegDecoder& decoder = *fields.pDecoder;
            decoder.clearLayerLock();
            contradicted = fields.nXingEnd != 0 && uint64_t(at) + 4 <= fields.nXingEnd;
            if (!contradicted && codecReadExact(codec, head, 4) == ZVON_OK) {
                contradicted = tagSpanAt(head, 4) == 0 &&
                               decoder.decodeHeader(head, &next, (codec->m_nFlags & kFlagBank) != 0) == ZVON_OK &&
                               next.nChannels == fields.oWaveFormat.channels;
            }
            codecSeek(codec, at);
            decoder.clearLayerLock();
        }
    }
    if (contradicted) {
        // The length told was the count's: from here it is an estimate, and the data plays to
        // its own end.
        codec->m_nFlags &= ~Codec::kFlagLengthKnown;
    }
}

unsigned int CodecMPEG::trimmedLength(Codec* codec, Fields& fields, uint64_t decoded)
{
    fields.nDecoded = 0;
    fields.bFramesCounted = true;
    // A sound bank describes its samples itself.
    fields.bGapless = fields.bEncoderTag && !(codec->m_nFlags & kFlagBank);
    if (!fields.bGapless) {
        return decoded == kUnknownSamples ? 0xFFFFFFFFu : unsigned(std::min<uint64_t>(decoded, 0xFFFFFFFEu));
    }
    // The audio ends where the encoder's padding begins, as the frame count places it; padding
    // shorter than the decoder's delay leaves the last frame whole. Without a count (or with
    // that of a file others were joined to) nothing places the padding, and every frame after
    // the delay plays, as the reference decoder plays it.
    fields.nLeadIn = fields.nEncoderDelay + kDecoderDelay;
    fields.nAudioEnd = kUnknownSamples;
    fields.nCountEnd = kUnknownSamples;
    const uint64_t frameSamples = fields.nPcmFrameBytes / 2 / unsigned(fields.oWaveFormat.channels);
    if (fields.bXingFrames && !fields.bJoined) {
        const uint64_t counted = uint64_t(fields.nXingFrameCount) * frameSamples;
        const uint64_t tail = fields.nEncoderPadding > kDecoderDelay ? fields.nEncoderPadding - kDecoderDelay : 0;
        fields.nAudioEnd = counted > tail ? counted - tail : 0;
        fields.nCountEnd = counted;
    }
    if (decoded == kUnknownSamples) {
        return 0xFFFFFFFFu;
    }
    return unsigned(std::min<uint64_t>(playedOf(fields, decoded), 0xFFFFFFFEu));
}

uint64_t CodecMPEG::playedOf(const Fields& fields, uint64_t decoded)
{
    if (!fields.bGapless) {
        return decoded;
    }
    // The data plays to its end after the delay, less what the reader cuts of the frames the
    // padding lies in, where they lie within the data.
    uint64_t length = decoded > fields.nLeadIn ? decoded - fields.nLeadIn : 0;
    if (fields.nAudioEnd != kUnknownSamples) {
        const uint64_t frameSamples = fields.nPcmFrameBytes / 2 / unsigned(fields.oWaveFormat.channels);
        const uint64_t last = std::min(fields.nCountEnd, decoded);
        for (uint64_t at = fields.nAudioEnd / frameSamples * frameSamples; at < last; at += frameSamples) {
            const uint64_t end = std::min(at + frameSamples, decoded);
            uint64_t from = 0;
            uint64_t to = 0;
            playedPart(fields, at, end, &from, &to);
            length -= std::min(length, end - to);
        }
    }
    return length;
}

template <class Visit>
void CodecMPEG::forEachCut(const Fields& fields, Visit visit)
{
    if (!fields.bGapless || fields.nAudioEnd == kUnknownSamples) {
        return;
    }
    const uint64_t frameSamples = fields.nPcmFrameBytes / (unsigned(fields.oWaveFormat.channels) * 2);
    for (uint64_t at = fields.nAudioEnd / frameSamples * frameSamples; at < fields.nCountEnd; at += frameSamples) {
        uint64_t from = 0;
        uint64_t to = 0;
        playedPart(fields, at, at + frameSamples, &from, &to);
        if (to < at + frameSamples) {
            visit(to, at + frameSamples);
        }
    }
}

uint64_t CodecMPEG::decodedAt(const Fields& fields, uint64_t position, uint64_t* run)
{
    // The delay comes first; a position at or past a cut lies past it (the cuts are in order, so
    // one past the position leaves every later one past it too).
    uint64_t at = position + (fields.bGapless ? fields.nLeadIn : 0);
    uint64_t next = kUnknownSamples;
    forEachCut(fields, [&](uint64_t cutFrom, uint64_t cutTo) {
        if (at >= cutFrom) {
            at += cutTo - cutFrom;
        } else {
            next = std::min(next, cutFrom);
        }
    });
    *run = next == kUnknownSamples ? kUnknownSamples : next - at;
    return at;
}

void CodecMPEG::playedPart(const Fields& fields, uint64_t start, uint64_t end, uint64_t* from, uint64_t* to)
{
    *from = std::clamp<uint64_t>(fields.nLeadIn, start, end);
    *to = end;
    if (fields.nAudioEnd != kUnknownSamples && end > fields.nAudioEnd && start < fields.nCountEnd) {
        // The padding is cut from the frame's end, and only where what the delay left of the
        // frame holds it all: a frame the delay and the padding share keeps what the delay left.
        const uint64_t padding = std::min(end - fields.nAudioEnd, end - start);
        if (padding <= end - *from) {
            *to = end - padding;
        }
    }
}

ZVON_RESULT CodecMPEG::getPCMLength(Codec* codec, Fields& fields, unsigned int* pcmBytes)
{
    unsigned int remembered = 0;
    ZVON_RESULT result = codecFile(codec)->tell(&remembered);
    if (result != ZVON_OK) {
        return result;
    }
    fields.nFrames = 0;
    fields.nScanOffset = 0;
    fields.bScanEnded = false;
    result = scanFrames(codec, fields, kUnknownSamples);
    if (result != ZVON_OK) {
        return result;
    }
    const uint64_t pcm = uint64_t(fields.nFrames) * fields.nPcmFrameBytes;
    *pcmBytes = static_cast<unsigned int>(std::min<uint64_t>(pcm, 0xFFFFFFFEull));
    return codecSeek(codec, remembered);
}

ZVON_RESULT CodecMPEG::scanFrames(Codec* codec, Fields& fields, uint64_t frames)
{
    if (fields.bScanEnded || fields.nFrames >= frames) {
        return ZVON_OK;
    }
    MpegDecoder& decoder = *fields.pDecoder;
    const bool bank = (codec->m_nFlags & kFlagBank) != 0;
    const int channels = fields.oWaveFormat.channels;
    // Offsets from the source-data offset; the scan follows the file position exactly, also
    // while sliding over bytes that are not a frame. A frame that runs past the data's end (a
    // file cut short) ends the scan, as it ends playing.
    uint64_t offset = fields.nScanOffset;
    uint64_t end = fields.nByteLength;
    if (fields.bLengthFromFile) {
        end = fields.nByteLength > codec->m_nSrcDataOffset ? fields.nByteLength - codec->m_nSrcDataOffset : 0;
    }
    decoder.clearLayerLock();
    ZVON_RESULT result = codecSeek(codec, codec->m_nSrcDataOffset + offset);
    while (!fields.bScanEnded && fields.nFrames < frames) {
        uint8_t bytes[4];
        if (result != ZVON_OK || offset + 4 > end || codecReadExact(codec, bytes, 4) != ZVON_OK) {
            fields.bScanEnded = true;
            break;
        }
        MpegDecoder::Header h;
        if (decoder.decodeHeader(bytes, &h, bank) != ZVON_OK || h.nChannels != channels) {
            ++offset;
            result = codecSeek(codec, codec->m_nSrcDataOffset + offset);
            continue;
        }
        if (offset + 4 + unsigned(h.nFrameSize) > end) {
            // The data ends inside this frame, and so does playing: what a slide past its header
            // could find within its cut body is no frame that plays.
            fields.bScanEnded = true;
            break;
        }
        if (fields.nFrames == fields.nFrameCapacity) {
            const unsigned int capacity = fields.nFrameCapacity + 1000;
            void* grown = ZVON_Memory_ReAlloc(fields.pFrameOffsets, int(capacity * sizeof(uint32_t)));
            if (!grown) {
                fields.nScanOffset = offset;
                decoder.clearLayerLock();
                return ZVON_ERR_MEMORY;
            }
            fields.pFrameOffsets = static_cast<uint32_t*>(grown);
            fields.nFrameCapacity = capacity;
        }
        fields.pFrameOffsets[fields.nFrames++] = static_cast<uint32_t>(offset);
        offset += 4 + unsigned(h.nFrameSize);
        result = codecFile(codec)->seek(h.nFrameSize, 1);
    }
    fields.nScanOffset = offset;
    decoder.clearLayerLock();
    return ZVON_OK;
}

void CodecMPEG::freeFields(Fields& fields)
{
    ZVON_Memory_FreeAndClear(fields.pFrameOffsets);
    fields.nFrames = fields.nFrameCapacity = 0;
    if (fields.pDecoder) {
        fields.pDecoder->~MpegDecoder();
        ZVON_Memory_FreeAndClear(fields.pDecoder);
    }
    ZVON_Memory_FreeAndClear(fields.pSync);
    fields.nSync = 0;
}

ZVON_RESULT CodecMPEG::getMemoryUsedCallback(ZVON_CODEC_STATE* state, MemoryTracker* tracker)
{
    // Beyond the codec base: the decoder state, the frame table and the wrapper's sync points.
    const Fields& fields = mpegFieldsOf(Codec::fromState(state));
    uint64_t bytes = fields.pDecoder ? sizeof(MpegDecoder) : 0;
    bytes += uint64_t(fields.nFrameCapacity) * sizeof(uint32_t);
    bytes += uint64_t(fields.nSync) * sizeof(PendingSync);
    trackerAdd(tracker, MemoryTracker::kCodecs, unsigned(std::min<uint64_t>(bytes, 0xFFFFFFFFu)));
    return ZVON_OK;
}

ZVON_RESULT CodecMPEG::readCallback(ZVON_CODEC_STATE* state, void* buffer, unsigned int bytes, unsigned int* bytesRead)
{
    Codec* codec = Codec::fromState(state);
    *bytesRead = 0;
    if (!state->waveformat || !mpegFieldsOf(codec).pDecoder) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (state->waveformat->format == ZVON_SOUND_FORMAT_MPEG) {
        // A compressed sample is loaded as the frames' bytes.
        return codecFile(codec)->read(buffer, 1, bytes, bytesRead);
    }
    // One frame at a time: the caller's buffer must hold a whole frame.
    if (bytes < unsigned(state->waveformat->channels) * MpegDecoder::kMaxSamplesPerFrame * 2) {
        return ZVON_ERR_INVALID_PARAM;
    }
    return readInternal(codec, mpegFieldsOf(codec), buffer, bytesRead);
}

ZVON_RESULT CodecMPEG::readInternal(Codec* codec, Fields& fields, void* buffer, unsigned int* bytesRead)
{
    const unsigned int sampleBytes = unsigned(fields.oWaveFormat.channels) * 2;
    for (;;) {
        const uint64_t start = fields.nDecoded;
        const bool onTrial = fields.bCountOnTrial && fields.bFramesCounted;
        const uint64_t soundEnd = onTrial ? countedSoundEnd(fields) : kUnknownSamples;
        const ZVON_RESULT result = decodeNextFrame(codec, fields, buffer, bytesRead);
        if (result != ZVON_OK) {
            if (result == ZVON_ERR_FILE_END && onTrial && start < soundEnd) {
                judgeCount(codec, fields, true);
            }
            return result;
        }
        const uint64_t samples = *bytesRead / sampleBytes;
        fields.nDecoded += samples;
        // The count's sound ends in this frame: what follows it in the data says whether the
        // count holds (the frame's samples are in the buffer already).
        const bool countEnds = onTrial && start < soundEnd && fields.nDecoded >= soundEnd;
        if (!fields.bGapless) {
            if (countEnds) {
                judgeCount(codec, fields, false);
            }
            return ZVON_OK;
        }
        // Only the samples outside the encoder's delay and its padding are audio; they move to
        // the buffer's start.
        uint8_t* out = static_cast<uint8_t*>(buffer);
        uint64_t from = 0;
        uint64_t to = 0;
        playedPart(fields, start, start + samples, &from, &to);
        const uint64_t kept = to - from;
        if (kept && from > start) {
            std::memmove(out, out + (from - start) * sampleBytes, size_t(kept) * sampleBytes);
        }
        *bytesRead = unsigned(kept) * sampleBytes;
        if (countEnds) {
            judgeCount(codec, fields, false);
        }
        if (kept) {
            return ZVON_OK;
        }
    }
}

ZVON_RESULT CodecMPEG::decodeNextFrame(Codec* codec, Fields& fields, void* buffer, unsigned int* bytesRead)
{
    MpegDecoder& decoder = *fields.pDecoder;
    File* file = codecFile(codec);
    const int channels = fields.oWaveFormat.channels;
    const bool bank = (codec->m_nFlags & kFlagBank) != 0;
    const bool seekable = file->isSeekable();
    bool failed = false;
    for (;;) {
        uint8_t* frame = fields.aFrame;
        ZVON_RESULT result = codecReadExact(codec, frame, 4);
        if (result != ZVON_OK) {
            return result;
        }
        if (failed) {
            decoder.clearLayerLock();
        }
        MpegDecoder::Header h;
        bool valid = decoder.decodeHeader(frame, &h, bank) == ZVON_OK && h.nChannels == channels;
        if (valid && (failed || (codec->m_nFlags & kFlagConfirm))) {
            // Confirmed by the header after it, or by the data's end there; the reading goes
            // back to the frame (a source that cannot seek gives its last bytes again).
            unsigned int at = 0;
            file->tell(&at);
            uint8_t next[4];
            result = file->seek(h.nFrameSize, 1);
            if (result == ZVON_OK) {
                result = codecReadExact(codec, next, 4);
            }
            if (result == ZVON_OK) {
                const bool sync = next[0] == 0xFF && (next[1] & 0xE0) == 0xE0;
                valid = sync && ((next[1] >> 1) & 3) == ((frame[1] >> 1) & 3);
            } else if (result != ZVON_ERR_FILE_END) {
                valid = false;
            }
            result = codecSeek(codec, at);
            if (result != ZVON_OK) {
                return result;
            }
        }
        if (valid) {
            const unsigned int body = unsigned(h.nFrameSize);
            result = codecReadExact(codec, frame + 4, body);
            if (result != ZVON_OK) {
                return result;  // a frame cut off by the end of the data, or a failed read
            }
            int samples = 0;
            int16_t* out = static_cast<int16_t*>(buffer);
            if (decoder.decodeFrame(frame, int(body + 4), out, channels, &samples) != ZVON_OK || samples == 0) {
                // A damaged frame is a gap of silence as long as a frame.
                samples = samplesPerFrame(h);
                std::memset(out, 0, size_t(samples) * size_t(channels) * 2);
            }
            *bytesRead = unsigned(samples) * unsigned(channels) * 2;
            return ZVON_OK;
        }
        if (!failed && seekable) {
            // Where the frames stop: an APE tag without its header (its footer, after its items,
            // gives its length) is passed over whole, as the other tags below.
            unsigned int at = 0;
            unsigned int size = 0;
            if (file->tell(&at) == ZVON_OK && at >= 4 && file->getSize(&size) == ZVON_OK &&
                size != File::kUnknownLength) {
                const uint64_t ape = apeItemsSpanAt(at - 4, size, [&](uint64_t offset, uint8_t* bytes, unsigned int n) {
                    return codecReadAt(codec, offset, bytes, n) == ZVON_OK;
                });
                result = codecSeek(codec, ape ? at - 4 + ape : at);
                if (result != ZVON_OK) {
                    return result;
                }
                if (ape) {
                    failed = true;
                    continue;
                }
            }
        }
        failed = true;
        // A tag (between files joined one after another, or at the end) is passed over whole;
        // other bytes one at a time (on a source that cannot seek, where an APE tag without its
        // header is not measured, over the bytes it gives again).
        uint8_t head[kTagHeadBytes];
        std::memcpy(head, frame, 4);
        unsigned int more = 0;
        if (std::memcmp(head, "TAG", 3) == 0 || std::memcmp(head, "ID3", 3) == 0 || std::memcmp(head, "APET", 4) == 0) {
            file->read(head + 4, 1, kTagHeadBytes - 4, &more);
        }
        const uint64_t tag = tagSpanAt(head, 4 + more);
        const int64_t step = tag ? int64_t(tag) - int64_t(4 + more) : -3 - int64_t(more);
        result = file->seek(int(std::min<int64_t>(step, 0x7FFFFFFF)), 1);
        if (result != ZVON_OK) {
            return result;
        }
    }
}

ZVON_RESULT CodecMPEG::setPositionCallback(ZVON_CODEC_STATE* state, int, unsigned int position, ZVON_TIMEUNIT unit)
{
    Codec* codec = Codec::fromState(state);
    if (!state->waveformat || !mpegFieldsOf(codec).pDecoder) {
        return ZVON_ERR_INTERNAL;
    }
    return setPositionInternal(codec, mpegFieldsOf(codec), position, unit);
}

ZVON_RESULT CodecMPEG::setPositionInternal(Codec* codec, Fields& fields, unsigned int position, ZVON_TIMEUNIT unit)
{
    const uint64_t data = codec->m_nSrcDataOffset;
    fields.pDecoder->reset();
    const ZVON_CODEC_WAVEFORMAT& wf = fields.oWaveFormat;
    const uint64_t frameSamples = fields.nPcmFrameBytes / (unsigned(wf.channels) * 2);
    if (unit == ZVON_TIMEUNIT_RAWBYTES) {
        // The decoded sample there, as far as the frames' average size tells.
        fields.nDecoded = position == 0 || fields.fFrameBytesExact <= 0.0
                              ? 0
                              : uint64_t(double(position) / fields.fFrameBytesExact) * frameSamples;
        fields.bFramesCounted = position == 0;
        return codecSeek(codec, data + position);
    }
    if (unit != ZVON_TIMEUNIT_PCM) {
        return ZVON_ERR_FORMAT;
    }
    // In decoded samples, counted from the first frame: the encoder's delay comes first, and
    // the padding where the frame count places it, when the data goes on past it: each frame
    // the padding lies in loses its part [to, end) of it (playedPart), and a position at or past
    // such a cut lies past it.
    uint64_t run = 0;
    const uint64_t target = decodedAt(fields, position, &run);
    uint64_t frame = target / frameSamples;
    frame -= std::min<uint64_t>((codec->m_nFlags & kFlagBank) ? kBankPreRollFrames : kPreRollFrames, frame);
    const uint64_t landed = frame * frameSamples;
    // The reading drops the encoder's delay itself, and the cuts between where it lands and the
    // target.
    const uint64_t firstDelivered = fields.bGapless ? std::max<uint64_t>(landed, fields.nLeadIn) : landed;
    uint64_t dropped = 0;
    forEachCut(fields, [&](uint64_t cutFrom, uint64_t cutTo) {
        const uint64_t from = std::max(cutFrom, firstDelivered);
        const uint64_t to = std::min(cutTo, target);
        dropped += to > from ? to - from : 0;
    });
    uint64_t discard = (target - firstDelivered - dropped) * unsigned(wf.channels) * 2;
    uint64_t offset = 0;
    ZVON_RESULT result = ZVON_OK;
    // A variable bitrate on a file that can go back: the frames up to the target are counted
    // (once; the table is kept for later seeks). The "Xing" seek table places only every
    // hundredth of the file, to a 256th of its bytes, and points past the frame it names.
    const bool variable = fields.bXingToc && !fields.bXingConstant && fields.nDecodedTotal;
    // Nor is the first frame's bitrate the whole file's where files were joined (the first one's
    // "Info" frame speaks for it alone) or the data contradicted the frame count: the frames are
    // counted there too.
    const bool oneRun = !fields.bJoined && ((codec->m_nFlags & Codec::kFlagLengthKnown) || !fields.bXingFrames);
    // Nor does anything but the frames place a sound whose length is not final (an estimate, or
    // a count the data is still to bear out): the data may go on past that length, or end before
    // the place.
    const bool final = (codec->m_nFlags & Codec::kFlagLengthKnown) && !(codec->m_nFlags & Codec::kFlagLengthOnTrial);
    const bool scanned = (variable || !oneRun || !final) && frame > 0 && codecFile(codec)->isSeekable() &&
                         fields.nByteLength != File::kUnknownLength;
    if (scanned) {
        result = scanFrames(codec, fields, frame + 1);
        if (result != ZVON_OK) {
            return result;
        }
    }
    const bool counted = (codec->m_nMode & ZVON_MODE_ACCURATE_TIME) || variable || scanned;
    // Where the place is only estimated (the seek table), the frames read are no longer counted
    // from the first.
    fields.bFramesCounted = frame == 0 || !variable || (counted && fields.pFrameOffsets && fields.nFrames);
    if (counted && fields.pFrameOffsets && fields.nFrames) {
        offset = fields.pFrameOffsets[std::min<uint64_t>(frame, fields.nFrames - 1)];
    } else if (variable) {
        // The seek table where the file cannot go back to count its frames. Frame 0 is where the
        // data starts, whatever the table's first entry says (a first entry of 255 started the
        // sound at the data's end).
        if (frame > 0) {
            float percent = float(landed) / float(fields.nDecodedTotal) * 100.0f;
            percent = std::clamp(percent, 0.0f, 100.0f);
            int i = int(percent);
            float lower = 0;
            float upper = 256;
            if (i < 99) {
                lower = fields.aToc[i];
                upper = fields.aToc[i + 1];
            } else {
                i = 99;
                lower = fields.aToc[99];
            }
            offset = uint64_t((lower + (upper - lower) * (percent - float(i))) / 256.0f * float(fields.nByteLength));
        }
    } else if (frame > 0 && fields.fFrameBytesExact > 0.0) {
        // One bitrate throughout (an "Info" header says so, and a file without a header is taken
        // for one): frame index times the frames' exact average size, from the first header's
        // bitrate (an estimate-based average would drift a frame per hundred, a seek table's
        // 256ths of the file by many frames in a long file). Landing a few bytes early lets the
        // reader find the frame's own header.
        const double at = fields.fFrameBytesExact * double(frame) - 4.0;
        offset = at > 0.0 ? uint64_t(at) : 0;
    }
    const uint64_t at = data + offset;
    if (at > data + fields.nByteLength) {
        return ZVON_ERR_INVALID_POSITION;  // the frames there lie past the data's end
    }
    result = codecSeek(codec, at);
    if (result != ZVON_OK) {
        return result;
    }
    fields.nDecoded = landed;
    if (!(codec->m_nFlags & kFlagBank)) {
        codec->m_nFlags |= kFlagConfirm;
    }
    uint8_t scratch[4608];
    while (discard > 0) {
        const unsigned int piece = static_cast<unsigned int>(std::min<uint64_t>(discard, sizeof(scratch)));
        unsigned int got = 0;
        result = codec->read(scratch, piece, &got);
        if (result != ZVON_OK || got == 0) {
            break;
        }
        discard -= std::min<uint64_t>(got, discard);
    }
    codec->m_nFlags &= ~unsigned(kFlagConfirm);
    if (discard > 0 && (result == ZVON_OK || result == ZVON_ERR_FILE_END)) {
        return ZVON_ERR_INVALID_POSITION;  // the data ends before the place (a length not final)
    }
    if (result == ZVON_OK && fields.bCountOnTrial && position >= wf.lengthpcm) {
        judgeCount(codec, fields, true);  // the data holds a place past the count's sound
    }
    return result;
}

ZVON_RESULT CodecMPEG::soundCreateCallback(ZVON_CODEC_STATE* state, int, Sound* sound)
{
    Fields& fields = mpegFieldsOf(Codec::fromState(state));
    return addWrapperSyncs(sound, &fields.pSync, &fields.nSync);
}

ZVON_RESULT CodecMPEG::resetCallback(ZVON_CODEC_STATE* state)
{
    Codec* codec = Codec::fromState(state);
    if (mpegFieldsOf(codec).pDecoder) {
        mpegFieldsOf(codec).pDecoder->reset();
    }
    return ZVON_OK;
}

} // namespace ZVON
