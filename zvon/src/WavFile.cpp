// WAV header layout and the writer shared by the real-time and non-real-time file outputs.
#include "WavFile.h"

#include "ByteOrder.h"
#include "SampleFormat.h"
#include "ZvonOS.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace ZVON {

namespace {

// The IEEE float sub-format identifier of an extensible format block.
constexpr uint8_t kSubtypeFloat[16] = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                       0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
// The RIFF size leaves out its own first 8 bytes, so it is 68 - 8 = 60 plus the data: 1000 bytes
// of samples give 1060.
constexpr uint32_t kHeaderAfterRiffSize = WavFileHeader::kSize - 8;

} // namespace

// The data size stays 0, so the header describes an empty file until the writer has counted
// samples.
WavFileHeader WavFileHeader::forFormat(ZVON_SOUND_FORMAT format, int channels, int rate, int bits)
{
    WavFileHeader h;
    if (format == ZVON_SOUND_FORMAT_PCMFLOAT) {
        h.m_nFormatTag = channels > 2 ? kTagExtensible : kTagFloat;
    }
    h.m_nChannels = uint16_t(channels);
    h.m_nRate = uint32_t(rate);
    h.m_nBits = uint16_t(bits);
    return h;
}

void WavFileHeader::encode(uint8_t out[kSize]) const
{
    // Clears the fields that only an extensible header fills, so that no stray stack bytes reach
    // the file.
    std::memset(out, 0, kSize);
    const bool extensible = m_nFormatTag == kTagExtensible;
    std::memcpy(out + 0, "RIFF", 4);
    put32(out + 4, m_nDataBytes + kHeaderAfterRiffSize);
    std::memcpy(out + 8, "WAVE", 4);
    std::memcpy(out + 12, "fmt ", 4);
    // The format block is 40 bytes for every tag, covering offsets 20 to 59. The data therefore
    // starts at 68 in each file, and the header can be rewritten in place.
    put32(out + 16, 40);
    put16(out + 20, m_nFormatTag);
    put16(out + 22, m_nChannels);
    put32(out + 24, m_nRate);
    // Bytes per second, then bytes per frame: 48000 Hz with 2 channels of 16 bits gives 192000 and
    // 4.
    put32(out + 28, m_nRate * m_nChannels * m_nBits / 8);
    put16(out + 32, uint16_t(m_nChannels * m_nBits / 8));
    put16(out + 34, m_nBits);
    // The extension is 22 bytes long: 2 for the valid bits, 4 for the channel mask and 16 for the
    // sub-format, which ends at offset 60.
    put16(out + 36, extensible ? 22 : 0);
    put16(out + 38, extensible ? m_nBits : 0);
    put32(out + 40, 0);
    if (extensible) {
        std::memcpy(out + 44, kSubtypeFloat, 16);
    }
    std::memcpy(out + 60, "data", 4);
    put32(out + 64, m_nDataBytes);
}

// Accepts only the fixed layout that encode writes; a WAV file with a 16-byte format block is
// refused. The fields are filled before the last size check, so the header may have changed even
// when the result is false.
bool WavFileHeader::decode(const uint8_t in[kSize], WavFileHeader* header)
{
    if (!header || std::memcmp(in, "RIFF", 4) != 0 || std::memcmp(in + 8, "WAVE", 4) != 0 ||
        std::memcmp(in + 12, "fmt ", 4) != 0 || le32(in + 16) != 40 || std::memcmp(in + 60, "data", 4) != 0) {
        return false;
    }
    header->m_nFormatTag = le16(in + 20);
    header->m_nChannels = le16(in + 22);
    header->m_nRate = le32(in + 24);
    header->m_nBits = le16(in + 34);
    header->m_nDataBytes = le32(in + 64);
    return le32(in + 4) == header->m_nDataBytes + kHeaderAfterRiffSize;
}

// Call this while no file is open: it replaces the whole header, data count included, and close
// would write the new one over the old file's.
void WavFile::setUp(const char* name, ZVON_SOUND_FORMAT format, int channels, int rate, bool append)
{
    m_bAppend = append;
    const char* chosen = (name && name[0]) ? name : kDefaultName;
    std::strncpy(m_sName, chosen, kMaxName - 1);
    m_sName[kMaxName - 1] = '\0';
    int bits = 0;
    SampleFormat::getBitsFromFormat(format, &bits);
    m_oHeader = WavFileHeader::forFormat(format, channels, rate, bits);
}

ZVON_RESULT WavFile::setUpForInit(const void* extra, ZVON_INITFLAGS flags, ZVON_SOUND_FORMAT format, int channels,
                                  int rate)
{
    const bool append = (flags & ZVON_INIT_WAVWRITER_APPEND) != 0;
    if ((flags & ZVON_INIT_WAVWRITER_DESCRIPTOR) == 0) {
        setUp(static_cast<const char*>(extra), format, channels, rate, append);
        // Drops a descriptor left from an earlier init, which open would otherwise prefer to the
        // name.
        setDescriptor(-1);
        return ZVON_OK;
    }
    const auto* target = static_cast<const ZVON_WAVWRITER_TARGET*>(extra);
    // Returns before anything but local values has changed, so an earlier setup stays in force.
    if (!target || target->descriptor < 0) {
        return ZVON_ERR_INVALID_PARAM;
    }
    char number[32];
    std::snprintf(number, sizeof number, "descriptor %d", target->descriptor);
    setUp(target->name && target->name[0] ? target->name : number, format, channels, rate, append);
    setDescriptor(target->descriptor);
    return ZVON_OK;
}

// Takes over the data size already in the file, so that the next samples land right behind the old
// ones: with 1000 bytes counted there, put writes at 68 + 1000 = 1068. The format must match
// exactly, because one header describes all the samples.
bool WavFile::continueThere()
{
    uint8_t bytes[WavFileHeader::kSize];
    unsigned int read = 0;
    WavFileHeader there;
    // Written after the samples the header counts: bytes beyond them (a writer that could not
    // finish its header) stay, and the file is then not whole.
    if (ZVON_OS_OutFile_ReadAt(m_nFd, 0, bytes, sizeof bytes, &read) != 0 || read != sizeof bytes ||
        !WavFileHeader::decode(bytes, &there) || there.m_nFormatTag != m_oHeader.m_nFormatTag ||
        there.m_nChannels != m_oHeader.m_nChannels || there.m_nRate != m_oHeader.m_nRate ||
        there.m_nBits != m_oHeader.m_nBits) {
        return false;
    }
    m_oHeader.m_nDataBytes = there.m_nDataBytes;
    m_nWritten.store(there.m_nDataBytes, std::memory_order_relaxed);
    return true;
}

// Finishes any file still open, obtains a descriptor, then either continues the existing samples
// or starts afresh with an empty file and a zero-size header. If emptying the file or writing the
// header fails, the descriptor stays set, and close is still needed to give it up.
ZVON_RESULT WavFile::open()
{
    close();
    m_bFailed = false;
    int error = 0;
    if (m_nGiven >= 0) {
        m_nFd = m_nGiven;
        m_bOwned = false;
        error = ZVON_OS_OutFile_IsRegular(m_nFd, &m_bRegular);
    } else {
        error = ZVON_OS_OutFile_Open(m_sName, m_bAppend, &m_nFd);
        m_bOwned = error == 0;
        m_bRegular = true;
    }
    if (error == ZVON_OS_NOT_REGULAR) {
        ZVON_OS_Log("audio: \"%s\" is not a regular file; it is left as it was", m_sName);
    } else if (error != 0) {
        ZVON_OS_Log("audio: cannot create \"%s\": %s", m_sName, ZVON_OS_OutFile_ErrorText(error));
    }
    if (error != 0) {
        // Forgets a refused descriptor of the caller without closing it, and makes later writes
        // report that no file is open.
        m_nFd = -1;
        m_bOwned = false;
        return ZVON_ERR_FILE_NOT_FOUND;
    }
    // A device is never read: a terminal would wait there for a line nobody types.
    if (m_bRegular && m_bAppend && continueThere()) {
        return ZVON_OK;
    }
    // Old content has to go first; a longer earlier file would otherwise leave its bytes behind
    // the new samples, and the length would not match the header.
    if (m_bRegular && (error = ZVON_OS_OutFile_Truncate(m_nFd, 0)) != 0) {
        fail("empty", error);
        return ZVON_ERR_FILE_BAD;
    }
    m_oHeader.m_nDataBytes = 0;
    m_nWritten.store(0, std::memory_order_relaxed);
    uint8_t bytes[WavFileHeader::kSize];
    m_oHeader.encode(bytes);
    unsigned int written = 0;
    error = m_bRegular ? ZVON_OS_OutFile_WriteAt(m_nFd, 0, bytes, sizeof bytes, &written)
                       : ZVON_OS_OutFile_Write(m_nFd, bytes, sizeof bytes, &written);
    if (error != 0) {
        fail("write the header of", error);
        return ZVON_ERR_FILE_BAD;
    }
    return ZVON_OK;
}

void WavFile::fail(const char* what, int error)
{
    // Only the first failure since open is logged; later ones add no further message.
    if (!m_bFailed) {
        ZVON_OS_Log("audio: cannot %s \"%s\": %s", what, m_sName, ZVON_OS_OutFile_ErrorText(error));
    }
    m_bFailed = true;
}

// A regular file is written at an offset worked out from the bytes counted so far, in 64 bits
// because header plus data can pass the 32-bit range. The caller adds the written count to the
// data size, which moves the next offset on.
int WavFile::put(const void* data, unsigned int bytes, unsigned int* written)
{
    return m_bRegular ? ZVON_OS_OutFile_WriteAt(m_nFd, uint64_t(WavFileHeader::kSize) + m_oHeader.m_nDataBytes, data,
                                                bytes, written)
                      : ZVON_OS_OutFile_Write(m_nFd, data, bytes, written);
}

ZVON_RESULT WavFile::write(const void* data, unsigned int bytes)
{
    if (m_nFd < 0) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (m_bFailed) {
        return ZVON_ERR_FILE_BAD;
    }
    // The sum is made in 64 bits so that it cannot wrap. The limit is UINT32_MAX - 60 = 4294967235
    // data bytes, and a block that would pass it is refused whole, not cut.
    if (uint64_t(m_oHeader.m_nDataBytes) + bytes > uint64_t(UINT32_MAX - kHeaderAfterRiffSize)) {
        ZVON_OS_Log("audio: \"%s\" is full; further output is not written", m_sName);
        m_bFailed = true;
        return ZVON_ERR_FILE_BAD;
    }
    int error = 0;
    if (m_oHeader.m_nBits == 8) {
        // The mixer's 8-bit samples are signed; 8-bit WAV data is unsigned with silence at 128.
        // Converted through a small buffer on the stack: this runs on the mixer thread.
        const auto* in = static_cast<const uint8_t*>(data);
        uint8_t chunk[1024];
        for (unsigned int done = 0; done < bytes && error == 0;) {
            // Works through the block in pieces of at most 1024 bytes: 2500 bytes go out as 1024,
            // 1024 and 452.
            const unsigned int n = std::min(unsigned(sizeof chunk), bytes - done);
            for (unsigned int i = 0; i < n; ++i) {
                // Flipping the top bit adds 128 to a signed sample: -128 becomes 0, 0 becomes 128
                // and 127 becomes 255.
                chunk[i] = uint8_t(in[done + i] ^ 0x80);
            }
            unsigned int written = 0;
            error = put(chunk, n, &written);
            // Counts what was really written, even when the call failed, so the header covers just
            // the bytes that reached the file.
            m_oHeader.m_nDataBytes += written;
            done += n;
        }
    } else {
        unsigned int written = 0;
        error = put(data, bytes, &written);
        m_oHeader.m_nDataBytes += written;
    }
    // Relaxed order is enough, since readers take this as a plain count and no other data depends
    // on it.
    m_nWritten.store(m_oHeader.m_nDataBytes, std::memory_order_relaxed);
    if (error != 0) {
        fail("write", error);
        return ZVON_ERR_FILE_BAD;
    }
    return ZVON_OK;
}

// Can be called between writes to bring the sizes in the file up to date, since samples go to
// their own offsets and are not disturbed. A failure here marks the file failed, and that stops
// further writes too.
ZVON_RESULT WavFile::writeHeader()
{
    if (m_nFd < 0) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (!m_bRegular) {
        return ZVON_OK;  // a device goes on; nothing already written can be changed
    }
    uint8_t bytes[WavFileHeader::kSize];
    m_oHeader.encode(bytes);
    unsigned int written = 0;
    const int error = ZVON_OS_OutFile_WriteAt(m_nFd, 0, bytes, sizeof bytes, &written);
    if (error != 0) {
        fail("write the header of", error);
        return ZVON_ERR_FILE_BAD;
    }
    return ZVON_OK;
}

ZVON_RESULT WavFile::close()
{
    if (m_nFd < 0) {
        return ZVON_OK;
    }
    // The header needs the descriptor, so it is written before the close. This is tried even after
    // a failed write, so that the sizes match the samples that were stored.
    ZVON_RESULT r = writeHeader();
    if (m_bOwned) {
        const int error = ZVON_OS_OutFile_Close(m_nFd);
        if (error != 0) {
            fail("close", error);
            r = ZVON_ERR_FILE_BAD;
        }
    }
    m_nFd = -1;
    m_bOwned = false;
    // An error from earlier in the file's life is reported here as well, so a caller that checks
    // only close still learns of it.
    return m_bFailed ? ZVON_ERR_FILE_BAD : r;
}

bool WavFile::isWhole(const char* name, uint32_t* dataBytes)
{
    void* file = nullptr;
    unsigned int length = 0;
    if (!name || ZVON_OS_File_Open(name, "rb", false, &length, &file) != ZVON_OK) {
        return false;
    }
    uint8_t bytes[WavFileHeader::kSize];
    unsigned int read = 0;
    WavFileHeader header;
    const ZVON_RESULT r = ZVON_OS_File_Read(file, bytes, sizeof bytes, &read);
    ZVON_OS_File_Close(file);
    // An end-of-file result is accepted because the byte count is checked separately. A header
    // that says 1000 data bytes needs a length of exactly 1068; shorter and longer files are both
    // refused.
    const bool sized = (r == ZVON_OK || r == ZVON_ERR_FILE_END) && read == sizeof bytes &&
                       WavFileHeader::decode(bytes, &header) &&
                       uint64_t(length) == uint64_t(WavFileHeader::kSize) + header.m_nDataBytes;
    if (sized && dataBytes) {
        *dataBytes = header.m_nDataBytes;
    }
    return sized;
}

bool WavFile::isWhole(int fd, uint32_t* dataBytes)
{
    bool regular = false;
    uint8_t bytes[WavFileHeader::kSize];
    unsigned int read = 0;
    uint64_t size = 0;
    WavFileHeader header;
    // The order matters: the regular-file check comes first, so that a device is not read, and the
    // header is decoded only once all 68 bytes are there. When any step fails, *dataBytes is left
    // as it was.
    const bool sized = ZVON_OS_OutFile_IsRegular(fd, &regular) == 0 && regular &&
                       ZVON_OS_OutFile_ReadAt(fd, 0, bytes, sizeof bytes, &read) == 0 && read == sizeof bytes &&
                       WavFileHeader::decode(bytes, &header) && ZVON_OS_OutFile_Size(fd, &size) == 0 &&
                       size == uint64_t(WavFileHeader::kSize) + header.m_nDataBytes;
    if (sized && dataBytes) {
        *dataBytes = header.m_nDataBytes;
    }
    return sized;
}

} // namespace ZVON
