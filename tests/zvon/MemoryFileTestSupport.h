// Test support for codecs read straight from bytes: the memory file a codec under test is given,
// and a codec object opened over it.
#pragma once

#include "Codec.h"
#include "MemPool.h"
#include "MemoryFile.h"
#include "zvon.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zvontest {

// Opens a memory file over `size` bytes at `data` (no bytes still get an address) into `file`,
// named `name` when given, for a codec to take over. When it fails, `file` is null, whatever was
// made is closed and freed, and the result says why.
inline ZVON_RESULT openMemoryFile(const uint8_t* data, size_t size, ZVON::MemoryFile** file,
                                  const char* name = nullptr)
{
    static const uint8_t kEmpty = 0;
    *file = ZVON_Object_Alloc(ZVON::MemoryFile);
    if (!*file) {
        return ZVON_ERR_MEMORY;
    }
    const ZVON_RESULT opened = (*file)->open(size ? data : &kEmpty, unsigned(size), false, nullptr);
    if (opened != ZVON_OK) {
        (*file)->close();
        ZVON_Object_Free(*file);
        *file = nullptr;
        return opened;
    }
    if (name) {
        (*file)->setName(name);
    }
    return ZVON_OK;
}

// A codec of one kind (made for `system`, which may be null) opened over a copy of `bytes` with
// `mode`, its flags set to `flags` and its file named `name` for codecs that look at it; released
// with the holder.
class CodecOverBytes {
public:
    CodecOverBytes(ZVON::SystemI* system, const ZVON::ZVON_CODEC_DESCRIPTION_EX* description,
                   const std::vector<uint8_t>& bytes, ZVON_MODE mode, unsigned int flags, const char* name,
                   ZVON_CREATESOUNDEXINFO* exinfo)
        : m_aBytes(bytes)
    {
        if (ZVON::Codec::create(description, system, &m_pCodec) != ZVON_OK) {
            return;
        }
        m_pCodec->m_nMode = mode;
        m_pCodec->m_nFlags = flags;
        ZVON::MemoryFile* file = nullptr;
        if (openMemoryFile(m_aBytes.data(), m_aBytes.size(), &file, name) != ZVON_OK) {
            m_nOpen = ZVON_ERR_FILE_BAD;
            return;
        }
        m_pCodec->setFile(file);
        const int64_t before = ZVON::memPool().getCurrentBytes();
        m_nOpen = m_pCodec->m_oDescription.open(&m_pCodec->m_oState, mode, exinfo);
        m_nBytesKept = ZVON::memPool().getCurrentBytes() - before;
    }
    ~CodecOverBytes()
    {
        if (m_pCodec) {
            m_pCodec->release();
        }
    }
    CodecOverBytes(const CodecOverBytes&) = delete;
    CodecOverBytes& operator=(const CodecOverBytes&) = delete;

    ZVON_RESULT result() const { return m_nOpen; }
    // Pool bytes the open left allocated (tags included).
    int64_t bytesKept() const { return m_nBytesKept; }
    ZVON::Codec* codec() const { return m_pCodec; }
    const ZVON_CODEC_WAVEFORMAT& format() const { return *m_pCodec->m_oState.waveformat; }

protected:
    std::vector<uint8_t> m_aBytes;  // what the file reads
    ZVON::Codec* m_pCodec = nullptr;
    ZVON_RESULT m_nOpen = ZVON_ERR_INTERNAL;
    int64_t m_nBytesKept = 0;
};

} // namespace zvontest
