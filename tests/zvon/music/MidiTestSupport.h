// Test support for the DLS and MIDI codecs: a DLS bank writer (instruments with bank, program
// and drum bit, regions with key ranges, key groups, sample settings and wave links, "art1"
// articulation, 8 and 16-bit waves, INFO names), a Standard MIDI File writer (format 0 and 1,
// running status, meta events, system exclusive), a song opened over such bytes with its bank
// on disk, and measurements of rendered output (onsets, pitch by zero crossings, levels).
#pragma once

#include "MusicTestSupport.h"

#include "music/CodecDLS.h"
#include "music/CodecMIDI.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace miditest {

using musictest::Bytes;

using musictest::put16;
using musictest::put32;

inline void putId(Bytes& b, const char* id)
{
    // One byte at a time: GCC 12 with the thread sanitizer takes a four-byte range insert for an
    // overflow of the vector's storage.
    for (int i = 0; i < 4; ++i) {
        b.push_back(uint8_t(id[i]));
    }
}

// A chunk: identifier, size (or a lie), body and the pad byte of an odd body.
inline Bytes chunk(const char* id, const Bytes& body, long sizeClaim = -1)
{
    Bytes out;
    putId(out, id);
    put32(out, sizeClaim >= 0 ? uint32_t(sizeClaim) : uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() & 1) {
        out.push_back(0);
    }
    return out;
}

inline Bytes list(const char* type, const std::vector<Bytes>& children)
{
    Bytes body;
    putId(body, type);
    for (const Bytes& c : children) {
        body.insert(body.end(), c.begin(), c.end());
    }
    return chunk("LIST", body);
}

// DLS articulation destinations and sources the tests use.
struct Connection {
    uint16_t source = ZVON::CONN_SRC_NONE;
    uint16_t control = ZVON::CONN_SRC_NONE;
    uint16_t destination = ZVON::CONN_DST_NONE;
    uint16_t transform = ZVON::CONN_TRN_NONE;
    int32_t scale = 0;
};

// Time cents of a duration in seconds, as an articulation scale.
inline int32_t timeCents(double seconds)
{
    return int32_t(std::lround(1200.0 * std::log2(seconds) * 65536.0));
}

// Milliseconds the player gives a time-cents scale: the table step its index formula picks.
inline double playerMs(int32_t scale)
{
    const double index = (double(scale) / 78643200.0 + 10.0) * 8.533334;
    const int i = std::clamp(int(index), 0, 127);
    return 1000.0 * std::pow(2.0, -10.0 + i * 31.0 / 256.0);
}

struct WaveSample {
    int unityNote = 60;
    int fineTune = 0;       // cents
    int attenuation = 0;    // 1/655360 dB
    bool loop = true;
    unsigned loopStart = 0;
    unsigned loopLength = 0;  // 0: the whole wave
};

struct DlsWave {
    std::string name = "wave";
    int bits = 16;                 // 8 or 16
    unsigned rate = 22050;
    std::vector<int> data;         // signed values of the wave's width
    bool writeSample = true;       // a "wsmp" in the wave
    WaveSample sample;
    long dataSizeClaim = -1;
};

struct DlsRegion {
    int keyLow = 0, keyHigh = 127;
    int keyGroup = 0;
    long wave = 0;                 // wave link; -1 none written
    bool writeSample = false;      // a "wsmp" of the region's own
    WaveSample sample;
    std::vector<Connection> art;
};

struct DlsInstrument {
    std::string name = "instrument";
    uint32_t bank = 0;             // MSB x 256 + LSB
    bool drum = false;
    uint32_t program = 0;
    std::vector<DlsRegion> regions;
    std::vector<Connection> art;   // the instrument's own
    bool artBeforeRegions = false; // written before the region list (it then lands on region 0)
    long regionCountClaim = -1;
};

// A drum kit (program 0) of the one region.
inline DlsInstrument drumKit(const DlsRegion& region)
{
    DlsInstrument kit;
    kit.drum = true;
    kit.regions = {region};
    return kit;
}

inline Bytes artChunk(const std::vector<Connection>& art, long countClaim = -1)
{
    Bytes body;
    put32(body, 8);
    put32(body, countClaim >= 0 ? uint32_t(countClaim) : uint32_t(art.size()));
    for (const Connection& c : art) {
        put16(body, c.source);
        put16(body, c.control);
        put16(body, c.destination);
        put16(body, c.transform);
        put32(body, uint32_t(c.scale));
    }
    return chunk("art1", body);
}

inline Bytes wsmpChunk(const WaveSample& s, unsigned frames)
{
    Bytes body;
    put32(body, 20);
    put16(body, unsigned(s.unityNote));
    put16(body, unsigned(uint16_t(int16_t(s.fineTune))));
    put32(body, uint32_t(s.attenuation));
    put32(body, 0);
    put32(body, s.loop ? 1 : 0);
    if (s.loop) {
        put32(body, 16);
        put32(body, 0);
        put32(body, s.loopStart);
        put32(body, s.loopLength ? s.loopLength : frames - s.loopStart);
    }
    return chunk("wsmp", body);
}

struct DlsBank {
    std::vector<DlsInstrument> instruments;
    std::vector<DlsWave> waves;
    long instrumentCountClaim = -1;
    long waveCountClaim = -1;
    std::string bankName = "fixture bank";

    Bytes write() const
    {
        std::vector<Bytes> top;
        Bytes colh;
        put32(colh, instrumentCountClaim >= 0 ? uint32_t(instrumentCountClaim) : uint32_t(instruments.size()));
        top.push_back(chunk("colh", colh));
        Bytes vers;
        put32(vers, 1);
        put32(vers, 0);
        top.push_back(chunk("vers", vers));
        std::vector<Bytes> ins;
        for (const DlsInstrument& in : instruments) {
            std::vector<Bytes> children;
            Bytes insh;
            put32(insh, in.regionCountClaim >= 0 ? uint32_t(in.regionCountClaim) : uint32_t(in.regions.size()));
            put32(insh, in.bank | (in.drum ? ZVON::CodecDLS::kDrumBank : 0));
            put32(insh, in.program);
            children.push_back(chunk("insh", insh));
            if (in.artBeforeRegions && !in.art.empty()) {
                children.push_back(list("lart", {artChunk(in.art)}));
            }
            std::vector<Bytes> regions;
            for (const DlsRegion& r : in.regions) {
                std::vector<Bytes> rc;
                Bytes rgnh;
                put16(rgnh, unsigned(r.keyLow));
                put16(rgnh, unsigned(r.keyHigh));
                put16(rgnh, 0);
                put16(rgnh, 127);
                put16(rgnh, 0);
                put16(rgnh, unsigned(r.keyGroup));
                rc.push_back(chunk("rgnh", rgnh));
                if (r.writeSample) {
                    rc.push_back(wsmpChunk(r.sample, 1));
                }
                if (r.wave >= 0) {
                    Bytes wlnk;
                    put16(wlnk, 0);
                    put16(wlnk, 0);
                    put32(wlnk, 1);
                    put32(wlnk, uint32_t(r.wave));
                    rc.push_back(chunk("wlnk", wlnk));
                }
                if (!r.art.empty()) {
                    rc.push_back(list("lart", {artChunk(r.art)}));
                }
                regions.push_back(list("rgn ", rc));
            }
            children.push_back(list("lrgn", regions));
            if (!in.artBeforeRegions && !in.art.empty()) {
                children.push_back(list("lart", {artChunk(in.art)}));
            }
            children.push_back(list("INFO", {chunk("INAM", Bytes(in.name.begin(), in.name.end()))}));
            ins.push_back(list("ins ", children));
        }
        top.push_back(list("lins", ins));
        Bytes ptbl;
        put32(ptbl, 8);
        put32(ptbl, waveCountClaim >= 0 ? uint32_t(waveCountClaim) : uint32_t(waves.size()));
        for (size_t i = 0; i < waves.size(); ++i) {
            put32(ptbl, 0);  // cue offsets: not read
        }
        top.push_back(chunk("ptbl", ptbl));
        std::vector<Bytes> pool;
        for (const DlsWave& w : waves) {
            std::vector<Bytes> children;
            Bytes fmt;
            put16(fmt, 1);
            put16(fmt, 1);
            put32(fmt, w.rate);
            put32(fmt, w.rate * unsigned(w.bits / 8));
            put16(fmt, unsigned(w.bits / 8));
            put16(fmt, unsigned(w.bits));
            children.push_back(chunk("fmt ", fmt));
            if (w.writeSample) {
                children.push_back(wsmpChunk(w.sample, unsigned(w.data.size())));
            }
            Bytes data;
            for (int v : w.data) {
                if (w.bits == 8) {
                    data.push_back(uint8_t(v + 128));
                } else {
                    put16(data, unsigned(uint16_t(int16_t(v))));
                }
            }
            children.push_back(chunk("data", data, w.dataSizeClaim));
            children.push_back(list("INFO", {chunk("INAM", Bytes(w.name.begin(), w.name.end()))}));
            pool.push_back(list("wave", children));
        }
        top.push_back(list("wvpl", pool));
        top.push_back(list("INFO", {chunk("INAM", Bytes(bankName.begin(), bankName.end()))}));
        Bytes body;
        putId(body, "DLS ");
        for (const Bytes& c : top) {
            body.insert(body.end(), c.begin(), c.end());
        }
        return chunk("RIFF", body);
    }
};

// One cycle of `period` frames, `cycles` times, at `amplitude` (of the wave's width).
inline std::vector<int> sine(int period, int cycles, int amplitude)
{
    std::vector<int> out;
    for (int i = 0; i < period * cycles; ++i) {
        out.push_back(int(std::lround(amplitude * std::sin(2.0 * M_PI * i / period))));
    }
    return out;
}

// A looping 16-bit sine wave of 32 frames a cycle at 22050 Hz (689.0625 Hz at its unity note).
inline DlsWave sineWave(int unityNote = 60, int fineTune = 0)
{
    DlsWave w;
    w.name = "sine";
    w.data = sine(32, 64, 20000);
    w.sample.unityNote = unityNote;
    w.sample.fineTune = fineTune;
    return w;
}

// A bank of one instrument (bank 0, program 0) over one looping sine wave on every key.
inline DlsBank oneSineBank(std::vector<Connection> art = {})
{
    DlsBank bank;
    bank.waves.push_back(sineWave());
    DlsInstrument in;
    in.name = "sine";
    in.regions.push_back(DlsRegion());
    in.art = std::move(art);
    bank.instruments.push_back(in);
    return bank;
}

// ---- Standard MIDI Files ----

inline void putVarLen(Bytes& b, uint32_t v)
{
    uint8_t tmp[5];
    int n = 0;
    tmp[n++] = uint8_t(v & 0x7F);
    while ((v >>= 7) != 0) {
        tmp[n++] = uint8_t(0x80 | (v & 0x7F));
    }
    while (n > 0) {
        b.push_back(tmp[--n]);
    }
}

struct MidiEvent {
    uint32_t tick;
    Bytes bytes;  // status and data; meta: FF type len data; sysex: F0 len data
};

struct MidiTrack {
    std::vector<MidiEvent> events;  // in tick order
    bool runningStatus = false;     // leave out repeated channel status bytes
    bool endOfTrack = true;

    MidiTrack& at(uint32_t tick, Bytes bytes)
    {
        events.push_back({tick, std::move(bytes)});
        return *this;
    }
    MidiTrack& noteOn(uint32_t tick, int channel, int key, int velocity)
    {
        return at(tick, {uint8_t(0x90 | channel), uint8_t(key), uint8_t(velocity)});
    }
    MidiTrack& noteOff(uint32_t tick, int channel, int key)
    {
        return at(tick, {uint8_t(0x80 | channel), uint8_t(key), 64});
    }
    MidiTrack& note(uint32_t tick, uint32_t length, int channel, int key, int velocity = 127)
    {
        noteOn(tick, channel, key, velocity);
        return noteOff(tick + length, channel, key);
    }
    MidiTrack& controller(uint32_t tick, int channel, int number, int value)
    {
        return at(tick, {uint8_t(0xB0 | channel), uint8_t(number), uint8_t(value)});
    }
    MidiTrack& program(uint32_t tick, int channel, int program)
    {
        return at(tick, {uint8_t(0xC0 | channel), uint8_t(program)});
    }
    MidiTrack& bend(uint32_t tick, int channel, int value)  // -8192..8191
    {
        const int v = value + 8192;
        return at(tick, {uint8_t(0xE0 | channel), uint8_t(v & 0x7F), uint8_t(v >> 7)});
    }
    MidiTrack& tempo(uint32_t tick, uint32_t microseconds)
    {
        return at(tick, {0xFF, 0x51, 3, uint8_t(microseconds >> 16), uint8_t(microseconds >> 8), uint8_t(microseconds)});
    }
    MidiTrack& meta(uint32_t tick, int type, const std::string& text)
    {
        Bytes b = {0xFF, uint8_t(type)};
        putVarLen(b, uint32_t(text.size()));
        b.insert(b.end(), text.begin(), text.end());
        return at(tick, b);
    }
    MidiTrack& sysex(uint32_t tick, const Bytes& data)
    {
        Bytes b = {0xF0};
        putVarLen(b, uint32_t(data.size()));
        b.insert(b.end(), data.begin(), data.end());
        return at(tick, b);
    }

    Bytes write() const
    {
        std::vector<MidiEvent> sorted = events;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const MidiEvent& a, const MidiEvent& b) { return a.tick < b.tick; });
        Bytes body;
        uint32_t last = 0;
        uint8_t status = 0;
        for (const MidiEvent& e : sorted) {
            putVarLen(body, e.tick - last);
            last = e.tick;
            const uint8_t s = e.bytes[0];
            if (s < 0xF0 && runningStatus && s == status) {
                body.insert(body.end(), e.bytes.begin() + 1, e.bytes.end());
            } else {
                body.insert(body.end(), e.bytes.begin(), e.bytes.end());
            }
            status = s < 0xF0 ? s : 0;
        }
        if (endOfTrack) {
            putVarLen(body, 0);
            body.insert(body.end(), {0xFF, 0x2F, 0x00});
        }
        return body;
    }
};

struct MidiFile {
    int format = 1;
    int division = 96;
    std::vector<MidiTrack> tracks;
    long trackCountClaim = -1;

    Bytes write() const
    {
        Bytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
        const int count = trackCountClaim >= 0 ? int(trackCountClaim) : int(tracks.size());
        out.push_back(uint8_t(format >> 8));
        out.push_back(uint8_t(format));
        out.push_back(uint8_t(count >> 8));
        out.push_back(uint8_t(count));
        out.push_back(uint8_t(division >> 8));
        out.push_back(uint8_t(division));
        for (const MidiTrack& t : tracks) {
            const Bytes body = t.write();
            out.insert(out.end(), {'M', 'T', 'r', 'k'});
            for (int i = 3; i >= 0; --i) {
                out.push_back(uint8_t(body.size() >> (8 * i)));
            }
            out.insert(out.end(), body.begin(), body.end());
        }
        return out;
    }
};

// ---- Files and songs ----

inline std::string tempPath(const char* extension)
{
    static int counter = 0;
    return "/tmp/ravelmoor_midi_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + extension;
}

// A file that is removed when the test ends.
class TempFile {
public:
    TempFile(const Bytes& bytes, const char* extension) : m_sPath(tempPath(extension))
    {
        std::ofstream(m_sPath, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    }
    ~TempFile() { std::remove(m_sPath.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return m_sPath; }

private:
    std::string m_sPath;
};

// A song opened over MIDI bytes with a bank written to disk.
class MidiSong {
public:
    MidiSong(ZVON::SystemI* system, const Bytes& midi, const Bytes& bank, int polyphony = 0)
        : m_oBank(bank, ".dls")
    {
        m_oInfo.cbsize = int(sizeof(m_oInfo));
        m_oInfo.dlsname = m_oBank.path().c_str();
        m_oInfo.maxpolyphony = polyphony;
        m_pSong = std::make_unique<musictest::OpenSong>(system, ZVON::CodecMIDI::getDescriptionEx(), midi, 0, &m_oInfo);
    }
    ZVON_RESULT result() const { return m_pSong->result(); }
    ZVON::CodecMIDI* song() const { return ZVON::CodecMIDI::fromCodec(m_pSong->codec()); }
    ZVON::Codec* codec() const { return m_pSong->codec(); }
    unsigned int lengthFrames() const { return m_pSong->format().lengthpcm; }
    // Interleaved stereo 16-bit frames.
    std::vector<int16_t> render(unsigned int frames) { return m_pSong->render(frames); }
    ZVON_RESULT seek(unsigned int frame)
    {
        return codec()->m_oDescription.setposition(&codec()->m_oState, 0, frame, ZVON_TIMEUNIT_PCM);
    }

private:
    TempFile m_oBank;
    ZVON_CREATESOUNDEXINFO m_oInfo = {};
    std::unique_ptr<musictest::OpenSong> m_pSong;
};

// ---- Measurements ----

// The left channel of interleaved stereo as doubles.
inline std::vector<double> left(const std::vector<int16_t>& pcm)
{
    std::vector<double> out(pcm.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = pcm[2 * i];
    }
    return out;
}

// Level (RMS) of frames [from, to).
inline double level(const std::vector<double>& x, size_t from, size_t to)
{
    to = std::min(to, x.size());
    if (to <= from) {
        return 0.0;
    }
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) {
        sum += x[i] * x[i];
    }
    return std::sqrt(sum / double(to - from));
}

// Frames at which sound starts after at least `gap` frames of silence (|x| <= threshold).
inline std::vector<size_t> onsets(const std::vector<double>& x, double threshold = 200.0, size_t gap = 256)
{
    std::vector<size_t> out;
    size_t quiet = gap;
    for (size_t i = 0; i < x.size(); ++i) {
        if (std::fabs(x[i]) > threshold) {
            if (quiet >= gap) {
                out.push_back(i);
            }
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return out;
}

// Frequency in Hz of frames [from, to) from the rising zero crossings, interpolated.
inline double frequency(const std::vector<double>& x, size_t from, size_t to, int rate)
{
    to = std::min(to, x.size());
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i) {
        if (x[i - 1] < 0.0 && x[i] >= 0.0) {
            const double at = double(i - 1) + (-x[i - 1]) / (x[i] - x[i - 1]);
            if (first < 0.0) {
                first = at;
            }
            last = at;
            ++crossings;
        }
    }
    if (crossings < 2) {
        return 0.0;
    }
    return double(crossings - 1) * rate / (last - first);
}

inline double cents(double measured, double expected)
{
    return 1200.0 * std::log2(measured / expected);
}

// Frames of one-update windows (RMS) of a rendered note, for envelope timing.
inline std::vector<double> envelope(const std::vector<double>& x, size_t window)
{
    std::vector<double> out;
    for (size_t at = 0; at + window <= x.size(); at += window) {
        out.push_back(level(x, at, at + window));
    }
    return out;
}

} // namespace miditest
