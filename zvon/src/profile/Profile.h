// The live statistics server: a TCP listener inside the engine that streams binary packets
// (DSP graph, CPU use, voice counts, decoding-unit use) to viewers that ask for them.
// Wire format: little-endian, every packet starts with the 12-byte ProfilePacketHeader.
#pragma once

#include "ZvonOS.h"
#include "ZvonResult.h"
#include "ZvonTypes.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace ZVON {

class SystemI;

struct ProfilePacketHeader {
    uint32_t size = 0;      // whole packet, header included, bytes
    uint32_t timestamp = 0; // ms since the server started; written when published
    uint8_t type = 0;       // see kType*
    uint8_t subtype = 0;
    uint8_t version = 0;
    uint8_t padding = 0;
};
static_assert(sizeof(ProfilePacketHeader) == 12);

class MemoryTracker;

// Packet types.
inline constexpr uint8_t kProfileTypeRequest = 0;
inline constexpr uint8_t kProfileTypeDsp = ZVON_PROFILE_PACKET_DSP;
inline constexpr uint8_t kProfileTypeCpu = ZVON_PROFILE_PACKET_CPU;
inline constexpr uint8_t kProfileTypeChannel = ZVON_PROFILE_PACKET_CHANNEL;
inline constexpr uint8_t kProfileTypeCodec = ZVON_PROFILE_PACKET_CODEC;
inline constexpr unsigned short kProfileDefaultPort = 9264;

// A source of one kind of packet, updated by the server in registration order.
class ProfileModule {
public:
    virtual ~ProfileModule() = default;
    // Makes what the module needs before its first update; ZVON_ERR_MEMORY on failure.
    virtual ZVON_RESULT init() { return ZVON_OK; }
    virtual ZVON_RESULT update(SystemI* system, unsigned int elapsedMs) = 0;
    // Bytes the module holds: itself and what it allocated.
    virtual size_t getMemoryBytes() const = 0;

    unsigned int m_nInterval = 0;  // ms between updates; 0: every server update
    unsigned int m_nElapsedMs = 0; // ms accumulated since the last update
};

// One accepted viewer: its socket, the packets queued for it and what it asked for.
class ProfileClient {
public:
    static constexpr unsigned int kBufferStep = 16384; // output growth and write piece, bytes
    static constexpr unsigned int kReceiveArea = 16384; // largest request body, bytes
    static constexpr int kSlots = 32;

    explicit ProfileClient(ZVON_OS_SOCKET socket);
    ~ProfileClient();
    ProfileClient(const ProfileClient&) = delete;
    ProfileClient& operator=(const ProfileClient&) = delete;

    // Reads whatever requests arrived, then sends what is queued. A failing socket only marks
    // the client closed; ZVON_OK otherwise.
    ZVON_RESULT update();
    // Reads complete requests; a partial one is kept for the next call, so a viewer that
    // stops mid-packet never holds the caller. A header announcing fewer than 12 bytes or a
    // body beyond the receive area closes the client.
    ZVON_RESULT readData();
    // Writes queued bytes in pieces of at most kBufferStep; ZVON_ERR_NET_WOULD_BLOCK keeps the
    // rest queued.
    ZVON_RESULT sendData();
    // Queues a whole packet (header followed by its payload). A packet that finds the buffer
    // full of unsent bytes is dropped with ZVON_ERR_NET_WOULD_BLOCK.
    ZVON_RESULT addPacket(const ProfilePacketHeader* header);
    bool wantsData(const ProfilePacketHeader& header) const;
    void requestDataType(uint8_t type, uint8_t subtype, unsigned int interval);

    bool isClosed() const { return m_bClosed; }
    unsigned int getQueuedBytes() const { return m_nWritePosition - m_nSendPosition; }
    // Bytes the client holds: itself and its output buffer.
    size_t getMemoryBytes() const { return sizeof(*this) + m_aOut.capacity(); }

private:
    struct Slot {
        uint8_t type = 255; // 255: free
        uint8_t subtype = 0;
        unsigned int interval = 0; // ms
        uint32_t lastSent = 0;     // timestamp of the last packet of this kind queued
    };
    void close();

    ZVON_OS_SOCKET m_nSocket;
    bool m_bClosed = false;
    std::vector<uint8_t> m_aOut;          // capacity = size()
    unsigned int m_nSendPosition = 0;
    unsigned int m_nWritePosition = 0;
    Slot m_aSlots[kSlots];
    uint8_t m_aReceive[12 + kReceiveArea]; // a request being read
    unsigned int m_nReceived = 0;          // bytes of it so far
};

// Timestamps and the start time come from the engine's clock (ZVON_OS_Time_GetMs), which
// tests replace with a virtual one.
class Profile {
public:
    Profile() = default;
    ~Profile();
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;

    // Listens on port (0: kProfileDefaultPort). The network layer's failure is returned.
    ZVON_RESULT init(unsigned short port);
    // Works at most once per 50 ms of accumulated elapsedMs: accepts one viewer, updates the
    // modules, then the clients, and drops closed clients.
    ZVON_RESULT update(SystemI* system, unsigned int elapsedMs);
    // Stamps the packet and queues it for every viewer that asked for it. A viewer whose
    // buffer is full misses this packet; the others still get it.
    ZVON_RESULT addPacket(ProfilePacketHeader* header);
    void registerModule(ProfileModule* module);     // borrowed until unregistered
    void unRegisterModule(ProfileModule* module);
    unsigned short getPort() const { return m_nPort; }
    size_t getNumClients() const;

    // Memory accounting under the profiler's category: the server, its viewers and its modules,
    // counted once per tracking pass (a pass without a tracker clears the mark).
    ZVON_RESULT getMemoryUsed(MemoryTracker* tracker);
    ZVON_RESULT getMemoryUsedImpl(MemoryTracker* tracker);

private:
    static uint64_t now();

    ZVON_OS_SOCKET m_nListener = ZVON_OS_INVALID_SOCKET;
    unsigned short m_nPort = 0;
    std::vector<std::unique_ptr<ProfileClient>> m_aClients;
    std::vector<ProfileModule*> m_aModules;
    mutable std::mutex m_oLock;  // the client list and every client's buffers
    unsigned int m_nAccumulatedMs = 50;
    uint64_t m_nStartTime = 0;
    bool m_bCounted = false;     // counted by the running tracking pass
};

// The library's one server and its modules, shared by every system.
ZVON_RESULT ZVON_Profile_Create(unsigned short port);
ZVON_RESULT ZVON_ProfileDsp_Create();
ZVON_RESULT ZVON_ProfileCpu_Create();
ZVON_RESULT ZVON_ProfileChannel_Create();
ZVON_RESULT ZVON_ProfileCodec_Create();
// ZVON_ERR_UNINITIALISED without a server.
ZVON_RESULT ZVON_Profile_Update(SystemI* system, unsigned int elapsedMs);
ZVON_RESULT ZVON_ProfileModules_Release();
ZVON_RESULT ZVON_Profile_Release();
Profile* ZVON_Profile_Get(); // null when none exists
// Sets how often the module of one packet type updates, in ms of server passes (0: at every
// pass); kept for modules made later. ZVON_ERR_INVALID_PARAM for a type without a module.
ZVON_RESULT ZVON_Profile_SetModuleInterval(int type, unsigned int ms);
ProfileModule* ZVON_Profile_GetModule(int type); // null when that module does not exist

} // namespace ZVON
