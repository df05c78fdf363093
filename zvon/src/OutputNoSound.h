// The silent output: mixes at real-time pace into a ring nobody hears.
#pragma once

#include "OutputPolled.h"

namespace ZVON {

class OutputNoSound : public OutputPolled {
public:
    static ZVON_OUTPUT_DESCRIPTION_EX* getDescriptionEx();

    OutputNoSound() = default;
    ~OutputNoSound() override;

private:
    static ZVON_RESULT init(ZVON_OUTPUT_STATE* state, int driver, ZVON_INITFLAGS flags, int* rate, int channels,
                            ZVON_SOUND_FORMAT* format, int blockLength, int blockCount, void* extra);
    static ZVON_RESULT close(ZVON_OUTPUT_STATE* state);
    static ZVON_RESULT getDriverName(ZVON_OUTPUT_STATE* state, int driver, char* name, int length);
    static ZVON_RESULT lock(ZVON_OUTPUT_STATE* state, unsigned int offset, unsigned int length, void** ptr1,
                            void** ptr2, unsigned int* len1, unsigned int* len2);

    void* m_pBuffer = nullptr;        // owned (pool memory); every block of the ring
    unsigned int m_nBufferBytes = 0;
};

} // namespace ZVON
