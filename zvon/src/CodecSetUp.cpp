// Probe order of the built-in codecs: format codecs by priority, raw and user data last (the
// probe offers files to those two only in raw and user mode).
#include "CodecSetUp.h"

#include "CodecRaw.h"
#include "CodecUser.h"
#include "CodecWav.h"
#include "PluginFactory.h"

namespace ZVON {

ZVON_RESULT registerBuiltInCodecs(PluginFactory& factory)
{
    struct Entry {
        ZVON_CODEC_DESCRIPTION_EX* (*pfnDescription)();
        unsigned int nPriority;
    };
    const Entry entries[] = {
        {&CodecWav::getDescriptionEx, CodecWav::kPriority},
        {&CodecRaw::getDescriptionEx, 2500},
        {&CodecUser::getDescriptionEx, 2600},
    };
    for (const Entry& e : entries) {
        ZVON_RESULT result = factory.registerCodec(e.pfnDescription(), nullptr, e.nPriority);
        if (result != ZVON_OK) {
            return result;
        }
    }
    return ZVON_OK;
}

} // namespace ZVON
