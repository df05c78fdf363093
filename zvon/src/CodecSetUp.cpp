// Probe order of the built-in codecs: format codecs by priority, raw and user data last (the
// probe offers files to those two only in raw and user mode). The table keeps every format's
// place, so a codec added later takes the priority written here.
#include "CodecSetUp.h"

#include "CodecRaw.h"
#include "CodecUser.h"
#include "CodecWav.h"
#include "PluginFactory.h"
#include "codecs/CodecAIFF.h"
#include "codecs/CodecFLAC.h"
#include "codecs/CodecMPEG.h"
#include "codecs/CodecOggVorbis.h"
#include "codecs/CodecPlaylist.h"
#include "codecs/CodecTag.h"
#include "codecs/CodecZSB.h"
#include "music/CodecDLS.h"
#include "music/CodecIT.h"
#include "music/CodecMIDI.h"
#include "music/CodecMOD.h"
#include "music/CodecS3M.h"
#include "music/CodecXM.h"

namespace ZVON {

ZVON_RESULT registerBuiltInCodecs(PluginFactory& factory)
{
    struct Entry {
        ZVON_CODEC_DESCRIPTION_EX* (*pfnDescription)();  // null: the format is not built yet
        unsigned int nPriority;
    };
    const Entry entries[] = {
        {&CodecTag::getDescriptionEx, CodecTag::kPriority},  // 100, ID3 tags, always refuses
        {&CodecZSB::getDescriptionEx, CodecZSB::kPriority},  // 300
        {&CodecWav::getDescriptionEx, CodecWav::kPriority},  // 600
        {&CodecOggVorbis::getDescriptionEx, CodecOggVorbis::kPriority},  // 800
        {&CodecAIFF::getDescriptionEx, CodecAIFF::kPriority},  // 1000
        {&CodecFLAC::getDescriptionEx, CodecFLAC::kPriority},  // 1100
        {&CodecMOD::getDescriptionEx, CodecMOD::kPriority},  // 1200
        {&CodecS3M::getDescriptionEx, CodecS3M::kPriority},  // 1300
        {&CodecXM::getDescriptionEx, CodecXM::kPriority},  // 1400
        {&CodecIT::getDescriptionEx, CodecIT::kPriority},  // 1500
        {&CodecMIDI::getDescriptionEx, CodecMIDI::kPriority},  // 1600
        {&CodecDLS::getDescriptionEx, CodecDLS::kPriority},  // 1700
        {&CodecPlaylist::getDescriptionEx, CodecPlaylist::kPriority},  // 2200
        {&CodecMPEG::getDescriptionEx, CodecMPEG::kPriority},  // 2400
        {&CodecRaw::getDescriptionEx, 2500},
        {&CodecUser::getDescriptionEx, 2600},
    };
    for (const Entry& e : entries) {
        if (!e.pfnDescription) {
            continue;
        }
        ZVON_RESULT result = factory.registerCodec(e.pfnDescription(), nullptr, e.nPriority);
        if (result != ZVON_OK) {
            return result;
        }
    }
    return ZVON_OK;
}

} // namespace ZVON
