// BXBuffer: writing and bounds-checked reading of the saved-data encoding.
#include "BXBuffer.h"

#include "BXAssert.h"
#include "BXString.h"

#include <cstring>

namespace {
// Appends values to the end of a growing block and reads them back through a separate cursor. The
// bytes carry no type marks, so a reader must ask for the same items in the same order as they
// were written. The persist functions help with this: one sequence of calls writes a record or
// reads it, depending on bReading. A failed read leaves the cursor in place and sets m_bFailed,
// which later successful reads do not clear.
constexpr int WRITE_BLOCK = 2048;
constexpr int GROW_STEP = 1024;
} // namespace

BXBuffer::BXBuffer()
    : m_pData(std::make_unique<uint8_t[]>(WRITE_BLOCK)), m_nCapacity(WRITE_BLOCK), m_nSize(0), m_nRead(0)
{
}

BXBuffer::BXBuffer(std::unique_ptr<uint8_t[]> pBytes, int nSize)
    : m_nCapacity(0), m_nSize(0), m_nRead(0)
{
    // A null block makes nSize irrelevant: the buffer starts empty, with room for writing.
    if (pBytes == nullptr) {
        m_pData = std::make_unique<uint8_t[]>(WRITE_BLOCK);
        m_nCapacity = WRITE_BLOCK;
        return;
    }
    BX_ASSERT(nSize >= 0);
    m_pData = std::move(pBytes);
    m_nCapacity = nSize;
    m_nSize = nSize;
}

BXBuffer BXBuffer::copyOf(const void* pBytes, int nSize)
{
    if (nSize < 0)
        nSize = 0;
    // The extra byte keeps the allocation from being empty when nSize is 0. It is counted in
    // neither the size nor the capacity.
    auto pCopy = std::make_unique<uint8_t[]>(static_cast<size_t>(nSize) + 1);
    if (nSize > 0 && pBytes != nullptr)
        std::memcpy(pCopy.get(), pBytes, static_cast<size_t>(nSize));
    return BXBuffer(std::move(pCopy), pBytes != nullptr ? nSize : 0);
}

BXBuffer::BXBuffer(BXBuffer&& other) noexcept
    : m_pData(std::move(other.m_pData)), m_nCapacity(other.m_nCapacity), m_nSize(other.m_nSize),
      m_nRead(other.m_nRead), m_bFailed(other.m_bFailed)
{
    // The move leaves a null block, and zero counts match it, so a later write to the moved-from
    // buffer allocates afresh.
    other.m_nCapacity = other.m_nSize = other.m_nRead = 0;
}

BXBuffer& BXBuffer::operator=(BXBuffer&& other) noexcept
{
    if (this != &other) {
        m_pData = std::move(other.m_pData);
        m_nCapacity = other.m_nCapacity;
        m_nSize = other.m_nSize;
        m_nRead = other.m_nRead;
        m_bFailed = other.m_bFailed;
        other.m_nCapacity = other.m_nSize = other.m_nRead = 0;
    }
    return *this;
}

BXBuffer::~BXBuffer() = default;

std::unique_ptr<uint8_t[]> BXBuffer::release()
{
    m_nCapacity = m_nSize = m_nRead = 0;
    return std::move(m_pData);
}

void BXBuffer::expand(int nNeeded)
{
    if (m_nCapacity >= nNeeded)
        return;
    int nCapacity = m_nCapacity;
    // From a capacity of 2048, a need of 3100 passes 3072 and stops at 4096.
    while (nCapacity < nNeeded)
        nCapacity += GROW_STEP;
    auto pData = std::make_unique<uint8_t[]>(static_cast<size_t>(nCapacity));
    if (m_nSize > 0)
        std::memcpy(pData.get(), m_pData.get(), static_cast<size_t>(m_nSize));
    // The old block is freed here, so a pointer taken earlier from getData() is no longer valid.
    m_pData = std::move(pData);
    m_nCapacity = nCapacity;
}

bool BXBuffer::writeBytes(const void* pBytes, int nCount)
{
    // The margin below the largest int keeps both the new size and the rounding up in expand from
    // overflowing.
    BX_ASSERT(nCount >= 0 && nCount <= 0x7FFFFFFF - 2 * GROW_STEP - m_nSize);
    if (nCount == 0)
        return true;
    expand(m_nSize + nCount);
    std::memcpy(m_pData.get() + m_nSize, pBytes, static_cast<size_t>(nCount));
    m_nSize += nCount;
    return true;
}

bool BXBuffer::writeInt(int nValue)
{
    uint32_t nBits = static_cast<uint32_t>(nValue);
    // Shifting fixes the byte order whatever the machine's own: 258 is stored as 2, 1, 0, 0.
    uint8_t bytes[4] = {static_cast<uint8_t>(nBits), static_cast<uint8_t>(nBits >> 8),
                        static_cast<uint8_t>(nBits >> 16), static_cast<uint8_t>(nBits >> 24)};
    return writeBytes(bytes, 4);
}

bool BXBuffer::writeBool(bool bValue)
{
    return writeInt(bValue ? 1 : 0);
}

bool BXBuffer::writeRect(const BXRect& rect)
{
    return writeInt(rect.m_nX) && writeInt(rect.m_nY) && writeInt(rect.m_nWidth) && writeInt(rect.m_nHeight);
}

bool BXBuffer::writeString(const char* pText)
{
    if (pText == nullptr)
        pText = "";
    size_t nLength = std::strlen(pText);
    BX_ASSERT(nLength < 0x7FFF0000u);
    return writeBytes(pText, static_cast<int>(nLength) + 1);
}

bool BXBuffer::fail()
{
    m_bFailed = true;
    return false;
}

bool BXBuffer::readBytes(void* pOut, int nCount)
{
    // Comparing with what remains, rather than adding nCount to the cursor, cannot overflow for a
    // huge count.
    if (nCount < 0 || nCount > m_nSize - m_nRead)
        return fail();
    if (nCount > 0)
        std::memcpy(pOut, m_pData.get() + m_nRead, static_cast<size_t>(nCount));
    m_nRead += nCount;
    return true;
}

bool BXBuffer::readInt(int& nOut)
{
    uint8_t bytes[4];
    if (!readBytes(bytes, 4))
        return false;
    uint32_t nBits = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                     (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    nOut = static_cast<int>(nBits);
    return true;
}

bool BXBuffer::readBool(bool& bOut)
{
    int nValue;
    if (!readInt(nValue))
        return false;
    bOut = nValue != 0;
    return true;
}

bool BXBuffer::readRect(BXRect& rectOut)
{
    // Checking all 16 bytes first means none of the four reads below can fail halfway and leave
    // the cursor inside the rectangle.
    if (m_nSize - m_nRead < 16)
        return fail();
    BXRect rect;
    readInt(rect.m_nX);
    readInt(rect.m_nY);
    readInt(rect.m_nWidth);
    readInt(rect.m_nHeight);
    rectOut = rect;
    return true;
}

bool BXBuffer::readString(BXString& out)
{
    if (m_nSize - m_nRead <= 0)
        return fail();
    const uint8_t* pStart = m_pData.get() + m_nRead;
    // The search stops at the end of the valid data, so set() is reached only when a terminator
    // lies within it.
    const void* pEnd = std::memchr(pStart, 0, static_cast<size_t>(m_nSize - m_nRead));
    if (pEnd == nullptr)
        return fail();
    int nLength = static_cast<int>(static_cast<const uint8_t*>(pEnd) - pStart);
    out.set(reinterpret_cast<const char*>(pStart));
    m_nRead += nLength + 1;
    return true;
}

bool BXBuffer::persist(int& nValue, bool bReading)
{
    return bReading ? readInt(nValue) : writeInt(nValue);
}

bool BXBuffer::persistVersion(int nVersion, bool bReading)
{
    int nRead = nVersion;
    persist(nRead, bReading);
    // A failed read leaves nRead equal to nVersion, which would pass for a match, so m_bFailed is
    // tested as well. An earlier failure in the same buffer also gives false.
    return !bReading || (!m_bFailed && nRead == nVersion);
}

bool BXBuffer::persist(bool& bValue, bool bReading)
{
    return bReading ? readBool(bValue) : writeBool(bValue);
}

bool BXBuffer::persist(BXRect& rect, bool bReading)
{
    return bReading ? readRect(rect) : writeRect(rect);
}

bool BXBuffer::persist(BXString& text, bool bReading)
{
    return bReading ? readString(text) : writeString(text.getText());
}
