// The audio engine's library-wide state: the list of systems, the memory pool, the global
// callback, the disk-busy lock and the shared random seed. One static record behind gGlobal.
#pragma once

#include "LinkedListNode.h"
#include "MemPool.h"
#include "ZvonTypes.h"

#include <atomic>
#include <cstdint>
#include <mutex>

struct ZVON_OS_CRITICALSECTION;

namespace ZVON {

class Global {
public:
    // Flag bits of m_nFlags.
    static constexpr unsigned int kFlagMemoryChosen = 0x100000;  // ZVON_Memory_Initialize ran

    constexpr Global() = default;
    Global(const Global&) = delete;
    Global& operator=(const Global&) = delete;

    // Every system object links its node here while it exists (created until released). Systems
    // are created, looked up and released from any thread: the list is read and changed only
    // under m_oSystemListLock.
    bool hasSystems() const
    {
        std::lock_guard<std::mutex> lock(m_oSystemListLock);
        return !m_oSystemHead.isEmpty();
    }

    // Calls the global callback when one is set; its answer is returned (ZVON_OK without one).
    ZVON_RESULT callback(System* system, ZVON_CALLBACK_TYPE type, void* data1, void* data2) const;

    // The next value of the shared generator: seed = seed * 214013 + 2531011, value
    // (seed >> 16) & 0x7FFF. The mixers and tracker players of systems on different threads draw
    // at once: each draw takes a value of its own.
    unsigned int nextRandom();

    LinkedListNode m_oSystemHead;       // sentinel of the list of systems
    mutable std::mutex m_oSystemListLock;  // guards m_oSystemHead's list
    MemPool m_oMemPool;                 // every engine allocation
    // Systems are initialised and closed on any thread: this guards m_nSystemsInitialised, the
    // making of m_pDiskBusyCrit and what the first and last initialised systems start and take
    // down for the whole library (the loader and file threads, the profiler). Never taken by
    // those threads themselves.
    std::mutex m_oLifecycleLock;
    int m_nSystemsInitialised = 0;      // init adds 1, close subtracts 1; under m_oLifecycleLock
    std::atomic<ZVON_SYSTEM_CALLBACK> m_pfnCallback{nullptr};  // read by every system's update
    unsigned int m_nMemoryTypeMask = 0xFFFFFFFF;  // applied to allocation types given to callbacks
    unsigned int m_nFlags = 0;
    bool m_bDiskBusy = false;
    ZVON_OS_CRITICALSECTION* m_pDiskBusyCrit = nullptr;  // owned; created by the first init
    LinkedListNode m_oFileThreadHead;   // sentinel of the list of file threads
    std::atomic<uint32_t> m_nRandomSeed{0};
};

// Points to the one Global from program start.
extern Global* gGlobal;


} // namespace ZVON
