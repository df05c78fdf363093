// A file on disk, read through the platform layer's stdio files.
#pragma once

#include "File.h"

namespace ZVON {

class DiskFile : public File {
public:
    DiskFile() { setDeviceType(kDeviceDisk); }

protected:
    ZVON_RESULT reallyOpen(const void* name, unsigned int* deviceLength) override;
    ZVON_RESULT reallyClose() override;
    ZVON_RESULT reallyRead(void* buffer, unsigned int bytes, unsigned int* bytesRead) override;
    ZVON_RESULT reallySeek(unsigned int offset) override;
    ZVON_RESULT reallyCancel() override;

private:
    void* m_pHandle = nullptr;  // owned stdio handle from ZVON_OS_File_Open
};

} // namespace ZVON
