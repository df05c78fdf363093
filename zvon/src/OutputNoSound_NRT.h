// The silent non-real-time output: one block is mixed per system update, as fast as the
// application updates.
#pragma once

#include "Output.h"

namespace ZVON {

class OutputNoSound_NRT : public Output {
public:
    static ZVON_OUTPUT_DESCRIPTION_EX* getDescriptionEx();

    OutputNoSound_NRT() = default;
    ~OutputNoSound_NRT() override;

private:
    static ZVON_RESULT init(ZVON_OUTPUT_STATE* state, int driver, ZVON_INITFLAGS flags, int* rate, int channels,
                            ZVON_SOUND_FORMAT* format, int blockLength, int blockCount, void* extra);
    static ZVON_RESULT close(ZVON_OUTPUT_STATE* state);
    static ZVON_RESULT update(ZVON_OUTPUT_STATE* state);
    static ZVON_RESULT getDriverName(ZVON_OUTPUT_STATE* state, int driver, char* name, int length);

    void* m_pBuffer = nullptr;         // owned (pool memory); one block
    unsigned int m_nBlockLength = 0;   // frames
};

} // namespace ZVON
