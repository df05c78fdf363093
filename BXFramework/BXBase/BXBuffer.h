// The byte buffer every saved record is written with and read from: little-endian ints, bools as
// ints, rectangles as four ints and NUL-terminated strings, with nothing of the buffer's own between.
#pragma once

#include "BXRect.h"

#include <cstdint>
#include <memory>

class BXString;

class BXBuffer {
public:
    // An empty 2048-byte block for writing.
    BXBuffer();
    // Takes ownership of nSize bytes for reading. Null bytes make an empty buffer for writing.
    BXBuffer(std::unique_ptr<uint8_t[]> pBytes, int nSize);
    // A reading buffer over a copy of the bytes.
    static BXBuffer copyOf(const void* pBytes, int nSize);

    BXBuffer(const BXBuffer&) = delete;
    BXBuffer& operator=(const BXBuffer&) = delete;
    BXBuffer(BXBuffer&& other) noexcept;
    BXBuffer& operator=(BXBuffer&& other) noexcept;
    virtual ~BXBuffer();

    // Grows the block in steps of 1024 bytes to hold at least nNeeded bytes.
    void expand(int nNeeded);

    bool writeBytes(const void* pBytes, int nCount);
    bool writeInt(int nValue);
    bool writeBool(bool bValue);
    bool writeRect(const BXRect& rect);
    // The text's bytes and its NUL; null writes an empty text.
    bool writeString(const char* pText);

    // Every read either succeeds whole or fails without touching its output or the cursor:
    // a damaged record can never make the reader run past the valid bytes. A failed read also
    // marks the buffer as failed, so a reader may check once at the end of a record.
    bool readBytes(void* pOut, int nCount);
    bool readInt(int& nOut);
    bool readBool(bool& bOut);
    bool readRect(BXRect& rectOut);
    // The bytes from the cursor up to the next 0 byte, which must lie within the valid data.
    bool readString(BXString& out);

    // Reads the item into the value when bReading is set, else writes the value at the end.
    bool persist(int& nValue, bool bReading);
    bool persist(bool& bValue, bool bReading);
    bool persist(BXRect& rect, bool bReading);
    bool persist(BXString& text, bool bReading);
    // A record's version word: written as nVersion, or read; false only when reading and the
    // buffer has failed or the word read is another version.
    bool persistVersion(int nVersion, bool bReading);

    const uint8_t* getData() const { return m_pData.get(); }
    int getSize() const { return m_nSize; }
    int getCapacity() const { return m_nCapacity; }
    int getReadPos() const { return m_nRead; }
    int getRemaining() const { return m_nSize - m_nRead; }
    // True once any read has failed.
    bool isFailed() const { return m_bFailed; }
    // Hands the block to the caller (the valid bytes are the first getSize()); the buffer is
    // left empty.
    std::unique_ptr<uint8_t[]> release();

private:
    bool fail();

    std::unique_ptr<uint8_t[]> m_pData; // owned block of m_nCapacity bytes
    int m_nCapacity;                    // bytes allocated
    int m_nSize;                        // bytes of valid data, 0..m_nCapacity
    int m_nRead;                        // read cursor, 0..m_nSize
    bool m_bFailed = false;             // a read ran out of data or found no string end
};
