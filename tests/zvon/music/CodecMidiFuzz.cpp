// Fuzz target over the DLS and MIDI codecs. The input is offered as a bank and as a song, and is
// also applied as patches (offset high, offset low, value) to a valid bank and a valid song, so
// that mutations explore files that pass the header checks. Every bank that opens has each of
// its waves read; every song (played through a fixed bank on disk) is rendered for two seconds,
// seeked back and forward, and its music-channel volumes set.
#include "MidiTestSupport.h"

#include <cstddef>
#include <cstdint>

using namespace miditest;
using musictest::MusicSystem;
using musictest::OpenSong;
using musictest::patched;

namespace {

struct Fixtures {
    Bytes oBank;
    Bytes oSong;
    std::string sBankPath;
    Fixtures()
    {
        DlsBank bank = oneSineBank({{ZVON::CONN_SRC_NONE, 0, ZVON::CONN_DST_EG1_ATTACKTIME, 0, timeCents(0.01)},
                                    {ZVON::CONN_SRC_LFO, 0, ZVON::CONN_DST_PITCH, 0, 20 * 65536},
                                    {ZVON::CONN_SRC_EG2, 0, ZVON::CONN_DST_PITCH, 0, 100 * 65536},
                                    {ZVON::CONN_SRC_NONE, 0, ZVON::CONN_DST_EG1_RELEASETIME, 0, timeCents(0.2)}});
        DlsWave eight;
        eight.bits = 8;
        eight.data = sine(16, 8, 100);
        eight.sample.loop = false;
        bank.waves.push_back(eight);
        DlsRegion r;
        r.wave = 1;
        r.keyGroup = 1;
        bank.instruments.push_back(drumKit(r));
        oBank = bank.write();
        sBankPath = tempPath(".dls");
        std::ofstream(sBankPath, std::ios::binary).write(reinterpret_cast<const char*>(oBank.data()), long(oBank.size()));

        MidiTrack a, b;
        a.runningStatus = true;
        a.meta(0, 3, "fuzz").tempo(0, 300000).sysex(0, {1, 2, 0xF7});
        a.controller(0, 0, 101, 0).controller(0, 0, 100, 0).controller(0, 0, 6, 7).controller(0, 0, 64, 127);
        a.note(0, 40, 0, 60).note(20, 40, 0, 64).bend(30, 0, -3000).controller(50, 0, 64, 0);
        a.tempo(60, 900000);
        b.program(0, 9, 0).note(0, 10, 9, 38).note(5, 10, 9, 42).note(10, 30, 1, 70);
        MidiFile song;
        song.tracks = {a, b};
        oSong = song.write();
    }
    ~Fixtures() { std::remove(sBankPath.c_str()); }
};

ZVON::SystemI* system()
{
    // Released at exit, before the clock it reads goes.
    static MusicSystem instance(8000);
    return instance.impl();
}

void bank(const Bytes& bytes)
{
    OpenSong open(system(), ZVON::CodecDLS::getDescriptionEx(), bytes);
    if (open.result() != ZVON_OK) {
        return;
    }
    ZVON::Codec* codec = open.codec();
    const int waves = codec->m_oState.numsubsounds;
    for (int w = 0; w < waves; ++w) {
        uint8_t buffer[512];
        unsigned int got = 0;
        if (codec->m_oDescription.setposition(&codec->m_oState, w, 1, ZVON_TIMEUNIT_PCM) == ZVON_OK) {
            codec->m_oDescription.read(&codec->m_oState, buffer, sizeof(buffer), &got);
        }
    }
}

void song(const Bytes& bytes, const std::string& bankPath)
{
    ZVON_CREATESOUNDEXINFO info = {};
    info.cbsize = int(sizeof(info));
    info.dlsname = bankPath.c_str();
    info.maxpolyphony = 4;
    OpenSong open(system(), ZVON::CodecMIDI::getDescriptionEx(), bytes, 0, &info);
    if (open.result() != ZVON_OK) {
        return;
    }
    ZVON::Codec* codec = open.codec();
    open.render(16000);
    codec->m_oDescription.setposition(&codec->m_oState, 0, 100, ZVON_TIMEUNIT_PCM);
    codec->m_oDescription.setmusicchannelvolume(&codec->m_oState, 0, 0.5f);
    open.render(2000);
    codec->m_oDescription.setposition(&codec->m_oState, 0, 30000, ZVON_TIMEUNIT_PCM);
    open.render(2000);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Fixtures fixtures;
    const Bytes raw(data, data + size);
    bank(raw);
    bank(patched(fixtures.oBank, data, size));
    song(raw, fixtures.sBankPath);
    song(patched(fixtures.oSong, data, size), fixtures.sBankPath);
    return 0;
}
