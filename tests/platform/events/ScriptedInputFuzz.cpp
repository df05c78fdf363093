// Scripted-input files of arbitrary bytes are parsed or refused, never crash, and whatever is
// accepted stays on the screen.
#include "events/ScriptedInput.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    platform::ScriptedInput input;
    std::string error;
    const std::string text(reinterpret_cast<const char*>(pData), nSize);
    if (!input.parse(text, &error)) {
        if (error.empty() || input.getLastFrame() != -1)
            std::abort();
        return 0;
    }
    for (int nFrame = 0; nFrame <= input.getLastFrame() && nFrame < 64; nFrame++)
        for (const platform::HostEvent& event : input.eventsAt(nFrame))
            for (const platform::Touch& touch : event.m_Touches)
                if (touch.m_nX < 0 || touch.m_nX > 479 || touch.m_nY < 0 || touch.m_nY > 479)
                    std::abort();
    return 0;
}
