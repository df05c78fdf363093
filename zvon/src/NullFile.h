// A file without data, for user sounds whose samples the caller produces: reads count bytes as
// delivered without writing any.
#pragma once

#include "File.h"

namespace ZVON {

class NullFile : public File {
public:
    // Unbuffered: there is nothing to buffer, and reads are shortened to the visible length.
    NullFile()
    {
        init(0, 0);
        setDeviceType(kDeviceUser);
    }

protected:
    ZVON_RESULT reallyOpen(const void* name, unsigned int* deviceLength) override;
    ZVON_RESULT reallyClose() override { return ZVON_OK; }
    ZVON_RESULT reallyRead(void* buffer, unsigned int bytes, unsigned int* bytesRead) override;
    ZVON_RESULT reallySeek(unsigned int offset) override;

private:
    unsigned int m_nPosition = 0;  // 0..visible length
};

} // namespace ZVON
