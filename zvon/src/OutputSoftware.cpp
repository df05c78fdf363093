// Software output: its description and the voices connected below the channel-group target.
#include "OutputSoftware.h"

#include "DSPFilter.h"
#include "SystemI.h"

namespace ZVON {

// Describes the software output and creates its voices. The constructor installs the description
// itself, and init connects the voices to the system's channel-group target, so the system must be
// set before init.
ZVON_OUTPUT_DESCRIPTION_EX* OutputSoftware::getDescriptionEx()
{
    static ZVON_OUTPUT_DESCRIPTION_EX description = [] {
        ZVON_OUTPUT_DESCRIPTION_EX d = {};
        d.name = "ZVON Software Output";
        d.version = 0x10100;
        d.type = static_cast<ZVON_OUTPUTTYPE>(-2);
        d.size = int(sizeof(OutputSoftware));
        d.getsamplemaxchannels = &OutputSoftware::getSampleMaxChannels;
        return d;
    }();
    return &description;
}

OutputSoftware::OutputSoftware() { setDescription(*getDescriptionEx()); }

int OutputSoftware::getSampleMaxChannels(ZVON_OUTPUT_STATE*, ZVON_MODE, ZVON_SOUND_FORMAT)
{
    return kMaxSampleChannels;
}

ZVON_RESULT OutputSoftware::init(int count)
{
    // The null target only avoids dereferencing a missing system; initVoices then returns
    // ZVON_ERR_UNINITIALISED before using it.
    return initVoices(count, m_pSystem ? m_pSystem->getGroupTarget() : nullptr);
}

} // namespace ZVON
