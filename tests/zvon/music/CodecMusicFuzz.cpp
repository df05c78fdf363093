// Fuzz target over the MOD, S3M, XM and IT codecs: the input is offered as a module to both, and is
// also applied as patches (offset high, offset low, value) to a valid MOD and a valid S3M
// fixture, so that mutations explore modules that pass the header checks. Every module that
// opens is rendered for half a second and seeked.
#include "ItTestSupport.h"

#include "music/CodecIT.h"
#include "music/CodecMOD.h"
#include "music/CodecS3M.h"
#include "music/CodecXM.h"

#include <cstddef>
#include <cstdint>

using namespace musictest;

namespace {

// Builds four small valid modules, one per format, the first time the fuzzer calls in, and then
// feeds input to each codec in two forms: raw, and as patches over that format's fixture. Each
// form goes through once(), which opens it on one long-lived engine, renders a little, seeks twice
// and lets the song close as it returns. The fixtures are kept as written bytes, with envelopes,
// loops, key maps and pattern loops filled in so that small patches land on live structures.
Bytes itFixture()
{
    ItFile it;
    ItSample tone = itTone(true);
    ItSample packed = itTone(false, 16);
    packed.bCompressed = true;
    packed.bSixteen = true;
    // Stretches the tone toward the 16-bit range: 100 becomes 20000. A source value beyond 163
    // either way would pass 32767.
    for (int& v : packed.aValues) {
        v *= 200;
    }
    it.aSamples = {tone, packed};
    ItInstrument ins(1);
    ins.nNewNoteAction = 1;
    ins.nDuplicateCheckType = 1;
    ins.nFadeOut = 64;
    // In IT, bit 7 switches the instrument's own filter value on and the low seven bits hold it,
    // here 60.
    ins.nCutoff = 0x80 | 60;
    ins.nResonance = 0x80 | 30;
    ins.oVolume.aNodes = {{0, 0}, {4, 64}, {8, 20}, {12, 40}};
    ins.oVolume.nFlags = 1 | 2 | 4;
    // Loop and sustain points are node indexes, so with four nodes they must stay within 0 to 3.
    ins.oVolume.nLoopStart = 2;
    ins.oVolume.nLoopEnd = 3;
    ins.oVolume.nSustainStart = ins.oVolume.nSustainEnd = 1;
    ins.oPitch.aNodes = {{0, -32}, {10, 32}};
    ins.oPitch.nFlags = 1 | 0x80;
    // Key 72 plays note 60 of sample 2, so the note 72 cell below reaches the compressed sample
    // through instrument 1.
    ins.aKeyMap[72] = {60, 2};
    it.aInstruments = {ins, ItInstrument(2)};
    it.addEcho(1, 0.5f, 0.4f, 0.05f, 0.07f, true);
    it.aOrders = {0, 254, 1, 0, 255};
    // Must come before pattern 1 is indexed on the next line.
    it.aPatterns.resize(2);
    it.aPatterns[1].nRows = 20;
    it.cell(0, 0, 0) = itNote(60, 1, 40, 8, 0x44);
    it.cell(0, 1, 1) = itNote(72, 1, 200, 7, 0x10);
    it.cell(0, 2, 2) = {255, 0, -1, 19, 0xB2};
    it.cell(0, 3, 3) = itNote(50, 2, 90, 17, 0x32);
    it.cell(1, 0, 0) = {-1, 0, -1, 19, 0xD3};
    it.cell(1, 4, 1) = itNote(55, 2, -1, 3, 0x12);
    return it.write();
}

struct Fixtures {
    Bytes oMod;
    Bytes oS3m;
    Bytes oXm;
    Bytes oIt;
    Fixtures()
    {
        oIt = itFixture();
        XmFile xm;
        XmInstrument ins = toneInstrument(true);
        ins.oVolume.aPoints = {{0, 0}, {4, 64}, {8, 20}};
        // Bits 1, 2 and 4 turn on the XM envelope, its sustain and its loop; the points named
        // below index the three entries above.
        ins.oVolume.nType = 7;
        ins.oVolume.nSustain = 1;
        ins.oVolume.nLoopEnd = 2;
        ins.oPan.aPoints = {{0, 0}, {6, 64}};
        ins.oPan.nType = 1;
        ins.nVibratoDepth = 4;
        ins.nVibratoRate = 8;
        ins.nFadeOut = 300;
        XmSample wide;
        wide.bSixteen = true;
        wide.aValues = sineValues(16, 4, 9000);
        wide.nLoopType = 2;
        wide.nLoopLength = 64;
        ins.aSamples.push_back(wide);
        // XM notes count from 1, so note 61 in the cells below is key 60 and picks the second
        // sample.
        ins.aKeyMap[60] = 1;
        xm.aInstruments = {ins, toneInstrument(false)};
        xm.aOrders = {0, 1, 0};
        xm.aPatterns.resize(2);
        xm.aPatterns[1].nRows = 20;
        xm.cell(0, 0, 0) = {49, 1, 0x40, 0x04, 0x44};
        xm.cell(0, 1, 1) = {61, 1, 0xF2, 0x03, 0x10};
        xm.cell(0, 2, 2) = {97, 0, 0, 0x0E, 0x62};
        xm.cell(0, 3, 3) = {50, 2, 0, 0x1B, 0x32};
        xm.cell(1, 0, 0) = {0, 0, 0, 0x15, 3};
        xm.cell(1, 4, 1) = {55, 2, 0, 0x0D, 0x12};
        oXm = xm.write();

        ModFile mod;
        mod.aSamples = twoLoopedTones();
        mod.aOrders = {0, 1, 0};
        mod.cell(0, 0, 0) = {428, 1, 0, 0x37};
        mod.cell(0, 1, 1) = {214, 2, 14, 0x62};
        mod.cell(0, 2, 2) = {320, 1, 9, 0x01};
        mod.cell(1, 0, 3) = {428, 2, 3, 0x10};
        mod.cell(1, 4, 0) = {0, 0, 13, 0x12};
        oMod = mod.write();

        S3mFile s3m;
        S3mSample a;
        a.aData = unsignedSine(32, 8);
        a.bLoop = true;
        a.nLoopEnd = 256;
        // b keeps a's 256 bytes and loop end, but 256 bytes hold only 64 stereo 16-bit frames, so
        // its loop ends past its data.
        S3mSample b = a;
        b.bStereo = true;
        b.bSixteen = true;
        s3m.aSamples = {a, b};
        s3m.aOrders = {0, 254, 1, 255};
        S3mCell c;
        c.nNote = 0x40;
        c.nInstrument = 1;
        c.nVolume = 40;
        c.nEffect = 17;
        c.nParam = 0x62;
        s3m.put(0, 0, 0, c);
        c.nInstrument = 2;
        c.nEffect = 19;
        c.nParam = 0xB2;
        s3m.put(0, 3, 1, c);
        c.nEffect = 9;
        c.nParam = 0x21;
        s3m.put(1, 0, 2, c);
        // resize keeps patterns that are already there, so the cells put above survive.
        s3m.aPatterns.resize(2);
        oS3m = s3m.write();
    }
};

ZVON::SystemI* system()
{
    // Released at exit, before the clock it reads goes.
    static MusicSystem instance(8000);
    return instance.impl();
}

void once(const ZVON::ZVON_CODEC_DESCRIPTION_EX* description, const Bytes& bytes)
{
    OpenSong song(system(), description, bytes, ZVON_MODE_ACCURATE_TIME);
    if (song.result() != ZVON_OK) {
        return;
    }
    // Half a second, then a little after each seek: most of a run's time went to mixing.
    song.render(4000);
    ZVON::MusicSong* s = song.song();
    // The MOD and XM fixtures have orders 0 to 2, so order 3 is just past their end. The result is
    // ignored because a refused seek is acceptable.
    s->setPositionInternal(3, ZVON_TIMEUNIT_MODORDER);
    song.render(500);
    s->setPositionInternal(100, ZVON_TIMEUNIT_PCM);
    song.render(500);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built on the first call only; being const, the fixtures give each run the same starting
    // bytes.
    static const Fixtures fixtures;
    const Bytes raw(data, data + size);
    once(ZVON::CodecMOD::getDescriptionEx(), raw);
    once(ZVON::CodecS3M::getDescriptionEx(), raw);
    once(ZVON::CodecMOD::getDescriptionEx(), patched(fixtures.oMod, data, size));
    once(ZVON::CodecS3M::getDescriptionEx(), patched(fixtures.oS3m, data, size));
    once(ZVON::CodecXM::getDescriptionEx(), raw);
    once(ZVON::CodecXM::getDescriptionEx(), patched(fixtures.oXm, data, size));
    once(ZVON::CodecIT::getDescriptionEx(), raw);
    once(ZVON::CodecIT::getDescriptionEx(), patched(fixtures.oIt, data, size));
    return 0;
}
