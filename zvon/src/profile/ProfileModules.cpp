/*
 * Gathers the engine's CPU, voice, decoding-unit and graph figures and queues them as packets on
 * the profile server. A module's update reads the system, fills a packet behind a
 * ProfilePacketHeader and hands it to publish, which passes it to the one shared server and fails
 * when none exists. The three fixed-size packets are built on the stack, while ProfileDsp keeps a
 * growing buffer, because its length follows the graph. ProfileDsp also carries unit identifiers
 * from one walk to the next, so its result depends on the update before.
 */
#include "profile/ProfileModules.h"

#include "ByteOrder.h"
#include "ChannelPool.h"
#include "DSPI.h"
#include "OutputEmulated.h"
#include "OutputSoftware.h"
#include "SystemI.h"
#include "decode/DSPCodecPool.h"

#include <cstring>

namespace ZVON {

namespace {
Profile* server() { return ZVON_Profile_Get(); }

// A packet of N bytes in all, with the payload directly behind the header, where addPacket expects
// it. The body starts zeroed, so words a module does not write go out as zero.
template <size_t N>
struct Packet {
    ProfilePacketHeader header;
    uint8_t body[N - sizeof(ProfilePacketHeader)] = {};
};

// Writes a value by its bit pattern, so 1.0f goes out as 0x3F800000. T must be four bytes wide,
// since the copy size is fixed.
template <class T>
void putValue(uint8_t* p, T v)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    put32(p, bits);
}

ZVON_RESULT publish(ProfilePacketHeader* header)
{
    Profile* s = server();
    return s ? s->addPacket(header) : ZVON_ERR_UNINITIALISED;
}

// Adds a pool's use and size; a missing pool adds nothing.
ZVON_RESULT addPool(const ChannelPool* pool, int* used, int* size)
{
    if (!pool) {
        return ZVON_OK;
    }
    // Zero from the start, so that the additions below are defined even when a query fails before
    // writing its result.
    int u = 0;
    int n = 0;
    ZVON_RESULT r = pool->getChannelsUsed(&u);
    if (r == ZVON_OK) {
        r = pool->getNumChannels(&n);
    }
    *used += u;
    *size += n;
    return r;
}
} // namespace

ZVON_RESULT ProfileCpu::update(SystemI* system, unsigned int)
{
    float dsp = 0.0f;
    float stream = 0.0f;
    float upd = 0.0f;
    float total = 0.0f;
    const ZVON_RESULT r = system->getCPUUsage(&dsp, &stream, &upd, &total);
    if (r != ZVON_OK) {
        return r;
    }
    Packet<24> p;
    p.header.size = 24;
    p.header.type = kProfileTypeCpu;
    putValue(p.body + 0, dsp);
    putValue(p.body + 4, stream);
    putValue(p.body + 8, upd);
    return publish(&p.header);
}

ZVON_RESULT ProfileChannel::update(SystemI* system, unsigned int)
{
    int values[6] = {};
    ZVON_RESULT r = ZVON_OK;
    if (const Output* out = system->getOutput()) {
        r = addPool(out->m_pChannelPool, &values[0], &values[1]);
        // Both members may point to one pool, which would then count twice: 10 of 32 voices would
        // show as 20 of 64.
        if (r == ZVON_OK && out->m_pChannelPool3D != out->m_pChannelPool) {
            r = addPool(out->m_pChannelPool3D, &values[0], &values[1]);
        }
    }
    if (r == ZVON_OK && system->getSoftwareOutput()) {
        r = addPool(system->getSoftwareOutput()->m_pChannelPool, &values[2], &values[3]);
    }
    // addPool needs a place to add the size, but the packet has no field for it.
    int emulatedSize = 0;
    if (r == ZVON_OK && system->getEmulatedOutput()) {
        r = addPool(system->getEmulatedOutput()->m_pChannelPool, &values[4], &emulatedSize);
    }
    if (r != ZVON_OK) {
        return r;
    }
    values[5] = system->getLogicalChannelCount();
    Packet<36> p;
    p.header.size = 36;
    p.header.type = kProfileTypeChannel;
    for (int i = 0; i < 6; ++i) {
        put32(p.body + 4 * i, uint32_t(values[i]));
    }
    return publish(&p.header);
}

ZVON_RESULT ProfileCodec::update(SystemI* system, unsigned int)
{
    Packet<44> p;
    p.header.size = 44;
    p.header.type = kProfileTypeCodec;
    const ZVON_SOUND_FORMAT kinds[2] = {ZVON_SOUND_FORMAT_MPEG, ZVON_SOUND_FORMAT_IMAADPCM};
    for (int i = 0; i < 2; ++i) {
        // A format without a pool leaves its two words zero. MPEG fills body bytes 0 to 7, ADPCM 8
        // to 15.
        if (const DSPCodecPool* pool = system->getDSPCodecPool(kinds[i])) {
            put32(p.body + 8 * i, uint32_t(pool->getInUse()));
            put32(p.body + 8 * i + 4, uint32_t(pool->getCount()));
        }
    }
    return publish(&p.header);
}

ZVON_RESULT ProfileDsp::init()
{
    try {
        m_aStack.reserve(kFirstStack);
        // 16 leading bytes and 300 entries of 49 make 14,716 bytes.
        m_aPacket.reserve(16 + kEntryBytes * kFirstEntries);
        m_oListed.reserve(kFirstEntries);
        m_oIds.reserve(kFirstEntries);
        m_oIdsSeen.reserve(kFirstEntries);
    } catch (const std::bad_alloc&) {
        return ZVON_ERR_MEMORY;
    }
    return ZVON_OK;
}

size_t ProfileDsp::getMemoryBytes() const
{
    // Hash containers: their bucket arrays and one node (value and link) per element.
    auto hashed = [](const auto& c) {
        return c.bucket_count() * sizeof(void*) + c.size() * (sizeof(*c.begin()) + sizeof(void*));
    };
    return sizeof(*this) + m_aStack.capacity() * sizeof(DSPI*) + m_aPacket.capacity() + hashed(m_oListed) +
           hashed(m_oIds) + hashed(m_oIdsSeen);
}

// Looks among the units of this walk, then among those of the previous one, and hands out a new
// number only when both miss. A number not yet in m_oIdsSeen is added there, and that map replaces
// m_oIds after a complete walk. A unit absent from one complete walk therefore gets a new number
// when it returns.
uint32_t ProfileDsp::identify(DSPI* unit)
{
    uint32_t id = 0;
    if (auto it = m_oIdsSeen.find(unit); it != m_oIdsSeen.end()) {
        return it->second;
    }
    if (auto it = m_oIds.find(unit); it != m_oIds.end()) {
        id = it->second;
    } else {
        id = m_nNextId++;
    }
    m_oIdsSeen.emplace(unit, id);
    return id;
}

ZVON_RESULT ProfileDsp::update(SystemI* system, unsigned int)
{
    float dsp = 0.0f;
    float stream = 0.0f;
    float upd = 0.0f;
    float total = 0.0f;
    ZVON_RESULT r = system->getCPUUsage(&dsp, &stream, &upd, &total);
    if (r != ZVON_OK) {
        return r;
    }
    DSPI* head = nullptr;
    if (system->getDSPHead(&head) != ZVON_OK || !head) {
        return ZVON_OK; // no software mixer: no graph to show
    }
    try {
        // These 16 bytes hold the header and the DSP fraction, both filled in after the walk.
        m_aPacket.assign(16, 0);
        m_aStack.clear();
        m_oListed.clear();
        m_oIdsSeen.clear();
        m_aStack.push_back(head);
        while (!m_aStack.empty()) {
            DSPI* unit = m_aStack.back();
            m_aStack.pop_back();
            uint8_t entry[kEntryBytes] = {};
            put32(entry, identify(unit));
            char name[32] = {};
            unit->getInfo(name, nullptr, nullptr, nullptr, nullptr);
            std::memcpy(entry + 4, name, 32);
            // Byte 35 is the last of the 32 name bytes that start at offset 4, so the name ends
            // within its field.
            entry[35] = 0;
            int inputs = 0;
            unit->getNumInputs(&inputs, false);
            put32(entry + 36, uint32_t(inputs));
            const bool active = unit->isActive();
            entry[40] = active ? 1 : 0;
            put32(entry + 41, uint32_t(int32_t(unit->getTreeLevel())));
            // Only the low 16 bits are sent: 70,000 goes out as 4,464. An inactive unit reports
            // zero.
            put32(entry + 45, active ? (unit->getExclusiveTime() & 0xFFFF) : 0);
            m_aPacket.insert(m_aPacket.end(), entry, entry + kEntryBytes);
            if (!m_oListed.insert(unit).second) {
                continue; // met before: its inputs are listed already
            }
            // Pushed last to first, so that input 0 is popped next and its branch is listed before
            // input 1.
            for (int i = inputs - 1; i >= 0; --i) {
                DSPI* in = nullptr;
                if (unit->getInput(i, &in, nullptr, false) == ZVON_OK && in) {
                    m_aStack.push_back(in);
                }
            }
        }
    } catch (const std::bad_alloc&) {
        return ZVON_ERR_MEMORY;
    }
    m_oIds.swap(m_oIdsSeen); // units gone from the graph forget their identifiers
    // Taken only now, since growth during the walk can move the buffer.
    auto* header = reinterpret_cast<ProfilePacketHeader*>(m_aPacket.data());
    header->size = uint32_t(m_aPacket.size());
    header->type = kProfileTypeDsp;
    header->subtype = 0;
    header->version = 1;
    // The system reports percent and the packet carries a fraction: 25 becomes 0.25.
    putValue(m_aPacket.data() + 12, dsp / 100.0f);
    r = publish(header);
    return r == ZVON_ERR_NET_WOULD_BLOCK ? ZVON_OK : r;
}

} // namespace ZVON
