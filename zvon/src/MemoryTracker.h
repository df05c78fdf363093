// The memory accounting record that getMemoryUsed walks fill: byte counters by category.
#pragma once

#include <cstdint>

namespace ZVON {

class MemoryTracker {
public:
    static constexpr int kFirstKind = 22;   // counters 0..21, selected by the first mask
    static constexpr int kSecondKind = 26;  // counters 22..47, selected by the second mask
    static constexpr int kCount = kFirstKind + kSecondKind;

    // Categories the engine counts under.
    enum Category : int {
        kNames = 1,
        kCodecs = 7,
        kFiles = 8,
        kSounds = 9,
        kSecondarySamples = 10,
        kDSP = 14,
        kProfiler = 16,
        kReverb = 18,
        kGeometry = 20,
        kSyncPoints = 21,
    };

    void clear();
    // Adds bytes to one counter; a category outside 0..47 is a programming error.
    void add(int category, unsigned int bytes);
    unsigned int get(int category) const;
    // Sum of the first-kind counters whose bit is set in mask1 (bit 0 = counter 0) and the
    // second-kind counters whose bit is set in mask2 (bit 0 = counter 22).
    unsigned int getMemUsedFromBits(unsigned int mask1, unsigned int mask2) const;

private:
    unsigned int m_anCounters[kCount] = {};  // bytes
};

// Null-safe add, as the walks pass a null tracker to clear their marks.
inline void trackerAdd(MemoryTracker* tracker, int category, unsigned int bytes)
{
    if (tracker) {
        tracker->add(category, bytes);
    }
}

} // namespace ZVON
