// S3M loading (header and its checks, channel map and pans, order list, samples and packed
// patterns) and the S3M row and tick effects with their memories.
#include "music/CodecS3M.h"

#include "ByteOrder.h"
#include "CodecFileAccess.h"
#include "MemPool.h"
#include "SoundI.h"
#include "SystemI.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace ZVON {

namespace {

// Turns an S3M file into the tables of a tracker song and plays its rows and ticks. Loading runs
// from the header through the orders, pointers and pans, then the sample headers, the patterns and
// at last the sample data; the channel map built early decides where each pattern cell lands. In
// play, updateNote handles a row's first tick and updateEffects the later ones. The two work
// together through the memories in MusicChannel: the row stores an effect's parameter there, and
// the ticks slide, shake or retrigger from it. Both start notes through startNote, and volumeOf
// scales the result for the mix.
ZVON_CODEC_DESCRIPTION_EX gS3MCodec;

// The largest a packed pattern can be: 64 rows of 32 cells of 6 bytes, each row ended by 0.
constexpr unsigned int kMaxPackedPattern = 64 * (32 * 6 + 1);

// S's commands x as the extended effect (E) of the same meaning, 0 for those of no such effect:
// S2 fine-tune, S3 and S4 the vibrato and tremolo waveforms, S8 pan, SB pattern loop, SD note
// delay, SE pattern delay.
constexpr uint8_t kExtendedOfS[16] = {0, 0, 5, 4, 7, 0, 0, 0, 8, 0, 0, 6, 0, 13, 14, 0};

} // namespace

// Each call refills and returns the same static description, so all callers share one object.
ZVON_CODEC_DESCRIPTION_EX* CodecS3M::getDescriptionEx()
{
    return describeSong<CodecS3M>(gS3MCodec, "ZVON S3M Codec", ZVON_SOUND_TYPE_S3M);
}

// The high nibble is the octave and the low nibble the semitone: 0x43 gives 4 * 12 + 3 = 51,
// stored as note 52. A low nibble above 11 runs into the next octave, so 0x4C and 0x50 both give
// 61, if the table reaches that far. Byte 254 becomes 255, the cut mark updateNote looks for, and
// byte 255 becomes 0, no note.
uint8_t CodecS3M::noteFromByte(uint8_t value)
{
    if (value == 254) {
        return 255;
    }
    if (value == 255) {
        return 0;
    }
    const int index = (value >> 4) * 12 + (value & 0x0F);
    return index < kPeriodTableNotes ? uint8_t(index + 1) : 0;
}

// Examples: 0xB0 loses bit 7 and gives 48 / 64 = 0.75, as does a level of 0; 5 is raised to 16 and
// gives 0.25; 127 gives about 1.98, so the level can go above 1.
float CodecS3M::masterLevel(uint8_t value)
{
    const int level = value & 0x7F;
    return float(level == 0 ? 48 : std::max(level, 16)) / 64.0f;
}

// The table holds periods for a rate of 8363 Hz, and a faster sample needs a shorter period: at
// 16726 Hz the result is half the table's value, rounded down. A rate of 0 takes the table's value
// as it is, which also keeps the division from a zero divisor.
int CodecS3M::notePeriod(int note, unsigned int rate)
{
    if (note < 0 || note >= kPeriodTableNotes) {
        return 0;
    }
    if (rate == 0) {
        return gPeriodTable[note];
    }
    return int(unsigned(gPeriodTable[note]) * 8363u / rate);
}

ZVON_RESULT CodecS3M::checkHeader(Codec* codec)
{
    return checkSignature(codec, ZVON_SOUND_TYPE_S3M, 44, "SCRM", 4);
}

// The reads up to the pan table follow each other in the file, so their order must stay as it is.
// From the sample headers on, each read seeks to its own place. An error returns at once, with the
// song only partly filled.
ZVON_RESULT CodecS3M::openInternal(Codec* codec, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO* exinfo)
{
    uint8_t header[kHeaderBytes];
    ZVON_RESULT r = codecReadAt(codec, 0, header, kHeaderBytes);
    if (r != ZVON_OK) {
        return r;
    }
    if (std::memcmp(header + 44, "SCRM", 4) != 0) {
        return ZVON_ERR_FORMAT;
    }
    // These counts size the reads into the fixed arrays orders and pointers below, so the limit
    // check has to come before both.
    const unsigned int orderCount = le16(header + 32);
    const unsigned int sampleCount = le16(header + 34);
    const unsigned int patternCount = le16(header + 36);
    // Counts past what the song's tables hold are not a module this player can read.
    if (sampleCount > unsigned(kMaxSamples) || orderCount > unsigned(kMaxOrders) ||
        patternCount > unsigned(kMaxPatterns)) {
        return ZVON_ERR_FORMAT;
    }
    std::memcpy(m_sSongName, header, 28);
    m_sSongName[28] = '\0';
    // Either of two things turns fast slides on: bit 0x40 of the word at 38, or 0x12C in the low
    // 12 bits of the word at 40, whose top nibble is ignored. Effect 4 in updateNote acts on the
    // flag.
    m_nSongFlags = ((le16(header + 38) & 0x40) || (le16(header + 40) & 0x0FFF) == 0x12C) ? kFlagFastSlides : 0;
    m_fPanSeparation = 0.8f;
    m_fMasterSpeed = 1.0f;
    m_nDefaultSpeed = header[49];
    m_nDefaultBPM = header[50];
    m_nDefaultGlobalVolume = 64;
    m_nRestartOrder = 0;
    m_nNumSamples = int(sampleCount);
    // Bit 7 of the same byte that gives the master level means stereo; when it is clear, every pan
    // is centred further down.
    const bool mono = (header[51] & 0x80) == 0;
    m_fMasterLevel = masterLevel(header[51]);
    const bool panTable = header[53] == 252;

    // Used channels are packed into consecutive columns: settings 0, 255, 8 give columns 0, -1, 1.
    // Settings 0 to 7 start at the left and 8 to 15 at the right. Any other setting gets no
    // column, and readPattern then drops that channel's cells.
    m_nNumChannels = 0;
    for (int i = 0; i < kMaxFileChannels; ++i) {
        const uint8_t setting = header[64 + i];
        if (setting <= 15) {
            m_aChannelMap[i] = int8_t(m_nNumChannels);
            m_aDefaultPan[m_nNumChannels] = setting < 8 ? 0 : 255;
            m_aDefaultVolume[m_nNumChannels] = 64;
            ++m_nNumChannels;
        } else {
            m_aChannelMap[i] = -1;
        }
    }
    r = allocChannels(codec);
    if (r != ZVON_OK) {
        return r;
    }
    m_nNumVirtualChannels = m_nNumChannels;

    uint8_t orders[kMaxOrders];
    r = codecReadExact(codec, orders, orderCount);
    if (r != ZVON_OK) {
        return r;
    }
    // Entries 254 and 255 are left out and the rest moves up, so the list holds pattern numbers
    // only. Orders 3, 254, 0, 255 become 3, 0, with a highest of 3 and therefore 4 patterns. With
    // no real entry the highest stays -1 and the count is 0.
    m_nNumOrders = 0;
    int highest = -1;
    for (unsigned int i = 0; i < orderCount; ++i) {
        if (orders[i] == 254 || orders[i] == 255) {
            continue;
        }
        m_aOrderList[m_nNumOrders++] = orders[i];
        highest = std::max<int>(highest, orders[i]);
    }
    m_nNumPatterns = highest + 1;

    uint8_t pointers[2 * (kMaxSamples + kMaxPatterns)];
    // Two bytes per pointer, the samples' first and then the patterns', which is why a pattern's
    // pointer is looked up at sampleCount + p.
    const unsigned int pointerBytes = 2 * (sampleCount + patternCount);
    r = codecReadExact(codec, pointers, pointerBytes);
    if (r != ZVON_OK) {
        return r;
    }
    if (panTable) {
        uint8_t pans[kMaxFileChannels];
        r = codecReadExact(codec, pans, kMaxFileChannels);
        if (r != ZVON_OK) {
            return r;
        }
        // Bit 5 (0x20) says the low nibble holds the channel's pan; without it the channel keeps
        // the side its setting gives.
        for (int i = 0; i < kMaxFileChannels; ++i) {
            if (m_aChannelMap[i] >= 0 && (pans[i] & 0x20)) {
                // A nibble of 12 gives 192, and the highest, 15, gives 240.
                m_aDefaultPan[m_aChannelMap[i]] = uint8_t((pans[i] & 0x0F) * 16);
            }
        }
    }
    // This has to follow the pan table, as it overrides both the table and the sides taken from
    // the settings.
    if (mono) {
        std::fill_n(m_aDefaultPan, kMaxChannels, uint8_t(128));
    }

    // The data offsets are kept here because the sample data is read only after all the patterns,
    // when the sample headers are long past.
    unsigned int dataOffsets[kMaxSamples] = {};
    for (unsigned int i = 0; i < sampleCount; ++i) {
        r = readSample(codec, int(i), le16(pointers + 2 * i), &dataOffsets[i]);
        if (r != ZVON_OK) {
            return r;
        }
    }

    // An order may name a pattern the file does not count. Taking the larger number gives such a
    // pattern a blank 64 rows, so playing it stays inside the array.
    m_nNumPatternsAllocated = std::max(m_nNumPatterns, int(patternCount));
    m_pPatterns = static_cast<MusicPattern*>(
        ZVON_Memory_Calloc(int(sizeof(MusicPattern)) * std::max(m_nNumPatternsAllocated, 1)));
    if (!m_pPatterns) {
        return ZVON_ERR_MEMORY;
    }
    // At least one column is allocated, so that a song without used channels does not ask for zero
    // bytes.
    const int cells = 64 * std::max(m_nNumChannels, 1);
    for (int p = 0; p < m_nNumPatternsAllocated; ++p) {
        MusicPattern& pattern = m_pPatterns[p];
        pattern.rows = 64;
        pattern.notes = static_cast<MusicNote*>(ZVON_Memory_Calloc(int(sizeof(MusicNote)) * cells));
        if (!pattern.notes) {
            return ZVON_ERR_MEMORY;
        }
        if (p < int(patternCount)) {
            const unsigned int pointer = le16(pointers + 2 * (sampleCount + unsigned(p)));
            // A zero pointer means no stored data: the cleared cells stay as an empty pattern.
            if (pointer != 0) {
                r = readPattern(codec, pattern, pointer);
                if (r != ZVON_OK) {
                    return r;
                }
            }
        }
    }

    for (int i = 0; i < int(sampleCount); ++i) {
        if (m_aSamples[i].sound) {
            r = readSampleData(codec, m_aSamples[i], dataOffsets[i], m_abSixteen[i], m_abStereo[i]);
            if (r != ZVON_OK) {
                return r;
            }
        }
    }
    return finishOpen(codec, mode, exinfo, "ZVON S3M Target Unit");
}

// Reads one 80-byte sample header, whose pointer counts units of 16 bytes: 0x20 means byte 512. It
// creates the sound at its final length but leaves it unfilled; the data offset goes back to
// openInternal for readSampleData.
ZVON_RESULT CodecS3M::readSample(Codec* codec, int index, unsigned int pointer, unsigned int* dataOffset)
{
    MusicSample& sample = m_aSamples[index];
    sample = MusicSample();
    uint8_t h[80];
    ZVON_RESULT r = codecReadAt(codec, uint64_t(pointer) * 16, h, sizeof(h));
    if (r != ZVON_OK) {
        return r;
    }
    *dataOffset = ((unsigned(h[13]) << 16) | le16(h + 14)) * 16;
    unsigned int length = le32(h + 16);
    unsigned int loopStart = le32(h + 20);
    const unsigned int loopEnd = le32(h + 24);
    sample.defaultVolume = h[28];
    const uint8_t flags = h[31];
    sample.middleCRate = le16(h + 32);
    char name[29] = {};
    std::memcpy(name, h + 48, 28);
    char tag[32];
    std::snprintf(tag, sizeof(tag), "Sample name %d", index);
    codec->metaData(ZVON_TAGTYPE(9), tag, name, 28, ZVON_TAGDATATYPE(3), false);

    const bool sixteen = (flags & 4) != 0;
    const bool stereo = (flags & 2) != 0;
    m_abSixteen[index] = sixteen;
    m_abStereo[index] = stereo;
    // Lengths and loop points count frames, not bytes. A 16-bit stereo frame takes 4 bytes, and
    // the division below drops a last frame that is not whole.
    const unsigned int frameBytes = (sixteen ? 2u : 1u) * (stereo ? 2u : 1u);
    // A sample longer than the file holds is cut to the frames present: no allocation is made
    // for data that is not there.
    length = bytesPresent(codec, *dataOffset, uint64_t(length) * frameBytes) / frameBytes;

    // Looping needs more than 2 frames of loop, also after a cut to the frames present.
    unsigned int loopLength = 0;
    bool looping = (flags & 1) && loopEnd > loopStart && loopEnd - loopStart > 2 && loopStart < length;
    if (looping) {
        // loopStart < length was tested above, so this cannot go below zero. A loop from 100 to
        // 500 in a sample cut to 300 frames keeps 200 frames; cut to 102 it keeps 2, and looping
        // is switched off.
        loopLength = std::min(loopEnd, length) - loopStart;
        looping = loopLength > 2;
    }
    if (!looping) {
        loopStart = 0;
        loopLength = length;
    }
    sample.loopStart = loopStart;
    sample.loopLength = loopLength;
    // A sample without frames gets no sound, and openInternal reads data only for samples that
    // have one.
    if (length == 0) {
        return ZVON_OK;
    }
    return createSampleSound(codec, sample, sixteen ? ZVON_SOUND_FORMAT_PCM16 : ZVON_SOUND_FORMAT_PCM8,
                             stereo ? 2 : 1, length, std::max(1u, sample.middleCRate),
                             looping ? ZVON_MODE_LOOP_NORMAL : ZVON_MODE_LOOP_OFF);
}

// Fills the sound made by readSample, taking the frame count from it, so a sample already cut to
// the file is read at its cut length. Meeting the file's end counts as success.
ZVON_RESULT CodecS3M::readSampleData(Codec* codec, MusicSample& sample, unsigned int dataOffset, bool sixteen,
                                     bool stereo)
{
    ZVON_RESULT r = codecSeek(codec, dataOffset);
    if (r != ZVON_OK) {
        return r;
    }
    const unsigned int frames = sample.sound->m_nLength;
    const unsigned int valueBytes = sixteen ? 2u : 1u;
    void* p1 = nullptr;
    void* p2 = nullptr;
    unsigned int l1 = 0;
    unsigned int l2 = 0;
    r = sample.sound->lock(0, frames * valueBytes * (stereo ? 2u : 1u), &p1, &p2, &l1, &l2);
    if (r != ZVON_OK) {
        return r;
    }
    auto* data = static_cast<uint8_t*>(p1);
    std::memset(data, 0, l1);
    ZVON_RESULT result = ZVON_OK;
    if (!stereo) {
        unsigned int got = 0;
        result = codecFile(codec)->read(data, 1, l1, &got);
    } else {
        // All left values, then all right values: even and odd positions of the frames.
        uint8_t run[512 * 2];
        for (unsigned int side = 0; side < 2 && (result == ZVON_OK); ++side) {
            for (unsigned int done = 0; done < frames && result == ZVON_OK;) {
                const unsigned int n = std::min(frames - done, 512u);
                unsigned int got = 0;
                result = codecFile(codec)->read(run, 1, n * valueBytes, &got);
                for (unsigned int i = 0; i < got / valueBytes; ++i) {
                    // Frame f of a side goes to value f * 2 + side: in 16 bits, frame 3 of the
                    // right side is value 7, at byte 14. Only values really read are placed.
                    std::memcpy(data + ((done + i) * 2 + side) * valueBytes, run + i * valueBytes, valueBytes);
                }
                done += n;
            }
        }
    }
    // Stored unsigned; played signed.
    const unsigned int values = l1 / valueBytes;
    // Flipping the top bit, found in the second byte of each 16-bit value, equals subtracting
    // 32768: 0x8000 becomes 0. The 8-bit branch does the same with 128.
    if (sixteen) {
        for (unsigned int i = 0; i < values; ++i) {
            data[i * 2 + 1] ^= 0x80;
        }
    } else {
        for (unsigned int i = 0; i < values; ++i) {
            data[i] = uint8_t(data[i] - 128);
        }
    }
    // A failed read also comes through here, so the lock is released before the error is returned.
    sample.sound->unlock(p1, p2, l1, l2);
    return result == ZVON_ERR_FILE_END ? ZVON_OK : result;
}

// Unpacks one pattern into its cleared cells. The 2 bytes at its start are skipped, and the rows
// are counted by their zero bytes instead. A pointer past the file's end leaves the pattern blank
// without failing the load.
ZVON_RESULT CodecS3M::readPattern(Codec* codec, MusicPattern& pattern, unsigned int pointer)
{
    ZVON_RESULT r = codecSeek(codec, uint64_t(pointer) * 16 + 2);
    if (r != ZVON_OK) {
        return r == ZVON_ERR_FILE_END ? ZVON_OK : r;
    }
    uint8_t* packed = nullptr;
    unsigned int size = 0;
    r = readBlock(codec, kMaxPackedPattern, &packed, &size);
    if (r != ZVON_OK) {
        return r;
    }
    // A pattern cut short by the file's end keeps the rows it has.
    MusicNote scratch = {};
    unsigned int at = 0;
    int row = 0;
    while (row < 64 && at < size) {
        // The low 5 bits name the file channel. Bits 0x20, 0x40 and 0x80 say which fields follow,
        // in this order: note and instrument, volume, effect and parameter. A zero byte ends the
        // row.
        const uint8_t flag = packed[at++];
        if (flag == 0) {
            ++row;
            continue;
        }
        const int column = m_aChannelMap[flag & 0x1F];
        // Cells of a channel without a column are still decoded, into scratch, because their bytes
        // must be stepped over to reach the next cell.
        MusicNote& cell = (column >= 0 && column < m_nNumChannels)
                              ? pattern.notes[size_t(row) * size_t(m_nNumChannels) + size_t(column)]
                              : scratch;
        if (flag & 0x20) {
            // A field cut off by the end of the data stops the unpacking. It breaks out instead of
            // returning, so that the buffer is still freed.
            if (at + 2 > size) {
                break;
            }
            cell.note = noteFromByte(packed[at]);
            cell.instrument = packed[at + 1];
            at += 2;
        }
        if (flag & 0x40) {
            if (at + 1 > size) {
                break;
            }
            // Volumes are stored one higher so that 0 can mean no volume: 64 is kept as 65, and
            // updateNote takes the one off again. The limit of 254 keeps a byte of 255 from
            // wrapping round to 0.
            cell.volume = uint8_t(std::min(packed[at], uint8_t(254)) + 1);
            at += 1;
        }
        if (flag & 0x80) {
            if (at + 2 > size) {
                break;
            }
            cell.effect = packed[at];
            cell.param = packed[at + 1];
            at += 2;
        }
    }
    ZVON_Memory_Free(packed);
    return ZVON_OK;
}

// Volume and global volume both run to 64, and 64 * 64 / 4096 is 1. A note at 32 under full global
// volume thus enters the remaining factors as 0.5.
float CodecS3M::volumeOf(const MusicVirtualChannel& vc, const MusicChannel& channel) const
{
    return float(vc.volume + vc.volumeDelta) * float(m_nGlobalVolume) / 4096.0f * 0.5f * m_fMasterLevel *
           kCentredLevel * channel.volume;
}

// The slide for the ticks after the row's first, hence the false; updateNote passes true for the
// row's own part. It reads only the memory, so effects 4, 11 and 12 can share it.
void CodecS3M::volumeSlide(MusicChannel& ch, MusicVirtualChannel& vc) const
{
    vc.volume = slideFineOrTick(vc.volume, ch.volumeSlideMemory, false, 64);
    vc.noteFlags |= kMusicVolume;
}

void CodecS3M::takeInstrument(MusicChannel& ch, MusicVirtualChannel& vc, const MusicSample& sample)
{
    vc.volume = sample.defaultVolume;
    ch.tremorCount = 0;
    ch.restartWaves();
}

// Callers must go on with the returned channel, as it may not be the one passed in. With
// keepPeriod the new pitch goes only into ch.notePeriod and the voice stays at its old period,
// from where a portamento moves it. The volume and the trigger flag are left to the caller.
MusicVirtualChannel* CodecS3M::startNote(int column, MusicChannel& ch, MusicVirtualChannel* vc, MusicSample* sample,
                                         bool keepPeriod)
{
    vc = noteChannel(ch, vc, sample);
    vc->sample = sample;
    ch.notePeriod = notePeriod(ch.note, sample->middleCRate);
    vc->pan = m_aDefaultPan[column];
    if (!keepPeriod) {
        vc->period = ch.notePeriod;
    }
    return vc;
}

ZVON_RESULT CodecS3M::updateNote(bool audible)
{
    auto column = [&](int c, const MusicNote& cell, MusicChannel& ch, MusicVirtualChannel* vc, const RowStart& row) {
        MusicSample* sample = row.sample;
        const bool hasNote = cell.note >= 1 && cell.note <= 254;
        if (hasNote) {
            ch.note = uint8_t(cell.note - 1);
        }
        if (hasNote) {
            vc = startNote(c, ch, vc, sample, cell.effect == 7 || cell.effect == 12);
            vc->noteFlags = kMusicTrigger;
        }
        // Order matters from here on: the instrument's default volume comes first, the cell's own
        // volume replaces it, a note cut sets 0, and only then does the effect act. An instrument
        // of default 64 with a cell volume of 20 slides from 20.
        if (cell.instrument) {
            takeInstrument(ch, *vc, *sample);
        }
        vc->periodDelta = 0;
        vc->noteFlags |= kMusicFrequency | kMusicVolume | kMusicPan;
        if (cell.volume) {
            vc->volume = cell.volume - 1;
        }
        if (cell.note == 255) {
            vc->volume = 0;
        }
        const int x = cell.param >> 4;
        const int y = cell.param & 0x0F;
        // Effects are numbered by their letters: 1 is A, 4 is D, 19 is S and 24 is X.
        switch (cell.effect) {
        case 1:
            // A speed of 0 is ignored and the old speed stays.
            if (cell.param) {
                m_nSpeed = cell.param;
            }
            break;
        case 2:
            patternJump(cell.param);
            break;
        case 3:
            // The parameter is written in decimal digits: 0x32 means row 32, not 50.
            patternBreak(x * 10 + y, 64);
            break;
        case 4: {
            remember(ch.volumeSlideMemory, cell.param);
            const int m = ch.volumeSlideMemory;
            // A fine slide acts on the row alone; with fast slides a plain one acts there too.
            const bool fine = (m & 0x0F) == 0x0F || (m & 0xF0) == 0xF0;
            vc->volume = slideFineOrTick(vc->volume, m, true, 64);
            // Example: 0x40 at speed 6 slides on the 5 later ticks, and with fast slides on the
            // row's first tick as well, 6 times in all.
            if (!fine && (m_nSongFlags & kFlagFastSlides)) {
                vc->volume = slideFineOrTick(vc->volume, m, false, 64);
            }
            break;
        }
        case 5:
        case 6: {
            remember(ch.portaMemory, cell.param);
            // Effect 5 raises the period and so lowers the pitch; effect 6 does the opposite. The
            // true asks for the row's part of the slide, and updateEffects does the rest.
            vc->period = pitchSlide(vc->period, ch.portaMemory, cell.effect == 5 ? 1 : -1, true);
            break;
        }
        case 7:
            remember(ch.portaSpeed, cell.param);
            aimPortamento(ch, *vc);
            break;
        case 8:
        case 21:
            rememberVibrato(ch, cell.param);
            break;
        case 9:
            rememberTremor(ch, cell.param);
            tremor(ch, *vc);
            break;
        case 10: remember(ch.arpeggioMemory, cell.param); break;
        case 11: remember(ch.volumeSlideMemory, cell.param); break;
        // The parameter here belongs to the volume slide, so the portamento runs on with the speed
        // effect 7 stored.
        case 12:
            remember(ch.volumeSlideMemory, cell.param);
            aimPortamento(ch, *vc);
            break;
        case 15: sampleOffset(*vc, unsigned(cell.param) * 256u); break;
        case 17:
            rememberRetrig(ch, cell.param);
            break;
        case 18:
            rememberTremolo(ch, cell.param);
            break;
        case 19:
            // SA, the stereo control, is S3M's own.
            if (!extendedRow(kExtendedOfS[x], y, ch, *vc, row, ExtendedQuirks{}) && x == 10) {
                // S's command 10 has a 0 in kExtendedOfS, so it is handled here. The two halves of
                // the range are swapped: y from 0 to 7 gives 128 to 240, and 8 to 15 gives 0 to
                // 112.
                setPan(*vc, (y < 8 ? y + 8 : y - 8) * 16);
            }
            break;
        case 20:
            // Values up to 31 leave the tempo alone.
            if (cell.param > 31) {
                setBPM(cell.param);
            }
            break;
        case 22: m_nGlobalVolume = std::min<int>(cell.param, 64); break;
        // 0x40 gives 128, the same centre a mono song uses.
        case 24: setPan(*vc, cell.param * 2); break;
        default: break;
        }
    };
    playRow(audible, 18, column);
    return ZVON_OK;
}

// Runs the row's cells again on a later tick. Most effects read the channel's memories and not the
// parameter, so updateNote must have handled this row first.
ZVON_RESULT CodecS3M::updateEffects()
{
    auto column = [&](int c, const MusicNote& cell, MusicChannel& ch, MusicVirtualChannel* vc) {
        MusicSample* sample = sampleAt(ch.sampleIndex);
        beginTick(*vc);
        const int x = cell.param >> 4;
        const int y = cell.param & 0x0F;
        switch (cell.effect) {
        case 4: volumeSlide(ch, *vc); break;
        case 5:
            vc->period = pitchSlide(vc->period, ch.portaMemory, 1, false);
            vc->noteFlags |= kMusicFrequency;
            break;
        case 6:
            // A fine or extra-fine slide up leaves the later ticks, and their flags, alone.
            if (ch.portaMemory < 0xE0) {
                vc->period = pitchSlide(vc->period, ch.portaMemory, -1, false);
                // Sliding up shrinks the period, which can fall below 1 and then has no playable
                // pitch, so the voice is stopped. Effect 5 makes the period grow and needs no such
                // test.
                vc->noteFlags |= vc->period < 1 ? kMusicStop : kMusicFrequency;
            }
            break;
        case 7: portamento(ch, *vc); break;
        case 8: vibrato(ch, *vc, 4); break;
        case 9: tremor(ch, *vc); break;
        case 10:
            // The notes of the arpeggio are turned into periods at this sample's own rate, so the
            // intervals fit its tuning.
            arpeggio(*vc, ch.arpeggioMemory, ch.note, false, false,
                     [&](int note) { return notePeriod(note, sample->middleCRate); });
            break;
        case 11:
            vibrato(ch, *vc, 4);
            volumeSlide(ch, *vc);
            break;
        case 12:
            portamento(ch, *vc);
            volumeSlide(ch, *vc);
            break;
        case 17:
            // The first test also keeps the remainder from a zero divisor. With 3 retrigger ticks
            // the note restarts on ticks 3, 6 and so on, at its own period and the channel's
            // default pan, which drops any slide made since.
            if (ch.retrigTicks && m_nTick % ch.retrigTicks == 0) {
                vc->volume = retriggerVolume(vc->volume, ch.retrigVolume, false);
                vc->pan = m_aDefaultPan[c];
                vc->period = ch.notePeriod;
                vc->periodDelta = 0;
                vc->noteFlags |= kMusicFrequency | kMusicVolume | kMusicPan | kMusicTrigger;
            }
            break;
        case 18: tremolo(ch, *vc, true); break;
        case 19:
            // Here x goes in as it stands, not through kExtendedOfS, since note delay is 13 in
            // both numberings. The callback starts the held note in updateNote's order, instrument
            // before cell volume, and returns the channel it plays on.
            extendedTick(x, y, vc, 0, [&]() {
                MusicVirtualChannel* delayed = startNote(c, ch, vc, sample, false);
                if (cell.instrument) {
                    takeInstrument(ch, *delayed, *sample);
                }
                delayed->periodDelta = 0;
                delayed->noteFlags |= kMusicVolume | kMusicFrequency | kMusicPan | kMusicTrigger;
                if (cell.volume) {
                    delayed->volume = cell.volume - 1;
                }
                return delayed;
            });
            break;
        case 21: vibrato(ch, *vc, 1); break;
        default: break;
        }
    };
    forEachColumn(rowNotes(m_nOrder, m_nRow), true, column);
    return ZVON_OK;
}

} // namespace ZVON
