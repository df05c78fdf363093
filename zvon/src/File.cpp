// The buffered file reader shared by every file device: positions, the visible window, the block
// buffer (one block, or two halves with read-ahead on the file thread), swapping and descrambling.
#include "File.h"

#include "ByteOrder.h"
#include "FileThread.h"
#include "MemPool.h"
#include "MemoryCount.h"
#include "MemoryTracker.h"
#include "ZvonAssert.h"
#include "ZvonOS.h"
#include "ZvonString.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace ZVON {

// Turns requests for bytes at any position into block reads from a device that offers only the
// really... hooks. A read is first clipped to the visible window, then served from a half of the
// block buffer, from a ring of bytes kept behind the device position, or straight from the device.
// Blocks are filled on the reader's thread or, with two halves, ahead of it on the file thread. A
// semaphore and the pending-half index pass a half between the two threads. A file must be opened
// before it is read and closed before it is destroyed.
unsigned int File::gBufferSize = 2048;
bool File::gUsesUserCallbacks = false;

namespace {

// The application's hold on the disk (ZVON_File_SetDiskBusy) and the engine's disk reads.
std::recursive_mutex& diskBusyLock()
{
    // Recursive, so a thread that already holds the disk through ZVON_File_SetDiskBusy can still
    // do reads of its own without deadlocking on itself.
    static std::recursive_mutex lock;
    return lock;
}

} // namespace

void lockDiskForRead()
{
    diskBusyLock().lock();
}

void unlockDiskForRead()
{
    diskBusyLock().unlock();
}

File::File()
{
    m_oThreadNode.setData(this);
    init(0, gBufferSize);
}

File::~File()
{
    // A file must be closed before it goes: the file thread still lists an open double-buffered
    // file. close() frees the buffer and the semaphore.
    ZVON_ASSERT(m_pFileThread == nullptr);
    ZVON_Memory_Free(m_pBuffer);
    ZVON_Memory_Free(m_pBehind);
    if (m_pSemaphore) {
        ZVON_OS_Semaphore_Free(m_pSemaphore);
    }
}

// Resets the bookkeeping without touching the buffer, ring, semaphore or thread pointers, so it
// must not be used on an open file. The flags are stored as a whole, which drops everything except
// seekable and keep-name.
void File::init(unsigned int length, unsigned int blockSize)
{
    m_nLength = m_nOpenLength = m_nDeviceLength = length;
    m_nBlockSize = blockSize;
    m_nBufferSize = 0;
    m_nHalves = 1;
    m_aHalves[0] = Half();
    m_aHalves[1] = Half();
    m_nPosition = m_nDevicePosition = 0;
    m_nStartOffset = 0;
    m_nKeyLength = m_nKeyPosition = 0;
    m_nLastFillResult = ZVON_OK;
    m_nPendingHalf = -1;
    m_fPercentBuffered.store(0.0f);
    m_sName[0] = '\0';
    m_nFlags.store(kFlagSeekable | kFlagKeepName);
    m_oCancel.lower();
}

ZVON_RESULT File::open(const void* name, unsigned int length, bool wide, const char* key)
{
    clearFlag(kFlagBigEndian | kFlagChecking);
    clearCancel();
    if (wide) {
        setFlag(kFlagWideName);
    } else {
        clearFlag(kFlagWideName);
    }
    m_nStartOffset = 0;
    m_nPosition = m_nDevicePosition = 0;
    m_aHalves[0] = Half();
    m_aHalves[1] = Half();
    m_nBehindHeld = m_nBehindEnd = 0;
    m_nLastFillResult = ZVON_OK;
    m_nLength = m_nOpenLength = m_nDeviceLength = length;

    m_nKeyLength = 0;
    m_nKeyPosition = 0;
    std::memset(m_anKey, 0, sizeof(m_anKey));
    if (key) {
        // A longer key is cut to kKeyLength. Without a key m_nKeyLength stays 0, which is how
        // read() and seek() know to leave descrambling out.
        m_nKeyLength = static_cast<unsigned int>(std::min(ZVON_strlen(key), kKeyLength));
        std::memcpy(m_anKey, key, m_nKeyLength);
    }

    m_nBufferSize = m_nBlockSize;
    if (m_nBufferSize && !m_pBuffer) {
        m_pBuffer = static_cast<unsigned char*>(ZVON_Memory_Calloc(int(m_nBufferSize)));
        if (!m_pBuffer) {
            return ZVON_ERR_MEMORY;
        }
    }
    // An unseekable device needs its ring before the first byte arrives, because deviceSeek()
    // skips forward by reading into it and flip() stores each block there.
    if (!hasFlag(kFlagSeekable) && sizeBehind() != ZVON_OK) {
        ZVON_Memory_FreeAndClear(m_pBuffer);
        return ZVON_ERR_MEMORY;
    }

    if (hasFlag(kFlagKeepName) && name) {
        if (wide) {
            // Narrowed by keeping each character's low byte.
            const char16_t* w = static_cast<const char16_t*>(name);
            int i = 0;
            for (; i < kNameLength - 1 && w[i]; ++i) {
                m_sName[i] = static_cast<char>(w[i] & 0xFF);
            }
            m_sName[i] = '\0';
        } else {
            ZVON_strncpy(m_sName, static_cast<const char*>(name), kNameLength - 1);
            m_sName[kNameLength - 1] = '\0';
        }
    }

    unsigned int deviceLength = 0;
    ZVON_RESULT result = reallyOpen(name, &deviceLength);
    if (result != ZVON_OK) {
        ZVON_Memory_FreeAndClear(m_pBuffer);
        ZVON_Memory_FreeAndClear(m_pBehind);
        m_nBehindSize = m_nBehindHeld = m_nBehindEnd = 0;
        return result;
    }
    m_nDeviceLength = deviceLength;
    // A requested length of 0 means the whole device; another value stays as the visible length.
    // m_nOpenLength remembers the outcome, so that setStartOffset() can start again from it.
    if (length == 0) {
        m_nLength = deviceLength;
    }
    m_nOpenLength = m_nLength;
    return ZVON_OK;
}

ZVON_RESULT File::close()
{
    // The order matters. The cancel makes a running fill stop at its next check, the wait lets the
    // file thread finish with the buffer, and removeFile() takes the file off that thread. Only
    // then can the device, semaphore and buffers go. The clean-up runs whatever the device's close
    // returns.
    cancel();
    waitForFill();
    if (m_pFileThread) {
        FileThread* thread = m_pFileThread;
        thread->removeFile(this);
        if (m_bOwnsThread) {
            thread->release();
        }
        m_pFileThread = nullptr;
        m_bOwnsThread = false;
    }
    ZVON_RESULT result = reallyClose();
    if (m_pSemaphore) {
        ZVON_OS_Semaphore_Free(m_pSemaphore);
        m_pSemaphore = nullptr;
    }
    ZVON_Memory_FreeAndClear(m_pBuffer);
    ZVON_Memory_FreeAndClear(m_pBehind);
    m_nBehindSize = m_nBehindHeld = m_nBehindEnd = 0;
    m_aHalves[0] = Half();
    m_aHalves[1] = Half();
    return result;
}

ZVON_RESULT File::deviceSeek(uint64_t offset)
{
    // Sequential reading ends here, since the device already stands at the next block; no seek is
    // spent on it.
    if (offset == m_nDevicePosition) {
        return ZVON_OK;
    }
    // Positions are 64-bit in here but reallySeek() takes 32 bits, so a larger offset is refused
    // rather than cut to a wrong place.
    if ((!hasFlag(kFlagSeekable) && offset < m_nDevicePosition) || offset > 0xFFFFFFFFull) {
        return ZVON_ERR_FILE_CANNOT_SEEK;
    }
    if (hasFlag(kFlagSeekable)) {
        ZVON_RESULT result = reallySeek(static_cast<unsigned int>(offset));
        if (result == ZVON_OK) {
            m_nDevicePosition = offset;
        }
        return result;
    }
    // Forward over the bytes on the way, each kept behind (the last ones may be gone back to),
    // read straight into the ring's room up to its end at a time.
    while (m_nDevicePosition < offset) {
        // Each read needs one contiguous destination, so it stops at the ring's end. With a ring
        // of 100 bytes and m_nBehindEnd at 90, skipping 30 bytes takes two reads: 10 bytes up to
        // the end, then 20 from the start. m_nBehindEnd stays below the ring's size, so there is
        // always room for at least one byte.
        const unsigned int room = m_nBehindSize - m_nBehindEnd;
        const unsigned int want = unsigned(std::min<uint64_t>(offset - m_nDevicePosition, room));
        unsigned int got = 0;
        const ZVON_RESULT result = reallyRead(m_pBehind + m_nBehindEnd, want, &got);
        got = std::min(got, want);
        m_nDevicePosition += got;
        m_nBehindEnd = (m_nBehindEnd + got) % m_nBehindSize;
        m_nBehindHeld = std::min(m_nBehindHeld + got, m_nBehindSize);
        if (got < want || (result != ZVON_OK && result != ZVON_ERR_FILE_END)) {
            // The place lies in what never came: a transfer cut short says so; a cancel, a
            // silent device or the data's end cannot get there.
            return getTransferFailure() != ZVON_OK ? getTransferFailure() : ZVON_ERR_FILE_CANNOT_SEEK;
        }
    }
    return ZVON_OK;
}

// Makes the ring as large as the whole block buffer plus kBackBytes. The device can stand a full
// buffer ahead of the reader, and kBackBytes in front of the reader are then still held. Calling
// it again with an unchanged buffer size does nothing.
ZVON_RESULT File::sizeBehind()
{
    const uint64_t size = uint64_t(m_nBufferSize) + kBackBytes;
    if (size == m_nBehindSize) {
        return ZVON_OK;
    }
    if (size > 0x7FFFFFFFull) {
        return ZVON_ERR_INVALID_PARAM;
    }
    auto* ring = static_cast<unsigned char*>(ZVON_Memory_Alloc(int(size)));
    if (!ring) {
        return ZVON_ERR_MEMORY;
    }
    // What was kept moves to the new ring's start, oldest first (as much as it takes).
    const unsigned int held = unsigned(std::min<uint64_t>(m_nBehindHeld, size));
    if (held) {
        // This has to run while m_pBehind, m_nBehindSize and m_nBehindEnd still describe the old
        // ring, because copyBehind() reads through them.
        copyBehind(m_nDevicePosition - held, ring, held);
    }
    ZVON_Memory_Free(m_pBehind);
    m_pBehind = ring;
    m_nBehindSize = unsigned(size);
    m_nBehindHeld = held;
    m_nBehindEnd = held % m_nBehindSize;
    return ZVON_OK;
}

// Appends bytes to the ring, overwriting the oldest. In a ring of 8 with m_nBehindEnd at 6, adding
// 5 bytes puts 2 at indices 6 and 7 and 3 at indices 0 to 2, and m_nBehindEnd becomes 3. Of a run
// longer than the ring only the tail is kept.
void File::keepBehind(const unsigned char* bytes, unsigned int count)
{
    if (!m_pBehind) {
        return;
    }
    if (count >= m_nBehindSize) {
        bytes += count - m_nBehindSize;
        count = m_nBehindSize;
    }
    const unsigned int first = std::min(count, m_nBehindSize - m_nBehindEnd);
    std::memcpy(m_pBehind + m_nBehindEnd, bytes, first);
    std::memcpy(m_pBehind, bytes + first, count - first);
    m_nBehindEnd = (m_nBehindEnd + count) % m_nBehindSize;
    m_nBehindHeld = std::min(m_nBehindHeld + count, m_nBehindSize);
}

// The ring's newest byte lies just before m_nDevicePosition. With the device at 1000 and 300 bytes
// held, positions 700 to 999 can be had and 1000 cannot. A running fill changes these numbers, so
// callers settle a pending fill before asking.
bool File::heldBehind(uint64_t position) const
{
    return m_pBehind && position < m_nDevicePosition && m_nDevicePosition - position <= m_nBehindHeld;
}

// Requires that the position is held. In a ring of 8 with m_nBehindEnd at 3 and the device at 103,
// position 98 is 5 back and starts at index (3 + 8 - 5) % 8 = 6: 2 bytes come from there and 3
// from index 0. It stops at the device position and may return less than asked, so read() loops.
unsigned int File::copyBehind(uint64_t position, unsigned char* to, uint64_t bytes) const
{
    const unsigned int back = unsigned(m_nDevicePosition - position);  // 1..m_nBehindHeld
    const unsigned int count = unsigned(std::min<uint64_t>(bytes, back));
    const unsigned int from = (m_nBehindEnd + m_nBehindSize - back) % m_nBehindSize;
    const unsigned int first = std::min(count, m_nBehindSize - from);
    std::memcpy(to, m_pBehind + from, first);
    std::memcpy(to + first, m_pBehind, count - first);
    return count;
}

// Fills one half from a device offset, on the thread that calls it. It writes the half's record,
// the device position and the ring without a lock, so the reader must leave all of them alone
// while a fill runs on the file thread.
ZVON_RESULT File::flip(int half, uint64_t start)
{
    Half& h = m_aHalves[half];
    // What the half held stays until bytes overwrite it: a failed read of nothing leaves it as
    // it was, for a reader to go back to (an unseekable device could not give it again).
    const Half before = h;
    h = Half();
    ZVON_RESULT result = deviceSeek(start);
    if (result != ZVON_OK) {
        h = before;
        m_nLastFillResult = result;
        return result;
    }
    setFlag(kFlagReading);
    unsigned char* dest = m_pBuffer + static_cast<size_t>(half) * m_nBlockSize;
    unsigned int total = 0;
    // A device may deliver a block in pieces. The loop asks on until the block is full, and stops
    // on an error, on a read that gives nothing, or on a cancel.
    while (total < m_nBlockSize) {
        unsigned int got = 0;
        result = reallyRead(dest + total, m_nBlockSize - total, &got);
        got = std::min(got, m_nBlockSize - total);  // a device never gets to write past the block
        total += got;
        if (result != ZVON_OK || got == 0 || isCancelled()) {
            break;
        }
    }
    // The position and the ring advance by the same bytes. heldBehind() and copyBehind() count
    // back from the position, so moving one without the other would hand out bytes from the wrong
    // place.
    m_nDevicePosition += total;
    keepBehind(dest, total);
    // A cancelled read ends this read early, but the data goes on: the half is kept without an
    // end mark, so no length is learnt from it and a later read continues after it.
    const bool cut = result == ZVON_OK && total < m_nBlockSize && isCancelled();
    if (result == ZVON_OK && total < m_nBlockSize) {
        result = ZVON_ERR_FILE_END;  // the device stopped delivering
    }
    // Bytes that came before a failure are kept too; the failure is met by the read after them,
    // which asks the device once more.
    if (result == ZVON_OK || result == ZVON_ERR_FILE_END || total > 0) {
        // With 2048-byte blocks, a read at 4096 that gets 500 bytes and then the end is stored as
        // 500 bytes with the end mark, so the data ends at 4596. If the device fails after those
        // 500 bytes instead, they are stored without the mark and the error is returned.
        h.nStart = start;
        h.nBytes = total;
        h.bEnd = result == ZVON_ERR_FILE_END && !cut;
        h.bValid = true;
    } else {
        h = before;
    }
    setFlag(half == 0 ? kFlagFirstHalf : kFlagSecondHalf);
    m_nLastFillResult = result;
    clearFlag(kFlagReading);
    return result;
}

// Carries out the fill that requestReadAhead() queued; its result reaches the reader through
// m_nLastFillResult. The flag is cleared before the signal, because once signalled the reader may
// queue the next fill, and a later clear would wipe out that request.
void File::fillPending()
{
    flip(m_nPendingHalf, m_nPendingStart);
    clearFlag(kFlagFillPending);
    ZVON_OS_Semaphore_Signal(m_pSemaphore);
}

// Blocks until the queued fill is done and gives its half back to the reader. Apart from init(),
// this is the only place that resets m_nPendingHalf, so even a finished fill counts as pending,
// and its half stays invisible to findHalf(), until the reader has come through here.
void File::waitForFill()
{
    if (m_nPendingHalf < 0) {
        return;
    }
    setFlag(kFlagChecking);
    ZVON_OS_Semaphore_Wait(m_pSemaphore);
    // Given back at once, so that the semaphore rests available for the next requestReadAhead().
    ZVON_OS_Semaphore_Signal(m_pSemaphore);
    clearFlag(kFlagChecking);
    m_nPendingHalf = -1;
}

// Fixes the length of an open-ended file once a half with the end mark turns up. With a start
// offset of 100 and a last half of 500 bytes at 4096, the end is 4596: the device length becomes
// 4596 and the visible length 4496. The reader calls this, not flip(), so the file thread does not
// change the length in the middle of a read.
void File::learnLength(const Half& half)
{
    uint64_t end = half.nStart + half.nBytes;
    if (half.bEnd && m_nLength == kUnknownLength && end >= m_nStartOffset) {
        m_nLength = m_nOpenLength = static_cast<unsigned int>(end - m_nStartOffset);
        m_nDeviceLength = static_cast<unsigned int>(end);
    }
}

int File::findHalf(uint64_t position) const
{
    for (int i = 0; i < m_nHalves; ++i) {
        // Skipped before its record is looked at, because the file thread may be writing it.
        if (i == m_nPendingHalf) {
            continue;
        }
        const Half& h = m_aHalves[i];
        if (h.bValid && position >= h.nStart && position - h.nStart < h.nBytes) {
            return i;
        }
    }
    return -1;
}

// Recognises the position just after the last byte of a half with the end mark, where asking the
// device again would be pointless.
bool File::endsAt(uint64_t position) const
{
    for (int i = 0; i < m_nHalves; ++i) {
        const Half& h = m_aHalves[i];
        if (i != m_nPendingHalf && h.bValid && h.bEnd && h.nStart + h.nBytes == position) {
            return true;
        }
    }
    return false;
}

// Finds a source for the byte at m_nPosition, the cheapest first: a settled half, the pending half
// once its fill is done, the ring, and at last a read from the device. *half receives the half's
// index, or -1 for the ring, and is left alone on an error.
ZVON_RESULT File::checkBufferedStatus(int* half)
{
    int found = findHalf(m_nPosition);
    if (found < 0 && m_nPendingHalf >= 0) {
        // The file thread may be reading exactly this block.
        waitForFill();
        found = findHalf(m_nPosition);
        if (found < 0 && !heldBehind(m_nPosition) && m_nLastFillResult != ZVON_OK &&
            m_nLastFillResult != ZVON_ERR_FILE_END) {
            // Its failure is this read's; the next read tries the device again.
            ZVON_RESULT failed = m_nLastFillResult;
            m_nLastFillResult = ZVON_OK;
            return failed;
        }
    }
    if (found >= 0) {
        learnLength(m_aHalves[found]);
        *half = found;
        return ZVON_OK;
    }
    if (heldBehind(m_nPosition)) {
        *half = -1;
        return ZVON_OK;
    }
    if (endsAt(m_nPosition)) {
        return ZVON_ERR_FILE_END;
    }
    // Read the block synchronously: continue a half that ends here, else the aligned block.
    int target = 0;
    // With 2048-byte blocks, position 5000 starts its block at 4096. If a half ends exactly at
    // 5000, after a short read, the new block starts at 5000 instead and goes into the next half,
    // so with two halves the bytes just read stay in the buffer.
    uint64_t start = m_nPosition - m_nPosition % m_nBlockSize;
    for (int i = 0; i < m_nHalves; ++i) {
        const Half& h = m_aHalves[i];
        if (h.bValid && h.nStart + h.nBytes == m_nPosition) {
            target = (i + 1) % m_nHalves;
            start = m_nPosition;
        }
    }
    if (!hasFlag(kFlagSeekable)) {
        // Only forward from where the device stands: the block there, or one further on that
        // the device skips forward to.
        if (m_nPosition < m_nDevicePosition) {
            return ZVON_ERR_FILE_CANNOT_SEEK;
        }
        // With the device at 10000 and 2048-byte blocks, position 11000 is served by a block read
        // from 10000, which keeps the bytes on the way in the half. Position 20000 is too far for
        // that, so the block starts there and deviceSeek() skips the 10000 bytes between.
        start = m_nPosition - m_nDevicePosition < m_nBlockSize ? m_nDevicePosition : m_nPosition;
    }
    setFlag(kFlagChecking);
    ZVON_RESULT result = flip(target, start);
    clearFlag(kFlagChecking);
    learnLength(m_aHalves[target]);
    // What counts is whether the wanted byte arrived, not what flip() returned: a block cut short
    // by the end or by a failure still serves the positions it holds.
    if (findHalf(m_nPosition) == target) {
        *half = target;
        return ZVON_OK;
    }
    return result != ZVON_OK ? result : ZVON_ERR_FILE_END;
}

// Queues the block after the reader's half for the file thread, to go into the other half. It
// gives up quietly whenever reading ahead is impossible or useless, and the reader then fetches
// the block itself when it gets there.
void File::requestReadAhead(int readerHalf)
{
    if (m_nHalves != 2 || m_nPendingHalf >= 0 || isCancelled() || !m_pFileThread) {
        return;
    }
    const Half& h = m_aHalves[readerHalf];
    // A short half means that the device ended, failed or was cancelled. The reader has to meet
    // that itself.
    if (h.bEnd || h.nBytes < m_nBlockSize) {
        return;
    }
    uint64_t next = h.nStart + h.nBytes;
    if (m_nLength != kUnknownLength && next >= visibleEnd()) {
        return;
    }
    int other = 1 - readerHalf;
    const Half& o = m_aHalves[other];
    if (o.bValid && o.nStart == next) {
        return;
    }
    // A fill may only take an unseekable device straight on; from any other place it would have to
    // skip or go back.
    if (!hasFlag(kFlagSeekable) && next != m_nDevicePosition) {
        return;
    }
    // The semaphore is free (no fill pending); take it on the thread's behalf, which gives it
    // back when the block is in.
    ZVON_OS_Semaphore_Wait(m_pSemaphore);
    // The half is withdrawn and its index and start are set before the flag goes up and the thread
    // wakes, because fillPending() works from them.
    m_aHalves[other].bValid = false;
    m_nPendingHalf = other;
    m_nPendingStart = next;
    setFlag(kFlagFillPending | kFlagReading);
    m_pFileThread->wakeupThread();
}

// Adds up the unbroken run of buffered bytes from the position on, across both halves if they
// adjoin. With full 2048-byte halves at 4096 and 6144 and the position at 5120, 1024 + 2048 = 3072
// of 4096 bytes lie ahead, or 75 percent. A half still pending adds nothing.
void File::updatePercentBuffered()
{
    if (!m_nBufferSize) {
        return;
    }
    uint64_t ahead = 0;
    uint64_t at = m_nPosition;
    for (int pass = 0; pass < m_nHalves; ++pass) {
        int h = findHalf(at);
        if (h < 0) {
            break;
        }
        uint64_t end = m_aHalves[h].nStart + m_aHalves[h].nBytes;
        ahead += end - at;
        at = end;
    }
    m_fPercentBuffered.store(std::max(0.0f, float(ahead) / float(m_nBufferSize) * 100.0f));
}

ZVON_RESULT File::read(void* buffer, unsigned int itemSize, unsigned int count, unsigned int* itemsRead)
{
    if (itemsRead) {
        *itemsRead = 0;
    }
    // Multiplied in 64 bits, so that a large item size and count cannot wrap round to a small
    // request that passes the check.
    uint64_t bytes = uint64_t(itemSize) * count;
    if (!buffer || bytes > 0x7FFFFFFFull) {
        return ZVON_ERR_INVALID_PARAM;
    }
    ZVON_RESULT result = ZVON_OK;
    if (m_nLength != kUnknownLength) {
        uint64_t end = visibleEnd();
        if (m_nPosition > end) {
            return ZVON_ERR_FILE_BAD;
        }
        // With the visible end at 1000 and the position at 900, a request for 200 bytes is cut to
        // 100 and reports ZVON_ERR_FILE_END along with them.
        if (m_nPosition + bytes > end) {
            bytes = end - m_nPosition;
            result = ZVON_ERR_FILE_END;
        }
    }

    unsigned char* dest = static_cast<unsigned char*>(buffer);
    uint64_t delivered = 0;
    ZVON_RESULT last = ZVON_OK;
    while (delivered < bytes) {
        uint64_t remaining = bytes - delivered;
        // The ring is consulted only with no fill pending, since the file thread changes it during
        // one.
        if (isGivenUp() && findHalf(m_nPosition) < 0 && !(m_nPendingHalf < 0 && heldBehind(m_nPosition))) {
            last = ZVON_ERR_FILE_END;  // what is buffered is delivered; the device is asked no more
            break;
        }
        bool unbuffered = m_nBufferSize == 0;
        if (unbuffered && heldBehind(m_nPosition)) {
            const unsigned int n = copyBehind(m_nPosition, dest + delivered, remaining);
            delivered += n;
            m_nPosition += n;
            continue;
        }
        // Whole aligned blocks skip the block buffer and save a copy. With 2048-byte blocks, 5000
        // bytes wanted at 4096 split into 4096 read directly and 904 through the buffer. This is
        // limited to a single half, because with two the file thread may be using the device.
        bool direct = m_nHalves == 1 && hasFlag(kFlagSeekable) && remaining > m_nBlockSize &&
            m_nBlockSize && m_nPosition % m_nBlockSize == 0;
        if (unbuffered || direct) {
            // Straight into the caller's memory: everything, or the whole blocks of it.
            uint64_t want = unbuffered ? remaining : remaining / m_nBlockSize * m_nBlockSize;
            last = deviceSeek(m_nPosition);
            if (last != ZVON_OK) {
                break;
            }
            unsigned int got = 0;
            last = reallyRead(dest + delivered, static_cast<unsigned int>(want), &got);
            got = static_cast<unsigned int>(std::min<uint64_t>(got, want));
            m_nDevicePosition += got;
            // The ring must get the bytes as the device gave them, before the swapping and
            // descrambling below change the caller's memory.
            keepBehind(dest + delivered, got);
            delivered += got;
            m_nPosition += got;
            if (last == ZVON_OK && got < want) {
                last = ZVON_ERR_FILE_END;
            }
            if (last != ZVON_OK) {
                break;
            }
            continue;
        }
        int half = 0;
        last = checkBufferedStatus(&half);
        if (last != ZVON_OK) {
            break;
        }
        if (half < 0) {
            // Behind what the halves hold, in what the device gave before.
            const unsigned int n = copyBehind(m_nPosition, dest + delivered, remaining);
            delivered += n;
            m_nPosition += n;
            continue;
        }
        const Half& h = m_aHalves[half];
        uint64_t inHalf = m_nPosition - h.nStart;
        uint64_t n = std::min<uint64_t>(remaining, h.nBytes - inHalf);
        std::memcpy(dest + delivered, m_pBuffer + static_cast<size_t>(half) * m_nBlockSize + inHalf, n);
        delivered += n;
        m_nPosition += n;
        requestReadAhead(half);
    }
    if (last != ZVON_OK) {
        result = last;
    }
    updatePercentBuffered();

    // Swaps within whole items of 2 or 4 bytes; the bytes of an item cut off at the end stay as
    // delivered, and other item sizes pass unchanged.
    if (hasFlag(kFlagBigEndian)) {
        if (itemSize == 2) {
            for (uint64_t i = 0; i + 1 < delivered; i += 2) {
                std::swap(dest[i], dest[i + 1]);
            }
        } else if (itemSize == 4) {
            for (uint64_t i = 0; i + 3 < delivered; i += 4) {
                std::swap(dest[i], dest[i + 3]);
                std::swap(dest[i + 1], dest[i + 2]);
            }
        }
    }
    if (m_nKeyLength) {
        descramble(dest, static_cast<unsigned int>(delivered));
    }
    // Only whole items count: 10 bytes delivered for 4-byte items give 2, although the position
    // has moved by 10.
    if (itemsRead && itemSize) {
        *itemsRead = static_cast<unsigned int>(delivered / itemSize);
    }
    return result;
}

// Decodes in place, with the key applied before or after the bit reversal as the flag says. The
// key position runs on from call to call, so reading in pieces gives the same bytes as reading at
// once, provided that each delivered byte passes through here once and in order.
void File::descramble(unsigned char* data, unsigned int bytes)
{
    bool xorFirst = hasFlag(kFlagKeyXorFirst);
    for (unsigned int i = 0; i < bytes; ++i) {
        unsigned char k = m_anKey[m_nKeyPosition];
        data[i] = xorFirst ? reverseBits(static_cast<unsigned char>(data[i] ^ k))
                           : static_cast<unsigned char>(reverseBits(data[i]) ^ k);
        if (++m_nKeyPosition >= m_nKeyLength) {
            m_nKeyPosition = 0;
        }
    }
}

ZVON_RESULT File::seek(int offset, int origin)
{
    if (origin < 0 || origin > 2) {
        return ZVON_ERR_INVALID_PARAM;
    }
    int64_t base = m_nStartOffset;
    if (origin == 1) {
        base = static_cast<int64_t>(m_nPosition);
    } else if (origin == 2) {
        if (m_nLength == kUnknownLength) {
            return ZVON_ERR_FILE_CANNOT_SEEK;
        }
        base = static_cast<int64_t>(visibleEnd());
    }
    // Computed with a sign and in 64 bits, then clamped rather than refused: with a start offset
    // of 100, seeking to -50 from the start lands on 100.
    int64_t target = base + offset;
    // Never before the visible start: bytes in front of it belong to someone else (a tag, an
    // enclosing bank), and never past the end.
    target = std::max<int64_t>(target, m_nStartOffset);
    if (m_nLength != kUnknownLength) {
        target = std::min<int64_t>(target, static_cast<int64_t>(visibleEnd()));
    }
    uint64_t to = static_cast<uint64_t>(target);
    if (!hasFlag(kFlagSeekable)) {
        waitForFill();  // the device position is the file thread's while a fill runs
    }
    if (!hasFlag(kFlagSeekable) && findHalf(to) < 0 && to < m_nDevicePosition && !heldBehind(to)) {
        return ZVON_ERR_FILE_CANNOT_SEEK;
    }
    m_nPosition = to;
    if (m_nKeyLength) {
        // The key repeats from device offset 0, not from the visible start: with a 5-byte key,
        // offset 12 continues at key byte 2.
        m_nKeyPosition = static_cast<unsigned int>(to % m_nKeyLength);
    }
    // A buffered file only notes its new position, and the device follows at the next read that
    // needs it. An unbuffered one moves the device now, so a failure shows up here, unless the
    // ring already holds the place.
    if (m_nBufferSize == 0 && !heldBehind(to)) {
        return deviceSeek(to);
    }
    updatePercentBuffered();
    return ZVON_OK;
}

ZVON_RESULT File::tell(unsigned int* position) const
{
    // Counted from the visible start, as seek() with origin 0 expects: position 150 with a start
    // offset of 100 is told as 50.
    return answer(position, static_cast<unsigned int>(m_nPosition - m_nStartOffset));
}

ZVON_RESULT File::setStartOffset(unsigned int offset)
{
    m_nStartOffset = offset;
    // Starts from the length at opening, so repeated calls do not add up. On a 1000-byte device
    // opened whole, an offset of 200 leaves 800 bytes, and a later offset of 100 leaves 900.
    m_nLength = m_nOpenLength;
    if (m_nDeviceLength != kUnknownLength) {
        unsigned int room = m_nDeviceLength > offset ? m_nDeviceLength - offset : 0;
        if (m_nLength == kUnknownLength || m_nLength > room) {
            m_nLength = room;
        }
    }
    if (m_nPosition < offset) {
        m_nPosition = offset;
        if (m_nKeyLength) {
            m_nKeyPosition = offset % m_nKeyLength;
        }
    }
    return ZVON_OK;
}

ZVON_RESULT File::getStartOffset(unsigned int* offset) const
{
    return answer(offset, m_nStartOffset);
}

ZVON_RESULT File::getName(const char** name) const
{
    return answer(name, m_sName);
}

ZVON_RESULT File::setName(const char* name)
{
    if (!name) {
        return ZVON_ERR_INVALID_PARAM;
    }
    ZVON_strncpy(m_sName, name, kNameLength - 1);
    m_sName[kNameLength - 1] = '\0';
    return ZVON_OK;
}

ZVON_RESULT File::getSize(unsigned int* size) const
{
    // The visible length, which remains kUnknownLength for an open-ended file until a read has met
    // its end.
    return answer(size, m_nLength);
}

ZVON_RESULT File::cancel()
{
    // The flag and the signal go up before the device is told, so a transfer that reallyCancel()
    // interrupts finds the cancel already in force.
    setFlag(kFlagCancelled);
    m_oCancel.raise();
    return reallyCancel();
}

void File::clearCancel()
{
    clearFlag(kFlagCancelled);
    m_oCancel.lower();
}

// Takes the first free slot, and a signal already followed takes no second one. Only the pointer
// is stored, so the signal must outlive this file's use of it.
void File::followCancel(const CancelSignal* givenUp)
{
    for (const CancelSignal*& slot : m_apGivenUp) {
        if (slot == givenUp) {
            return;
        }
        if (!slot) {
            slot = givenUp;
            return;
        }
    }
    ZVON_ASSERT(!"a file follows at most two cancels");
}

// Looks at the followed signals only; the file's own cancel is not counted.
bool File::isGivenUp() const
{
    for (const CancelSignal* signal : m_apGivenUp) {
        if (signal && signal->isRaised()) {
            return true;
        }
    }
    return false;
}

// Lists the events that a blocked transfer should wake for, the file's own first. The array needs
// room for 1 + kMaxFollowed entries. If a signal has no event the result is -1, so that nobody
// waits on an incomplete list.
int File::getCancelEvents(const ZVON_OS_CANCEL** out) const
{
    int count = 0;
    const CancelSignal* all[1 + kMaxFollowed] = {&m_oCancel, m_apGivenUp[0], m_apGivenUp[1]};
    for (const CancelSignal* signal : all) {
        if (signal) {
            out[count] = signal->event();
            if (!out[count++]) {
                return -1;
            }
        }
    }
    return count;
}

void File::setBigEndian(bool bigEndian)
{
    if (bigEndian) {
        setFlag(kFlagBigEndian);
    } else {
        clearFlag(kFlagBigEndian);
    }
}

void File::setKeyXorFirst(bool xorFirst)
{
    if (xorFirst) {
        setFlag(kFlagKeyXorFirst);
    } else {
        clearFlag(kFlagKeyXorFirst);
    }
}

ZVON_RESULT File::enableDoubleBuffer(unsigned int size)
{
    if (m_nBlockSize == 0 || m_nHalves == 2) {
        return ZVON_OK;  // an unbuffered file stays unbuffered
    }
    ZVON_RESULT result = ZVON_OS_Semaphore_Create(&m_pSemaphore);
    if (result != ZVON_OK) {
        return result;
    }
    ZVON_OS_Semaphore_Signal(m_pSemaphore);  // starts available

    unsigned int want = std::max({size, 2048u, m_nBlockSize});
    // Rounded down to whole blocks: with 2048-byte blocks and a size of 5000, each half gets 4096
    // bytes and the buffer 8192. The minimum above ensures at least one block, so the old block
    // fits into the first half.
    uint64_t half = uint64_t(m_nBlockSize) * (want / m_nBlockSize);
    if (half * 2 > 0x7FFFFFFFull) {
        return ZVON_ERR_INVALID_PARAM;
    }
    unsigned char* buffer = static_cast<unsigned char*>(ZVON_Memory_Calloc(int(half * 2)));
    if (!buffer) {
        return ZVON_ERR_MEMORY;
    }
    // Keep the block read so far (an unseekable device could not give it again).
    if (m_pBuffer && m_aHalves[0].bValid) {
        std::memcpy(buffer, m_pBuffer, m_aHalves[0].nBytes);
    } else {
        m_aHalves[0] = Half();
    }
    m_aHalves[1] = Half();
    ZVON_Memory_Free(m_pBuffer);
    m_pBuffer = buffer;
    m_nBlockSize = static_cast<unsigned int>(half);
    m_nBufferSize = static_cast<unsigned int>(half * 2);
    m_nHalves = 2;
    if (!hasFlag(kFlagSeekable)) {
        result = sizeBehind();
        if (result != ZVON_OK) {
            return result;
        }
    }

    result = getFileThread();
    if (result != ZVON_OK) {
        return result;
    }
    // Comes last, since from here on the file thread knows the file; the halves, the semaphore and
    // the ring must be ready by then.
    m_pFileThread->addFile(this);
    return ZVON_OK;
}

ZVON_RESULT File::getFileThread()
{
    if (m_pFileThread) {
        return ZVON_OK;
    }
    // A network file blocks on its server: it gets a file thread of its own.
    bool own = m_eDeviceType == kDeviceNet;
    ZVON_RESULT result = FileThread::get(own ? kDeviceNet : kDeviceDisk, own, &m_pFileThread);
    if (result == ZVON_OK) {
        // Tells close() whether to release the thread or leave a shared one to the other files.
        m_bOwnsThread = own;
    }
    return result;
}

ZVON_RESULT File::getMetadata(Metadata** metadata)
{
    if (metadata) {
        *metadata = nullptr;
    }
    return ZVON_ERR_TAG_NOT_FOUND;
}

ZVON_RESULT File::getMemoryUsed(MemoryTracker* tracker)
{
    return countOnce(m_bCounted, tracker, [this](MemoryTracker* t) { return getMemoryUsedImpl(t); });
}

ZVON_RESULT File::getMemoryUsedImpl(MemoryTracker* tracker)
{
    trackerAdd(tracker, MemoryTracker::kFiles, sizeof(*this) + m_nBufferSize + m_nBehindSize);
    return ZVON_OK;
}

ZVON_RESULT File::shutDown()
{
    return FileThread::releaseAll();
}

namespace {

// Writes the value only if the whole item arrived, so a failed read leaves the caller's variable
// as it was. A null pointer still consumes the bytes. The size is passed as one item, because
// read() picks its byte swapping by item size.
template <class T>
ZVON_RESULT readScalar(File* file, T* value, unsigned int size)
{
    T v{};
    unsigned int n = 0;
    ZVON_RESULT result = file->read(&v, size, 1, &n);
    if (value && n == 1) {
        *value = v;
    }
    return result;
}

// Raw sets both the bytes consumed and the sign: the byte 0xFF becomes 255 through uint8_t and -1
// through int8_t.
template <class Raw, class Out>
ZVON_RESULT readWidened(File* file, Out* value)
{
    Raw v{};
    unsigned int n = 0;
    ZVON_RESULT result = file->read(&v, sizeof(Raw), 1, &n);
    if (value && n == 1) {
        *value = static_cast<Out>(v);
    }
    return result;
}

} // namespace

ZVON_RESULT File::getByte(unsigned char* value) { return readScalar(this, value, 1); }
ZVON_RESULT File::getByte(signed char* value) { return readScalar(this, value, 1); }
ZVON_RESULT File::getByte(unsigned short* value) { return readWidened<uint8_t>(this, value); }
ZVON_RESULT File::getByte(unsigned int* value) { return readWidened<uint8_t>(this, value); }
ZVON_RESULT File::getByte(int* value) { return readWidened<int8_t>(this, value); }
ZVON_RESULT File::getWord(unsigned short* value) { return readWidened<uint16_t>(this, value); }
ZVON_RESULT File::getWord(unsigned int* value) { return readWidened<uint16_t>(this, value); }
ZVON_RESULT File::getWord(int* value) { return readWidened<int16_t>(this, value); }
ZVON_RESULT File::getDword(unsigned int* value) { return readScalar(this, value, 4); }
ZVON_RESULT File::getDword(int* value) { return readScalar(this, value, 4); }

} // namespace ZVON

// Holds nest and belong to the calling thread: after two calls with a nonzero value, the same
// thread must call twice with 0 before disk reads on other threads can go on.
extern "C" ZVON_RESULT ZVON_File_SetDiskBusy(int busy)
{
    static thread_local int tHeld = 0;  // holds taken by this thread, so a stray 0 is harmless
    if (busy) {
        ZVON::lockDiskForRead();
        ++tHeld;
    } else if (tHeld > 0) {
        --tHeld;
        ZVON::unlockDiskForRead();
    }
    return ZVON_OK;
}
