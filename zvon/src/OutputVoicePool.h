// The base of the two outputs that are no devices: they own an array of voices of one kind
// and the pool that hands them to logical channels.
#pragma once

#include "ChannelPool.h"
#include "MemPool.h"
#include "Output.h"

#include <new>

namespace ZVON {

template <class TVoice>
class OutputVoicePool : public Output {
public:
    OutputVoicePool() = default;
    ~OutputVoicePool() override { releaseVoices(); }

    // count voices, each placed in the pool (which serves 2D and 3D sounds alike) and initialised
    // with the unit it mixes into. ZVON_ERR_UNINITIALISED without a system; nothing for 0;
    // ZVON_ERR_MEMORY when the pool or the voices cannot be had.
    ZVON_RESULT initVoices(int count, DSPI* target)
    {
        if (!m_pSystem) {
            return ZVON_ERR_UNINITIALISED;
        }
        releaseVoices();
        if (count <= 0) {
            return ZVON_OK;
        }
        if (m_oPool.init(m_pSystem, this, count) != ZVON_OK) {
            return ZVON_ERR_MEMORY;
        }
        m_pVoices = static_cast<TVoice*>(ZVON_Memory_Calloc(int(sizeof(TVoice)) * count));
        if (!m_pVoices) {
            m_oPool.release();
            return ZVON_ERR_MEMORY;
        }
        m_pChannelPool = &m_oPool;
        m_pChannelPool3D = &m_oPool;
        for (int i = 0; i < count; ++i) {
            new (&m_pVoices[i]) TVoice();
            ++m_nVoices;
            const ZVON_RESULT r = m_oPool.setChannel(i, &m_pVoices[i], target);
            if (r != ZVON_OK) {
                releaseVoices();
                return r;
            }
        }
        return ZVON_OK;
    }

    int getVoiceCount() const { return m_nVoices; }
    TVoice* getVoice(int index) const { return (index >= 0 && index < m_nVoices) ? &m_pVoices[index] : nullptr; }
    ChannelPool& getPool() { return m_oPool; }

protected:
    void releaseVoices()
    {
        m_oPool.release();
        for (int i = 0; i < m_nVoices; ++i) {
            m_pVoices[i].~TVoice();
        }
        ZVON_Memory_Free(m_pVoices);
        m_pVoices = nullptr;
        m_nVoices = 0;
        m_pChannelPool = nullptr;
        m_pChannelPool3D = nullptr;
    }

    ChannelPool m_oPool;
    TVoice* m_pVoices = nullptr;   // owned (pool memory), m_nVoices constructed in place
    int m_nVoices = 0;
};

} // namespace ZVON
