// The built-in effect units as callers see them through the public DSP handle: each made by its
// DSP type reads back its name, version, channels and every parameter's name, label, range,
// description and default; values are clamped to the range; out-of-range indices are refused;
// the registry lists the units in their fixed order.
#include "EffectTestSupport.h"

#include "DSPGraph.h"
#include "PluginFactory.h"

#include <cstring>
#include <vector>

namespace {

using zvontest::EffectSystem;

// Checks the engine's effect units by creating them by type number and driving them through the
// public handle. The table from unitCases() holds what every unit must report, and one
// parameterised test body runs over each entry. The plain tests cover what a table row cannot:
// rounded values with their texts, the registry's order, refused handles, reset and bypass. Each
// test builds its own EffectSystem, so nothing carries over between tests. Where a set may only be
// queued, the graph's requests are flushed before the value is read back.
struct Param {
    const char* name;
    const char* label;
    // Compared with == against what the engine returns, so a fraction such as 0.01f has to round
    // to the very same float on both sides.
    float min, max, def;
    const char* description;
};

// One row of expectations for one unit. The position of an entry in params is the parameter index
// handed to the engine, so reordering the entries changes what is tested.
struct UnitCase {
    int type;
    // Also the source of the generated test name, so it must stay unique once its first five
    // characters are dropped.
    const char* name;
    // Expected channel count from getInfo: 1 for the oscillator and 0 for the other rows.
    int channels;
    std::vector<Param> params;
};

// Hands out one shared table, built at the first call. As a function-local static it exists
// whenever the suite instantiation asks for it, whatever the order in which globals are
// initialised.
const std::vector<UnitCase>& unitCases()
{
    // Strings are matched character for character, double spaces included. A range quoted inside a
    // description is only text to the test; the min and max columns are what the reported range is
    // compared with.
    static const std::vector<UnitCase> cases = {
        {2, "ZVON Oscillator", 1,
         {{"Oscillator type", "", 0, 5, 0, "Select a waveform type"},
          {"Frequency", "hz", 1, 22000, 220, "Playback frequency of tone, for example music note A above middle C is 440.0."}}},
        {3, "ZVON Lowpass", 0,
         {{"Cutoff freq", "hz", 10, 22000, 5000, "Lowpass cutoff frequency in hz.   1.0 to output 22000.0.  Default = 5000.0."},
          {"Resonance", "", 1, 10, 1, "Lowpass resonance Q value. 1.0 to 10.0.  Default = 1.0."}}},
        {4, "ZVON IT Lowpass", 0,
         {{"Cutoff freq", "hz", 1, 22000, 5000, "Lowpass cutoff frequency in hz.  1.0 to 22000.0.  Default = 5000.0"},
          {"Resonance", "", 1, 127, 1, "Lowpass resonance Q value. 0.0 to 127.0.  Default = 1.0"}}},
        {19, "ZVON Lowpass Simple", 0,
         {{"Cutoff freq", "hz", 10, 22000, 5000, "Lowpass cutoff frequency in hz.  1.0 to 22000.0.  Default = 5000.0"}}},
        {5, "ZVON Highpass", 0,
         {{"Cutoff freq", "hz", 1, 22000, 5000, "Highpass cutoff frequency in hz.   10.0 to 22000.0.  Default = 5000.0."},
          {"Resonance", "", 1, 10, 1, "Highpass resonance Q value. 1.0 to 10.0.  Default = 1.0."}}},
        {6, "ZVON Echo", 0,
         {{"Delay", "ms", 1, 5000, 500, "Echo delay in ms.  10  to 5000.  Default = 500."},
          {"Decay", "%", 0, 1, 0.5f, "Echo decay per delay.  0 to 1.  1.0 = No decay, 0.0 = total decay.  Default = 0.5."},
          {"Max channels", "channels", 0, 16, 0,
           "Maximum channels supported.  0 to 16.  0 = same as zvon's default output polyphony, 1 = mono, 2 = stereo "
           "etc.  Default = 0.  It is suggested to leave at 0!"},
          {"Drymix", "%", 0, 1, 1, "Volume of original signal to pass to output.  0.0 to 1.0. Default = 1.0."},
          {"Wetmix", "%", 0, 1, 1, "Volume of echo delay signal to pass to output.  0.0 to 1.0. Default = 1.0."}}},
        {7, "ZVON Flange", 0,
         {{"Drymix", "%", 0, 1, 0.45f, "Volume of original signal to pass to output.  0.0 to 1.0. Default = 0.45."},
          {"Wetmix", "%", 0, 1, 0.55f, "Volume of flange signal to pass to output.  0.0 to 1.0. Default = 0.55."},
          {"Depth", "", 0.01f, 1, 1, "Flange depth.  0.01 to 1.0.  Default = 1.0."},
          {"Rate", "hz", 0, 20, 0.1f, "Flange speed in hz.  0.0 to 20.0.  Default = 0.1."}}},
        {8, "ZVON Distortion", 0, {{"Level", "", 0, 1, 0.5f, "Distortion value.  0.0 to 1.0.  Default = 0.5."}}},
        {9, "ZVON Normalize", 0,
         {{"Fade in time", "seconds", 0, 20000, 5000, "Time to ramp the silence to full in ms.  0.0 to 20000.0. Default = 5000.0."},
          {"Lowest volume", "", 0, 1, 0.1f,
           "Lower volume range threshold to ignore.  0.0 to 1.0.  Default = 0.1.  Raise higher to stop amplification "
           "of very quiet signals."},
          {"Maximum amp", "x", 0, 100000, 20,
           "Maximum amplification allowed.  1.0 to 100000.0.  Default = 20.0.  1.0 = no amplifaction, higher values "
           "allow more boost."}}},
        {10, "ZVON ParamEQ", 0,
         {{"Center freq", "hz", 20, 22000, 8000, "Frequency center.  20.0 to 22000.0.  Default = 8000.0."},
          {"Octave range", "octaves", 0.2f, 5, 1,
           "Octave range around the center frequency to filter.  0.2 to 5.0.  Default = 1.0."},
          {"Frequency gain", "", 0.05f, 3, 1, "Frequency Gain.  0.05 to 3.0.  Default = 1.0."}}},
        {11, "ZVON Pitch Shifter", 0,
         {{"Pitch", "x", 0.5f, 2, 1,
           "Pitch value.  0.5 to 2.0.  Default = 1.0. 0.5 = one octave down, 2.0 = one octave up.  1.0 does not "
           "change the pitch."},
          {"FFT size", "", 256, 4096, 1024,
           "FFT window size.  256, 512, 1024, 2048, 4096.  Default = 1024.  Increase this to reduce 'smearing'.  This "
           "effect is a warbling sound similar to when an mp3 is encoded at very low bitrates."},
          {"Overlap", "", 1, 32, 4,
           "Window overlap.  1 to 32.  Default = 4.  Increase this to reduce 'tremolo' effect.  Increasing it by a "
           "factor of 2 doubles the CPU usage."},
          {"Max channels", "channels", 0, 16, 0,
           "Maximum channels supported.  0 to 16.  0 = same as zvon's default output polyphony, 1 = mono, 2 = stereo "
           "etc.  See remarks for more.  Default = 0.  It is suggested to leave at 0!"}}},
        {12, "ZVON Chorus", 0,
         {{"Dry mix", "", 0, 1, 0.5f, "Volume of original signal to pass to output.  0.0 to 1.0. Default = 0.5."},
          {"Wet mix tap 1", "", 0, 1, 0.5f, "Volume of 1st chorus tap.  0.0 to 1.0.  Default = 0.5."},
          {"Wet mix tap 2", "", 0, 1, 0.5f,
           "Volume of 2nd chorus tap. This tap is 90 degrees out of phase of the first tap.  0.0 to 1.0.  Default = 0.5."},
          {"Wet mix tap 3", "", 0, 1, 0.5f,
           "Volume of 3rd chorus tap. This tap is 90 degrees out of phase of the second tap.  0.0 to 1.0.  Default = 0.5."},
          {"Delay", "ms", 0, 100, 40, "Chorus delay in ms.  0.1 to 100.0.  Default = 40.0 ms."},
          {"Rate", "hz", 0, 20, 0.8f, "Chorus modulation rate in hz.  0.0 to 20.0.  Default = 0.8 hz."},
          {"Depth", "", 0, 1, 0.03f, "Chorus modulation depth.  0.0 to 1.0.  Default = 0.03."},
          {"Feedback", "", 0, 1, 0,
           "Chorus feedback.  Controls how much of the wet signal gets fed back into the chorus buffer.  0.0 to 1.0.  "
           "Default = 0.0."}}},
        {13, "ZVON Reverb", 0,
         {{"Roomsize", "", 0, 1, 0.5f, "Roomsize.  0.0 to 1.0.  Default = 0.5"},
          {"Damp", "", 0, 1, 0.5f, "Damp.  0.0 to 1.0.  Default = 0.5"},
          {"Wet", "", 0, 1, 0.33f, "Wet mix.  0.0 to 1.0.  Default = 0.33"},
          {"Dry", "", 0, 1, 0.66f, "Dry mix.  0.0 to 1.0.  Default = 0.66"},
          {"Width", "", 0, 1, 1, "Width.  0.0 to 1.0.  Default = 1.0"},
          {"Mode", "", 0, 1, 0, "Mode.  0, 1.  Default = 0"}}},
        {16, "ZVON IT Echo", 0,
         {{"WetDryMix", "", 0, 100, 50,
           "Ratio of wet (processed) signal to dry (unprocessed) signal. Must be in the range from 0.0 through 100.0 "
           "(all wet). The default value is 50."},
          {"Feedback", "%", 0, 100, 50,
           "Percentage of output fed back into input, in the range from 0.0 through 100.0. The default value is 50."},
          {"LeftDelay", "ms", 1, 2000, 500,
           "Delay for left channel, in milliseconds, in the range from 1.0 through 2000.0. The default value is 500 ms."},
          {"RightDelay", "ms", 1, 2000, 500,
           "Delay for right channel, in milliseconds, in the range from 1.0 through 2000.0. The default value is 500 ms."},
          {"PanDelay", "", 0, 1, 0,
           "Value that specifies whether to swap left and right delays with each successive echo. The default value is "
           "zero, meaning no swap. Possible values are defined as 0.0 (equivalent to FALSE) and 1.0 (equivalent to "
           "TRUE)."}}},
        {17, "ZVON Compressor", 0,
         {{"Threshold", "dB", -60, 0, 0, "Compressor threshold [-60dB, 0dB]  Default = 0dB."},
          {"Attack", "ms", 10, 200, 50, "Compressor attack time. [10ms,200ms]  Default = 50ms."},
          {"Release", "ms", 20, 1000, 50, "Compressor release time. [10ms,1000ms]  Default = 50ms."},
          {"Make up gain", "dB", 0, 30, 0, "Compressor make up gain [0dB, 30dB]  Default = 0dB."}}},
        {18, "SFX Reverb", 0,
         {{"Dry Level", "mB", -10000, 0, 0, "Dry Level"},
          {"Room", "mB", -10000, 0, -10000, "Room"},
          {"Room HF", "mB", -10000, 0, 0, "Room HF"},
          {"Room Rolloff", "", 0, 10, 0, "Room Rolloff Factor"},
          {"Decay Time", "s", 0.1f, 20, 1, "Decay Time"},
          {"Decay HF Ratio", "", 0.1f, 2, 0.5f, "Decay HF Ratio"},
          {"Reflections", "mB", -10000, 1000, -10000, "Reflections"},
          {"Reflect Delay", "", 0, 0.3f, 0.02f, "Reflections Delay"},
          {"Reverb", "mB", -10000, 2000, 0, "Reverb"},
          {"Reverb Delay", "s", 0, 0.1f, 0.04f, "Reverb Delay"},
          {"Diffusion", "%", 0, 100, 100, "Diffusion"},
          {"Density", "%", 0, 100, 100, "Density"},
          {"HF Reference", "Hz", 20, 20000, 5000, "HF Reference"},
          {"Room LF", "mB", -10000, 0, 0, "Room LF"},
          {"LF Reference", "Hz", 20, 1000, 250, "LF Reference"}}},
    };
    return cases;
}

// Holds no state of its own; it only ties a UnitCase to the test body below, which therefore runs
// once per table row.
class EffectUnitTable : public ::testing::TestWithParam<UnitCase> {};

// Works in three steps on one unit: the description and defaults, then bad indices, then clamping.
// Clamping has to come last because it overwrites the defaults that the first step reads.
TEST_P(EffectUnitTable, CreatedByTypeReadsBackItsDescriptionAndDefaults)
{
    const UnitCase& u = GetParam();
    EffectSystem system;
    ZVON::DSP* dsp = nullptr;
    // Fatal checks here, since everything after this goes through the returned handle.
    ASSERT_EQ(system.handle()->createDSPByType(u.type, &dsp), ZVON_OK);
    ASSERT_NE(dsp, nullptr);

    char name[32] = {};
    unsigned int version = 0;
    // Starts at a value that no row expects, so an output the engine leaves unwritten shows up as
    // a mismatch.
    int channels = -1;
    ASSERT_EQ(dsp->getInfo(name, &version, &channels, nullptr, nullptr), ZVON_OK);
    EXPECT_STREQ(name, u.name);
    // Every unit in the table must report this same version number.
    EXPECT_EQ(version, 0x00010100u);
    EXPECT_EQ(channels, u.channels);

    int count = 0;
    ASSERT_EQ(dsp->getNumParameters(&count), ZVON_OK);
    // Fatal, because count is used below to index u.params; a larger count would read past the end
    // of the vector.
    ASSERT_EQ(count, int(u.params.size()));
    for (int i = 0; i < count; ++i) {
        const Param& p = u.params[size_t(i)];
        // "Oscillator type" has 15 characters, so with its terminator it fills the 16-byte name
        // buffer exactly. A longer parameter name would need a larger buffer here.
        char pname[16] = {}, label[16] = {}, description[512] = {};
        // No minimum, maximum or default in the table equals -1, so a value that was not delivered
        // cannot pass by chance.
        float min = -1, max = -1, value = -1;
        ASSERT_EQ(dsp->getParameterInfo(i, pname, label, description, sizeof(description), &min, &max), ZVON_OK);
        EXPECT_STREQ(pname, p.name) << u.name << " " << i;
        EXPECT_STREQ(label, p.label) << u.name << " " << i;
        EXPECT_STREQ(description, p.description) << u.name << " " << i;
        EXPECT_EQ(min, p.min) << u.name << " " << i;
        EXPECT_EQ(max, p.max) << u.name << " " << i;
        char text[32] = {};
        ASSERT_EQ(dsp->getParameter(i, &value, text, sizeof(text)), ZVON_OK);
        // Nothing has been set on this unit yet, so the value read here is its default.
        EXPECT_EQ(value, p.def) << u.name << " " << p.name;
        // The buffer offers 32 bytes, yet the text must stay within 15 characters plus the
        // terminator.
        EXPECT_LT(std::strlen(text), 16u);
        EXPECT_GT(std::strlen(text), 0u) << u.name << " " << p.name;
    }
    // Indices outside the table are refused by the engine, for setting and reading alike.
    for (int bad : {-1, count}) {
        float value = 0;
        // The loop tries the index just below the first parameter and the one just past the last:
        // for a unit with two parameters, -1 and 2.
        EXPECT_EQ(dsp->setParameter(bad, 1.0f), ZVON_ERR_INVALID_PARAM);
        EXPECT_EQ(dsp->getParameter(bad, &value, nullptr, 0), ZVON_ERR_INVALID_PARAM);
        // No output is requested at all, and the bad index must still be reported.
        EXPECT_EQ(dsp->getParameterInfo(bad, nullptr, nullptr, nullptr, 0, nullptr, nullptr), ZVON_ERR_INVALID_PARAM);
    }
    // Above the maximum stores the maximum, below the minimum the minimum. (The environmental
    // reverb takes its values at the next mix: the queued edits are applied first.)
    ZVON::DSPGraph& graph = system->getGraph();
    for (int i = 0; i < count; ++i) {
        const Param& p = u.params[size_t(i)];
        float value = 0;
        // Adding 1000 goes beyond every range in the table: a maximum of 1 is tried with 1001, and
        // one of 22000 with 23000.
        ASSERT_EQ(dsp->setParameter(i, p.max + 1000.0f), ZVON_OK);
        // Flushed after each set rather than once at the end, because the read that follows must
        // already see this value.
        graph.flushRequests(true);
        ASSERT_EQ(dsp->getParameter(i, &value, nullptr, 0), ZVON_OK);
        // With a range of 1 to 32 and a value that stays at 4, neither limit can be read back. The
        // two comparisons are skipped, but the calls must still succeed.
        const bool fixed = u.type == 11 && i == 2;  // the pitch shifter's overlap is always 4
        if (!fixed) {
            // The pitch shifter's FFT size passes too, although it rounds up to a power of two,
            // since its limits 4096 and 256 are powers of two already.
            EXPECT_EQ(value, p.max) << u.name << " " << p.name;
        }
        // Subtracting works for negative ranges as well: a minimum of -10000 is tried with -11000.
        // Coming straight after the maximum, it also shows that the value can move across its
        // whole range.
        ASSERT_EQ(dsp->setParameter(i, p.min - 1000.0f), ZVON_OK);
        graph.flushRequests(true);
        ASSERT_EQ(dsp->getParameter(i, &value, nullptr, 0), ZVON_OK);
        if (!fixed) {
            EXPECT_EQ(value, p.min) << u.name << " " << p.name;
        }
    }
    EXPECT_EQ(dsp->release(), ZVON_OK);
}

// Makes one named test per table row, so a failure points at the unit concerned.
INSTANTIATE_TEST_SUITE_P(Units, EffectUnitTable, ::testing::ValuesIn(unitCases()),
                         [](const ::testing::TestParamInfo<UnitCase>& unit) {
                             std::string n = unit.param.name;
                             // Drops the first five characters: "ZVON IT Echo" becomes "IT Echo".
                             // "SFX Reverb" becomes "everb", which keeps it distinct from the
                             // "Reverb" left of "ZVON Reverb"; two equal names would be rejected.
                             n.erase(0, 5);
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "Lowpass Simple" has to become "Lowpass_Simple".
                             for (char& c : n)
                                 if (c == ' ')
                                     c = '_';
                             return n;
                         });

// Covers values that are neither a default nor a limit, checking both the number kept by the unit
// and the text made from it.
TEST(EffectUnits, ValuesStoredAndTheirTexts)
{
    EffectSystem system;
    struct Case {
        int type, index;
        // The value handed to setParameter and the one getParameter must return. They differ where
        // a unit clamps, truncates or rounds: 9000 gives 5000, 2.7 gives 2 and 300 gives 512.
        float set, stored;
        const char* text;
    } cases[] = {
        {6, 0, 9000.0f, 5000.0f, "5000.00"},   // echo delay above the range
        {6, 1, 0.25f, 0.25f, "25.0"},          // echo decay shown in percent
        {6, 2, 3.7f, 3.0f, "3"},               // echo max channels as an integer
        {16, 0, 75.0f, 75.0f, "75.0"},         // IT echo mix
        {16, 4, 0.7f, 1.0f, "on"},             // IT echo pan flag
        {16, 4, 0.2f, 0.0f, "off"},
        {7, 1, 0.5f, 0.5f, "50.0"},            // flanger wet in percent
        {2, 0, 2.7f, 2.0f, "saw up"},          // oscillator type's integer part
        {2, 0, 5.0f, 5.0f, "noise"},
        {11, 1, 300.0f, 512.0f, "512"},        // pitch shifter FFT size rounds up to a power of two
        {11, 1, 4096.0f, 4096.0f, "4096"},
        {11, 2, 16.0f, 4.0f, "4"},             // overlap stays 4
        {5, 0, 22000.0f, 22000.0f, "22000.00"}, // high-pass under rate / 2 - 10 at 48 kHz
        {10, 0, 22000.0f, 22000.0f, "22000.00"}, // equaliser below rate / 2 - 100 at 48 kHz
        {17, 0, -20.0f, -20.0f, "-20.00"},
    };
    // Every row gets a new unit, so rows on the same type cannot influence one another and may be
    // added in any order.
    for (const Case& c : cases) {
        ZVON::DSP* dsp = nullptr;
        ASSERT_EQ(system.handle()->createDSPByType(c.type, &dsp), ZVON_OK);
        // Read back without flushing the graph's requests. That works because no row uses type 18,
        // whose values arrive only at the next mix; a row for it would need a flush first.
        ASSERT_EQ(dsp->setParameter(c.index, c.set), ZVON_OK);
        float value = -1;
        char text[32] = {};
        ASSERT_EQ(dsp->getParameter(c.index, &value, text, sizeof(text)), ZVON_OK);
        EXPECT_EQ(value, c.stored) << c.type << "/" << c.index;
        // The text may use another scale than the number: an echo decay stored as 0.25 reads
        // "25.0".
        EXPECT_STREQ(text, c.text) << c.type << "/" << c.index;
        dsp->release();
    }
}

// Walks the registry by position, collects the type numbers and compares the whole list, so a unit
// added, dropped or moved makes the test fail.
TEST(EffectUnits, RegistryListsTheUnitsInTheirOrderAndUnknownTypesAreRefused)
{
    EffectSystem system;
    ZVON::PluginFactory* registry = system->getPluginFactory();
    ASSERT_NE(registry, nullptr);
    std::vector<int> types;
    int count = 0;
    ASSERT_EQ(registry->getNumDSPs(&count), ZVON_OK);
    for (int i = 0; i < count; ++i) {
        unsigned int handle = 0;
        ZVON::ZVON_DSP_DESCRIPTION_EX* d = nullptr;
        // Two steps are needed: the position gives a handle, and the handle gives the description.
        ASSERT_EQ(registry->getDSPHandle(i, &handle), ZVON_OK);
        ASSERT_EQ(registry->getDSP(handle, &d), ZVON_OK);
        types.push_back(d->type);
        // Holds for the oscillator too, although it generates sound instead of filtering it.
        EXPECT_EQ(d->category, ZVON::ZVON_DSP_CATEGORY_FILTER);
    }
    // The order is not numeric: 19 comes between 4 and 5, and 14 and 15 do not occur. It is the
    // same order as the rows of unitCases().
    EXPECT_EQ(types, (std::vector<int>{2, 3, 4, 19, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 18}));

    ZVON::DSP* dsp = nullptr;
    // 99 is not among the types listed above. The failed call must also leave the caller with a
    // null pointer.
    EXPECT_EQ(system.handle()->createDSPByType(99, &dsp), ZVON_ERR_PLUGIN_MISSING);
    EXPECT_EQ(dsp, nullptr);
}

TEST(EffectUnits, StaleAndForeignHandlesAreRefused)
{
    EffectSystem system;
    ZVON::DSP* dsp = nullptr;
    ASSERT_EQ(system.handle()->createDSPByType(8, &dsp), ZVON_OK);
    ASSERT_EQ(dsp->release(), ZVON_OK);
    float value = 0;
    // The pointer now serves only as a value to look up; the object behind it has been released.
    EXPECT_EQ(dsp->getParameter(0, &value, nullptr, 0), ZVON_ERR_INVALID_HANDLE);
    int local = 0;
    // The address of a plain int on the stack, which the engine never handed out. Only an int lies
    // behind it, so reading it as a unit would go out of bounds.
    EXPECT_EQ(reinterpret_cast<ZVON::DSP*>(&local)->setParameter(0, 1.0f), ZVON_ERR_INVALID_HANDLE);
}

// A handle naming a live object of another kind, or a released one whose memory later objects may
// have taken, is refused by every kind of handle: each is only compared with the live objects,
// never cast down and read (the address sanitizer build reports any such read).
TEST(EffectUnits, HandlesOfOtherObjectsAreRefusedByEveryKind)
{
    EffectSystem system;
    ZVON::DSP* unit = nullptr;
    ZVON::ChannelGroup* group = nullptr;
    ZVON::Reverb* reverb = nullptr;
    ZVON::SoundGroup* sounds = nullptr;
    ASSERT_EQ(system.handle()->createDSPByType(6, &unit), ZVON_OK);
    ASSERT_EQ(system.handle()->createChannelGroup("other", &group), ZVON_OK);
    ASSERT_EQ(system.handle()->createReverb(&reverb), ZVON_OK);
    ASSERT_EQ(system.handle()->getMasterSoundGroup(&sounds), ZVON_OK);

    float value = 0;
    // Going through void* hands over each address unchanged under the wrong type. The system
    // handle is included, so four kinds of object pose as a unit.
    for (void* other : {static_cast<void*>(group), static_cast<void*>(reverb), static_cast<void*>(sounds),
                        static_cast<void*>(system.handle())}) {
        auto* asUnit = static_cast<ZVON::DSP*>(other);
        EXPECT_EQ(asUnit->getParameter(0, &value, nullptr, 0), ZVON_ERR_INVALID_HANDLE);
        // An accepted release would destroy an object of another kind that the rest of the test
        // still uses.
        EXPECT_EQ(asUnit->release(), ZVON_ERR_INVALID_HANDLE);
    }
    float volume = 0;
    // The same check in the other direction: a unit and a reverb posing as a channel group, then a
    // unit and a group posing as a reverb.
    EXPECT_EQ(reinterpret_cast<ZVON::ChannelGroup*>(unit)->getVolume(&volume), ZVON_ERR_INVALID_HANDLE);
    EXPECT_EQ(reinterpret_cast<ZVON::ChannelGroup*>(reverb)->getVolume(&volume), ZVON_ERR_INVALID_HANDLE);
    bool active = false;
    EXPECT_EQ(reinterpret_cast<ZVON::Reverb*>(unit)->getActive(&active), ZVON_ERR_INVALID_HANDLE);
    EXPECT_EQ(reinterpret_cast<ZVON::Reverb*>(group)->getActive(&active), ZVON_ERR_INVALID_HANDLE);

    // Released, and its memory handed to whatever comes next: the old handles stay refused.
    ASSERT_EQ(unit->release(), ZVON_OK);
    ASSERT_EQ(reverb->release(), ZVON_OK);
    // Several groups rather than one, to make it likelier that an allocation lands on memory just
    // freed and a live object sits at an old address.
    std::vector<ZVON::ChannelGroup*> next(8, nullptr);
    for (ZVON::ChannelGroup*& g : next) {
        ASSERT_EQ(system.handle()->createChannelGroup("next", &g), ZVON_OK);
    }
    EXPECT_EQ(unit->getParameter(0, &value, nullptr, 0), ZVON_ERR_INVALID_HANDLE);
    EXPECT_EQ(unit->release(), ZVON_ERR_INVALID_HANDLE);
    EXPECT_EQ(reverb->getActive(&active), ZVON_ERR_INVALID_HANDLE);
    // The group was addressed as a unit, released as a unit and queried as a reverb. Its answering
    // here shows that the refused calls left it intact.
    EXPECT_EQ(group->getVolume(&volume), ZVON_OK);
}

// Compares a unit that has no reset with one that has, then checks that the bypass flag starts off
// and keeps what is set.
TEST(EffectUnits, ResetIsRefusedByUnitsWithoutOneAndBypassIsKept)
{
    EffectSystem system;
    ZVON::DSP* lowpass = nullptr;
    ZVON::DSP* echo = nullptr;
    ASSERT_EQ(system.handle()->createDSPByType(3, &lowpass), ZVON_OK);
    ASSERT_EQ(system.handle()->createDSPByType(6, &echo), ZVON_OK);
    EXPECT_EQ(lowpass->reset(), ZVON_ERR_UNSUPPORTED);
    EXPECT_EQ(echo->reset(), ZVON_OK);
    // Starts as true so that the false expected below must have been written by getBypass.
    bool bypass = true;
    EXPECT_EQ(echo->getBypass(&bypass), ZVON_OK);
    EXPECT_FALSE(bypass);
    EXPECT_EQ(echo->setBypass(true), ZVON_OK);
    EXPECT_EQ(echo->getBypass(&bypass), ZVON_OK);
    EXPECT_TRUE(bypass);
}

} // namespace
