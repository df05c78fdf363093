// User files forward to the callbacks; a missing callback succeeds doing nothing.
#include "UserFile.h"

namespace ZVON {

// Passes each file operation on to callbacks supplied by the application. A callback set on the
// file wins over the library-wide one, and the choice is made anew at every call. The callbacks
// must therefore stay the same from open to close, or a handle made by one set would be handed to
// another. The open callback fills the handle and user data that the later calls pass back.
ZVON_FILE_OPENCALLBACK UserFile::gOpenCallback = nullptr;
ZVON_FILE_CLOSECALLBACK UserFile::gCloseCallback = nullptr;
ZVON_FILE_READCALLBACK UserFile::gReadCallback = nullptr;
ZVON_FILE_SEEKCALLBACK UserFile::gSeekCallback = nullptr;

void UserFile::setUserCallbacks(ZVON_FILE_OPENCALLBACK open, ZVON_FILE_CLOSECALLBACK close,
                                ZVON_FILE_READCALLBACK read, ZVON_FILE_SEEKCALLBACK seek)
{
    bool all = open && close && read && seek;
    m_pfnOpen = all ? open : nullptr;
    m_pfnClose = all ? close : nullptr;
    m_pfnRead = all ? read : nullptr;
    m_pfnSeek = all ? seek : nullptr;
}

ZVON_RESULT UserFile::reallyOpen(const void* name, unsigned int* deviceLength)
{
    ZVON_FILE_OPENCALLBACK open = m_pfnOpen ? m_pfnOpen : gOpenCallback;
    *deviceLength = 0;
    if (!open) {
        return ZVON_OK;
    }
    unsigned int size = 0;
    // The second argument tells the callback whether the name is wide text; the cast to char
    // leaves the bytes as they are.
    ZVON_RESULT result = open(static_cast<const char*>(name), (getFlags() & kFlagWideName) ? 1 : 0,
                              &size, &m_pHandle, &m_pUserData);
    if (result == ZVON_OK) {
        *deviceLength = size;
    }
    // A failed open may leave the handle unset: only what opened is closed.
    m_bOpened = result == ZVON_OK;
    return result;
}

ZVON_RESULT UserFile::reallyClose()
{
    ZVON_FILE_CLOSECALLBACK close = m_pfnClose ? m_pfnClose : gCloseCallback;
    // The close callback's result is not used, and clearing the flag afterwards keeps a second
    // close from calling it again.
    if (close && m_bOpened) {
        close(m_pHandle, m_pUserData);
    }
    m_bOpened = false;
    return ZVON_OK;
}

ZVON_RESULT UserFile::reallyRead(void* buffer, unsigned int bytes, unsigned int* bytesRead)
{
    *bytesRead = 0;
    ZVON_FILE_READCALLBACK read = m_pfnRead ? m_pfnRead : gReadCallback;
    // Without a read callback the count stays 0 and the buffer is left untouched.
    if (!read) {
        return ZVON_OK;
    }
    ZVON_RESULT result = read(m_pHandle, buffer, bytes, bytesRead, m_pUserData);
    if (*bytesRead > bytes) {
        *bytesRead = bytes;  // a callback that claims more than it was given room for
    }
    return result;
}

ZVON_RESULT UserFile::reallySeek(unsigned int offset)
{
    ZVON_FILE_SEEKCALLBACK seek = m_pfnSeek ? m_pfnSeek : gSeekCallback;
    return seek ? seek(m_pHandle, offset, m_pUserData) : ZVON_OK;
}

} // namespace ZVON
