// Fuzz target over the file codecs' parsers and glue: the sound bank headers, the AIFF chunk walk,
// the playlist lexer and readers, and the Ogg Vorbis and FLAC callbacks under the libraries' own parsing (the libraries
// parse; our callbacks and buffers must hold). Each input is opened by every codec, read to the end and seeked.
#include "Codec.h"
#include "MemPool.h"
#include "MemoryFile.h"
#include "../MemoryFileTestSupport.h"
#include "codecs/CodecAIFF.h"
#include "codecs/CodecFLAC.h"
#include "codecs/CodecOggVorbis.h"
#include "codecs/CodecPlaylist.h"
#include "codecs/CodecZSB.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

void readAll(ZVON::Codec* codec)
{
    static unsigned char buffer[8192];
    for (int guard = 0; guard < 4000; ++guard) {
        unsigned int got = 0;
        if (codec->read(buffer, sizeof(buffer) - (guard % 7), &got) != ZVON_OK || got == 0) {
            break;
        }
    }
}

void once(const ZVON::ZVON_CODEC_DESCRIPTION_EX* description, const uint8_t* data, size_t size,
          const char* name = nullptr)
{
    ZVON::Codec* codec = nullptr;
    if (ZVON::Codec::create(description, nullptr, &codec) != ZVON_OK) {
        return;
    }
    ZVON::MemoryFile* file = nullptr;
    if (zvontest::openMemoryFile(data, size, &file, name) != ZVON_OK) {
        codec->release();
        return;
    }
    codec->setFile(file);
    if (codec->m_oDescription.open(&codec->m_oState, 0, nullptr) == ZVON_OK) {
        readAll(codec);
        // Every subsound of a bank, or the one sound.
        for (int sub = 0; sub < std::max(codec->m_oState.numsubsounds, 1) && sub < 16; ++sub) {
            const unsigned int length = codec->m_oState.waveformat[sub].lengthpcm;
            for (unsigned int at : {0u, length / 2, length ? length - 1 : 0u, length + 5}) {
                if (codec->setPosition(sub, at, ZVON_TIMEUNIT_PCM) == ZVON_OK) {
                    readAll(codec);
                }
            }
        }
    }
    codec->release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    once(ZVON::CodecAIFF::getDescriptionEx(), data, size);
    once(ZVON::CodecOggVorbis::getDescriptionEx(), data, size);
    once(ZVON::CodecFLAC::getDescriptionEx(), data, size);
    once(ZVON::CodecZSB::getDescriptionEx(), data, size);
    // Named as a list, so that text without a header is read as a plain list too.
    once(ZVON::CodecPlaylist::getDescriptionEx(), data, size, "fuzz.m3u");
    return 0;
}
