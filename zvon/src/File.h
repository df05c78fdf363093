// The engine's buffered file reader: a logical start offset, big-endian item swapping, an optional
// descrambling key, and for streams a double buffer whose next half the file thread reads ahead.
// A device that cannot seek (a network stream) is read forward only; the bytes it gave last are
// kept behind the buffer, so a reader may go back over them as on any file. Codecs read only
// through this class; the bytes come from a device subclass (disk, memory, null, user callbacks,
// network).
#pragma once

#include "CancelSignal.h"
#include "LinkedListNode.h"
#include "ZvonTypes.h"

#include <atomic>
#include <cstdint>

struct ZVON_OS_CANCEL;
struct ZVON_OS_SEMAPHORE;

// Holds the library off the disk (non-zero) or lets it back (zero). Returns ZVON_OK.
extern "C" ZVON_RESULT ZVON_File_SetDiskBusy(int busy);

namespace ZVON {

// The disk-busy lock around disk reads (recursive; the application holds it through
// ZVON_File_SetDiskBusy).
void lockDiskForRead();
void unlockDiskForRead();

class FileThread;
class Metadata;
class MemoryTracker;
class SystemI;

class File {
public:
    static constexpr int kNameLength = 256;
    static constexpr int kKeyLength = 32;
    static constexpr unsigned int kUnknownLength = 0xFFFFFFFF;
    // On a file whose device cannot seek, a seek back to any of the kBackBytes bytes before the
    // furthest byte read is served from what the file keeps: enough for a reader that confirms
    // a frame by the header after it, or an open that looks at the first frames and comes back.
    static constexpr unsigned int kBackBytes = 32768;

    // Flag bits (m_nFlags).
    enum : unsigned int {
        kFlagSeekable = 0x1,
        kFlagKeepName = 0x2,
        kFlagWideName = 0x4,
        kFlagBigEndian = 0x8,        // swap 16- and 32-bit items as they are read
        kFlagReading = 0x10,         // a block read is in progress
        kFlagChecking = 0x20,        // the reader waits for a block
        kFlagCancelled = 0x40,
        kFlagFillPending = 0x80,     // the file thread owes this file a block
        kFlagFirstHalf = 0x100,      // the last fill went into the first half
        kFlagSecondHalf = 0x200,     // ... into the second half
        kFlagKeyXorFirst = 0x400,    // descramble: XOR, then reverse the bits
    };

    // Device types.
    enum DeviceType : int { kDeviceUser = 0, kDeviceMemory = 1, kDeviceNet = 3, kDeviceDisk = 5 };

    // Library-wide block size of device reads, bytes (0: files read straight through).
    static unsigned int gBufferSize;
    // Every file a user file over the library-wide callbacks of UserFile.
    static bool gUsesUserCallbacks;

    File();
    virtual ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Clears the file for a new open: lengths = length, block size = blockSize.
    void init(unsigned int length, unsigned int blockSize);

    // name is a path (or 16-bit path with wide set), a memory block for memory files, or
    // unused; length 0 means "ask the device"; key (up to 32 bytes used) may be null.
    ZVON_RESULT open(const void* name, unsigned int length, bool wide, const char* key);
    ZVON_RESULT close();

    // Reads count items of itemSize bytes at the position. ZVON_ERR_FILE_END when fewer than
    // asked remained (the items that were there are delivered); ZVON_ERR_FILE_BAD when the
    // position lies past the end. itemsRead may be null.
    ZVON_RESULT read(void* buffer, unsigned int itemSize, unsigned int count, unsigned int* itemsRead);
    // origin 0 from the start offset, 1 from the position, 2 from the end. The target is kept
    // inside [start offset, start offset + length].
    ZVON_RESULT seek(int offset, int origin);
    // Position relative to the start offset.
    ZVON_RESULT tell(unsigned int* position) const;

    // Moves the visible start of the data; the position moves there too when it lay before it.
    ZVON_RESULT setStartOffset(unsigned int offset);
    ZVON_RESULT getStartOffset(unsigned int* offset) const;
    ZVON_RESULT getName(const char** name) const;
    ZVON_RESULT setName(const char* name);
    ZVON_RESULT getSize(unsigned int* size) const;
    // Cuts a read in progress short, a wait on the network included (it ends as if the data
    // ended there, though no end of the data is recorded); reads stay short until clearCancel.
    ZVON_RESULT cancel();
    void clearCancel();
    bool isCancelled() const { return m_oCancel.isRaised() || isGivenUp(); }
    // A cancel for good, raised by the file's user and never lowered by the file (no open or
    // clearCancel touches it): the release of the sound that reads the file (so that it ends the
    // reads of a non-blocking open before the loader thread has handed the file over, and those
    // of a stream's threads), and that of the system the sound belongs to (which also ends a
    // blocking open). Once one is raised a read asks the device for nothing more and ends as if
    // the data ended there, and a wait on the network ends at once. At most two; borrowed, each
    // outlives the file.
    void followCancel(const CancelSignal* givenUp);
    bool isGivenUp() const;
    bool isSeekable() const { return (m_nFlags.load() & kFlagSeekable) != 0; }
    // Bytes before the furthest byte read that a seek can always go back over: every byte of a
    // file that can seek, kBackBytes of one that cannot.
    uint64_t getReachBack() const { return isSeekable() ? ~uint64_t(0) : kBackBytes; }

    // Makes the buffer two halves of at least `size` bytes each (whole blocks, at least 2048)
    // and lets the file thread read the next half ahead of the reader.
    ZVON_RESULT enableDoubleBuffer(unsigned int size);
    bool isDoubleBuffered() const { return m_nHalves == 2; }

    // Scalar readers: one item through read(); the value is stored only on success paths
    // (including a short read that delivered it) when the out pointer is given.
    ZVON_RESULT getByte(unsigned char* value);
    ZVON_RESULT getByte(signed char* value);
    ZVON_RESULT getByte(unsigned short* value);
    ZVON_RESULT getByte(unsigned int* value);
    ZVON_RESULT getByte(int* value);
    ZVON_RESULT getWord(unsigned short* value);
    ZVON_RESULT getWord(unsigned int* value);
    ZVON_RESULT getWord(int* value);
    ZVON_RESULT getDword(unsigned int* value);
    ZVON_RESULT getDword(int* value);

    void setBigEndian(bool bigEndian);
    void setKeyXorFirst(bool xorFirst);
    unsigned int getFlags() const { return m_nFlags.load(); }
    DeviceType getDeviceType() const { return m_eDeviceType; }
    unsigned int getBlockSize() const { return m_nBlockSize; }
    unsigned int getBufferSize() const { return m_nBufferSize; }
    // 0..100: how much of the buffer ahead of the position holds data.
    float getPercentBuffered() const { return m_fPercentBuffered.load(); }
    // True while the reader waits for the device.
    bool isStarving() const { return (m_nFlags.load() & kFlagChecking) != 0; }
    void setSystem(SystemI* system) { m_pSystem = system; }
    SystemI* getSystem() const { return m_pSystem; }

    // Tags the device collected (network headers); ZVON_ERR_TAG_NOT_FOUND without any.
    virtual ZVON_RESULT getMetadata(Metadata** metadata);
    // A failure of the transfer behind the file that outlasts the read that met it (a network
    // body cut short): a codec may take a failed read for the end of its data, so the sound
    // asks here whether what it read was all there was. 0 when none.
    virtual ZVON_RESULT getTransferFailure() const { return ZVON_OK; }

    ZVON_RESULT getMemoryUsed(MemoryTracker* tracker);

    // Releases every file thread, at the close of the last system.
    static ZVON_RESULT shutDown();

    LinkedListNode m_oThreadNode;   // in the file thread's list; data = this

protected:
    friend class FileThread;

    virtual ZVON_RESULT getMemoryUsedImpl(MemoryTracker* tracker);
    // Device operations on absolute file offsets. reallyRead returns ZVON_OK when every byte
    // came, ZVON_ERR_FILE_END when fewer did, another result on failure; it always reports the
    // count delivered.
    virtual ZVON_RESULT reallyOpen(const void* name, unsigned int* deviceLength) = 0;
    virtual ZVON_RESULT reallyClose() = 0;
    virtual ZVON_RESULT reallyRead(void* buffer, unsigned int bytes, unsigned int* bytesRead) = 0;
    virtual ZVON_RESULT reallySeek(unsigned int offset) = 0;
    virtual ZVON_RESULT reallyCancel() { return ZVON_OK; }

    // The events of every cancel that ends this file's waits (its own, and those it follows)
    // into out (at least 3 places): their count, or -1 when one could not be made.
    int getCancelEvents(const ZVON_OS_CANCEL** out) const;

    void setDeviceType(DeviceType type) { m_eDeviceType = type; }
    void clearFlag(unsigned int flag) { m_nFlags.fetch_and(~flag); }
    void setFlag(unsigned int flag) { m_nFlags.fetch_or(flag); }
    bool hasFlag(unsigned int flag) const { return (m_nFlags.load() & flag) != 0; }

    char m_sName[kNameLength] = {};
    bool m_bCounted = false;        // memory accounting: counted in this pass

private:
    // One half of the buffer (the whole buffer when single-buffered): which block it holds.
    struct Half {
        uint64_t nStart = 0;        // absolute file offset of its first byte
        unsigned int nBytes = 0;    // bytes held, 0..block size (less at the end of the data)
        bool bEnd = false;          // the device had no more after these bytes
        bool bValid = false;
    };

    uint64_t visibleEnd() const { return uint64_t(m_nStartOffset) + m_nLength; }
    // Reads the block starting at `start` into half `half`; runs on the reader or the file
    // thread. Records the result as the last fill result.
    ZVON_RESULT flip(int half, uint64_t start);
    // The file thread's part: the pending block, then the semaphore back.
    void fillPending();
    // The half (not being filled) holding `position`, or -1.
    int findHalf(uint64_t position) const;
    // True when a half ends at `position` because the device had nothing more.
    bool endsAt(uint64_t position) const;
    // A device of unknown length that reached its end tells the file its length.
    void learnLength(const Half& half);
    // Makes the half that holds the position valid; may wait for the file thread. *half is -1
    // where the position lies behind the halves, in what is kept behind (heldBehind).
    ZVON_RESULT checkBufferedStatus(int* half);
    // Asks the file thread for the block after the one the reader is in.
    void requestReadAhead(int readerHalf);
    // Waits until no block read runs (the semaphore is a binary buffer lock).
    void waitForFill();
    // Moves the device to `offset`: a device that cannot seek goes forward only, by reading the
    // bytes on the way into what the file keeps behind.
    ZVON_RESULT deviceSeek(uint64_t offset);
    // What a file whose device cannot seek keeps of the bytes the device gave last (see
    // m_pBehind): sized for the buffer as it is now (its content kept), added to, looked up.
    ZVON_RESULT sizeBehind();
    void keepBehind(const unsigned char* bytes, unsigned int count);
    bool heldBehind(uint64_t position) const;
    // Copies up to `bytes` bytes kept from `position` on (heldBehind) to `to`; how many.
    unsigned int copyBehind(uint64_t position, unsigned char* to, uint64_t bytes) const;
    ZVON_RESULT getFileThread();
    void descramble(unsigned char* data, unsigned int bytes);
    void updatePercentBuffered();

    unsigned int m_nLength = 0;         // visible length from the start offset; kUnknownLength
    unsigned int m_nOpenLength = 0;     // length when opened, before a start offset
    unsigned int m_nDeviceLength = 0;   // length the device reported
    DeviceType m_eDeviceType = kDeviceUser;
    unsigned char m_anKey[kKeyLength] = {};
    unsigned int m_nKeyLength = 0;      // 0: no key
    unsigned int m_nKeyPosition = 0;    // 0..key length - 1
    unsigned int m_nBlockSize = 0;      // bytes per device read; a half once double-buffered
    unsigned int m_nBufferSize = 0;     // bytes of the buffer: one block or two halves
    int m_nHalves = 1;                  // 1 single-buffered, 2 double-buffered
    Half m_aHalves[2];
    uint64_t m_nPosition = 0;           // absolute file offset of the next byte to deliver
    uint64_t m_nDevicePosition = 0;     // absolute offset the device would read next
    unsigned int m_nStartOffset = 0;    // absolute offset where the visible data begins
    int m_nPendingHalf = -1;            // half the file thread fills, -1 none
    uint64_t m_nPendingStart = 0;       // block it fills there
    std::atomic<float> m_fPercentBuffered{0.0f};
    ZVON_RESULT m_nLastFillResult = ZVON_OK;  // of the latest block read (a background one included)
    std::atomic<unsigned int> m_nFlags{0};
    static constexpr int kMaxFollowed = 2;
    CancelSignal m_oCancel;                  // cancel and clearCancel
    const CancelSignal* m_apGivenUp[kMaxFollowed] = {};  // borrowed; see followCancel
    FileThread* m_pFileThread = nullptr;     // borrowed (owned when m_bOwnsThread)
    bool m_bOwnsThread = false;
    ZVON_OS_SEMAPHORE* m_pSemaphore = nullptr;  // owned; double-buffered files only
    SystemI* m_pSystem = nullptr;            // borrowed; the owning system, or none
    unsigned char* m_pBuffer = nullptr;      // owned (pool memory)
    // A device that cannot seek: the last m_nBehindHeld bytes it gave, ending at
    // m_nDevicePosition, in a ring of m_nBehindSize bytes (the buffer's size and kBackBytes more,
    // so that kBackBytes of them lie behind whatever the halves hold ahead of the reader) whose
    // newest byte is the one before index m_nBehindEnd. Written by whoever reads the device (the
    // file thread during a fill), read by the reader once no fill is pending.
    unsigned char* m_pBehind = nullptr;      // owned (pool memory); null for a device that can seek
    unsigned int m_nBehindSize = 0;
    unsigned int m_nBehindHeld = 0;          // 0..m_nBehindSize
    unsigned int m_nBehindEnd = 0;           // 0..m_nBehindSize - 1
};

} // namespace ZVON
