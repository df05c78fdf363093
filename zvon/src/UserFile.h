// A file read through the caller's four callbacks (its own, else the library-wide ones).
#pragma once

#include "File.h"

namespace ZVON {

class UserFile : public File {
public:
    // Library-wide callbacks, used by files without their own (File::gUsesUserCallbacks).
    static ZVON_FILE_OPENCALLBACK gOpenCallback;
    static ZVON_FILE_CLOSECALLBACK gCloseCallback;
    static ZVON_FILE_READCALLBACK gReadCallback;
    static ZVON_FILE_SEEKCALLBACK gSeekCallback;

    UserFile() { setDeviceType(kDeviceUser); }

    // All four or none: with any of them null, all four are cleared.
    void setUserCallbacks(ZVON_FILE_OPENCALLBACK open, ZVON_FILE_CLOSECALLBACK close,
                          ZVON_FILE_READCALLBACK read, ZVON_FILE_SEEKCALLBACK seek);
    bool hasOwnCallbacks() const { return m_pfnOpen != nullptr; }

protected:
    ZVON_RESULT reallyOpen(const void* name, unsigned int* deviceLength) override;
    ZVON_RESULT reallyClose() override;
    ZVON_RESULT reallyRead(void* buffer, unsigned int bytes, unsigned int* bytesRead) override;
    ZVON_RESULT reallySeek(unsigned int offset) override;

private:
    ZVON_FILE_OPENCALLBACK m_pfnOpen = nullptr;
    ZVON_FILE_CLOSECALLBACK m_pfnClose = nullptr;
    ZVON_FILE_READCALLBACK m_pfnRead = nullptr;
    ZVON_FILE_SEEKCALLBACK m_pfnSeek = nullptr;
    void* m_pHandle = nullptr;    // the caller's, from its open callback
    void* m_pUserData = nullptr;  // the caller's, from its open callback
    bool m_bOpened = false;       // the open callback succeeded: the close callback is owed
};

} // namespace ZVON
