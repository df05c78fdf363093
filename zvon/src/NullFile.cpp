// The null device: positions only.
#include "NullFile.h"

#include <algorithm>

namespace ZVON {

// Keeps nothing but a position between 0 and the length getSize reports: opening resets it,
// seeking clamps to it, and reading moves it on without touching the buffer, a short count coming
// back with ZVON_ERR_INVALID_PARAM.
ZVON_RESULT NullFile::reallyOpen(const void*, unsigned int* deviceLength)
{
    m_nPosition = 0;
    *deviceLength = 0;
    return ZVON_OK;
}

ZVON_RESULT NullFile::reallyRead(void*, unsigned int bytes, unsigned int* bytesRead)
{
    unsigned int size = 0;
    getSize(&size);
    unsigned int n = std::min(bytes, size > m_nPosition ? size - m_nPosition : 0u);
    m_nPosition += n;
    *bytesRead = n;
    return n < bytes ? ZVON_ERR_INVALID_PARAM : ZVON_OK;
}

ZVON_RESULT NullFile::reallySeek(unsigned int offset)
{
    unsigned int size = 0;
    getSize(&size);
    m_nPosition = std::min(offset, size);
    return ZVON_OK;
}

} // namespace ZVON
