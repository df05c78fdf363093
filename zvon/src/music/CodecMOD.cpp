// MOD loading (signature, sample headers with their loop rules, patterns, sample data taken from
// the end of the file when it would run past it) and the MOD row and tick effects.
#include "music/CodecMOD.h"

#include "ByteOrder.h"
#include "CodecFileAccess.h"
#include "MemPool.h"
#include "PoolBytes.h"
#include "SoundI.h"
#include "SystemI.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace ZVON {

namespace {

ZVON_CODEC_DESCRIPTION_EX gModCodec;

bool isDigit(uint8_t c)
{
    return c >= '0' && c <= '9';
}

// The format's loop over a sample of `length` bytes (a byte a frame): a loop that starts past the
// end cannot play, one that runs past it is cut there, and one of 2 bytes or fewer is none. True
// when the sample loops; otherwise the loop is set to the whole sample, which plays once.
bool formatLoop(unsigned int length, unsigned int& loopStart, unsigned int& loopLength)
{
    if (loopStart >= length) {
        loopLength = 0;
    } else if (loopStart + loopLength > length) {
        // With a length of 100, a start of 60 and a loop of 80, the loop is cut to 40.
        loopLength = length - loopStart;
    }
    const bool loops = loopLength > 2;
    if (!loops) {
        loopStart = 0;
        loopLength = length;
    }
    return loops;
}

} // namespace

ZVON_CODEC_DESCRIPTION_EX* CodecMOD::getDescriptionEx()
{
    return describeSong<CodecMOD>(gModCodec, "ZVON MOD Codec", ZVON_SOUND_TYPE_MOD);
}

// Returns 0 for an unknown signature or a count outside 1 to 32, which the callers take as not
// being a MOD. "16CH" gives 16 and "5CHN" gives 5, while "00CH" and "33CH" match the two-digit
// form but fail the range check.
int CodecMOD::channelsFromSignature(const uint8_t s[4])
{
    auto is = [&](const char* text) { return std::memcmp(s, text, 4) == 0; };
    int channels = 0;
    if (is("M.K.") || is("M!K!") || is("FLT4")) {
        channels = 4;
    } else if (is("6CHN")) {
        channels = 6;
    } else if (is("8CHN")) {
        channels = 8;
    } else if (s[2] == 'C' && s[3] == 'H' && isDigit(s[0]) && isDigit(s[1])) {
        channels = (s[0] - '0') * 10 + (s[1] - '0');
    } else if (s[1] == 'C' && s[2] == 'H' && s[3] == 'N' && isDigit(s[0])) {
        channels = s[0] - '0';
    }
    return channels >= 1 && channels <= 32 ? channels : 0;
}

// Scales the table's period to the sample's rate: at 8363 Hz the table value comes back unchanged,
// and at twice that rate it is halved, rounded down. Notes outside the table and a rate of 0 give
// 0, which also avoids dividing by zero.
int CodecMOD::getAmigaPeriod(int note, unsigned int rate)
{
    if (note < 1 || note > kPeriodTableNotes || rate == 0) {
        return 0;
    }
    return int(unsigned(gPeriodTable[note - 1]) * 8363u / rate);
}

int CodecMOD::noteFromPeriod(int period)
{
    if (period <= 0) {
        return 0;
    }
    // Periods fall as notes rise, so the first entry not above the period is taken, and a period
    // between two entries gets the higher note. The search starts 24 entries in, while
    // getAmigaPeriod counts from the table's start: a match at entry 24 + k plays with entry k.
    // Change the two together. A period below all the searched entries gives 0, no note.
    for (int k = 0; k < 108; ++k) {
        if (period >= gPeriodTable[24 + k]) {
            return k + 1;
        }
    }
    return 0;
}

// Looks only at the signature. Seeking is required because the signature lies well into the file
// and because readSamples may have to move the position.
ZVON_RESULT CodecMOD::checkHeader(Codec* codec)
{
    File* file = codecFile(codec);
    if (!file || !file->isSeekable()) {
        return ZVON_ERR_FORMAT;
    }
    codec->m_eRecordedType = ZVON_SOUND_TYPE_MOD;
    uint8_t signature[4];
    ZVON_RESULT r = codecReadAt(codec, kSignatureOffset, signature, 4);
    if (r != ZVON_OK) {
        return r;
    }
    return channelsFromSignature(signature) ? ZVON_OK : ZVON_ERR_FORMAT;
}

// The order follows the file's layout: header, patterns, sample data. Patterns are read from
// wherever the header read stopped, and readSamples takes the position after the last pattern as
// the start of the sample data, so no other read or seek may slip in between.
ZVON_RESULT CodecMOD::openInternal(Codec* codec, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO* exinfo)
{
    unsigned int fileSize = 0;
    codecFile(codec)->getSize(&fileSize);
    uint8_t header[kHeaderBytes];
    ZVON_RESULT r = codecReadAt(codec, 0, header, kHeaderBytes);
    if (r != ZVON_OK) {
        return r;
    }
    m_nNumChannels = channelsFromSignature(header + kSignatureOffset);
    if (m_nNumChannels == 0) {
        return ZVON_ERR_FORMAT;
    }
    std::memcpy(m_sSongName, header, 20);
    // The 20 stored bytes may fill the field with no terminator.
    m_sSongName[20] = '\0';

    // The header holds no starting tempo, so these are the format's usual values: 125 BPM makes a
    // tick 20 ms, and 6 ticks make a row 120 ms. Effect 15 can change them while playing.
    m_nDefaultSpeed = 6;
    m_nDefaultBPM = 125;
    m_fPanSeparation = 0.8f;
    m_fMasterSpeed = 1.0f;
    m_nRestartOrder = 0;
    m_nNumSamples = kNumSamples;
    m_bContinueAfterEnd = true;
    m_nNumVirtualChannels = m_nNumChannels;
    for (int c = 0; c < m_nNumChannels; ++c) {
        // Gives 0, 255, 255, 0 over each four channels, the Amiga's left, right, right, left.
        m_aDefaultPan[c] = ((c + 1) & 2) ? 255 : 0;
        m_aDefaultVolume[c] = 64;
    }

    m_nNumOrders = header[950];
    std::memset(m_aOrderList, 0, sizeof(m_aOrderList));
    std::memcpy(m_aOrderList, header + 952, 128);
    int highest = 0;
    for (int i = 0; i < 128; ++i) {
        // All 128 entries count, even those past the song's order count, because a pattern named
        // only there is still stored in the file. Missing it would make the sample data start too
        // early.
        highest = std::max<int>(highest, m_aOrderList[i]);
    }
    m_nNumPatterns = highest + 1;
    // An order count past the 128 stored entries would read orders the file never wrote.
    m_nNumOrders = std::min(m_nNumOrders, 128);

    r = allocChannels(codec);
    if (r != ZVON_OK) {
        return r;
    }
    m_nNumPatternsAllocated = m_nNumPatterns;
    // Zeroed memory leaves the notes pointer null in patterns the loop below does not reach.
    m_pPatterns = static_cast<MusicPattern*>(ZVON_Memory_Calloc(int(sizeof(MusicPattern)) * m_nNumPatterns));
    if (!m_pPatterns) {
        return ZVON_ERR_MEMORY;
    }
    // 64 rows of one cell per channel: 4 channels give 256 cells, or 1024 bytes in the file.
    const unsigned int cellsPerPattern = 64u * unsigned(m_nNumChannels);
    uint8_t* raw = static_cast<uint8_t*>(ZVON_Memory_Alloc(poolBytes(cellsPerPattern, 4)));
    if (!raw) {
        return ZVON_ERR_MEMORY;
    }
    for (int p = 0; p < m_nNumPatterns && r == ZVON_OK; ++p) {
        MusicPattern& pattern = m_pPatterns[p];
        pattern.rows = 64;
        pattern.notes = static_cast<MusicNote*>(ZVON_Memory_Calloc(poolBytes(cellsPerPattern, sizeof(MusicNote))));
        if (!pattern.notes) {
            r = ZVON_ERR_MEMORY;
            break;
        }
        // A pattern cut short by the file's end keeps what is there; the rest stays empty.
        std::memset(raw, 0, cellsPerPattern * 4);
        unsigned int got = 0;
        const ZVON_RESULT read = codecFile(codec)->read(raw, 1, cellsPerPattern * 4, &got);
        // The file's end is no failure here: patterns after the cut are read as empty too, and
        // loading goes on.
        if (read != ZVON_OK && read != ZVON_ERR_FILE_END) {
            r = read;
            break;
        }
        for (unsigned int i = 0; i < cellsPerPattern; ++i) {
            const uint8_t* b = raw + i * 4;
            MusicNote& note = pattern.notes[i];
            // The instrument number is split over two bytes, around the 12-bit period. The cell 11
            // AC 2C 40 gives instrument 0x12 (18), period 0x1AC (428), effect 12 and parameter 64.
            note.instrument = uint8_t((b[0] & 0xF0) | (b[2] >> 4));
            note.note = uint8_t(noteFromPeriod(int((b[0] & 0x0F) << 8 | b[1])));
            note.volume = 0;
            note.effect = b[2] & 0x0F;
            note.param = b[3];
        }
    }
    // Every way out of the loop comes through here, so the buffer is freed before an error is
    // returned.
    ZVON_Memory_Free(raw);
    if (r != ZVON_OK) {
        return r;
    }
    r = readSamples(codec, header, mode);
    if (r != ZVON_OK) {
        return r;
    }
    (void)fileSize;
    return finishOpen(codec, mode, exinfo, "ZVON MOD Target Unit");
}

// Works in two passes. The first reads the headers, creates the sounds and adds up their lengths;
// the second fills the sounds with data. The total must be known before any data is read, since it
// decides where the data starts.
ZVON_RESULT CodecMOD::readSamples(Codec* codec, const uint8_t* header, ZVON_MODE)
{
    uint64_t total = 0;
    for (int i = 0; i < kNumSamples; ++i) {
        const uint8_t* h = header + 20 + i * 30;
        MusicSample& sample = m_aSamples[i];
        sample = MusicSample();
        // One byte longer than the field, so the 22 copied bytes are always followed by a zero.
        char name[23] = {};
        std::memcpy(name, h, 22);
        for (char& c : name) {
            // Catches bytes above 127 whether char is signed (they are below 32) or unsigned (they
            // are above 126).
            if (c < 32 || c > 126) {
                c = 0;
            }
        }
        char tag[32];
        std::snprintf(tag, sizeof(tag), "Sample name %d", i);
        codec->metaData(ZVON_TAGTYPE(9), tag, name, 22, ZVON_TAGDATATYPE(3), false);
        // Lengths are stored in 16-bit words, hence the doubling to bytes; the largest is 131070.
        const unsigned int length = be16(h + 22) * 2;
        fineTune2Hz(h[24], &sample.middleCRate);
        sample.defaultVolume = h[25];
        unsigned int loopStart = be16(h + 26);
        // The start is taken as words only if that falls inside the sample; otherwise the stored
        // number is used as bytes. With a length of 1000, a stored 300 becomes 600, but 700 stays
        // 700, as 1400 would lie past the end.
        if (loopStart * 2 < length) {
            loopStart *= 2;
        }
        unsigned int loopLength = be16(h + 28) * 2;
        const bool loops = formatLoop(length, loopStart, loopLength);
        sample.loopStart = loopStart;
        sample.loopLength = loopLength;
        // An empty sample keeps its volume and rate but gets no sound, and the second pass skips
        // it without reading any data.
        if (length == 0) {
            continue;
        }
        const ZVON_RESULT r = createSampleSound(codec, sample, ZVON_SOUND_FORMAT_PCM8, 1, length, sample.middleCRate,
                                                loops ? ZVON_MODE_LOOP_NORMAL : ZVON_MODE_LOOP_OFF);
        if (r != ZVON_OK) {
            return r;
        }
        total += length;
    }

    unsigned int fileSize = 0;
    unsigned int position = 0;
    codecFile(codec)->getSize(&fileSize);
    codecFile(codec)->tell(&position);
    // Sample data is the last thing in the file, so when it would run past the end its start is
    // counted back from there. With 20000 bytes in the file, 12000 of samples and a position of
    // 9000, reading starts at 8000 instead. The signed subtraction keeps a total larger than the
    // file from wrapping; the position then stays put and the data is cut short.
    if (int64_t(fileSize) - int64_t(total) > int64_t(kSignatureOffset) && uint64_t(position) + total > fileSize) {
        codecSeek(codec, fileSize - total);
    }
    for (MusicSample& sample : m_aSamples) {
        if (!sample.sound) {
            continue;
        }
        void* p1 = nullptr;
        void* p2 = nullptr;
        unsigned int l1 = 0;
        unsigned int l2 = 0;
        ZVON_RESULT r = sample.sound->lock(0, sample.sound->m_nLength, &p1, &p2, &l1, &l2);
        if (r != ZVON_OK) {
            return r;
        }
        unsigned int got = 0;
        r = codecFile(codec)->read(p1, 1, l1, &got);
        // Clears whatever the file did not supply, so the sound holds silence there and not
        // leftover memory.
        if (got < l1) {
            std::memset(static_cast<uint8_t*>(p1) + got, 0, l1 - got);
        }
        // Comes before the error check so that a failed read does not leave the sound locked.
        sample.sound->unlock(p1, p2, l1, l2);
        if (r != ZVON_OK && r != ZVON_ERR_FILE_END) {
            return r;
        }
        // Data the file's end cuts short ends the sample there (8-bit mono: a byte a frame), and
        // the loop rules hold over what is left: a loop cut to 2 bytes or fewer, or that now starts
        // past the end, is none, and the sample plays once, as one whose header said so.
        ZVON_MODE mode = 0;
        sample.sound->getMode(&mode);
        unsigned int loopStart = sample.loopStart;
        unsigned int loopLength = sample.loopLength;
        const bool looped = (mode & ZVON_MODE_LOOP_NORMAL) != 0;
        // Works on local copies, written back only if the loop is lost. With a loop starting at
        // 4000 and 4001 bytes read, 1 byte of loop is left, so the sample no longer loops.
        const bool loops = looped && formatLoop(std::min(got, sample.sound->m_nLength), loopStart, loopLength);
        endSampleAtData(sample, got);
        if (looped && !loops) {
            sample.sound->setMode(ZVON_MODE_LOOP_OFF);
            sample.loopStart = loopStart;
            sample.loopLength = loopLength;
            // The end point is the last frame, inclusive; on an empty sound the subtraction would
            // wrap.
            if (sample.sound->m_nLength > 0) {
                sample.sound->setLoopPoints(0, ZVON_TIMEUNIT_PCM, sample.sound->m_nLength - 1, ZVON_TIMEUNIT_PCM);
            }
        }
    }
    return ZVON_OK;
}

// The delta is added only here, so an effect can swing the loudness without losing the voice's own
// volume. A volume of 64 gives half the channel's volume, 32 a quarter.
float CodecMOD::volumeOf(const MusicVirtualChannel& vc, const MusicChannel& channel) const
{
    return float(vc.volume + vc.volumeDelta) / 64.0f * 0.5f * channel.volume;
}

// Handles a row's first tick. In each column the note comes first, then the instrument, then the
// effect, and the order matters: effect 12 must override the default volume the instrument has
// just set, and portamento needs the new note's period as its target.
ZVON_RESULT CodecMOD::updateNote(bool audible)
{
    auto column = [&](int c, const MusicNote& cell, MusicChannel& ch, MusicVirtualChannel* vc, const RowStart& row) {
        MusicSample* sample = row.sample;
        if (cell.note) {
            // The note may be given a different voice, so everything after this must use the
            // returned one.
            vc = noteChannel(ch, vc, sample);
            vc->sample = sample;
            ch.note = cell.note;
            ch.notePeriod = getAmigaPeriod(cell.note, sample->middleCRate);
            vc->pan = m_aDefaultPan[c];
            ch.restartWaves();
            // Portamento slides from the old pitch to the new note, so the voice keeps its period
            // and only ch.notePeriod takes the new one.
            if (cell.effect != 3 && cell.effect != 5) {
                vc->period = ch.notePeriod;
            }
            // Assigned, not added, so flags left from earlier ticks are dropped; the others are
            // added below.
            vc->noteFlags = kMusicTrigger;
        }
        // Applies without a note too: an instrument number alone resets the volume and does not
        // retrigger the sample.
        if (cell.instrument) {
            vc->volume = sample->defaultVolume;
        }
        vc->periodDelta = 0;
        vc->noteFlags |= kMusicFrequency | kMusicVolume | kMusicPan;
        const int x = cell.param >> 4;
        const int y = cell.param & 0x0F;
        switch (cell.effect) {
        case 3:
            // Only effect 3 sets the speed. Effect 5 goes on with the remembered one, as its
            // parameter belongs to a volume slide.
            remember(ch.portaSpeed, cell.param);
            [[fallthrough]];
        case 5:
            aimPortamento(ch, *vc);
            break;
        case 4:
            rememberVibrato(ch, cell.param);
            break;
        case 7:
            rememberTremolo(ch, cell.param);
            // Takes back the volume update requested above, so this tick does not request one for
            // a tremolo cell.
            vc->noteFlags &= uint8_t(~kMusicVolume);
            break;
        // Doubling brings the parameter to the 0 to 255 scale of the default pans: 0x40 becomes
        // 128, the middle.
        case 8: setPan(*vc, cell.param * 2); break;
        case 9:
            remember(ch.offsetMemory, cell.param);
            // The offset counts in steps of 256 frames and comes from the channel's memory: 0x10
            // starts at frame 4096.
            sampleOffsetWithin(*vc, unsigned(ch.offsetMemory) * 256u);
            break;
        case 11:
            patternJump(cell.param);
            break;
        case 12:
            vc->volume = cell.param;
            break;
        case 13:
            // The target row is written as two decimal digits, so 0x32 means row 32, not 50.
            patternBreak(x * 10 + y, 64);
            break;
        case 14:
            extendedRow(x, y, ch, *vc, row, ExtendedQuirks{});
            break;
        case 15:
            setSpeedOrBPM(cell.param);
            break;
        default: break;
        }
    };
    playRow(audible, 7, column);
    return ZVON_OK;
}

// Handles the ticks within a row, reading the same cells again. Without pattern data for the row
// there is nothing to do.
ZVON_RESULT CodecMOD::updateEffects()
{
    const MusicNote* notes = rowNotes(m_nOrder, m_nRow);
    if (!notes) {
        return ZVON_OK;
    }
    auto column = [&](int c, const MusicNote& cell, MusicChannel& ch, MusicVirtualChannel* vc) {
        // Taken from the channel, not the cell, because an effect can run on a cell that names no
        // instrument.
        MusicSample* sample = sampleAt(ch.sampleIndex);
        beginTick(*vc);
        // Lets tickSharedEffect start a note part-way through the row. It repeats the voice setup
        // of updateNote and uses the period already held in ch.notePeriod; the volume is reset
        // only if the cell names an instrument.
        auto startDelayed = [&]() {
            MusicVirtualChannel* delayed = noteChannel(ch, vc, sample);
            delayed->sample = sample;
            if (cell.instrument) {
                delayed->volume = sample->defaultVolume;
                delayed->noteFlags |= kMusicVolume;
            }
            delayed->pan = m_aDefaultPan[c];
            delayed->period = ch.notePeriod;
            delayed->noteFlags |= kMusicFrequency | kMusicPan | kMusicTrigger;
            return delayed;
        };
        const TickQuirks quirks{cell.param, cell.param, cell.param, kMusicTrigger | kMusicVolume | kMusicPan};
        if (!tickSharedEffect(cell, ch, vc, quirks, startDelayed) && cell.effect == 0) {
            // Each arpeggio note is converted at the sample's own rate, as in updateNote, so the
            // base note comes out at the period it started with.
            arpeggio(*vc, cell.param, ch.note, false, false,
                     [&](int note) { return getAmigaPeriod(note, sample->middleCRate); });
        }
    };
    forEachColumn(notes, true, column);
    return ZVON_OK;
}

} // namespace ZVON
