// Disk reads go through the disk-busy lock, so the application can keep the engine off the disk.
#include "DiskFile.h"

#include "ZvonOS.h"
#include "ZvonString.h"

namespace ZVON {

// Supplies the device side of a file over one platform stdio handle, while File decides when each
// hook runs. A successful open stores the handle that the other hooks test, so reading or seeking
// without one fails, while closing or cancelling then has nothing to do and succeeds.
ZVON_RESULT DiskFile::reallyOpen(const void* name, unsigned int* deviceLength)
{
    bool wide = (getFlags() & kFlagWideName) != 0;
    if (!name || (wide ? *static_cast<const char16_t*>(name) == 0 : *static_cast<const char*>(name) == 0)) {
        return ZVON_ERR_FILE_NOT_FOUND;
    }
    unsigned int length = 0;
    ZVON_RESULT result = ZVON_OS_File_Open(name, "rb", wide, &length, &m_pHandle);
    if (result != ZVON_OK) {
        m_pHandle = nullptr;
        return result;
    }
    *deviceLength = length;
    return ZVON_OK;
}

ZVON_RESULT DiskFile::reallyClose()
{
    ZVON_RESULT result = ZVON_OK;
    if (m_pHandle) {
        result = ZVON_OS_File_Close(m_pHandle);
        m_pHandle = nullptr;
    }
    return result;
}

ZVON_RESULT DiskFile::reallyRead(void* buffer, unsigned int bytes, unsigned int* bytesRead)
{
    *bytesRead = 0;
    if (!m_pHandle) {
        return ZVON_ERR_FILE_BAD;
    }
    lockDiskForRead();
    ZVON_RESULT result = ZVON_OS_File_Read(m_pHandle, buffer, bytes, bytesRead);
    unlockDiskForRead();
    // A short count without an error becomes the end of the file: asking for 2048 bytes and
    // getting 500 returns ZVON_ERR_FILE_END with 500 in *bytesRead, so the caller can still use
    // them.
    if (result == ZVON_OK && *bytesRead < bytes) {
        result = ZVON_ERR_FILE_END;
    }
    return result;
}

ZVON_RESULT DiskFile::reallySeek(unsigned int offset)
{
    if (!m_pHandle) {
        return ZVON_ERR_FILE_BAD;
    }
    return ZVON_OS_File_Seek(m_pHandle, offset);
}

ZVON_RESULT DiskFile::reallyCancel()
{
    return m_pHandle ? ZVON_OS_File_Cancel(m_pHandle) : ZVON_OK;
}

} // namespace ZVON
