// Test support for codecs read straight from bytes: the memory file a codec under test is given.
#pragma once

#include "MemPool.h"
#include "MemoryFile.h"
#include "zvon.h"

#include <cstddef>
#include <cstdint>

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

} // namespace zvontest
