// A file over a block of the caller's memory (borrowed; it must outlive the file).
#pragma once

#include "File.h"

namespace ZVON {

class MemoryFile : public File {
public:
    // Unbuffered: reads copy straight from the block.
    MemoryFile()
    {
        init(0, 0);
        setDeviceType(kDeviceMemory);
        clearFlag(kFlagKeepName);
    }
    // The block's address, for sounds that play straight from it.
    const unsigned char* getMemory() const { return m_pMemory; }

protected:
    // name is the memory block; its length is the length given to open (never 0).
    ZVON_RESULT reallyOpen(const void* name, unsigned int* deviceLength) override;
    ZVON_RESULT reallyClose() override { return ZVON_OK; }
    ZVON_RESULT reallyRead(void* buffer, unsigned int bytes, unsigned int* bytesRead) override;
    ZVON_RESULT reallySeek(unsigned int offset) override;

private:
    const unsigned char* m_pMemory = nullptr;  // borrowed
    unsigned int m_nSize = 0;                  // bytes of the block
    unsigned int m_nPosition = 0;              // 0..m_nSize
};

} // namespace ZVON
