// The audio engine's only door to the operating system (POSIX): threads and their priorities,
// recursive mutexes, semaphores, clocks, stdio files, TCP sockets and the system allocator.
// Everything returns a ZVON_RESULT unless it says otherwise.
#pragma once

#include "ZvonResult.h"
#include "ZvonTypes.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace platform {
class Clock;
class NameResolver;
}

struct ZVON_OS_CRITICALSECTION;  // a recursive mutex
struct ZVON_OS_SEMAPHORE;        // an unnamed counting semaphore (nothing outlives the process)
struct ZVON_OS_THREAD;           // a joinable platform thread

// Thread priorities: -2..0 time-sharing, 1..3 first-in-first-out real time at 90, 94 and 99.
// A real-time priority the system refuses is logged once per process and the thread runs with
// the default policy.
enum ZVON_THREAD_PRIORITY : int32_t {
    ZVON_THREAD_PRIORITY_VERY_LOW = -2,
    ZVON_THREAD_PRIORITY_LOW = -1,
    ZVON_THREAD_PRIORITY_NORMAL = 0,
    ZVON_THREAD_PRIORITY_HIGH = 1,
    ZVON_THREAD_PRIORITY_VERY_HIGH = 2,
    ZVON_THREAD_PRIORITY_CRITICAL = 3,
};

// A message for the platform log (stderr here), printf style.
void ZVON_OS_Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Threads. func runs on the new thread with param. The stack arguments are accepted for the
// callers' sake; threads get the platform's default stack (far above the 16 KB loaders need).
ZVON_RESULT ZVON_OS_Thread_Create(const char* name, void* (*func)(void*), void* param,
                                  ZVON_THREAD_PRIORITY priority, void* stack, int stackSize,
                                  ZVON_OS_THREAD** handle);
// Waits for the thread to finish (a thread cannot wait for itself: it is detached instead) and
// frees the handle. Null does nothing.
ZVON_RESULT ZVON_OS_Thread_Destroy(ZVON_OS_THREAD* handle);
// The calling thread's identifier: never 0, unique among running threads.
ZVON_RESULT ZVON_OS_Thread_GetCurrentID(unsigned int* id);
// The policy the thread actually runs with: its priority, or 0 when real time was refused.
ZVON_RESULT ZVON_OS_Thread_GetPriority(ZVON_OS_THREAD* handle, ZVON_THREAD_PRIORITY* priority);

// Recursive mutexes. staticStorage selects the one statically initialised mutex that guards
// the memory pool (it exists before any pool memory and is never destroyed).
ZVON_RESULT ZVON_OS_CriticalSection_Create(ZVON_OS_CRITICALSECTION** crit, bool staticStorage = false);
ZVON_RESULT ZVON_OS_CriticalSection_Free(ZVON_OS_CRITICALSECTION* crit);
ZVON_RESULT ZVON_OS_CriticalSection_Enter(ZVON_OS_CRITICALSECTION* crit);
ZVON_RESULT ZVON_OS_CriticalSection_Leave(ZVON_OS_CRITICALSECTION* crit);

// Counting semaphores, created at count 0. wakeAll is accepted and ignored (one post).
ZVON_RESULT ZVON_OS_Semaphore_Create(ZVON_OS_SEMAPHORE** sema);
ZVON_RESULT ZVON_OS_Semaphore_Free(ZVON_OS_SEMAPHORE* sema);
ZVON_RESULT ZVON_OS_Semaphore_Wait(ZVON_OS_SEMAPHORE* sema);
ZVON_RESULT ZVON_OS_Semaphore_Signal(ZVON_OS_SEMAPHORE* sema, bool wakeAll = false);

// Clocks: monotonic, counted from the first call to either, 64-bit so they never wrap.
// GetNs keeps its historic name but counts microseconds.
ZVON_RESULT ZVON_OS_Time_GetMs(uint64_t* ms);
ZVON_RESULT ZVON_OS_Time_GetNs(uint64_t* us);
ZVON_RESULT ZVON_OS_Time_Sleep(unsigned int ms);
// Tests run the engine's clocks on a virtual clock; null restores the machine's. The start
// point moves to the new clock's present.
void ZVON_OS_Time_SetClock(const platform::Clock* clock);

// Files through stdio, for reading. With wide set, name is a 16-bit (UTF-16) string converted
// to UTF-8. Only regular files open, at once (a named pipe is refused, not waited on); length
// (optional) receives the file's size; files of 4 GiB or more are refused.
ZVON_RESULT ZVON_OS_File_Open(const void* name, const char* mode, bool wide, unsigned int* length,
                              void** handle);
ZVON_RESULT ZVON_OS_File_Close(void* handle);
// ZVON_ERR_FILE_END when the end was reached (even if bytes were read), ZVON_ERR_FILE_BAD on a
// read error.
ZVON_RESULT ZVON_OS_File_Read(void* handle, void* buffer, unsigned int bytes, unsigned int* read);
ZVON_RESULT ZVON_OS_File_Seek(void* handle, unsigned int offset);
ZVON_RESULT ZVON_OS_File_Cancel(void* handle);
ZVON_RESULT ZVON_OS_File_DriveStatus();

// Files written (the WAV writers'), as descriptors. Each call answers 0 or the reason it failed:
// the system's error number, or ZVON_OS_NOT_REGULAR; ZVON_OS_OutFile_ErrorText says it in words.
// Nothing here waits: a descriptor that cannot take bytes at once (a terminal nobody reads, opened
// without blocking) fails the write with EAGAIN instead of holding the writer.
inline constexpr int ZVON_OS_NOT_REGULAR = -1;
// Opens or makes the regular file at name for writing, emptied, or with keep for reading and
// writing as it is.
// The open never waits, and anything but a regular file there (a pipe, a device, a socket) is
// refused with ZVON_OS_NOT_REGULAR, left as it was.
int ZVON_OS_OutFile_Open(const char* name, bool keep, int* fd);
// Whether the descriptor is a regular file (which can be read back and written at any offset);
// a device is written in sequence only.
int ZVON_OS_OutFile_IsRegular(int fd, bool* regular);
// Writes every byte, in sequence (Write) or from offset on (WriteAt), going on after short
// writes; *written counts what went in, also when it fails part way.
int ZVON_OS_OutFile_Write(int fd, const void* data, unsigned int bytes, unsigned int* written);
int ZVON_OS_OutFile_WriteAt(int fd, uint64_t offset, const void* data, unsigned int bytes, unsigned int* written);
// Reads up to `bytes` from offset on; *read counts them (fewer at the end of the file).
int ZVON_OS_OutFile_ReadAt(int fd, uint64_t offset, void* buffer, unsigned int bytes, unsigned int* read);
int ZVON_OS_OutFile_Size(int fd, uint64_t* size);
int ZVON_OS_OutFile_Truncate(int fd, uint64_t size);
int ZVON_OS_OutFile_Close(int fd);
const char* ZVON_OS_OutFile_ErrorText(int error);

// The system allocator: the memory pool's default source.
void* ZVON_OS_Memory_Alloc(unsigned int size, unsigned int type);
void* ZVON_OS_Memory_Realloc(void* block, unsigned int size, unsigned int type);
void ZVON_OS_Memory_Free(void* block, unsigned int type);

// TCP over IPv4. A socket is a descriptor; ZVON_OS_INVALID_SOCKET is never a valid one.
// Sends never raise SIGPIPE: a closed peer is an error result.
using ZVON_OS_SOCKET = int;
inline constexpr ZVON_OS_SOCKET ZVON_OS_INVALID_SOCKET = -1;

extern std::atomic<int> ZVON_Net_Timeout;     // connect and reply time-out, milliseconds
extern char* ZVON_Net_ProxyHostname;          // borrowed; null: no proxy
extern unsigned short ZVON_Net_ProxyPort;
extern char* ZVON_Net_ProxyAuth;              // borrowed; sent after "Basic "

// An event that ends network waits at once: whoever gives up on a transfer (a release) raises
// it, and every wait below watches it beside its socket. Raised, it stays raised until lowered;
// raising or lowering it twice changes nothing. Created lowered (ZVON_ERR_MEMORY when the
// system has no descriptor left for it).
struct ZVON_OS_CANCEL;
ZVON_RESULT ZVON_OS_Cancel_Create(ZVON_OS_CANCEL** cancel);
ZVON_RESULT ZVON_OS_Cancel_Free(ZVON_OS_CANCEL* cancel);
ZVON_RESULT ZVON_OS_Cancel_Raise(ZVON_OS_CANCEL* cancel);
ZVON_RESULT ZVON_OS_Cancel_Lower(ZVON_OS_CANCEL* cancel);

// What one network wait watches besides its socket, and how long it may last. Resolving a
// name, connecting, receiving and sending given one all wait in one place: until the socket is
// ready (or the name resolved), one of the cancels is raised, or the time passes; a cancel
// raised wins over a ready socket and ends the operation with ZVON_ERR_INVALID_HANDLE.
struct ZVON_OS_NETWAIT {
    static constexpr int kMaxCancels = 4;
    const ZVON_OS_CANCEL* apCancels[kMaxCancels] = {};  // borrowed; null entries are skipped
    int nMilliseconds = 0;                              // the longest wait; 0 only looks
};

// What the engine's client sockets have done since the process started (the tests count the
// network work a release leaves behind): connects and receives begun, those that returned, and
// the bytes the receives took; and the waits for a host name's lookup begun and returned.
struct ZVON_OS_NETCOUNTS {
    uint64_t nConnects = 0;
    uint64_t nConnectsDone = 0;
    uint64_t nReceives = 0;
    uint64_t nReceivesDone = 0;
    uint64_t nBytesReceived = 0;
    uint64_t nLookups = 0;
    uint64_t nLookupsDone = 0;
};
void ZVON_OS_Net_GetCounts(ZVON_OS_NETCOUNTS* counts);

ZVON_RESULT ZVON_OS_Net_Init();
ZVON_RESULT ZVON_OS_Net_Shutdown();
// The resolver that host names are looked up with from now on; null: the machine's. Lookups under
// way keep the resolver they began with.
void ZVON_OS_Net_SetResolver(std::shared_ptr<platform::NameResolver> resolver);
// Resolves host (dotted or a name) and connects; the socket is left blocking, and a receive or
// send without a wait that waits longer than ZVON_Net_Timeout fails with
// ZVON_ERR_NET_WOULD_BLOCK. With a wait, resolving and connecting each wait through it (a
// cancel ends them with ZVON_ERR_INVALID_HANDLE); without one, each waits at most
// ZVON_Net_Timeout. A name is looked up at once on a thread of its own, which a wait that ends
// leaves at once to finish alone: callers of a name being looked up share its lookup, and many
// names are looked up at once. While a few lookups run with no one waiting (a name server that
// does not answer), or many run in all, a name not being looked up is refused at once:
// ZVON_ERR_NET_TOO_MANY_LOOKUPS (see NameLookup). ZVON_ERR_NET_UNKNOWN_HOST (the resolver answered that the name is not known),
// ZVON_ERR_NET_CONNECT (refused, unreachable, or not answered in time, the name's lookup included).
ZVON_RESULT ZVON_OS_Net_Connect(const char* host, unsigned short port, ZVON_OS_SOCKET* sock,
                                const ZVON_OS_NETWAIT* wait = nullptr);
// A non-blocking listening socket on every address (port 0 picks a free port; see GetPort).
ZVON_RESULT ZVON_OS_Net_Listen(unsigned short port, ZVON_OS_SOCKET* sock);
ZVON_RESULT ZVON_OS_Net_GetPort(ZVON_OS_SOCKET sock, unsigned short* port);
// Takes one waiting connection (made non-blocking); ZVON_ERR_NET_WOULD_BLOCK when none waits.
ZVON_RESULT ZVON_OS_Net_Accept(ZVON_OS_SOCKET listener, ZVON_OS_SOCKET* sock);
// Receives exactly `bytes`, adding to *read. ZVON_ERR_FILE_END when the peer closed first (the
// bytes so far are counted), ZVON_ERR_NET_WOULD_BLOCK, ZVON_ERR_NET_SOCKET.
ZVON_RESULT ZVON_OS_Net_Read(ZVON_OS_SOCKET sock, void* buffer, unsigned int bytes, unsigned int* read);
// One receive of what has arrived (at least a byte, at most `bytes`), adding to *received.
// ZVON_ERR_FILE_END when the peer closed, ZVON_ERR_NET_WOULD_BLOCK, ZVON_ERR_NET_SOCKET. With a
// wait, it first waits through it (ZVON_ERR_INVALID_HANDLE when a cancel ended the wait).
ZVON_RESULT ZVON_OS_Net_Receive(ZVON_OS_SOCKET sock, void* buffer, unsigned int bytes, unsigned int* received,
                                const ZVON_OS_NETWAIT* wait = nullptr);
// Reads one line: carriage returns are dropped, a line feed ends it, a full buffer ends it at
// size - 1 characters; always terminated. ZVON_OK for a complete line (or a full buffer);
// ZVON_ERR_FILE_END when the peer closed before a line feed, ZVON_ERR_NET_WOULD_BLOCK when it fell
// silent (what arrived stays in the buffer, taken off the socket: a caller that goes on after a
// would-block must keep it); ZVON_ERR_NET_SOCKET when a read fails.
ZVON_RESULT ZVON_OS_Net_ReadLine(ZVON_OS_SOCKET sock, char* buffer, unsigned int size);
// Sends every byte, adding to *written; with a wait, each send first waits through it.
ZVON_RESULT ZVON_OS_Net_Write(ZVON_OS_SOCKET sock, const void* data, unsigned int bytes,
                              unsigned int* written, const ZVON_OS_NETWAIT* wait = nullptr);
ZVON_RESULT ZVON_OS_Net_Close(ZVON_OS_SOCKET sock);

// The output this platform opens when the caller names none.
ZVON_RESULT ZVON_OS_Output_GetDefault(ZVON_OUTPUTTYPE* type);
ZVON_RESULT ZVON_OS_CheckDriverList(bool* changed);
