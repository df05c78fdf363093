// Memory file reads copy from the caller's block and never past its given length.
#include "MemoryFile.h"

#include <algorithm>
#include <cstring>

namespace ZVON {

ZVON_RESULT MemoryFile::reallyOpen(const void* name, unsigned int* deviceLength)
{
    if (!name) {
        return ZVON_ERR_INVALID_PARAM;
    }
    m_pMemory = static_cast<const unsigned char*>(name);
    m_nPosition = 0;
    unsigned int size = 0;
    getSize(&size);  // the length given to open
    m_nSize = size == kUnknownLength ? 0 : size;
    *deviceLength = m_nSize;
    return ZVON_OK;
}

ZVON_RESULT MemoryFile::reallyRead(void* buffer, unsigned int bytes, unsigned int* bytesRead)
{
    unsigned int n = std::min(bytes, m_nSize - m_nPosition);
    std::memcpy(buffer, m_pMemory + m_nPosition, n);
    m_nPosition += n;
    *bytesRead = n;
    return n < bytes ? ZVON_ERR_FILE_END : ZVON_OK;
}

ZVON_RESULT MemoryFile::reallySeek(unsigned int offset)
{
    m_nPosition = std::min(offset, m_nSize);
    return ZVON_OK;
}

} // namespace ZVON
