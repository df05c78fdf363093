// Test support for the XM codec: a writer that builds XM files byte by byte from tables of
// instruments (samples, key maps, envelopes), orders and cells.
#pragma once

#include "MusicTestSupport.h"

#include <map>

namespace musictest {

struct XmSample {
    std::vector<int> aValues;       // signed values (8 or 16-bit range), delta-coded on writing;
                                    // stereo: all left values, then all right ones
    bool bSixteen = false;
    bool bStereo = false;           // type bit 5; lengths and loops count the bytes of both halves
    int nLoopType = 0;              // 0 none, 1 forward, 2 ping-pong
    unsigned int nLoopStart = 0;    // frames
    unsigned int nLoopLength = 0;   // frames
    int nVolume = 64;
    int nFineTune = 0;
    int nPan = 128;
    int nRelativeNote = 0;
    Bytes aRaw;                     // when not empty: stored as is instead of aValues (Ogg data)
    long nLengthClaim = -1;         // -1: the bytes written
};

struct XmEnvelope {
    std::vector<std::pair<int, int>> aPoints;  // (tick, value)
    int nType = 0;                  // 1 on, 2 sustain, 4 loop
    int nSustain = 0;
    int nLoopStart = 0;
    int nLoopEnd = 0;
};

struct XmInstrument {
    std::vector<XmSample> aSamples;
    uint8_t aKeyMap[96] = {};
    XmEnvelope oVolume;
    XmEnvelope oPan;
    int nVibratoType = 0;
    int nVibratoSweep = 0;
    int nVibratoDepth = 0;
    int nVibratoRate = 0;
    int nFadeOut = 0;               // as stored (the player doubles it)
};

struct XmCell {
    int nNote = 0;                  // 1..96, 97 key off
    int nInstrument = 0;
    int nVolume = 0;                // the volume byte
    int nEffect = 0;
    int nParam = 0;
};

struct XmPattern {
    int nRows = 64;
    bool bEmpty = false;            // written with packed size 0
    std::map<std::pair<int, int>, XmCell> aCells;  // (row, channel)
};

// One cycle of a sine of `period` frames, repeated `cycles` times, at `amplitude`.
inline std::vector<int> sineValues(int period, int cycles, int amplitude = 100)
{
    std::vector<int> out;
    for (int i = 0; i < period * cycles; ++i) {
        out.push_back(int(std::lround(amplitude * std::sin(2.0 * M_PI * i / period))));
    }
    return out;
}

struct XmFile {
    std::string sName = "fixture";
    int nChannels = 4;
    std::vector<int> aOrders = {0};
    int nRestart = 0;
    int nFlags = 1;                 // bit 0: linear frequencies
    int nSpeed = 6;
    int nTempo = 125;
    std::vector<XmPattern> aPatterns = {XmPattern()};
    std::vector<XmInstrument> aInstruments;
    int nChannelClaim = -1;
    int nInstrumentClaim = -1;

    XmCell& cell(int pattern, int row, int channel)
    {
        while (int(aPatterns.size()) <= pattern) {
            aPatterns.emplace_back();
        }
        return aPatterns[size_t(pattern)].aCells[{row, channel}];
    }


    static Bytes sampleBytes(const XmSample& s)
    {
        if (!s.aRaw.empty()) {
            return s.aRaw;
        }
        Bytes out;
        int previous = 0;
        for (size_t i = 0; i < s.aValues.size(); ++i) {
            if (s.bStereo && i == s.aValues.size() / 2) {
                previous = 0;  // each half's deltas start again
            }
            const int v = s.aValues[i];
            const int delta = v - previous;
            previous = v;
            if (s.bSixteen) {
                put16(out, unsigned(delta) & 0xFFFF);
            } else {
                out.push_back(uint8_t(delta));
            }
        }
        return out;
    }

    Bytes write() const
    {
        Bytes out(60, ' ');
        std::memcpy(out.data(), "Extended Module: ", 17);
        std::memset(out.data() + 17, 0, 20);
        std::memcpy(out.data() + 17, sName.data(), std::min<size_t>(sName.size(), 20));
        out[37] = 0x1A;
        put32(out, 276);
        put16(out, unsigned(aOrders.size()));
        put16(out, unsigned(nRestart));
        put16(out, unsigned(nChannelClaim >= 0 ? nChannelClaim : nChannels));
        put16(out, unsigned(aPatterns.size()));
        put16(out, unsigned(nInstrumentClaim >= 0 ? nInstrumentClaim : int(aInstruments.size())));
        put16(out, unsigned(nFlags));
        put16(out, unsigned(nSpeed));
        put16(out, unsigned(nTempo));
        for (int i = 0; i < 256; ++i) {
            out.push_back(uint8_t(i < int(aOrders.size()) ? aOrders[size_t(i)] : 0));
        }
        for (const XmPattern& p : aPatterns) {
            Bytes packed;
            if (!p.bEmpty) {
                for (int row = 0; row < p.nRows; ++row) {
                    for (int c = 0; c < nChannels; ++c) {
                        auto it = p.aCells.find({row, c});
                        const XmCell cell = it == p.aCells.end() ? XmCell() : it->second;
                        const int fields[5] = {cell.nNote, cell.nInstrument, cell.nVolume, cell.nEffect, cell.nParam};
                        bool all = true;
                        for (int f : fields) {
                            all = all && f != 0;
                        }
                        if (all) {
                            for (int f : fields) {
                                packed.push_back(uint8_t(f));
                            }
                            continue;
                        }
                        uint8_t mask = 0x80;
                        for (int f = 0; f < 5; ++f) {
                            mask |= fields[f] ? uint8_t(1 << f) : 0;
                        }
                        packed.push_back(mask);
                        for (int f : fields) {
                            if (f) {
                                packed.push_back(uint8_t(f));
                            }
                        }
                    }
                }
            }
            put32(out, 9);
            out.push_back(0);
            put16(out, unsigned(p.nRows));
            put16(out, unsigned(packed.size()));
            out.insert(out.end(), packed.begin(), packed.end());
        }
        for (const XmInstrument& ins : aInstruments) {
            const size_t start = out.size();
            put32(out, ins.aSamples.empty() ? 29 : 263);
            out.resize(out.size() + 22, 0);
            out.push_back(0);
            put16(out, unsigned(ins.aSamples.size()));
            if (ins.aSamples.empty()) {
                continue;
            }
            put32(out, 40);
            out.insert(out.end(), ins.aKeyMap, ins.aKeyMap + 96);
            for (const XmEnvelope* env : {&ins.oVolume, &ins.oPan}) {
                for (int i = 0; i < 12; ++i) {
                    const bool have = i < int(env->aPoints.size());
                    put16(out, have ? unsigned(env->aPoints[size_t(i)].first) : 0);
                    put16(out, have ? unsigned(env->aPoints[size_t(i)].second) : 0);
                }
            }
            out.push_back(uint8_t(ins.oVolume.aPoints.size()));
            out.push_back(uint8_t(ins.oPan.aPoints.size()));
            for (const XmEnvelope* env : {&ins.oVolume, &ins.oPan}) {
                out.push_back(uint8_t(env->nSustain));
                out.push_back(uint8_t(env->nLoopStart));
                out.push_back(uint8_t(env->nLoopEnd));
            }
            out.push_back(uint8_t(ins.oVolume.nType));
            out.push_back(uint8_t(ins.oPan.nType));
            out.push_back(uint8_t(ins.nVibratoType));
            out.push_back(uint8_t(ins.nVibratoSweep));
            out.push_back(uint8_t(ins.nVibratoDepth));
            out.push_back(uint8_t(ins.nVibratoRate));
            put16(out, unsigned(ins.nFadeOut));
            out.resize(start + 263, 0);
            std::vector<Bytes> data;
            for (const XmSample& s : ins.aSamples) {
                data.push_back(sampleBytes(s));
                const unsigned int width = (s.bSixteen ? 2 : 1) * (s.bStereo ? 2 : 1);
                put32(out, unsigned(s.nLengthClaim >= 0 ? unsigned(s.nLengthClaim) : unsigned(data.back().size())));
                put32(out, s.nLoopStart * width);
                put32(out, s.nLoopLength * width);
                out.push_back(uint8_t(s.nVolume));
                out.push_back(uint8_t(int8_t(s.nFineTune)));
                out.push_back(uint8_t(s.nLoopType | (s.bSixteen ? 0x10 : 0) | (s.bStereo ? 0x20 : 0)));
                out.push_back(uint8_t(s.nPan));
                out.push_back(uint8_t(int8_t(s.nRelativeNote)));
                out.push_back(0);
                out.resize(out.size() + 22, 0);
            }
            for (const Bytes& d : data) {
                out.insert(out.end(), d.begin(), d.end());
            }
        }
        return out;
    }
};

// An instrument of one 8-bit sine sample: looping when `loop`, else about 0.2 s at 8363 Hz.
inline XmInstrument toneInstrument(bool loop, int volume = 64)
{
    XmInstrument ins;
    XmSample s;
    s.aValues = sineValues(32, loop ? 8 : 50, 100);
    s.nVolume = volume;
    if (loop) {
        s.nLoopType = 1;
        s.nLoopLength = unsigned(s.aValues.size());
    }
    ins.aSamples.push_back(s);
    return ins;
}

} // namespace musictest
