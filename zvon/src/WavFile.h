// The WAV file the writing outputs produce: a 68-byte header (an extensible-size format block)
// and the mixed samples, with the sizes patched in when the file is finished.
#pragma once

#include "ZvonTypes.h"

#include <atomic>
#include <cstdint>
#include <cstdio>

namespace ZVON {

// The header as stored: every number little-endian.
struct WavFileHeader {
    static constexpr int kSize = 68;
    static constexpr uint16_t kTagPCM = 1;
    static constexpr uint16_t kTagFloat = 3;
    static constexpr uint16_t kTagExtensible = 0xFFFE;

    uint16_t m_nFormatTag = kTagPCM;
    uint16_t m_nChannels = 0;
    uint32_t m_nRate = 0;          // Hz
    uint16_t m_nBits = 0;          // per sample
    uint32_t m_nDataBytes = 0;

    // Tag by format: integer PCM 1; float 3 with one or two channels, else extensible.
    static WavFileHeader forFormat(ZVON_SOUND_FORMAT format, int channels, int rate, int bits);
    void encode(uint8_t out[kSize]) const;
    // false when the bytes are no header of this shape (for tests and tools).
    static bool decode(const uint8_t in[kSize], WavFileHeader* header);
};

class WavFile {
public:
    static constexpr const char* kDefaultName = "zvonoutput.wav";
    static constexpr int kMaxName = 256;

    WavFile() = default;
    ~WavFile() { close(); }
    WavFile(const WavFile&) = delete;
    WavFile& operator=(const WavFile&) = delete;

    // Remembers the name (null or empty: the default; at most 255 characters kept) and format.
    // With append, open() goes on after the samples of a file already there that holds this
    // format (several systems of one run writing one file in turn).
    void setUp(const char* name, ZVON_SOUND_FORMAT format, int channels, int rate, bool append = false);
    // Opens the file for writing and writes a header with no data (or, appending to a file of the
    // same format, keeps its samples and writes after them). ZVON_ERR_FILE_NOT_FOUND when it
    // cannot be created.
    ZVON_RESULT open();
    // Appends bytes and counts them. Every write goes to the file at once (unbuffered), so a
    // full disk is met here: ZVON_ERR_FILE_BAD, said once with the reason, and from then on
    // nothing more is written (the file would have a hole). Past what the header's 32-bit sizes
    // can say, likewise.
    ZVON_RESULT write(const void* data, unsigned int bytes);
    // Patches the sizes into the header; ZVON_ERR_INVALID_PARAM when no file is open,
    // ZVON_ERR_FILE_BAD when it cannot be written.
    ZVON_RESULT writeHeader();
    // Final header, then closes: ZVON_ERR_FILE_BAD when either fails (the file is then not
    // whole). ZVON_OK when not open.
    ZVON_RESULT close();
    // Whether the file at name is whole as these writers leave it: a header of this shape whose
    // sizes agree with the file's length. Its data size in *dataBytes.
    static bool isWhole(const char* name, uint32_t* dataBytes = nullptr);

    bool isOpen() const { return m_pFile != nullptr; }
    // A write, header or close of this file failed since it was opened.
    bool hasFailed() const { return m_bFailed; }
    std::FILE* getHandle() const { return m_pFile; }
    // Safe to read from any thread while another writes.
    uint32_t getDataBytes() const { return m_nWritten.load(std::memory_order_relaxed); }
    const char* getName() const { return m_sName; }
    int getBits() const { return m_oHeader.m_nBits; }

private:
    // Opens a file of this format for writing after its samples; false when there is none.
    bool reopenForAppend();
    // Marks the file failed and says why, once.
    void fail(const char* what, int error);

    char m_sName[kMaxName] = {};
    WavFileHeader m_oHeader;
    std::FILE* m_pFile = nullptr;  // owned
    bool m_bFailed = false;  // a write failed: nothing more is written
    bool m_bAppend = false;
    std::atomic<uint32_t> m_nWritten{0};  // the header's data size, for readers on other threads
};

} // namespace ZVON
