// The non-real-time WAV writer: start opens the file, each system update mixes and appends
// exactly one block, stop finishes the file.
#pragma once

#include "Output.h"
#include "WavFile.h"

namespace ZVON {

class OutputWavWriter_NRT : public Output {
public:
    static ZVON_OUTPUT_DESCRIPTION_EX* getDescriptionEx();

    OutputWavWriter_NRT() = default;
    ~OutputWavWriter_NRT() override;

    const WavFile& getFile() const { return m_oFile; }

private:
    // extra: the file name (a C string), or null for "zvonoutput.wav"; with
    // ZVON_INIT_WAVWRITER_DESCRIPTOR the ZVON_WAVWRITER_TARGET the caller opened.
    static ZVON_RESULT init(ZVON_OUTPUT_STATE* state, int driver, ZVON_INITFLAGS flags, int* rate, int channels,
                            ZVON_SOUND_FORMAT* format, int blockLength, int blockCount, void* extra);
    static ZVON_RESULT close(ZVON_OUTPUT_STATE* state);
    static ZVON_RESULT onStart(ZVON_OUTPUT_STATE* state);
    static ZVON_RESULT onStop(ZVON_OUTPUT_STATE* state);
    static ZVON_RESULT update(ZVON_OUTPUT_STATE* state);
    static ZVON_RESULT getDriverName(ZVON_OUTPUT_STATE* state, int driver, char* name, int length);
    static ZVON_RESULT getHandle(ZVON_OUTPUT_STATE* state, void** handle);

    WavFile m_oFile;
    void* m_pBuffer = nullptr;         // owned (pool memory); one block
    unsigned int m_nBlockLength = 0;   // frames
    unsigned int m_nBlockBytes = 0;
};

} // namespace ZVON
