// User sounds: the format from the create-info, the data from the caller's PCM read callback.
#include "CodecUser.h"

#include <cstring>
#include <new>

namespace ZVON {

namespace {

ZVON_CODEC_DESCRIPTION_EX gUserCodec;

} // namespace

ZVON_CODEC_DESCRIPTION_EX* CodecUser::getDescriptionEx()
{
    return Codec::describe<CodecUser>(gUserCodec, "ZVON User Reader Codec", ZVON_SOUND_TYPE_USER, ZVON_TIMEUNIT_PCM);
}

ZVON_RESULT CodecUser::openCallback(ZVON_CODEC_STATE* state, ZVON_MODE, ZVON_CREATESOUNDEXINFO* exinfo)
{
    Codec* codec = Codec::fromState(state);
    Fields* f = new (codec->extension<Fields>()) Fields();
    ZVON_RESULT result = codec->openHeaderless(ZVON_SOUND_TYPE_USER, &f->oWaveFormat);
    if (result != ZVON_OK) {
        return result;
    }
    if (!exinfo) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (exinfo->format < ZVON_SOUND_FORMAT_PCM8 || exinfo->format > ZVON_SOUND_FORMAT_PCMFLOAT) {
        return ZVON_ERR_FORMAT;
    }
    if (exinfo->length) {
        codec->m_nFlags |= Codec::kFlagUserLength;
    }
    return Codec::describeFrames(f->oWaveFormat, exinfo->format, exinfo->numchannels, exinfo->defaultfrequency,
                                 exinfo->length);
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
