// A sound whose audio is held in memory for the mixer: lock and unlock give the caller access to
// its bytes. The memory itself belongs to the output's sample kind (SampleSoftware here).
#pragma once

#include "SoundI.h"

namespace ZVON {

class Sample : public SoundI {
public:
    ZVON_RESULT lock(unsigned int offset, unsigned int length, void** ptr1, void** ptr2, unsigned int* len1,
                     unsigned int* len2) override;
    ZVON_RESULT unlock(void* ptr1, void* ptr2, unsigned int len1, unsigned int len2) override;

    // Access to the sample's own memory: a plain sample has none (ZVON_ERR_CANNOT_LOCK).
    virtual ZVON_RESULT lockInternal(unsigned int offset, unsigned int length, void** ptr1, void** ptr2,
                                     unsigned int* len1, unsigned int* len2);
    virtual ZVON_RESULT unlockInternal(void* ptr1, void* ptr2, unsigned int len1, unsigned int len2);
    // Plays straight from the caller's memory (ZVON_ERR_NEEDS_SOFTWARE for a plain sample).
    virtual ZVON_RESULT setBufferData(void* data);
};

} // namespace ZVON
