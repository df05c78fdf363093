// ZvonOutput: making and starting an audio system on the shell's output.
#include "ZvonOutput.h"

#include "WavFile.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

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
    ZVON_INITFLAGS nFlags = m_sWavFile.empty() ? 0u : static_cast<ZVON_INITFLAGS>(ZVON_INIT_WAVWRITER_APPEND);
    void* pExtra = m_sWavFile.empty() ? nullptr : const_cast<char*>(m_sWavFile.c_str());
    ZVON_WAVWRITER_TARGET target{m_nWavDescriptor, m_sWavFile.c_str()};
    if (m_nWavDescriptor >= 0) {
        nFlags |= ZVON_INIT_WAVWRITER_DESCRIPTOR;
        pExtra = &target;
    }
    ZVON_RESULT nResult = pSystem->init(nChannels, nFlags, pExtra);
    if (nResult == ZVON_OK)
        return nResult;
    // A system that does not start on the WAV file leaves its part of the run's sound out.
    noteWavFailure(nResult);
    return nResult;
}

ZVON_RESULT ZvonOutput::update(ZVON::System* pSystem) const
{
    if (pSystem == nullptr)
        return ZVON_ERR_INVALID_PARAM;
    const ZVON_RESULT nResult = pSystem->update();
    // The writer answers a block it could not write with FILE_BAD; other results are the mix's.
    if (nResult == ZVON_ERR_FILE_BAD)
        noteWavFailure(nResult);
    return nResult;
}

void ZvonOutput::noteWavFailure(ZVON_RESULT nResult) const
{
    if (m_sWavFile.empty())
        return;
    int nNone = ZVON_OK;
    m_pWavFailure->compare_exchange_strong(nNone, nResult);
}

bool ZvonOutput::isWavWhole(std::string* pError) const
{
    if (m_sWavFile.empty())
        return true;
    const auto fail = [pError](std::string reason) {
        if (pError != nullptr)
            *pError = std::move(reason);
        return false;
    };
    // The audio system has said why, on its "audio:" line.
    if (m_pWavFailure->load() != ZVON_OK)
        return fail("part of the sound could not be written");
    // A device (/dev/null) keeps nothing to look at.
    std::error_code error;
    struct stat status {};
    const bool bRegular = m_nWavDescriptor >= 0 ? ::fstat(m_nWavDescriptor, &status) == 0 && S_ISREG(status.st_mode)
                                                : std::filesystem::is_regular_file(m_sWavFile, error);
    const bool bWhole = m_nWavDescriptor >= 0 ? ZVON::WavFile::isWhole(m_nWavDescriptor)
                                              : ZVON::WavFile::isWhole(m_sWavFile.c_str());
    if (bRegular && !bWhole)
        return fail("the sound file was not finished whole");
    return true;
}
