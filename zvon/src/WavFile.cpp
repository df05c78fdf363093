// WAV header layout and the writer shared by the real-time and non-real-time file outputs.
#include "WavFile.h"

#include "ByteOrder.h"
#include "SampleFormat.h"
#include "ZvonOS.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ZVON {

namespace {

// The IEEE float sub-format identifier of an extensible format block.
constexpr uint8_t kSubtypeFloat[16] = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                       0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr uint32_t kHeaderAfterRiffSize = WavFileHeader::kSize - 8;

} // namespace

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
    std::memset(out, 0, kSize);
    const bool extensible = m_nFormatTag == kTagExtensible;
    std::memcpy(out + 0, "RIFF", 4);
    put32(out + 4, m_nDataBytes + kHeaderAfterRiffSize);
    std::memcpy(out + 8, "WAVE", 4);
    std::memcpy(out + 12, "fmt ", 4);
    put32(out + 16, 40);
    put16(out + 20, m_nFormatTag);
    put16(out + 22, m_nChannels);
    put32(out + 24, m_nRate);
    put32(out + 28, m_nRate * m_nChannels * m_nBits / 8);
    put16(out + 32, uint16_t(m_nChannels * m_nBits / 8));
    put16(out + 34, m_nBits);
    put16(out + 36, extensible ? 22 : 0);
    put16(out + 38, extensible ? m_nBits : 0);
    put32(out + 40, 0);
    if (extensible) {
        std::memcpy(out + 44, kSubtypeFloat, 16);
    }
    std::memcpy(out + 60, "data", 4);
    put32(out + 64, m_nDataBytes);
}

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

bool WavFile::reopenForAppend()
{
    std::FILE* file = std::fopen(m_sName, "r+b");
    if (!file) {
        return false;
    }
    uint8_t bytes[WavFileHeader::kSize];
    WavFileHeader there;
    if (std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes || !WavFileHeader::decode(bytes, &there) ||
        there.m_nFormatTag != m_oHeader.m_nFormatTag || there.m_nChannels != m_oHeader.m_nChannels ||
        there.m_nRate != m_oHeader.m_nRate || there.m_nBits != m_oHeader.m_nBits ||
        std::fseek(file, long(WavFileHeader::kSize) + long(there.m_nDataBytes), SEEK_SET) != 0) {
        std::fclose(file);
        return false;
    }
    std::setvbuf(file, nullptr, _IONBF, 0);
    m_pFile = file;
    m_oHeader.m_nDataBytes = there.m_nDataBytes;
    m_nWritten.store(there.m_nDataBytes, std::memory_order_relaxed);
    m_bFailed = false;
    return true;
}

ZVON_RESULT WavFile::open()
{
    close();
    if (m_bAppend && reopenForAppend()) {
        return ZVON_OK;
    }
    m_pFile = std::fopen(m_sName, "wb");
    if (!m_pFile) {
        ZVON_OS_Log("audio: cannot create \"%s\": %s", m_sName, std::strerror(errno));
        return ZVON_ERR_FILE_NOT_FOUND;
    }
    // Unbuffered: a block that does not reach the disk is known when it is written, not at close.
    std::setvbuf(m_pFile, nullptr, _IONBF, 0);
    m_oHeader.m_nDataBytes = 0;
    m_nWritten.store(0, std::memory_order_relaxed);
    m_bFailed = false;
    return writeHeader();
}

void WavFile::fail(const char* what, int error)
{
    if (!m_bFailed) {
        ZVON_OS_Log("audio: cannot %s \"%s\": %s", what, m_sName, std::strerror(error));
    }
    m_bFailed = true;
}

ZVON_RESULT WavFile::write(const void* data, unsigned int bytes)
{
    if (!m_pFile) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (m_bFailed) {
        return ZVON_ERR_FILE_BAD;
    }
    if (uint64_t(m_oHeader.m_nDataBytes) + bytes > uint64_t(UINT32_MAX - kHeaderAfterRiffSize)) {
        ZVON_OS_Log("audio: \"%s\" is full; further output is not written", m_sName);
        m_bFailed = true;
        return ZVON_ERR_FILE_BAD;
    }
    size_t written = 0;
    if (m_oHeader.m_nBits == 8) {
        // The mixer's 8-bit samples are signed; 8-bit WAV data is unsigned with silence at 128.
        // Converted through a small buffer on the stack: this runs on the mixer thread.
        const auto* in = static_cast<const uint8_t*>(data);
        uint8_t chunk[1024];
        while (written < bytes) {
            const size_t n = std::min(sizeof chunk, size_t(bytes) - written);
            for (size_t i = 0; i < n; ++i) {
                chunk[i] = uint8_t(in[written + i] ^ 0x80);
            }
            const size_t done = std::fwrite(chunk, 1, n, m_pFile);
            written += done;
            if (done != n) {
                break;
            }
        }
    } else {
        written = std::fwrite(data, 1, bytes, m_pFile);
    }
    const int error = errno;
    m_oHeader.m_nDataBytes += uint32_t(written);
    m_nWritten.store(m_oHeader.m_nDataBytes, std::memory_order_relaxed);
    if (written != bytes) {
        fail("write", error);
        return ZVON_ERR_FILE_BAD;
    }
    return ZVON_OK;
}

ZVON_RESULT WavFile::writeHeader()
{
    if (!m_pFile) {
        return ZVON_ERR_INVALID_PARAM;
    }
    uint8_t bytes[WavFileHeader::kSize];
    m_oHeader.encode(bytes);
    const long end = std::ftell(m_pFile);
    bool ok = std::fseek(m_pFile, 0, SEEK_SET) == 0 && std::fwrite(bytes, 1, sizeof(bytes), m_pFile) == sizeof(bytes);
    if (ok && end > long(sizeof(bytes))) {
        ok = std::fseek(m_pFile, end, SEEK_SET) == 0;
    }
    if (!ok) {
        fail("write the header of", errno);
        return ZVON_ERR_FILE_BAD;
    }
    return ZVON_OK;
}

ZVON_RESULT WavFile::close()
{
    if (!m_pFile) {
        return ZVON_OK;
    }
    ZVON_RESULT r = writeHeader();
    if (std::fclose(m_pFile) != 0) {
        fail("close", errno);
        r = ZVON_ERR_FILE_BAD;
    }
    m_pFile = nullptr;
    return m_bFailed ? ZVON_ERR_FILE_BAD : r;
}

bool WavFile::isWhole(const char* name, uint32_t* dataBytes)
{
    std::FILE* file = name ? std::fopen(name, "rb") : nullptr;
    if (!file) {
        return false;
    }
    uint8_t bytes[WavFileHeader::kSize];
    WavFileHeader header;
    const bool read = std::fread(bytes, 1, sizeof bytes, file) == sizeof bytes && WavFileHeader::decode(bytes, &header);
    const bool sized = read && std::fseek(file, 0, SEEK_END) == 0 &&
                       std::ftell(file) == long(WavFileHeader::kSize) + long(header.m_nDataBytes);
    std::fclose(file);
    if (sized && dataBytes) {
        *dataBytes = header.m_nDataBytes;
    }
    return sized;
}

} // namespace ZVON
