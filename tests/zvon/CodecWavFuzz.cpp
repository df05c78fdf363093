// Fuzz target over the WAV codec: any bytes either fail to open with a result or open, decode,
// seek and decode again within the data, as a sample and as compressed ADPCM.
#include "Codec.h"
#include "CodecWav.h"
#include "MemPool.h"
#include "MemoryFile.h"
#include "MemoryFileTestSupport.h"

#include <cstddef>
#include <cstdint>

namespace {

void decodeAll(ZVON::Codec* codec)
{
    static unsigned char buffer[8192];
    for (int guard = 0; guard < 4096; ++guard) {
        unsigned int got = 0;
        if (codec->read(buffer, sizeof(buffer), &got) != ZVON_OK || got == 0) {
            break;
        }
    }
}

void once(const uint8_t* data, size_t size, ZVON_MODE mode)
{
    ZVON::Codec* codec = nullptr;
    if (ZVON::Codec::create(ZVON::CodecWav::getDescriptionEx(), nullptr, &codec) != ZVON_OK) {
        return;
    }
    ZVON::MemoryFile* file = nullptr;
    if (zvontest::openMemoryFile(data, size, &file) != ZVON_OK) {
        codec->release();
        return;
    }
    codec->setFile(file);
    if (codec->m_oDescription.open(&codec->m_oState, mode, nullptr) == ZVON_OK) {
        decodeAll(codec);
        const unsigned int length = codec->m_oState.waveformat->lengthpcm;
        for (unsigned int at : {length / 3, length ? length - 1 : 0u, length + 5}) {
            if (codec->setPosition(0, at, ZVON_TIMEUNIT_PCM) == ZVON_OK) {
                decodeAll(codec);
            }
        }
        codec->m_oDescription.canpoint(&codec->m_oState);
    }
    codec->m_oDescription.close(&codec->m_oState);
    codec->release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    once(data, size, 0);
    once(data, size, ZVON_MODE_CREATE_COMPRESSED);
    return 0;
}
