/*
 * Serves profiling packets to clients connected over the network. ZVON_Profile_Update drives it:
 * once enough time has gathered, Profile::update accepts a waiting client, runs the modules that
 * are due, then lets each client read its requests and send its queue. Packets enter through
 * Profile::addPacket, which stamps them and queues them for the clients whose slots asked for that
 * type and are due. gProfileLock guards the server and module globals, and inside it m_oLock
 * guards the client list. The server has to be created before its modules, and the modules are
 * released before it.
 */
#include "profile/Profile.h"

#include "MemoryCount.h"
#include "profile/ProfileModules.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace ZVON {

namespace {
// The server and its modules are shared by every profiling system, each updating them from the
// thread it runs on: every entry point below that reads or changes them holds this lock.
std::mutex gProfileLock;
Profile* gProfile = nullptr;            // owned
ProfileDsp* gProfileDsp = nullptr;      // owned
ProfileCpu* gProfileCpu = nullptr;      // owned
ProfileChannel* gProfileChannel = nullptr; // owned
ProfileCodec* gProfileCodec = nullptr;  // owned
// The least time gathered before Profile::update does a pass: calls of 20 ms each give one at the
// third, with 60 ms.
constexpr unsigned int kWorkPeriodMs = 50;
// ms between module updates by packet type (0: every pass), also for modules made later.
unsigned int gModuleIntervals[kProfileTypeCodec + 1] = {};

uint32_t readWord(const uint8_t* p)
{
    // Least significant byte first, whatever the machine's own order: the bytes 12 01 00 00 (hex)
    // give 0x112, or 274. Each byte is widened before its shift, so a high top byte does not shift
    // into a sign bit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
} // namespace

// The client owns the socket from here on and closes it in close(), which the destructor calls.
ProfileClient::ProfileClient(ZVON_OS_SOCKET socket) : m_nSocket(socket), m_aOut(kBufferStep) {}

ProfileClient::~ProfileClient() { close(); }

void ProfileClient::close()
{
    // May run more than once: the handle is cleared after the first close. The client object
    // itself stays in the list until Profile::update erases it.
    m_bClosed = true;
    if (m_nSocket != ZVON_OS_INVALID_SOCKET) {
        ZVON_OS_Net_Close(m_nSocket);
        m_nSocket = ZVON_OS_INVALID_SOCKET;
    }
}

ZVON_RESULT ProfileClient::update()
{
    if (m_bClosed) {
        return ZVON_OK;
    }
    // The result is not needed: a failed read closes the client, and sendData then returns at
    // once. Failures stay inside the client, so one lost connection does not end the pass for the
    // others.
    readData();
    const ZVON_RESULT r = sendData();
    if (r != ZVON_OK && r != ZVON_ERR_NET_WOULD_BLOCK) {
        close();
    }
    return ZVON_OK;
}

ZVON_RESULT ProfileClient::readData()
{
    while (!m_bClosed) {
        // A packet starts with 12 bytes whose first word is the size of the whole packet, these 12
        // included. They are read first, since the size says how much more to ask for.
        if (m_nReceived < 12) {
            const ZVON_RESULT r = ZVON_OS_Net_Read(m_nSocket, m_aReceive + m_nReceived, 12 - m_nReceived, &m_nReceived);
            if (r == ZVON_ERR_NET_WOULD_BLOCK) {
                return ZVON_OK;
            }
            if (r != ZVON_OK) {
                close();
                return ZVON_OK;
            }
        }
        const uint32_t size = readWord(m_aReceive);
        // Testing for less than 12 first keeps the subtraction from wrapping. A bad size closes
        // the client, as the start of the next packet could no longer be found.
        if (size < 12 || size - 12 > kReceiveArea) {
            close();
            return ZVON_OK;
        }
        if (m_nReceived < size) {
            const ZVON_RESULT r = ZVON_OS_Net_Read(m_nSocket, m_aReceive + m_nReceived, size - m_nReceived, &m_nReceived);
            if (r == ZVON_ERR_NET_WOULD_BLOCK) {
                return ZVON_OK; // the rest comes with a later update
            }
            if (r != ZVON_OK) {
                close();
                return ZVON_OK;
            }
        }
        m_nReceived = 0;
        // A request needs 18 bytes: the 12 of the header, one of type, one of subtype and four of
        // interval. Other packets are skipped without closing the client.
        if (m_aReceive[8] == kProfileTypeRequest && m_aReceive[9] == 0 && size >= 18) {
            requestDataType(m_aReceive[12], m_aReceive[13], readWord(m_aReceive + 14));
        }
    }
    return ZVON_OK;
}

ZVON_RESULT ProfileClient::sendData()
{
    if (m_bClosed || m_nSendPosition == m_nWritePosition) {
        return ZVON_OK;
    }
    ZVON_RESULT r = ZVON_OK;
    while (m_nSendPosition < m_nWritePosition) {
        const unsigned int piece = std::min(kBufferStep, m_nWritePosition - m_nSendPosition);
        unsigned int written = 0;
        r = ZVON_OS_Net_Write(m_nSocket, m_aOut.data() + m_nSendPosition, piece, &written);
        // Added before the result is looked at, so bytes written ahead of a would-block are not
        // sent twice.
        m_nSendPosition += written;
        if (r != ZVON_OK) {
            break;
        }
    }
    // The positions go back to the start only when everything is out. After a partial send the
    // rest stays where it is, and the next call goes on from m_nSendPosition.
    if (m_nSendPosition == m_nWritePosition) {
        m_nSendPosition = m_nWritePosition = 0;
    }
    return r;
}

ZVON_RESULT ProfileClient::addPacket(const ProfilePacketHeader* header)
{
    if (m_bClosed) {
        return ZVON_OK;
    }
    const unsigned int size = header->size;
    // Grows only for a packet larger than the whole buffer, to the next multiple of kBufferStep
    // above its size: exactly two steps gives three. Bytes already queued survive the resize.
    if (size > m_aOut.size()) {
        const size_t grown = (size / kBufferStep + 1) * size_t(kBufferStep);
        try {
            m_aOut.resize(grown);
        } catch (const std::bad_alloc&) {
            return ZVON_ERR_MEMORY;
        }
    }
    // A send that succeeds empties the queue and puts both positions at 0, so the packet then
    // fits. On a would-block the packet is dropped for this client; lastSent is not touched, so
    // the slot stays due for the next one.
    if (m_nWritePosition + size > m_aOut.size()) {
        const ZVON_RESULT r = sendData();
        if (r == ZVON_ERR_NET_WOULD_BLOCK) {
            return r;
        }
        if (r != ZVON_OK) {
            close();
            return ZVON_OK;
        }
    }
    for (Slot& slot : m_aSlots) {
        if (slot.type == header->type && slot.subtype == header->subtype) {
            slot.lastSent = header->timestamp;
        }
    }
    // The packet is copied whole, so header->size has to cover the header and the data lying
    // directly behind it.
    std::memcpy(m_aOut.data() + m_nWritePosition, header, size);
    m_nWritePosition += size;
    return ZVON_OK;
}

bool ProfileClient::wantsData(const ProfilePacketHeader& header) const
{
    if (m_bClosed) {
        return false;
    }
    for (const Slot& slot : m_aSlots) {
        if (slot.type == header.type && slot.subtype == header.subtype) {
            // The unsigned difference stays right when the 32-bit clock wraps: from 0xFFFFFFF0 to
            // 0x10 is 32 ms. The comparison is strict, so an interval of 100 is due at 101 ms.
            return slot.interval < uint32_t(header.timestamp - slot.lastSent);
        }
    }
    return false;
}

void ProfileClient::requestDataType(uint8_t type, uint8_t subtype, unsigned int interval)
{
    // An existing slot is looked for first, so a repeated request changes the interval instead of
    // taking a second slot. Interval 0 frees the slot, marked by type 255.
    for (Slot& slot : m_aSlots) {
        if (slot.type == type && slot.subtype == subtype) {
            if (interval == 0) {
                slot.type = 255;
            } else {
                slot.interval = interval;
            }
            return;
        }
    }
    if (type == 255) {
        return; // would read as a free slot
    }
    // With no slot free the request is dropped without an answer. A new slot's lastSent of 0 is
    // the server's start, so its first packet is due once the server has run longer than the
    // interval.
    for (Slot& slot : m_aSlots) {
        if (slot.type == 255) {
            slot = Slot{type, subtype, interval, 0};
            return;
        }
    }
}

Profile::~Profile()
{
    // Each client closes its own socket as it is destroyed. The modules are not deleted here, as
    // the list only borrows them.
    m_aClients.clear();
    if (m_nListener != ZVON_OS_INVALID_SOCKET) {
        ZVON_OS_Net_Close(m_nListener);
    }
}

uint64_t Profile::now()
{
    uint64_t ms = 0;
    ZVON_OS_Time_GetMs(&ms);
    return ms;
}

ZVON_RESULT Profile::init(unsigned short port)
{
    ZVON_RESULT r = ZVON_OS_Net_Init();
    if (r != ZVON_OK) {
        return r;
    }
    r = ZVON_OS_Net_Listen(port ? port : kProfileDefaultPort, &m_nListener);
    if (r != ZVON_OK) {
        // Cleared so that the destructor does not close a handle that was not opened. When the
        // port query below fails, the listener is open and the destructor closes it.
        m_nListener = ZVON_OS_INVALID_SOCKET;
        return r;
    }
    r = ZVON_OS_Net_GetPort(m_nListener, &m_nPort);
    if (r != ZVON_OK) {
        return r;
    }
    m_nStartTime = now();
    return ZVON_OK;
}

size_t Profile::getNumClients() const
{
    std::lock_guard<std::mutex> guard(m_oLock);
    return m_aClients.size();
}

ZVON_RESULT Profile::update(SystemI* system, unsigned int elapsedMs)
{
    // The caller's time is gathered and then spent whole: acc may be more than 50, and nothing is
    // carried over to the next pass.
    m_nAccumulatedMs += elapsedMs;
    if (m_nAccumulatedMs < kWorkPeriodMs) {
        return ZVON_OK;
    }
    const unsigned int acc = m_nAccumulatedMs;
    m_nAccumulatedMs = 0;

    ZVON_OS_SOCKET sock = ZVON_OS_INVALID_SOCKET;
    // One connection at most is accepted in a pass; others wait for later passes.
    if (ZVON_OS_Net_Accept(m_nListener, &sock) == ZVON_OK) {
        try {
            auto client = std::make_unique<ProfileClient>(sock);
            std::lock_guard<std::mutex> guard(m_oLock);
            m_aClients.push_back(std::move(client));
        } catch (const std::bad_alloc&) {
            ZVON_OS_Net_Close(sock);
            return ZVON_ERR_MEMORY;
        }
    }
    // Runs without m_oLock, because addPacket takes that lock and a module calling it from its
    // update would deadlock.
    for (ProfileModule* module : m_aModules) {
        if (module->m_nInterval) {
            module->m_nElapsedMs += acc;
            // The time has to exceed the interval: at 100 ms with passes of 50, the module is
            // skipped at 50 and 100 and updated at 150.
            if (module->m_nElapsedMs <= module->m_nInterval) {
                continue;
            }
        }
        const ZVON_RESULT r = module->update(system, module->m_nElapsedMs);
        if (r != ZVON_OK) {
            return r;
        }
        module->m_nElapsedMs = 0;
    }
    // Clients come after the modules, so packets queued in this pass can go out in it.
    std::lock_guard<std::mutex> guard(m_oLock);
    for (auto& client : m_aClients) {
        client->update();
    }
    // Closed clients are erased only here. addPacket can close one while walking the list, and
    // removing it there would upset that loop.
    std::erase_if(m_aClients, [](const std::unique_ptr<ProfileClient>& c) { return c->isClosed(); });
    return ZVON_OK;
}

ZVON_RESULT Profile::addPacket(ProfilePacketHeader* header)
{
    std::lock_guard<std::mutex> guard(m_oLock);
    // Milliseconds since init, cut to 32 bits: they wrap after about 49.7 days, which wantsData's
    // subtraction allows for.
    header->timestamp = uint32_t(now() - m_nStartTime);
    for (auto& client : m_aClients) {
        if (!client->wantsData(*header)) {
            continue;
        }
        const ZVON_RESULT r = client->addPacket(header);
        // A client whose connection is backed up misses this packet, but the others are still
        // served.
        if (r != ZVON_OK && r != ZVON_ERR_NET_WOULD_BLOCK) {
            return r;
        }
    }
    return ZVON_OK;
}

// The pointer is borrowed, so the module has to be unregistered before it is deleted.
void Profile::registerModule(ProfileModule* module) { m_aModules.push_back(module); }

ZVON_RESULT Profile::getMemoryUsed(MemoryTracker* tracker)
{
    return countOnce(m_bCounted, tracker, [this](MemoryTracker* t) { return getMemoryUsedImpl(t); });
}

ZVON_RESULT Profile::getMemoryUsedImpl(MemoryTracker* tracker)
{
    size_t bytes = sizeof(*this) + m_aClients.capacity() * sizeof(m_aClients[0]) +
                   m_aModules.capacity() * sizeof(m_aModules[0]);
    {
        std::lock_guard<std::mutex> guard(m_oLock);
        for (const auto& client : m_aClients) {
            bytes += client->getMemoryBytes();
        }
    }
    for (const ProfileModule* module : m_aModules) {
        bytes += module->getMemoryBytes();
    }
    // The sum is held at the 32-bit maximum, as the cast alone would wrap a larger one to a small
    // number.
    trackerAdd(tracker, MemoryTracker::kProfiler, unsigned(std::min<size_t>(bytes, 0xFFFFFFFFu)));
    return ZVON_OK;
}

void Profile::unRegisterModule(ProfileModule* module) { std::erase(m_aModules, module); }

ZVON_RESULT ZVON_Profile_Create(unsigned short port)
{
    std::lock_guard<std::mutex> lock(gProfileLock);
    // When a server already exists it stays as it is, and the port asked for is ignored.
    if (gProfile) {
        return ZVON_OK;
    }
    auto* made = new (std::nothrow) Profile;
    if (!made) {
        return ZVON_ERR_MEMORY;
    }
    const ZVON_RESULT r = made->init(port);
    if (r != ZVON_OK) {
        // The destructor closes the listener if init got as far as opening it.
        delete made;
        return r;
    }
    gProfile = made;
    return ZVON_OK;
}

namespace {
template <class T>
ZVON_RESULT createModule(T*& slot, uint8_t type)
{
    if (slot) {
        return ZVON_OK;
    }
    if (!gProfile) {
        return ZVON_ERR_UNINITIALISED;
    }
    slot = new (std::nothrow) T;
    // Deleting null does nothing, so one branch serves both failures. The slot goes back to null
    // so that a later call can try again; whatever init returned, the caller gets ZVON_ERR_MEMORY.
    if (!slot || slot->init() != ZVON_OK) {
        delete slot;
        slot = nullptr;
        return ZVON_ERR_MEMORY;
    }
    // Picks up an interval set before the module existed.
    slot->m_nInterval = gModuleIntervals[type];
    gProfile->registerModule(slot);
    return ZVON_OK;
}

template <class T>
void releaseModule(T*& slot)
{
    // Unregistered before the delete, or the server's next pass would call through a dead pointer.
    // An empty slot passes through unharmed.
    if (slot && gProfile) {
        gProfile->unRegisterModule(slot);
    }
    delete slot;
    slot = nullptr;
}

// Callers hold gProfileLock.
void releaseModules()
{
    releaseModule(gProfileDsp);
    releaseModule(gProfileCpu);
    releaseModule(gProfileChannel);
    releaseModule(gProfileCodec);
}

template <class T>
ZVON_RESULT createModuleLocked(T*& slot, uint8_t type)
{
    // createModule takes no lock of its own, and both the slot and gProfile have to stay unchanged
    // from its checks to the registration.
    std::lock_guard<std::mutex> lock(gProfileLock);
    return createModule(slot, type);
}
} // namespace

ZVON_RESULT ZVON_ProfileDsp_Create() { return createModuleLocked(gProfileDsp, kProfileTypeDsp); }
ZVON_RESULT ZVON_ProfileCpu_Create() { return createModuleLocked(gProfileCpu, kProfileTypeCpu); }
ZVON_RESULT ZVON_ProfileChannel_Create() { return createModuleLocked(gProfileChannel, kProfileTypeChannel); }
ZVON_RESULT ZVON_ProfileCodec_Create() { return createModuleLocked(gProfileCodec, kProfileTypeCodec); }

ProfileModule* ZVON_Profile_GetModule(int type)
{
    switch (type) {
    case kProfileTypeDsp: return gProfileDsp;
    case kProfileTypeCpu: return gProfileCpu;
    case kProfileTypeChannel: return gProfileChannel;
    case kProfileTypeCodec: return gProfileCodec;
    default: return nullptr;
    }
}

ZVON_RESULT ZVON_Profile_SetModuleInterval(int type, unsigned int ms)
{
    // Checked before type is used as an index into gModuleIntervals.
    if (type != kProfileTypeDsp && type != kProfileTypeCpu && type != kProfileTypeChannel &&
        type != kProfileTypeCodec) {
        return ZVON_ERR_INVALID_PARAM;
    }
    std::lock_guard<std::mutex> lock(gProfileLock);
    gModuleIntervals[type] = ms;
    // ZVON_Profile_GetModule takes no lock, so it can be called while this one is held; std::mutex
    // must not be locked twice by one thread.
    if (ProfileModule* module = ZVON_Profile_GetModule(type)) {
        module->m_nInterval = ms;
    }
    return ZVON_OK;
}

ZVON_RESULT ZVON_Profile_Update(SystemI* system, unsigned int elapsedMs)
{
    std::lock_guard<std::mutex> lock(gProfileLock);
    if (!gProfile) {
        return ZVON_ERR_UNINITIALISED;
    }
    return gProfile->update(system, elapsedMs);
}

ZVON_RESULT ZVON_ProfileModules_Release()
{
    std::lock_guard<std::mutex> lock(gProfileLock);
    releaseModules();
    return ZVON_OK;
}

ZVON_RESULT ZVON_Profile_Release()
{
    std::lock_guard<std::mutex> lock(gProfileLock);
    // Modules go first: releaseModule unregisters them through gProfile, which has to be alive for
    // that.
    releaseModules();
    delete gProfile;
    gProfile = nullptr;
    return ZVON_OK;
}

Profile* ZVON_Profile_Get() { return gProfile; }

} // namespace ZVON
