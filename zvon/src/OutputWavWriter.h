// The real-time WAV writer: mixes at wall-clock pace and appends every block to a file.
#pragma once

#include "OutputPolled.h"
#include "WavFile.h"

namespace ZVON {

class OutputWavWriter : public OutputPolled {
public:
    static ZVON_OUTPUT_DESCRIPTION_EX* getDescriptionEx();

    OutputWavWriter() = default;
    ~OutputWavWriter() override;

    const WavFile& getFile() const { return m_oFile; }

private:
    // extra: the file name (a C string), or null for "zvonoutput.wav"; with
    // ZVON_INIT_WAVWRITER_DESCRIPTOR the ZVON_WAVWRITER_TARGET the caller opened.
    static ZVON_RESULT init(ZVON_OUTPUT_STATE* state, int driver, ZVON_INITFLAGS flags, int* rate, int channels,
                            ZVON_SOUND_FORMAT* format, int blockLength, int blockCount, void* extra);
    static ZVON_RESULT close(ZVON_OUTPUT_STATE* state);
    static ZVON_RESULT getDriverName(ZVON_OUTPUT_STATE* state, int driver, char* name, int length);
    static ZVON_RESULT getHandle(ZVON_OUTPUT_STATE* state, void** handle);
    static ZVON_RESULT lock(ZVON_OUTPUT_STATE* state, unsigned int offset, unsigned int length, void** ptr1,
                            void** ptr2, unsigned int* len1, unsigned int* len2);
    static ZVON_RESULT unlock(ZVON_OUTPUT_STATE* state, void* ptr1, void* ptr2, unsigned int len1, unsigned int len2);

    WavFile m_oFile;
    void* m_pBuffer = nullptr;        // owned (pool memory); one block
    unsigned int m_nBufferBytes = 0;
};

} // namespace ZVON
