// The WAV file the writing outputs produce: a 68-byte header (an extensible-size format block)
// and the mixed samples, with the sizes patched in when the file is finished.
#pragma once

#include "ZvonTypes.h"

#include <atomic>
#include <cstdint>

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
    // From the next open() on, writes through the caller's descriptor instead of opening the name
    // (borrowed: the caller closes it, after close()); the name is then only what messages say.
    // -1 goes back to opening the name.
    void setDescriptor(int fd) { m_nGiven = fd; }
    // setUp() and setDescriptor() from a writer's init: the extra driver data is the file's name
    // (null: the default), or with ZVON_INIT_WAVWRITER_DESCRIPTOR a ZVON_WAVWRITER_TARGET;
    // ZVON_INIT_WAVWRITER_APPEND appends. ZVON_ERR_INVALID_PARAM for a target without a descriptor.
    ZVON_RESULT setUpForInit(const void* extra, ZVON_INITFLAGS flags, ZVON_SOUND_FORMAT format, int channels,
                             int rate);
    // Opens the file for writing and writes a header with no data (or, appending to a regular
    // file of the same format, keeps its samples and writes after them). Only a regular file is
    // opened by name, at once: anything else there (a pipe, a device) is refused and left alone,
    // as is a file that cannot be made: ZVON_ERR_FILE_NOT_FOUND. A descriptor handed in is taken
    // as it is; a device's is written in sequence and never read.
    ZVON_RESULT open();
    // Appends bytes and counts them. Every write goes to the file at once (unbuffered) and never
    // waits, so a full disk, or a device that does not take the bytes at once (a terminal nobody
    // reads), is met here: ZVON_ERR_FILE_BAD, said once with the reason, and from then on
    // nothing more is written (the file would have a hole). Past what the header's 32-bit sizes
    // can say, likewise.
    ZVON_RESULT write(const void* data, unsigned int bytes);
    // Patches the sizes into the header; ZVON_ERR_INVALID_PARAM when no file is open,
    // ZVON_ERR_FILE_BAD when it cannot be written. A device keeps the header written at the open.
    ZVON_RESULT writeHeader();
    // Final header, then closes (a descriptor handed in stays open): ZVON_ERR_FILE_BAD when either
    // fails (the file is then not whole). ZVON_OK when not open.
    ZVON_RESULT close();
    // Whether the regular file at name (or behind the descriptor) is whole as these writers leave
    // it: a header of this shape whose sizes agree with the file's length. Its data size in
    // *dataBytes. Nothing but a regular file is read.
    static bool isWhole(const char* name, uint32_t* dataBytes = nullptr);
    static bool isWhole(int fd, uint32_t* dataBytes = nullptr);

    bool isOpen() const { return m_nFd >= 0; }
    // A write, header or close of this file failed since it was opened.
    bool hasFailed() const { return m_bFailed; }
    // The open file's descriptor; null when none is open.
    const int* getHandle() const { return m_nFd >= 0 ? &m_nFd : nullptr; }
    // Safe to read from any thread while another writes.
    uint32_t getDataBytes() const { return m_nWritten.load(std::memory_order_relaxed); }
    const char* getName() const { return m_sName; }
    int getBits() const { return m_oHeader.m_nBits; }

private:
    // Goes on after the samples of the open regular file when it holds this format; false when
    // it does not.
    bool continueThere();
    // Marks the file failed and says why, once.
    void fail(const char* what, int error);
    // Writes at the end of the data (a regular file) or in sequence (a device); 0 or the error.
    int put(const void* data, unsigned int bytes, unsigned int* written);

    char m_sName[kMaxName] = {};
    WavFileHeader m_oHeader;
    int m_nFd = -1;                // the open file, -1 while none
    int m_nGiven = -1;             // the caller's descriptor to write through, -1: open the name
    bool m_bOwned = false;         // m_nFd was opened here, and is closed here
    bool m_bRegular = false;       // m_nFd is a regular file: read back and written at offsets
    bool m_bFailed = false;  // a write failed: nothing more is written
    bool m_bAppend = false;
    std::atomic<uint32_t> m_nWritten{0};  // the header's data size, for readers on other threads
};

} // namespace ZVON
