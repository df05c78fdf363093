// Structure-aware fuzz target over the tracker formats' pattern packing: the input chooses the
// patterns (rows, and on each row the cells: note, instrument, volume, effect and parameter) and
// the order list of a small song, which is written as an IT, XM, S3M and MOD module with correctly
// packed patterns (the IT one packed with and without remembered masks) around small fixed
// instruments. So every input gets past the headers and the packing to the players' handling of
// notes and effects. Each module whose orders all name patterns must open; it is played for a
// quarter of a second and seeked.
#include "ItTestSupport.h"
#include "FuzzInput.h"

#include "music/CodecIT.h"
#include "music/CodecMOD.h"
#include "music/CodecS3M.h"
#include "music/CodecXM.h"

#include <cstdint>
#include <cstdlib>

using namespace musictest;

namespace {

constexpr int CHANNELS = 4;

struct Cell {
    int nRow, nChannel, nNote, nInstrument, nVolume, nEffect, nParam;
};

struct Song {
    std::vector<int> rows;                 // per pattern
    std::vector<std::vector<Cell>> cells;  // per pattern
    std::vector<int> orders;
    int nSpeed = 6;
    int nTempo = 125;
    bool bRepeatMasks = true;
    bool bSound = true; // every order names a pattern
};

Song songOf(FuzzInput& in)
{
    Song s;
    s.nSpeed = in.integer(1, 31);
    s.nTempo = in.integer(32, 255);
    s.bRepeatMasks = in.flag();
    const int nPatterns = in.integer(1, 3);
    for (int p = 0; p < nPatterns; ++p) {
        const int nRows = in.integer(1, 64);
        s.rows.push_back(nRows);
        std::vector<Cell> cells;
        const int nCells = in.integer(0, 40);
        for (int i = 0; i < nCells && !in.empty(); ++i) {
            Cell c;
            c.nRow = in.integer(0, nRows - 1);
            c.nChannel = in.integer(0, CHANNELS - 1);
            c.nNote = in.integer(-1, 121);   // -1 none, 120 cut, 121 off
            c.nInstrument = in.integer(0, 3);
            c.nVolume = in.integer(-1, 255);
            c.nEffect = in.integer(0, 36);
            c.nParam = in.byte();
            cells.push_back(c);
        }
        s.cells.push_back(std::move(cells));
    }
    const int nOrders = in.integer(1, 6);
    for (int i = 0; i < nOrders; ++i) {
        // At times a pattern that does not exist: the module may then be refused.
        const bool bMissing = in.oneIn(16);
        s.bSound = s.bSound && !bMissing;
        s.orders.push_back(bMissing ? nPatterns : in.integer(0, nPatterns - 1));
    }
    return s;
}

Bytes itOf(const Song& s)
{
    ItFile it;
    it.nSpeed = s.nSpeed;
    it.nTempo = s.nTempo;
    ItSample packed = itTone(false, 16);
    packed.bCompressed = true;
    packed.bSixteen = true;
    it.aSamples = {itTone(true), packed};
    ItInstrument ins(1);
    ins.oVolume.aNodes = {{0, 0}, {4, 64}, {8, 20}};
    ins.oVolume.nFlags = 1 | 2;
    ins.oVolume.nLoopStart = 1;
    ins.oVolume.nLoopEnd = 2;
    it.aInstruments = {ins, ItInstrument(2)};
    it.aPatterns.assign(s.rows.size(), ItPattern());
    for (size_t p = 0; p < s.rows.size(); ++p) {
        it.aPatterns[p].nRows = s.rows[p];
        it.aPatterns[p].bRepeatMasks = s.bRepeatMasks;
        for (const Cell& c : s.cells[p]) {
            const int nNote = c.nNote < 0 ? -1 : c.nNote == 120 ? 254 : c.nNote == 121 ? 255 : c.nNote;
            it.cell(int(p), c.nRow, c.nChannel) = {nNote, c.nInstrument, c.nVolume < 0 ? -1 : c.nVolume % 213,
                                                   c.nEffect % 27, c.nParam};
        }
    }
    it.aOrders.clear();
    for (int o : s.orders)
        it.aOrders.push_back(o);
    it.aOrders.push_back(255);
    return it.write();
}

Bytes xmOf(const Song& s)
{
    XmFile xm;
    xm.nChannels = CHANNELS;
    xm.nSpeed = s.nSpeed;
    xm.nTempo = s.nTempo;
    XmInstrument ins = toneInstrument(true);
    ins.oVolume.aPoints = {{0, 0}, {4, 64}, {8, 20}};
    ins.oVolume.nType = 1 | 2;
    ins.oVolume.nSustain = 1;
    xm.aInstruments = {ins, toneInstrument(false)};
    xm.aPatterns.assign(s.rows.size(), XmPattern());
    for (size_t p = 0; p < s.rows.size(); ++p) {
        xm.aPatterns[p].nRows = s.rows[p];
        for (const Cell& c : s.cells[p]) {
            const int nNote = c.nNote < 0 ? 0 : c.nNote >= 120 ? 97 : 1 + c.nNote % 96;
            xm.cell(int(p), c.nRow, c.nChannel) = {nNote, c.nInstrument, c.nVolume < 0 ? 0 : c.nVolume,
                                                   c.nEffect, c.nParam};
        }
    }
    xm.aOrders = s.orders;
    return xm.write();
}

Bytes s3mOf(const Song& s)
{
    S3mFile s3m;
    s3m.nSpeed = s.nSpeed;
    s3m.nTempo = s.nTempo;
    S3mSample a;
    a.aData = unsignedSine(32, 8);
    a.bLoop = true;
    a.nLoopEnd = 256;
    s3m.aSamples = {a, a};
    s3m.aPatterns.assign(s.rows.size(), {});
    for (size_t p = 0; p < s.rows.size(); ++p) {
        for (const Cell& c : s.cells[p]) {
            S3mCell cell;
            cell.nNote = c.nNote < 0 ? -1 : c.nNote >= 120 ? 254 : ((c.nNote / 12) << 4) | (c.nNote % 12);
            cell.nInstrument = c.nInstrument;
            cell.nVolume = c.nVolume < 0 ? -1 : c.nVolume % 65;
            cell.nEffect = c.nEffect == 0 ? -1 : 1 + (c.nEffect - 1) % 26;
            cell.nParam = c.nParam;
            s3m.put(int(p), c.nRow, c.nChannel, cell);
        }
    }
    s3m.aOrders = s.orders;
    s3m.aOrders.push_back(255);
    return s3m.write();
}

Bytes modOf(const Song& s)
{
    ModFile mod;
    mod.aSamples = twoLoopedTones();
    for (size_t p = 0; p < s.rows.size(); ++p) {
        mod.cell(int(p), 63, 0) = {};
        for (const Cell& c : s.cells[p]) {
            const int nPeriod = c.nNote < 0 || c.nNote >= 120 ? 0 : amigaPeriod(1 + (c.nNote / 12) % 3, c.nNote % 12);
            mod.cell(int(p), c.nRow, c.nChannel) = {nPeriod, c.nInstrument, c.nEffect % 16, c.nParam};
        }
    }
    mod.aOrders.clear();
    for (int o : s.orders)
        mod.aOrders.push_back(std::min<int>(o, int(s.rows.size()) - 1));
    return mod.write();
}

ZVON::SystemI* system()
{
    static MusicSystem instance(8000);
    return instance.impl();
}

void play(const ZVON::ZVON_CODEC_DESCRIPTION_EX* description, const Bytes& bytes, bool bSound)
{
    OpenSong song(system(), description, bytes, ZVON_MODE_ACCURATE_TIME);
    if (song.result() != ZVON_OK) {
        if (bSound)
            std::abort(); // a well-formed module always opens
        return;
    }
    song.render(2000);
    ZVON::MusicSong* s = song.song();
    s->setPositionInternal(1, ZVON_TIMEUNIT_MODORDER);
    song.render(500);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const Song song = songOf(in);
    play(ZVON::CodecIT::getDescriptionEx(), itOf(song), song.bSound);
    play(ZVON::CodecXM::getDescriptionEx(), xmOf(song), song.bSound);
    play(ZVON::CodecS3M::getDescriptionEx(), s3mOf(song), song.bSound);
    play(ZVON::CodecMOD::getDescriptionEx(), modOf(song), true);
    return 0;
}
