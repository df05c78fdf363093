// Raw data: the file is the samples, in the create-info's format, from byte 0.
#include "CodecRaw.h"

#include "File.h"

#include <cstring>
#include <new>

namespace ZVON {

namespace {

// Describes headerless sample data and serves it from the open file without decoding it. The one
// static description is filled and handed out by getDescriptionEx. Opening builds the wave format
// in the codec's extension fields from the create-info; reads and seeks then work from
// state->waveformat and fail while it is null.
ZVON_CODEC_DESCRIPTION_EX gRawCodec;

} // namespace

ZVON_CODEC_DESCRIPTION_EX* CodecRaw::getDescriptionEx()
{
    return Codec::describe<CodecRaw>(gRawCodec, "ZVON Raw Codec", ZVON_SOUND_TYPE_RAW,
                                     ZVON_TIMEUNIT_PCM | ZVON_TIMEUNIT_RAWBYTES);
}

ZVON_RESULT CodecRaw::openCallback(ZVON_CODEC_STATE* state, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO* exinfo)
{
    Codec* codec = Codec::fromState(state);
    Fields* f = new (codec->extension<Fields>()) Fields();
    ZVON_RESULT result = codec->openHeaderless(ZVON_SOUND_TYPE_RAW, &f->oWaveFormat);
    if (result != ZVON_OK) {
        return result;
    }
    if (!exinfo) {
        return ZVON_ERR_INVALID_PARAM;
    }
    ZVON_SOUND_FORMAT format = exinfo->format;
    // Software mode narrows the formats: PCM8 to PCMFLOAT normally, only IMA ADPCM when the sound
    // stays compressed.
    if (mode & ZVON_MODE_SOFTWARE) {
        if (!(mode & ZVON_MODE_CREATE_COMPRESSED)) {
            if (format < ZVON_SOUND_FORMAT_PCM8 || format > ZVON_SOUND_FORMAT_PCMFLOAT) {
                return ZVON_ERR_FORMAT;
            }
        } else if (format != ZVON_SOUND_FORMAT_IMAADPCM) {
            return ZVON_ERR_FORMAT;
        }
    }
    ZVON_CODEC_WAVEFORMAT& wf = f->oWaveFormat;
    // The length is the one in the wave format after openHeaderless, not the create-info's.
    result = Codec::describeFrames(wf, format, exinfo->numchannels, exinfo->defaultfrequency, wf.lengthbytes);
    if (result != ZVON_OK) {
        return result;
    }
    if (format == ZVON_SOUND_FORMAT_IMAADPCM) {
        if (wf.channels > 2) {
            return ZVON_ERR_TOO_MANY_CHANNELS;
        }
        f->nSamplesPerBlock = 64;
        // Per channel, a 4-byte header and 32 bytes of 4-bit samples give 64 frames; stereo blocks
        // take 72 bytes.
        wf.blockalign = unsigned(wf.channels) * 36u;
        wf.blockframes = 64;
    }
    return ZVON_OK;
}

ZVON_RESULT CodecRaw::readCallback(ZVON_CODEC_STATE* state, void* buffer, unsigned int bytes, unsigned int* bytesRead)
{
    File* file = static_cast<File*>(state->filehandle);
    if (!file || !state->waveformat) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (state->waveformat->format == ZVON_SOUND_FORMAT_PCM16) {
        // As 16-bit items, so that big-endian data is swapped by the file layer.
        unsigned int items = 0;
        // An odd last byte is not requested: 7 bytes become 3 items, reported as 6.
        ZVON_RESULT result = file->read(buffer, 2, bytes / 2, &items);
        *bytesRead = items * 2;
        return result;
    }
    return file->read(buffer, 1, bytes, bytesRead);
}

ZVON_RESULT CodecRaw::setPositionCallback(ZVON_CODEC_STATE* state, int, unsigned int position, ZVON_TIMEUNIT unit)
{
    Codec* codec = Codec::fromState(state);
    const ZVON_CODEC_WAVEFORMAT* wf = state->waveformat;
    if (!wf) {
        return ZVON_ERR_INTERNAL;
    }
    uint64_t offset = position;
    if (unit != ZVON_TIMEUNIT_RAWBYTES) {
        // Scaled in 64 bits, then rounded down to a block start: with 360 bytes, 640 frames and
        // 36-byte blocks, frame 100 gives 56, then 36.
        offset = wf->lengthpcm ? uint64_t(wf->lengthbytes) * position / wf->lengthpcm : 0;
        if (wf->blockalign) {
            offset -= offset % wf->blockalign;
        }
    }
    offset += codec->m_nSrcDataOffset;
    // Checked before the cast, which would otherwise wrap large offsets.
    if (offset > 0x7FFFFFFFull) {
        return ZVON_ERR_INVALID_POSITION;
    }
    return state->fileseek(state->filehandle, static_cast<unsigned int>(offset), nullptr);
}

ZVON_RESULT CodecRaw::canPointCallback(ZVON_CODEC_STATE*)
{
    // Any format qualifies, since readCallback converts no samples.
    return ZVON_OK;
}

} // namespace ZVON
