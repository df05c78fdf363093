// The codecs' reads and seeks on the file a codec was opened on.
#pragma once

#include "Codec.h"
#include "File.h"

#include <cstdint>

namespace ZVON {

inline File* codecFile(Codec* codec)
{
    return static_cast<File*>(codec->m_oState.filehandle);
}

// Positions past 4 GiB are the file's end: the file layer counts in 32 bits.
inline ZVON_RESULT codecSeek(Codec* codec, uint64_t position)
{
    if (position > 0xFFFFFFFFull) {
        return ZVON_ERR_FILE_END;
    }
    return codec->m_oState.fileseek(codec->m_oState.filehandle, static_cast<unsigned int>(position), nullptr);
}

// Reads exactly `bytes`; a short read is the file's end.
inline ZVON_RESULT codecReadExact(Codec* codec, void* buffer, unsigned int bytes)
{
    unsigned int got = 0;
    const ZVON_RESULT result = codecFile(codec)->read(buffer, 1, bytes, &got);
    if (got == bytes) {
        return ZVON_OK;
    }
    return result == ZVON_OK ? ZVON_ERR_FILE_END : result;
}

// Reads exactly `bytes` at a position of the file.
inline ZVON_RESULT codecReadAt(Codec* codec, uint64_t position, void* buffer, unsigned int bytes)
{
    const ZVON_RESULT result = codecSeek(codec, position);
    return result == ZVON_OK ? codecReadExact(codec, buffer, bytes) : result;
}

} // namespace ZVON
