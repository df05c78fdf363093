// ZvonOutput: making and starting an audio system on the shell's output.
#include "ZvonOutput.h"

#include <cstdlib>

ZVON::System* ZvonOutput::create() const
{
    ZVON::System* pSystem = nullptr;
    if (ZVON_System_Create(&pSystem) != ZVON_OK || pSystem == nullptr)
        return nullptr;
    const char* pChosen = std::getenv("RAVELMOOR_AUDIO_OUTPUT");
    if (!m_sWavFile.empty())
        pSystem->setOutput(ZVON_OUTPUTTYPE_WAVWRITER_NRT);
    else if ((pChosen == nullptr || *pChosen == '\0') && m_eType != ZVON_OUTPUTTYPE_AUTODETECT)
        pSystem->setOutput(m_eType);
    return pSystem;
}

ZVON_RESULT ZvonOutput::start(ZVON::System*& pSystem, int nChannels) const
{
    if (pSystem == nullptr)
        return ZVON_ERR_INVALID_PARAM;
    const ZVON_INITFLAGS nFlags = m_sWavFile.empty() ? 0u : static_cast<ZVON_INITFLAGS>(ZVON_INIT_WAVWRITER_APPEND);
    void* pExtra = m_sWavFile.empty() ? nullptr : const_cast<char*>(m_sWavFile.c_str());
    ZVON_RESULT nResult = pSystem->init(nChannels, nFlags, pExtra);
    if (nResult == ZVON_OK)
        return nResult;
    ZVON_OUTPUTTYPE eOutput = ZVON_OUTPUTTYPE_AUTODETECT;
    pSystem->getOutput(&eOutput);
    if (eOutput != ZVON_OUTPUTTYPE_DEVICE || std::getenv("SDL_AUDIODRIVER") != nullptr)
        return nResult;
    // A machine without a sound card: SDL's dummy driver keeps the mix running in real time.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    pSystem->release();
    pSystem = create();
    if (pSystem == nullptr)
        return ZVON_ERR_NO_OUTPUT;
    return pSystem->init(nChannels, nFlags, pExtra);
}
