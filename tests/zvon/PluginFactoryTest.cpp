// The plug-in registry: handles shared by the three kinds, the codec probe order by priority,
// lookups by handle and type, unloading, and building an instance from a registered description.
#include "Plugin.h"
#include "PluginFactory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ZVON::PluginFactory;

// The priority sits beside the description's fields because registerCodec takes it as a separate
// argument; codec() does not copy it.
struct CodecRow {
    const char* name;
    ZVON_SOUND_TYPE type;
    unsigned int priority;
};

// The built-in codecs with their probe priorities, in registration order; the user codec
// comes last, after the effect units.
const CodecRow kCodecs[] = {
    {"ZVON Tag Reader", ZVON_SOUND_TYPE_TAG, 100},   {"ZVON ZSB Codec", ZVON_SOUND_TYPE_ZSB, 300},
    {"ZVON WAV Codec", ZVON_SOUND_TYPE_WAV, 600},    {"ZVON Ogg Vorbis Codec", ZVON_SOUND_TYPE_OGGVORBIS, 800},
    {"ZVON AIFF Codec", ZVON_SOUND_TYPE_AIFF, 1000}, {"ZVON FLAC Codec", ZVON_SOUND_TYPE_FLAC, 1100},
    {"ZVON MOD Codec", ZVON_SOUND_TYPE_MOD, 1200},   {"ZVON S3M Codec", ZVON_SOUND_TYPE_S3M, 1300},
    {"ZVON XM Codec", ZVON_SOUND_TYPE_XM, 1400},     {"ZVON IT Codec", ZVON_SOUND_TYPE_IT, 1500},
    {"ZVON MIDI Codec", ZVON_SOUND_TYPE_MIDI, 1600}, {"ZVON DLS Codec", ZVON_SOUND_TYPE_DLS, 1700},
    {"ZVON Playlist Codec", ZVON_SOUND_TYPE_PLAYLIST, 2200},
    {"ZVON MPEG Codec", ZVON_SOUND_TYPE_MPEG, 2400}, {"ZVON Raw Codec", ZVON_SOUND_TYPE_RAW, 2500},
};
// Its priority number is the largest, so it stays last in the probe order as well as being
// registered last.
const CodecRow kUserCodec = {"ZVON User Codec", ZVON_SOUND_TYPE_USER, 2600};

ZVON::ZVON_CODEC_DESCRIPTION_EX codec(const CodecRow& row)
{
    // Zeroed first, so the handle starts at 0 and a nonzero one in a stored record must come from
    // the registry.
    ZVON::ZVON_CODEC_DESCRIPTION_EX d{};
    d.name = row.name;
    d.version = 0x10100;
    d.type = row.type;
    d.size = 64;
    return d;
}

// A registry filled the way a system sets its plug-ins up: five outputs, fifteen codecs,
// sixteen effect units, then the user codec.
class PluginFactoryTest : public testing::Test {
protected:
    // The order of registration fixes the handles that the tests below write as plain numbers:
    // outputs take 1 to 5, the built-in codecs 6 to 20, the effects 21 to 36 and the user codec
    // 37. Adding or moving an entry here shifts those numbers.
    void SetUp() override
    {
        // Read before the registry is created, so the comparison in TearDown covers the registry
        // object as well as its entries.
        m_nBytesBefore = ZVON::memPool().getCurrentBytes();
        ASSERT_EQ(PluginFactory::create(nullptr, &m_pFactory), ZVON_OK);
        const ZVON_OUTPUTTYPE outputs[] = {ZVON_OUTPUTTYPE_DEVICE, ZVON_OUTPUTTYPE_WAVWRITER,
                                           ZVON_OUTPUTTYPE_WAVWRITER_NRT, ZVON_OUTPUTTYPE_NOSOUND,
                                           ZVON_OUTPUTTYPE_NOSOUND_NRT};
        for (ZVON_OUTPUTTYPE type : outputs) {
            ZVON::ZVON_OUTPUT_DESCRIPTION_EX d{};
            d.name = "output";
            d.type = type;
            ASSERT_EQ(m_pFactory->registerOutput(&d, nullptr), ZVON_OK);
        }
        for (const CodecRow& row : kCodecs) {
            // The description lives for one turn of the loop only, so later lookups work only if
            // the registry keeps its own copy.
            auto d = codec(row);
            ASSERT_EQ(m_pFactory->registerCodec(&d, nullptr, row.priority), ZVON_OK);
        }
        for (int i = 0; i < 16; ++i) {
            ZVON::ZVON_DSP_DESCRIPTION_EX d{};
            std::snprintf(d.name, sizeof d.name, "effect %d", i);
            // Types run from 2 to 17, so the effect of type t is named "effect t - 2".
            d.type = 2 + i;
            ASSERT_EQ(m_pFactory->registerDSP(&d, nullptr), ZVON_OK);
        }
        auto user = codec(kUserCodec);
        ASSERT_EQ(m_pFactory->registerCodec(&user, &m_nUserHandle, kUserCodec.priority), ZVON_OK);
    }

    void TearDown() override
    {
        EXPECT_EQ(m_pFactory->release(), ZVON_OK);
        EXPECT_EQ(ZVON::memPool().getCurrentBytes(), m_nBytesBefore);  // every entry freed
    }

    // Goes from list position to handle to record, the two steps needed to visit the codecs in
    // order, and checks on the way that each record carries the handle it was found by.
    std::vector<std::string> probeOrder() const
    {
        std::vector<std::string> names;
        int count = 0;
        m_pFactory->getNumCodecs(&count);
        for (int i = 0; i < count; ++i) {
            unsigned int handle = 0;
            ZVON::ZVON_CODEC_DESCRIPTION_EX* d = nullptr;
            EXPECT_EQ(m_pFactory->getCodecHandle(i, &handle), ZVON_OK);
            EXPECT_EQ(m_pFactory->getCodec(handle, &d), ZVON_OK);
            EXPECT_EQ(d->handle, handle);
            names.push_back(d->name);
        }
        return names;
    }

    PluginFactory* m_pFactory = nullptr;
    unsigned int m_nUserHandle = 0;
    int64_t m_nBytesBefore = 0;
};

TEST_F(PluginFactoryTest, HandlesRunAcrossTheThreeKindsInRegistrationOrder)
{
    int outputs = 0;
    int codecs = 0;
    int dsps = 0;
    ASSERT_EQ(m_pFactory->getNumOutputs(&outputs), ZVON_OK);
    ASSERT_EQ(m_pFactory->getNumCodecs(&codecs), ZVON_OK);
    ASSERT_EQ(m_pFactory->getNumDSPs(&dsps), ZVON_OK);
    EXPECT_EQ(outputs, 5);
    EXPECT_EQ(codecs, 16);
    EXPECT_EQ(dsps, 16);
    for (int i = 0; i < 5; ++i) {
        unsigned int h = 0;
        ASSERT_EQ(m_pFactory->getOutputHandle(i, &h), ZVON_OK);
        // Handles start at 1, which leaves 0 free to mean no plug-in.
        EXPECT_EQ(h, unsigned(1 + i));
    }
    for (int i = 0; i < 16; ++i) {
        unsigned int h = 0;
        ASSERT_EQ(m_pFactory->getDSPHandle(i, &h), ZVON_OK);
        // Five outputs and fifteen codecs come before the effects, so the first effect has handle
        // 5 + 15 + 1 = 21.
        EXPECT_EQ(h, unsigned(21 + i));
    }
    EXPECT_EQ(m_nUserHandle, 37u);
    unsigned int h = 0;
    // A list position counts codecs only, while a handle counts all three kinds: the sixteenth
    // codec is at position 15 but has handle 37.
    EXPECT_EQ(m_pFactory->getCodecHandle(15, &h), ZVON_OK);
    EXPECT_EQ(h, 37u);
    // Position 16 is one past the last codec; it and a negative position are refused as bad
    // parameters, not reported as a missing plug-in.
    EXPECT_EQ(m_pFactory->getCodecHandle(16, &h), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(m_pFactory->getCodecHandle(-1, &h), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(m_pFactory->getCodecHandle(0, nullptr), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(m_pFactory->getNumCodecs(nullptr), ZVON_ERR_INVALID_PARAM);
}

TEST_F(PluginFactoryTest, CodecsAreProbedInPriorityOrderWithTiesInRegistrationOrder)
{
    std::vector<std::string> expected;
    for (const CodecRow& row : kCodecs) {
        expected.push_back(row.name);
    }
    expected.push_back(kUserCodec.name);
    // The table is already in ascending priority, so here registration order and priority order
    // agree; the two codecs added next tell them apart.
    EXPECT_EQ(probeOrder(), expected);

    // A second codec of priority 600 goes after the WAV codec and before Ogg Vorbis; one of
    // priority 0 goes first.
    CodecRow late = {"late 600", ZVON_SOUND_TYPE_RAW, 600};
    CodecRow first = {"first 0", ZVON_SOUND_TYPE_RAW, 0};
    auto d1 = codec(late);
    auto d2 = codec(first);
    ASSERT_EQ(m_pFactory->registerCodec(&d1, nullptr, 600), ZVON_OK);
    ASSERT_EQ(m_pFactory->registerCodec(&d2, nullptr, 0), ZVON_OK);
    std::vector<std::string> order = probeOrder();
    // Sixteen codecs from SetUp and the two added here. The one at the front moves the others down
    // a place, so the WAV codec goes from position 2 to 3.
    ASSERT_EQ(order.size(), 18u);
    EXPECT_EQ(order[0], "first 0");
    EXPECT_EQ(order[3], "ZVON WAV Codec");
    EXPECT_EQ(order[4], "late 600");
    EXPECT_EQ(order[5], "ZVON Ogg Vorbis Codec");
}

TEST_F(PluginFactoryTest, LookupsFindOnlyTheirOwnKind)
{
    ZVON::ZVON_OUTPUT_DESCRIPTION_EX* output = nullptr;
    ZVON::ZVON_CODEC_DESCRIPTION_EX* codecRecord = nullptr;
    ZVON::ZVON_DSP_DESCRIPTION_EX* dsp = nullptr;
    // A handle that exists but belongs to another kind gives the same error as one that was never
    // given out, such as 99 below.
    EXPECT_EQ(m_pFactory->getOutput(6, &output), ZVON_ERR_PLUGIN_MISSING);  // 6 is a codec
    EXPECT_EQ(m_pFactory->getCodec(6, &codecRecord), ZVON_OK);
    EXPECT_STREQ(codecRecord->name, "ZVON Tag Reader");
    EXPECT_EQ(m_pFactory->getOutput(1, &output), ZVON_OK);
    EXPECT_EQ(output->type, ZVON_OUTPUTTYPE_DEVICE);
    EXPECT_EQ(output->handle, 1u);
    EXPECT_EQ(m_pFactory->getDSP(21, &dsp), ZVON_OK);
    EXPECT_STREQ(dsp->name, "effect 0");
    EXPECT_EQ(m_pFactory->getDSP(99, &dsp), ZVON_ERR_PLUGIN_MISSING);
    EXPECT_EQ(m_pFactory->getDSP(21, nullptr), ZVON_ERR_INVALID_PARAM);

    // Type 5 was registered at i = 3, since the types start at 2; the handle of that effect is 24,
    // so type and handle cannot be confused.
    EXPECT_EQ(m_pFactory->getDSPByType(5, &dsp), ZVON_OK);
    EXPECT_STREQ(dsp->name, "effect 3");
    EXPECT_EQ(m_pFactory->getDSPByType(1000, &dsp), ZVON_ERR_PLUGIN_MISSING);
}

TEST_F(PluginFactoryTest, RegistrationCopiesTheDescription)
{
    ZVON::ZVON_DSP_DESCRIPTION_EX d{};
    std::snprintf(d.name, sizeof d.name, "original");
    unsigned int handle = 0;
    ASSERT_EQ(m_pFactory->registerDSP(&d, &handle), ZVON_OK);
    // SetUp used the handles up to 37, so the next registration gets 38.
    EXPECT_EQ(handle, 38u);
    // Overwrites the caller's buffer after registration; a registry that kept a pointer to it
    // would now return "changed".
    std::snprintf(d.name, sizeof d.name, "changed");
    ZVON::ZVON_DSP_DESCRIPTION_EX* stored = nullptr;
    ASSERT_EQ(m_pFactory->getDSP(handle, &stored), ZVON_OK);
    EXPECT_STREQ(stored->name, "original");
    EXPECT_EQ(m_pFactory->registerDSP(nullptr, &handle), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(m_pFactory->registerCodec(nullptr, &handle, 1), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(m_pFactory->registerOutput(nullptr, &handle), ZVON_ERR_INVALID_PARAM);
}

TEST_F(PluginFactoryTest, UnloadRemovesExactlyOneEntry)
{
    // Handle 8 is the third codec, after five outputs and two codecs.
    EXPECT_EQ(m_pFactory->unloadPlugin(8), ZVON_OK);  // the WAV codec
    std::vector<std::string> order = probeOrder();
    EXPECT_EQ(order.size(), 15u);
    // Ogg Vorbis moves up into position 2, which the WAV codec held.
    EXPECT_EQ(order[2], "ZVON Ogg Vorbis Codec");
    // A handle is not passed on to another entry once its plug-in is gone, so a second unload
    // finds nothing.
    EXPECT_EQ(m_pFactory->unloadPlugin(8), ZVON_ERR_PLUGIN_MISSING);
    EXPECT_EQ(m_pFactory->unloadPlugin(3), ZVON_OK);   // an output
    EXPECT_EQ(m_pFactory->unloadPlugin(36), ZVON_OK);  // the last effect
    int n = 0;
    m_pFactory->getNumOutputs(&n);
    EXPECT_EQ(n, 4);
    m_pFactory->getNumDSPs(&n);
    EXPECT_EQ(n, 15);
    EXPECT_EQ(m_pFactory->unloadPlugin(0), ZVON_ERR_PLUGIN_MISSING);
}

TEST_F(PluginFactoryTest, PluginPathMustFitItsBuffer)
{
    // 255 characters and the terminating zero are the longest path accepted; one character more is
    // refused.
    EXPECT_EQ(m_pFactory->setPluginPath(std::string(255, 'p').c_str()), ZVON_OK);
    EXPECT_EQ(std::string(m_pFactory->getPluginPath()).size(), 255u);
    EXPECT_EQ(m_pFactory->setPluginPath(std::string(256, 'p').c_str()), ZVON_ERR_INVALID_PARAM);
    // The refused path must leave the earlier one whole, neither cut short nor cleared.
    EXPECT_EQ(std::string(m_pFactory->getPluginPath()).size(), 255u);
    EXPECT_EQ(m_pFactory->setPluginPath(nullptr), ZVON_ERR_INVALID_PARAM);
}

// Something a plug-in class may carry in front of its plug-in part.
class Tagged {
public:
    virtual ~Tagged() = default;
    // A nonzero default, so reading it back shows that this base was constructed and not merely
    // zeroed.
    int m_nTag = 3;
};

// A plug-in kind of the tests' own, built from its registered description. Its plug-in part
// does not sit at the start of the object, so release has to find the object's real start.
class ProbeCodec : public Tagged, public ZVON::Plugin {
public:
    explicit ProbeCodec(int* destroyed) : m_pDestroyed(destroyed) {}
    // Counts through the caller's pointer, because the instance itself is gone when the test
    // looks.
    ~ProbeCodec() override { ++*m_pDestroyed; }
    int* m_pDestroyed;  // borrowed
    int m_nValue = 7;
};

TEST_F(PluginFactoryTest, InstancesAreBuiltByHandleAtLeastAsLargeAsTheirDescriptionSays)
{
    auto d = codec({"ZVON Probe Codec", ZVON_SOUND_TYPE_RAW, 50});
    // Far larger than ProbeCodec, so the description's size and not the class's decides the
    // allocation.
    d.size = 4096;
    unsigned int handle = 0;
    ASSERT_EQ(m_pFactory->registerCodec(&d, &handle, 50), ZVON_OK);

    ZVON::ZVON_CODEC_DESCRIPTION_EX* record = nullptr;
    ASSERT_EQ(m_pFactory->getCodec(handle, &record), ZVON_OK);
    // Taken after registration, so the differences below measure the instance alone.
    const int64_t before = ZVON::memPool().getCurrentBytes();
    int destroyed = 0;
    ProbeCodec* instance = nullptr;
    // The arguments after the instance pointer go to the constructor of the class, which is
    // deduced from that pointer's type.
    ASSERT_EQ(PluginFactory::allocPlugin(record->size, &instance, &destroyed), ZVON_OK);
    instance->m_nHandle = handle;
    EXPECT_EQ(ZVON::memPool().getCurrentBytes(), before + 4096);
    EXPECT_EQ(instance->m_nValue, 7);
    EXPECT_EQ(instance->m_nTag, 3);
    // The node must hold the address of the Plugin part. Tagged comes first in the object, so that
    // address differs from the instance's own.
    EXPECT_EQ(instance->m_oNode.getData(), static_cast<ZVON::Plugin*>(instance));
    // The bytes past the class are zeroed and belong to the instance.
    const auto* tail = reinterpret_cast<const unsigned char*>(instance) + sizeof(ProbeCodec);
    for (size_t i = 0; i < 4096 - sizeof(ProbeCodec); ++i) {
        ASSERT_EQ(tail[i], 0) << i;
    }
    // Release has to run the full destructor, seen in the count, and return the whole 4096 bytes
    // to the pool, seen in the byte total.
    EXPECT_EQ(instance->release(), ZVON_OK);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(ZVON::memPool().getCurrentBytes(), before);

    // A description smaller than the class still gets the whole class.
    ASSERT_EQ(PluginFactory::allocPlugin(1, &instance, &destroyed), ZVON_OK);
    // The size asked for is a lower limit: with 1 requested, the allocation grows to
    // sizeof(ProbeCodec).
    EXPECT_EQ(ZVON::memPool().getCurrentBytes(), before + int64_t(sizeof(ProbeCodec)));
    instance->release();
    // The class is named explicitly because a null pointer gives the template nothing to deduce it
    // from.
    EXPECT_EQ(PluginFactory::allocPlugin<ProbeCodec>(1, nullptr, &destroyed), ZVON_ERR_INVALID_PARAM);
}

} // namespace
