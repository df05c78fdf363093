// Memory accounting counters.
#include "MemoryTracker.h"

#include "ZvonAssert.h"

namespace ZVON {

void MemoryTracker::clear()
{
    for (unsigned int& counter : m_anCounters) {
        counter = 0;
    }
}

void MemoryTracker::add(int category, unsigned int bytes)
{
    ZVON_ASSERT(category >= 0 && category < kCount);
    m_anCounters[category] += bytes;
}

unsigned int MemoryTracker::get(int category) const
{
    ZVON_ASSERT(category >= 0 && category < kCount);
    return m_anCounters[category];
}

// A mask bit beyond its group is ignored: only bits 0..21 of mask1 and 0..25 of mask2 are tested.
// With mask1 = 0x3 and mask2 = 0x1 the result is counter 0 + counter 1 + counter 22.
unsigned int MemoryTracker::getMemUsedFromBits(unsigned int mask1, unsigned int mask2) const
{
    unsigned int total = 0;
    for (int i = 0; i < kFirstKind; ++i) {
        if (mask1 & (1u << i)) {
            total += m_anCounters[i];
        }
    }
    // Bit i here selects counter kFirstKind + i, so bit 25 reaches the last one, 47.
    for (int i = 0; i < kSecondKind; ++i) {
        if (mask2 & (1u << i)) {
            total += m_anCounters[kFirstKind + i];
        }
    }
    return total;
}

} // namespace ZVON
