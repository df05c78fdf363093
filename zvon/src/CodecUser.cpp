// User sounds: the format from the create-info, the data from the caller's PCM read callback.
#include "CodecUser.h"

#include "File.h"
#include "SampleFormat.h"

#include <cstring>
#include <new>

namespace ZVON {

namespace {

ZVON_CODEC_DESCRIPTION_EX gUserCodec;

} // namespace

ZVON_CODEC_DESCRIPTION_EX* CodecUser::getDescriptionEx()
{
    std::memset(&gUserCodec, 0, sizeof(gUserCodec));
    gUserCodec.name = "ZVON User Reader Codec";
    gUserCodec.version = 0x10100;
    gUserCodec.timeunits = ZVON_TIMEUNIT_PCM;
    gUserCodec.open = &CodecUser::openCallback;
    gUserCodec.close = &CodecUser::closeCallback;
    gUserCodec.read = &CodecUser::readCallback;
    gUserCodec.setposition = &CodecUser::setPositionCallback;
    gUserCodec.type = ZVON_SOUND_TYPE_USER;
    gUserCodec.size = Codec::extensionSize(int(sizeof(Fields)));
    return &gUserCodec;
}

ZVON_RESULT CodecUser::openCallback(ZVON_CODEC_STATE* state, ZVON_MODE, ZVON_CREATESOUNDEXINFO* exinfo)
{
    Codec* codec = Codec::fromState(state);
    codec->m_eRecordedType = ZVON_SOUND_TYPE_USER;
    state->numsubsounds = 0;
    state->waveformat = nullptr;
    if (!exinfo) {
        return ZVON_ERR_INVALID_PARAM;
    }
    ZVON_RESULT result = state->fileseek(state->filehandle, 0, nullptr);
    if (result != ZVON_OK) {
        return result;
    }
    Fields* f = new (codec->extension<Fields>()) Fields();
    state->waveformat = &f->oWaveFormat;
    ZVON_CODEC_WAVEFORMAT& wf = f->oWaveFormat;
    if (exinfo->format < ZVON_SOUND_FORMAT_PCM8 || exinfo->format > ZVON_SOUND_FORMAT_PCMFLOAT) {
        return ZVON_ERR_FORMAT;
    }
    if (exinfo->numchannels <= 0) {
        return ZVON_ERR_INVALID_PARAM;
    }
    result = static_cast<File*>(state->filehandle)->getSize(&wf.lengthbytes);
    if (result != ZVON_OK) {
        return result;
    }
    codec->m_nSrcDataOffset = 0;
    if (exinfo->length) {
        codec->m_nFlags |= Codec::kFlagUserLength;
    }
    wf.format = exinfo->format;
    wf.channels = exinfo->numchannels;
    wf.frequency = exinfo->defaultfrequency;
    result = SampleFormat::getSamplesFromBytes(exinfo->length, &wf.lengthpcm, wf.channels, wf.format);
    if (result != ZVON_OK) {
        return result;
    }
    result = SampleFormat::getBytesFromSamples(1, &wf.blockalign, wf.channels, wf.format);
    if (result != ZVON_OK) {
        return result;
    }
    wf.loopstart = 0;
    wf.loopend = wf.lengthpcm ? wf.lengthpcm - 1 : 0;
    state->numsubsounds = 0;
    return ZVON_OK;
}

ZVON_RESULT CodecUser::closeCallback(ZVON_CODEC_STATE*)
{
    return ZVON_OK;
}

ZVON_RESULT CodecUser::readCallback(ZVON_CODEC_STATE*, void*, unsigned int bytes, unsigned int* bytesRead)
{
    // The caller's PCM read callback produces the data; every byte counts as read.
    *bytesRead = bytes;
    return ZVON_OK;
}

ZVON_RESULT CodecUser::setPositionCallback(ZVON_CODEC_STATE*, int, unsigned int, ZVON_TIMEUNIT)
{
    return ZVON_OK;
}

} // namespace ZVON
