// Units are made in pool memory in the system's graph, finished and idle until a voice takes
// one; the in-use marks change under the pool's lock.
#include "decode/DSPCodecPool.h"

#include "MemPool.h"
#include "PluginFactory.h"
#include "SampleSoftware.h"
#include "SystemI.h"
#include "decode/DSPCodec.h"
#include "decode/DSPCodecADPCM.h"
#include "decode/DSPCodecMPEG.h"
#include "decode/DSPCodecRaw.h"

namespace ZVON {

namespace {

// Builds one unit as its concrete class and hands it back as the base pointer; the factory needs a
// pointer of the exact type, so a local holds it in between.
template <class Kind>
ZVON_RESULT allocUnit(int size, DSPCodec** out)
{
    Kind* unit = nullptr;
    const ZVON_RESULT r = PluginFactory::allocPlugin<Kind>(size, &unit);
    *out = unit;
    return r;
}

} // namespace

// Picks the counting function by the sample's format, so no unit has to exist yet; a null sample
// or a format other than MPEG and IMA ADPCM gives 0.
uint64_t DSPCodecPool::framesIn(const SampleSoftware* sample)
{
    if (!sample) {
        return 0;
    }
    switch (sample->m_eFormat) {
    case ZVON_SOUND_FORMAT_MPEG: return DSPCodecMPEG::framesIn(sample);
    case ZVON_SOUND_FORMAT_IMAADPCM: return DSPCodecADPCM::framesIn(sample);
    default: return 0;
    }
}

// Builds all the units or none: a unit that fails takes the earlier ones down with it, and the
// empty pool can be initialised again.
ZVON_RESULT DSPCodecPool::init(SystemI* system, ZVON_DSP_CATEGORY category, unsigned int blockFrames, int count)
{
    if (!system || !system->getSoftwareOutput()) {
        return ZVON_ERR_NEEDS_SOFTWARE;
    }
    if (count < 1 || count > kMaxUnits) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (category != ZVON_DSP_CATEGORY_DECODER_IMAADPCM && category != ZVON_DSP_CATEGORY_DECODER_MPEG &&
        category != ZVON_DSP_CATEGORY_DECODER_RAW) {
        return ZVON_ERR_FORMAT;
    }
    std::lock_guard<std::mutex> lock(m_oLock);
    // Only the count is compared here; the category and block size of a repeated call are not
    // looked at.
    if (m_nCount > 0) {
        return count == m_nCount ? ZVON_OK : ZVON_ERR_INTERNAL;
    }
    m_apUnits = static_cast<DSPCodec**>(ZVON_Memory_Calloc(int(sizeof(DSPCodec*) * size_t(count))));
    // The zeroed memory is what marks each unit as free at the start.
    m_abInUse = static_cast<bool*>(ZVON_Memory_Calloc(int(sizeof(bool) * size_t(count))));
    if (!m_apUnits || !m_abInUse) {
        ZVON_Memory_Free(m_apUnits);
        ZVON_Memory_Free(m_abInUse);
        m_apUnits = nullptr;
        m_abInUse = nullptr;
        return ZVON_ERR_MEMORY;
    }
    m_pSystem = system;
    // Raw units always work in blocks of their own size.
    ZVON_DSP_DESCRIPTION_EX description = DSPCodec::makeDescription(
        category, category == ZVON_DSP_CATEGORY_DECODER_RAW ? DSPCodecRaw::kBlockFrames : blockFrames);
    // The factory is given this size for the unit, so it has to be that of the concrete class and
    // not of DSPCodec.
    description.size = category == ZVON_DSP_CATEGORY_DECODER_MPEG ? int(sizeof(DSPCodecMPEG))
        : category == ZVON_DSP_CATEGORY_DECODER_RAW               ? int(sizeof(DSPCodecRaw))
                                                                  : int(sizeof(DSPCodecADPCM));
    for (int i = 0; i < count; ++i) {
        DSPCodec* unit = nullptr;
        ZVON_RESULT r = ZVON_OK;
        if (category == ZVON_DSP_CATEGORY_DECODER_MPEG) {
            r = allocUnit<DSPCodecMPEG>(description.size, &unit);
        } else if (category == ZVON_DSP_CATEGORY_DECODER_RAW) {
            r = allocUnit<DSPCodecRaw>(description.size, &unit);
        } else {
            r = allocUnit<DSPCodecADPCM>(description.size, &unit);
        }
        if (r == ZVON_OK) {
            // Graph and system are set before alloc runs, so the unit already belongs to the
            // system when it is set up.
            unit->setGraph(&system->getGraph());
            unit->m_pSystem = system;
            r = unit->alloc(&description);
            if (r != ZVON_OK) {
                // This unit is not in m_apUnits yet, so the clean-up loop below would miss it.
                unit->release(true);
            }
        }
        if (r != ZVON_OK) {
            m_nCount = i;
            // Slots from i on are still null: if unit 3 fails, units 0 to 2 are released.
            for (int k = 0; k < i; ++k) {
                m_apUnits[k]->release(true);
            }
            ZVON_Memory_Free(m_apUnits);
            ZVON_Memory_Free(m_abInUse);
            m_apUnits = nullptr;
            m_abInUse = nullptr;
            m_nCount = 0;
            return r;
        }
        // The index stored here is how free finds the unit's mark again.
        unit->setPool(this, i);
        unit->setFinished(true, true);
        m_apUnits[i] = unit;
    }
    // Set last, because a count above zero is what tells the other methods that the arrays can be
    // used.
    m_nCount = count;
    return ZVON_OK;
}

// The answer holds only while the lock does: another thread may take the last unit straight
// afterwards, so a caller must still check what alloc returns.
ZVON_RESULT DSPCodecPool::areAnyFree() const
{
    std::lock_guard<std::mutex> lock(m_oLock);
    for (int i = 0; i < m_nCount; ++i) {
        if (!m_abInUse[i]) {
            return ZVON_OK;
        }
    }
    return ZVON_ERR_VOICE_POOL_INDEX;
}

int DSPCodecPool::getInUse() const
{
    std::lock_guard<std::mutex> lock(m_oLock);
    int used = 0;
    for (int i = 0; i < m_nCount; ++i) {
        used += m_abInUse[i] ? 1 : 0;
    }
    return used;
}

// The search and the marking share one lock, so two threads cannot be lent the same unit. The
// lowest free index wins, and *out stays null when the pool is exhausted.
ZVON_RESULT DSPCodecPool::alloc(DSPCodec** out)
{
    if (!out) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *out = nullptr;
    std::lock_guard<std::mutex> lock(m_oLock);
    for (int i = 0; i < m_nCount; ++i) {
        if (!m_abInUse[i]) {
            m_abInUse[i] = true;
            *out = m_apUnits[i];
            return ZVON_OK;
        }
    }
    return ZVON_ERR_VOICE_POOL_INDEX;
}

// Clears the mark only; the unit stays allocated for the next voice. Null and units of another
// pool are ignored. Give a unit back once: a second call could clear the mark of a voice that has
// borrowed it since.
void DSPCodecPool::free(DSPCodec* unit)
{
    std::lock_guard<std::mutex> lock(m_oLock);
    if (unit && unit->getPool() == this && unit->getPoolIndex() >= 0 && unit->getPoolIndex() < m_nCount) {
        m_abInUse[unit->getPoolIndex()] = false;
    }
}

// Releases lent units too, so voices must have let go of them before. On an empty pool the loop
// does nothing, which lets the destructor run after an explicit close.
ZVON_RESULT DSPCodecPool::close()
{
    std::lock_guard<std::mutex> lock(m_oLock);
    for (int i = 0; i < m_nCount; ++i) {
        m_apUnits[i]->release(true);
    }
    ZVON_Memory_Free(m_apUnits);
    ZVON_Memory_Free(m_abInUse);
    m_apUnits = nullptr;
    m_abInUse = nullptr;
    m_nCount = 0;
    m_pSystem = nullptr;
    return ZVON_OK;
}

} // namespace ZVON
