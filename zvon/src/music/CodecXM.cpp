// XM loading (header and its checks, packed patterns, instruments with their envelopes and
// samples, delta-coded or Ogg Vorbis sample data) and the XM row and tick effects, envelopes,
// fade-out and auto-vibrato.
#include "music/CodecXM.h"

#include "ByteOrder.h"
#include "CodecFileAccess.h"
#include "MemPool.h"
#include "PoolBytes.h"
#include "SoundCreator.h"
#include "SoundI.h"
#include "SystemI.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace ZVON {

namespace {

ZVON_CODEC_DESCRIPTION_EX gXMCodec;

// What a column without an instrument uses: no envelopes, no vibrato, no fade.
const MusicInstrument gDummyInstrument;

// The trailing space counts: 17 characters are compared, without the string's closing zero.
constexpr char kSignature[] = "Extended Module: ";
constexpr unsigned int kSignatureBytes = 17;
constexpr unsigned int kXmSampleHeaderBytes = 40;

// Grows a work buffer to hold `bytes` (with room to spare for the decoders' look-ahead).
bool ensureWork(uint8_t** work, unsigned int* size, unsigned int bytes)
{
    // A block that is already big enough is handed back as it is, old content included, so one
    // allocation can serve a whole run of samples.
    if (*size >= bytes && *work) {
        return true;
    }
    // Freed before the new block is taken, so nothing carries over and the caller must fill the
    // buffer afresh. The recorded size includes the spare room: a request for 1000 bytes records
    // 1072, and a later one for 1050 reuses the block. When allocation fails the pointer is null
    // and the size 0, so the pair still agrees for the next call.
    ZVON_Memory_Free(*work);
    *work = static_cast<uint8_t*>(ZVON_Memory_Alloc(poolBytes(bytes, 1, 72)));
    *size = *work ? bytes + 72 : 0;
    return *work != nullptr;
}

} // namespace

ZVON_CODEC_DESCRIPTION_EX* CodecXM::getDescriptionEx()
{
    return describeSong<CodecXM>(gXMCodec, "ZVON XM Codec", ZVON_SOUND_TYPE_XM, [](ZVON_CODEC_DESCRIPTION_EX& d) {
        d.gethardwaremusicchannel = &MusicSong::getHardwareMusicChannelCallback;
        d.update = &CodecXM::updateCallback;
    });
}

// Compares the signature alone, at offset 0. The 0x1A byte and the limits on the counts are left
// to openInternal, so passing here does not yet mean that the song will open.
ZVON_RESULT CodecXM::checkHeader(Codec* codec)
{
    return checkSignature(codec, ZVON_SOUND_TYPE_XM, 0, kSignature, kSignatureBytes);
}

// Plain function entry for the description's update slot: it finds the song behind the codec state
// and forwards to it. A state with no song gives an error instead of a call through null.
ZVON_RESULT CodecXM::updateCallback(ZVON_CODEC_STATE* state)
{
    MusicSong* song = fromState(state);
    return song ? song->update(true) : ZVON_ERR_INTERNAL;
}

// Fine tune runs in 128ths of the distance to the neighbouring table entry, the one before for
// negative values and the one after for positive ones. With a base of 800 and a next entry of 760,
// fine tune 64 gives 800 + 64 * (-40) / 128 = 780. A note outside the table leaves the period at 0
// and returns false.
bool CodecXM::getAmigaPeriod(int note, int fineTune, int* period)
{
    *period = 0;
    if (note < 0 || note >= kPeriodTableNotes) {
        return false;
    }
    const int base = gPeriodTable[note];
    // Note 0 has no entry before it, so a negative fine tune there falls through to the last
    // branch and gives the plain base.
    if (fineTune < 0 && note > 0) {
        *period = base + (-fineTune) * (gPeriodTable[note - 1] - base) / 128;
    } else if (fineTune > 0) {
        if (note + 1 >= kPeriodTableNotes) {
            *period = base;  // the last note has no neighbour above: no fine step
            return true;
        }
        *period = base + fineTune * (gPeriodTable[note + 1] - base) / 128;
    } else {
        *period = base;
    }
    return true;
}

int CodecXM::notePeriod(int realNote, int fineTune) const
{
    // Notes past the table's 132 entries (or below 0) are no notes, in both tables alike.
    if (realNote < 0 || realNote >= kPeriodTableNotes) {
        // updateNote sets the trigger flag only for a period above 0, so this value keeps such a
        // note from starting.
        return 0;
    }
    if (m_nSongFlags & kFlagLinear) {
        // A semitone is 64 units and an octave 768; halving the fine tune makes 128 of its steps
        // one semitone. Note 48 without fine tune gives 7680 - 3072 = 4608, the period that
        // frequencyOf turns into 8363 Hz.
        return 7680 - realNote * 64 - fineTune / 2;
    }
    int period = 0;
    getAmigaPeriod(realNote, fineTune, &period);
    return period;
}

// Reads the file in its own order, because each stage needs the one before: the channel count
// sizes the pattern cells, reading the patterns leaves the file position at the first instrument,
// and each instrument is followed by its samples. The first error ends the load and is returned.
ZVON_RESULT CodecXM::openInternal(Codec* codec, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO* exinfo)
{
    // 80 bytes of fixed fields, then one byte for each order entry. The first 60 bytes are read
    // and checked on their own, so a file of another kind is turned away before the rest is read.
    uint8_t header[80 + kMaxOrders];
    ZVON_RESULT r = codecReadAt(codec, 0, header, 60);
    if (r != ZVON_OK) {
        return r;
    }
    if (std::memcmp(header, kSignature, kSignatureBytes) != 0 || header[37] != 0x1A) {
        return ZVON_ERR_FORMAT;
    }
    r = codecReadExact(codec, header + 60, sizeof(header) - 60);
    if (r != ZVON_OK) {
        return r;
    }
    const unsigned int headerSize = le32(header + 60);
    const unsigned int orderCount = le16(header + 64);
    const unsigned int channelCount = le16(header + 68);
    const unsigned int patternCount = le16(header + 70);
    const unsigned int instrumentCount = le16(header + 72);
    // Counts past what the song's tables hold are not a module this player can read.
    if (channelCount == 0 || channelCount > unsigned(kMaxChannels) || orderCount > unsigned(kMaxOrders) ||
        patternCount > unsigned(kMaxPatterns) || instrumentCount > unsigned(kMaxInstruments)) {
        return ZVON_ERR_FORMAT;
    }
    std::memcpy(m_sSongName, header + 17, 20);
    // The 20 name bytes need not end in a zero, so one is added behind them.
    m_sSongName[20] = '\0';
    m_fPanSeparation = 1.0f;
    m_fMasterSpeed = 1.0f;
    m_nDefaultGlobalVolume = 64;
    m_nNumSamples = 0;
    m_nRestartOrder = int(le16(header + 66));
    // updateNote goes to this order after the last one. An index past the list would end the song
    // there instead of looping it, so it becomes 0.
    if (m_nRestartOrder >= int(orderCount)) {
        m_nRestartOrder = 0;
    }
    m_nNumChannels = int(channelCount);
    m_nSongFlags = uint16_t(le16(header + 74));
    m_nDefaultSpeed = int(le16(header + 76));
    m_nDefaultBPM = int(std::min(unsigned(le16(header + 78)), 255u));
    m_nNumOrders = int(orderCount);
    std::memcpy(m_aOrderList, header + 80, kMaxOrders);
    for (int i = 0; i < m_nNumChannels; ++i) {
        // Every channel starts centred (128 on the 0 to 255 pan scale) and at the full volume of
        // 64, since no per-channel values are read from the header.
        m_aDefaultPan[i] = 128;
        m_aDefaultVolume[i] = 64;
    }
    r = allocChannels(codec);
    if (r != ZVON_OK) {
        return r;
    }
    m_nNumVirtualChannels = m_nNumChannels;

    int highest = 0;
    for (int i = 0; i < m_nNumOrders; ++i) {
        highest = std::max<int>(highest, m_aOrderList[i]);
    }
    m_nNumPatterns = highest + 1;
    // An order may name a pattern the file does not contain, so the table covers both counts. With
    // 10 stored patterns and an order naming pattern 12, highest + 1 makes 13 entries, and the
    // last three become blank patterns below.
    m_nNumPatternsAllocated = std::max(m_nNumPatterns, int(patternCount));
    m_pPatterns = static_cast<MusicPattern*>(
        ZVON_Memory_Calloc(int(sizeof(MusicPattern)) * std::max(m_nNumPatternsAllocated, 1)));
    if (!m_pPatterns) {
        return ZVON_ERR_MEMORY;
    }
    // The header size is counted from its own field at byte 60, not from the start of the file: a
    // size of 276 puts the first pattern at byte 336, however many header bytes were read above.
    r = codecSeek(codec, 60ull + headerSize);
    if (r != ZVON_OK) {
        return r;
    }
    for (int p = 0; p < m_nNumPatternsAllocated; ++p) {
        // Stored patterns are all read, even those that no order plays, because the instruments
        // can only be reached by reading past them.
        if (p < int(patternCount)) {
            r = readPattern(codec, m_pPatterns[p]);
            if (r != ZVON_OK) {
                return r;
            }
        } else {
            MusicPattern& pattern = m_pPatterns[p];
            pattern.rows = 64;
            pattern.notes =
                static_cast<MusicNote*>(ZVON_Memory_Calloc(int(sizeof(MusicNote)) * 64 * m_nNumChannels));
            if (!pattern.notes) {
                return ZVON_ERR_MEMORY;
            }
        }
    }

    m_nNumInstruments = int(instrumentCount);
    if (m_nNumInstruments > 0) {
        m_pInstruments = static_cast<MusicInstrument*>(
            ZVON_Memory_Calloc(int(sizeof(MusicInstrument)) * m_nNumInstruments));
        if (!m_pInstruments) {
            // Keeps the count in step with the missing table.
            m_nNumInstruments = 0;
            return ZVON_ERR_MEMORY;
        }
        // All instruments are constructed before the first one is read, so releaseSamples can run
        // every destructor even when loading stops halfway.
        for (int i = 0; i < m_nNumInstruments; ++i) {
            new (&m_pInstruments[i]) MusicInstrument();
        }
    }
    // One work buffer is lent to all samples and grows to the largest. The loop ends through its
    // condition rather than a return, so the buffer is freed after an error too.
    uint8_t* work = nullptr;
    unsigned int workSize = 0;
    for (int i = 0; i < m_nNumInstruments && r == ZVON_OK; ++i) {
        r = readInstrument(codec, i, &work, &workSize);
    }
    ZVON_Memory_Free(work);
    if (r != ZVON_OK) {
        return r;
    }
    return finishOpen(codec, mode, exinfo, "ZVON XM Target Unit");
}

// Unpacks one pattern into rows times channels cells. The cells start zeroed, so whatever the
// packed data leaves out reads as an empty cell. m_nNumChannels must be set before the call,
// because it decides how many cells the data is spread over.
ZVON_RESULT CodecXM::readPattern(Codec* codec, MusicPattern& pattern)
{
    uint8_t h[9];
    ZVON_RESULT r = codecReadExact(codec, h, sizeof(h));
    if (r != ZVON_OK) {
        return r;
    }
    const unsigned int rows = le16(h + 5);
    const unsigned int packedSize = le16(h + 7);
    // The visited-row table holds 256 rows an order.
    if (rows > unsigned(kMaxRows)) {
        return ZVON_ERR_FORMAT;
    }
    // A stored row count of 0 is taken as 64, the same length that rowsOfOrder falls back to.
    pattern.rows = rows == 0 ? 64 : int(rows);
    const size_t cells = size_t(pattern.rows) * size_t(m_nNumChannels);
    pattern.notes = static_cast<MusicNote*>(ZVON_Memory_Calloc(poolBytes(cells, sizeof(MusicNote))));
    if (!pattern.notes) {
        return ZVON_ERR_MEMORY;
    }
    if (packedSize == 0) {
        return ZVON_OK;  // empty rows
    }
    uint8_t* packed = nullptr;
    unsigned int size = 0;
    r = readBlock(codec, packedSize, &packed, &size);
    if (r != ZVON_OK) {
        return r;
    }
    // Cells past the packed bytes stay empty.
    unsigned int at = 0;
    for (size_t i = 0; i < cells && at < size; ++i) {
        MusicNote& cell = pattern.notes[i];
        // A byte with its top bit set is a mask telling which of the five fields follow. Any other
        // byte is already the note, and all five fields are present. The bytes 0x83 0x31 0x02 have
        // mask bits 0 and 1 set, so they give note 49 and instrument 2, with the other three
        // fields 0.
        uint8_t mask = 0x1F;
        if (packed[at] & 0x80) {
            mask = packed[at++];
        }
        uint8_t fields[5] = {};
        for (int f = 0; f < 5; ++f) {
            if (mask & (1 << f)) {
                // Data that ends inside a cell leaves its remaining fields 0; the outer loop then
                // stops as well.
                if (at >= size) {
                    break;
                }
                fields[f] = packed[at++];
            }
        }
        // Notes run from 1 to 96 and 97 is the key off. Larger values become 0, which means no
        // note.
        cell.note = fields[0] == 97 ? kKeyOff : (fields[0] <= 96 ? fields[0] : 0);
        cell.instrument = fields[1] > 128 ? 0 : fields[1];
        cell.volume = fields[2];  // XM's own volume byte: below 0x10 does nothing
        cell.effect = fields[3];
        cell.param = fields[4];
    }
    ZVON_Memory_Free(packed);
    return ZVON_OK;
}

// Reads one instrument in three steps: its own header, then all of its sample headers, then the
// data of all its samples. m_pInstruments must already hold constructed entries. The work buffer
// belongs to the caller and may be replaced by a larger one.
ZVON_RESULT CodecXM::readInstrument(Codec* codec, int index, uint8_t** work, unsigned int* workSize)
{
    MusicInstrument& ins = m_pInstruments[index];
    unsigned int start = 0;
    codecFile(codec)->tell(&start);
    uint8_t h[241];
    // The first 29 bytes are read for every instrument. The other 212, with the key map, envelopes
    // and vibrato, are read only when it has samples.
    ZVON_RESULT r = codecReadExact(codec, h, 29);
    if (r != ZVON_OK) {
        return r;
    }
    const unsigned int headerSize = le32(h);
    const unsigned int samples = le16(h + 27);
    if (samples > unsigned(MusicInstrument::kMaxSamples)) {
        return ZVON_ERR_FORMAT;
    }
    ins.numInstrumentSamples = int(samples);
    if (samples == 0) {
        return codecSeek(codec, uint64_t(start) + headerSize);
    }
    r = codecReadExact(codec, h + 29, sizeof(h) - 29);
    if (r != ZVON_OK) {
        return r;
    }
    // One sample number for each note; instrumentOf looks up the channel's note here.
    std::memcpy(ins.keyMap, h + 33, MusicInstrument::kNotes);
    auto readEnvelope = [&](MusicEnvelope& env, const uint8_t* points, const uint8_t* fields, int typeAt) {
        env.numPoints = std::min<uint8_t>(fields[0], MusicEnvelope::kMaxPoints);
        for (int p = 0; p < MusicEnvelope::kMaxPoints; ++p) {
            env.points[p][0] = uint16_t(le16(points + p * 4));
            // Values past 64 are no envelope level (and would overflow the 16.16 steps).
            env.points[p][1] = uint16_t(std::min(unsigned(le16(points + p * 4 + 2)), 64u));
        }
        env.sustain = fields[2];
        env.loopStart = fields[3];
        env.loopEnd = fields[4];
        // In the type, bit 0 switches the envelope on, bit 1 enables the sustain point and bit 2
        // the loop. With fewer than two points there is no segment to follow, so the whole type is
        // cleared and the envelope counts as off.
        env.type = env.numPoints < 2 ? 0 : h[typeAt];
    };
    // Counts at 225 and 226, then sustain, loop start and end of each, the types at 233 and 234.
    const uint8_t volumeFields[5] = {h[225], 0, h[227], h[228], h[229]};
    const uint8_t panFields[5] = {h[226], 0, h[230], h[231], h[232]};
    readEnvelope(ins.volumeEnvelope, h + 129, volumeFields, 233);
    readEnvelope(ins.panEnvelope, h + 177, panFields, 234);
    ins.vibratoType = h[235];
    ins.vibratoSweep = h[236];
    ins.vibratoDepth = h[237];
    ins.vibratoRate = h[238];
    // Subtracted on every tick after a key off from a fade volume that starts at 65536. A stored
    // 512 becomes 1024, so the note is silent after 64 ticks.
    ins.fadeOut = int(le16(h + 239)) * 2;

    // The stored header size decides where the sample headers begin, as it may differ from the
    // bytes read above.
    r = codecSeek(codec, uint64_t(start) + headerSize);
    // All sample headers come before the first sample's data, so the loop modes have to wait here
    // between the two passes.
    ZVON_MODE loopModes[MusicInstrument::kMaxSamples] = {};
    for (int s = 0; s < ins.numInstrumentSamples && r == ZVON_OK; ++s) {
        r = readSampleHeader(codec, index, ins.samples[s], &loopModes[s]);
        ++m_nNumSamples;
    }
    for (int s = 0; s < ins.numInstrumentSamples && r == ZVON_OK; ++s) {
        r = readSampleData(codec, ins.samples[s], loopModes[s], work, workSize);
    }
    return r;
}

ZVON_RESULT CodecXM::readSampleHeader(Codec* codec, int instrument, MusicSample& sample, ZVON_MODE* loopModeOut)
{
    sample = MusicSample();
    uint8_t h[kXmSampleHeaderBytes];
    ZVON_RESULT r = codecReadExact(codec, h, sizeof(h));
    if (r != ZVON_OK) {
        return r;
    }
    const unsigned int length = le32(h);
    unsigned int loopStart = le32(h + 4);
    unsigned int loopLength = le32(h + 8);
    sample.defaultVolume = h[12];
    sample.fineTune = int8_t(h[13]);
    const uint8_t type = h[14];
    sample.defaultPan = h[15];
    sample.relativeNote = int8_t(h[16]);
    // Holds the bytes per value, not a number of bits: 2 for 16-bit data and 1 for 8-bit data.
    sample.bits = (type & 0x10) ? 2 : 1;
    sample.lengthBytes = length;
    char tag[32];
    std::snprintf(tag, sizeof(tag), "Sample name %d", instrument);
    codec->metaData(ZVON_TAGTYPE(9), tag, h + 18, 22, ZVON_TAGDATATYPE(3), false);

    // Stereo data (type bit 5) holds all the left values, then all the right ones; its length
    // and loop count the bytes of both.
    sample.channels = (type & 0x20) ? 2 : 1;
    // From here on lengths count frames, not bytes. 16-bit stereo takes 4 bytes a frame, so a
    // length of 4000 is 1000 frames and a loop start of 400 becomes frame 100.
    const unsigned int frameBytes = unsigned(sample.bits * sample.channels);
    const unsigned int frames = length / frameBytes;
    loopStart /= frameBytes;
    loopLength /= frameBytes;
    ZVON_MODE loopMode = (type & 3) == 1 ? ZVON_MODE_LOOP_NORMAL
                         : (type & 3) == 2 ? ZVON_MODE_LOOP_BIDI
                                           : ZVON_MODE_LOOP_OFF;
    // A loop starting past the data, or of no length, is no loop; one running past the end is cut.
    if (loopMode != ZVON_MODE_LOOP_OFF && (loopLength == 0 || loopStart >= frames)) {
        loopMode = ZVON_MODE_LOOP_OFF;
    }
    if (loopMode == ZVON_MODE_LOOP_OFF) {
        loopStart = 0;
        loopLength = frames;
    } else {
        // The check above has established that loopStart lies below frames, so the subtraction
        // cannot wrap.
        loopLength = std::min(loopLength, frames - loopStart);
    }
    sample.loopStart = loopStart;
    sample.loopLength = loopLength;
    *loopModeOut = loopMode;
    return ZVON_OK;
}

// Turns the stored bytes of one sample into a sound, by one of two routes: an embedded Ogg stream
// goes to the engine's decoder, while anything else is delta-decoded in place, interleaved if
// stereo, and copied into a new sound. The loop fields set by readSampleHeader are trimmed again
// on either route to the frames that really exist.
ZVON_RESULT CodecXM::readSampleData(Codec* codec, MusicSample& sample, ZVON_MODE loopMode, uint8_t** work,
                                    unsigned int* workSize)
{
    if (sample.lengthBytes == 0) {
        return ZVON_OK;
    }
    // Only the bytes the file holds are read, and only they size the work (a stereo sample's
    // silent right half included).
    unsigned int at = 0;
    ZVON_RESULT r = codecFile(codec)->tell(&at);
    if (r != ZVON_OK) {
        return r;
    }
    const unsigned int present = bytesPresent(codec, at, sample.lengthBytes);
    const bool stereo = sample.channels == 2;
    // The left half alone may use up all the bytes present, and the right half then needs as much
    // room again. Of a declared 8000 bytes with 3000 present, up to 3000 bytes are left values, so
    // 6000 are reserved. The declared length remains the upper limit.
    const unsigned int room = stereo ? unsigned(std::min<uint64_t>(sample.lengthBytes, uint64_t(present) * 2)) : present;
    if (!ensureWork(work, workSize, room)) {
        return ZVON_ERR_MEMORY;
    }
    unsigned int got = 0;
    r = codecFile(codec)->read(*work, 1, present, &got);
    // Reaching the end of the file is no error here: got tells how many bytes can be used.
    if (r != ZVON_OK && r != ZVON_ERR_FILE_END) {
        return r;
    }
    const bool looping = loopMode != ZVON_MODE_LOOP_OFF;
    const SoundCreator::Settings settings = SoundCreator::fromSystem(codec->m_pSystem);
    // The length test comes first because the comparison reads bytes 4 to 7 of the buffer.
    if (got >= 8 && std::memcmp(*work + 4, "OggS", 4) == 0) {
        // An Ogg Vorbis stream after 4 bytes: decoded by the engine's own codec. A failure
        // leaves the sample silent and the song loads on.
        ZVON_CREATESOUNDEXINFO info = {};
        info.cbsize = int(sizeof(info));
        info.length = got - 4;
        info.suggestedsoundtype = ZVON_SOUND_TYPE_OGGVORBIS;
        SoundI* sound = nullptr;
        const ZVON_MODE mode = ZVON_MODE_SOFTWARE | ZVON_MODE_2D | loopMode | ZVON_MODE_OPEN_MEMORY | ZVON_MODE_CREATE_SAMPLE;
        if (SoundCreator::createSound(settings, reinterpret_cast<const char*>(*work + 4), mode, &info, &sound) !=
                ZVON_OK ||
            !sound) {
            return ZVON_OK;
        }
        sample.sound = sound;
        // The header's loop need not fit the decoded length, so it is cut to the decoder's frame
        // count.
        const unsigned int frames = sound->m_nLength;
        sample.loopStart = std::min(sample.loopStart, frames);
        sample.loopLength = looping ? std::min(sample.loopLength, frames - sample.loopStart) : frames;
        // The end point is inclusive: a start of 100 with a length of 50 loops up to frame 149.
        if (looping && sample.loopLength > 1) {
            sound->setLoopPoints(sample.loopStart, ZVON_TIMEUNIT_PCM, sample.loopStart + sample.loopLength - 1,
                                 ZVON_TIMEUNIT_PCM);
        }
        return ZVON_OK;
    }
    // Delta-coded data, cut to what the file holds (stereo: the right half a file cuts short
    // is silent, and so is all of it where the file ends in the left half).
    const unsigned int width = unsigned(sample.bits);
    // Dividing first rounds each half down to whole values. With 16-bit data, 4002 bytes give 4002
    // / 4 * 2 = 2000 bytes a side, and the two left over are ignored.
    const unsigned int leftBytes = sample.lengthBytes / (2 * width) * width;
    const unsigned int frames = stereo ? std::min(leftBytes, got) / width : got / width;
    if (stereo) {
        // The file's bytes that are kept; the rest of both halves is zeroed. With halves of 4000
        // bytes and 5000 bytes read, 5000 are kept and 3000 cleared. This happens before decoding,
        // so the zeros act as deltas and hold the level the right side had reached.
        const unsigned int kept = got > leftBytes ? std::min(got, 2 * frames * width) : frames * width;
        std::memset(*work + kept, 0, 2 * frames * width - kept);
    }
    if (frames == 0) {
        return ZVON_OK;
    }
    sample.loopStart = std::min(sample.loopStart, frames);
    sample.loopLength = std::min(sample.loopLength, frames - sample.loopStart);
    // A loop cut to fewer than 2 frames by the file's end is no loop.
    const bool loops = looping && sample.loopLength > 1;
    // The sample's loop fields then span the whole data, as they do for a sample stored without a
    // loop.
    if (!loops) {
        sample.loopStart = 0;
        sample.loopLength = frames;
    }
    // Each channel's deltas run on their own.
    for (int c = 0; c < sample.channels; ++c) {
        // The right half starts directly behind the frames kept on the left. That holds for a
        // short file too, since frames shrinks with the left half and the clearing above used the
        // same offset.
        uint8_t* half = *work + size_t(c) * frames * width;
        if (sample.bits == 2) {
            uint16_t value = 0;
            for (unsigned int i = 0; i < frames; ++i) {
                // Each stored value is the difference from the one before, and the sum wraps at 16
                // bits on purpose: deltas 5, 3 and 65534 decode to 5, 8 and 6. Each value is read
                // before it is overwritten, so no second buffer is needed.
                value = uint16_t(value + le16(half + i * 2));
                half[i * 2] = uint8_t(value);
                half[i * 2 + 1] = uint8_t(value >> 8);
            }
        } else {
            uint8_t value = 0;
            for (unsigned int i = 0; i < frames; ++i) {
                value = uint8_t(value + half[i]);
                half[i] = value;
            }
        }
    }
    const unsigned int frameBytes = width * unsigned(sample.channels);
    uint8_t* pcm = *work;
    uint8_t* interleaved = nullptr;
    if (stereo) {
        // Left and right values lie a whole half apart, so they are paired into frames in a second
        // block instead of being moved within the first.
        interleaved = static_cast<uint8_t*>(ZVON_Memory_Alloc(poolBytes(frames, frameBytes)));
        if (!interleaved) {
            return ZVON_ERR_MEMORY;
        }
        for (unsigned int i = 0; i < frames; ++i) {
            std::memcpy(interleaved + i * frameBytes, *work + i * width, width);
            std::memcpy(interleaved + i * frameBytes + width, *work + (frames + i) * width, width);
        }
        pcm = interleaved;
    }
    // Frees the interleaved block on each return below. For a mono sample the pointer is null and
    // pcm is the caller's work buffer, which must not be freed here.
    struct FreeOnExit {
        uint8_t* block;
        ~FreeOnExit() { ZVON_Memory_Free(block); }
    } const freeInterleaved{interleaved};
    // The sound is created with the trimmed frame count and must exist before it can be filled.
    // The loop mode is passed on only if the loop survived the trimming.
    r = createSampleSound(codec, sample, sample.bits == 2 ? ZVON_SOUND_FORMAT_PCM16 : ZVON_SOUND_FORMAT_PCM8,
                          sample.channels, frames, 44100, loops ? loopMode : ZVON_MODE_LOOP_OFF);
    if (r != ZVON_OK) {
        return r;
    }
    return fillSampleSound(sample, pcm, frames * frameBytes);
}

// Works from the inside out: the sample sounds first, then the destructors, run by hand because
// the instruments were built with placement new, and last the memory block. Clearing the pointer
// makes a second call return at once.
void CodecXM::releaseSamples()
{
    if (!m_pInstruments) {
        return;
    }
    for (int i = 0; i < m_nNumInstruments; ++i) {
        releaseSampleSounds(m_pInstruments[i].samples, MusicInstrument::kMaxSamples);
        m_pInstruments[i].~MusicInstrument();
    }
    ZVON_Memory_Free(m_pInstruments);
    m_pInstruments = nullptr;
    m_nNumInstruments = 0;
}

// Falls back to 64 rows for an order outside the list, a pattern outside the table or one without
// rows. The result is therefore always above 0, and updateNote relies on that when it subtracts 1
// to get the last row.
int CodecXM::rowsOfOrder(int order) const
{
    if (order < 0 || order >= m_nNumOrders || !m_pPatterns) {
        return 64;
    }
    const int pattern = m_aOrderList[order];
    return pattern < m_nNumPatternsAllocated && m_pPatterns[pattern].rows > 0 ? m_pPatterns[pattern].rows : 64;
}

// Calculated in double because the product of the four integer factors reaches 2^34, more than a
// 32-bit integer holds.
float CodecXM::volumeOf(const MusicVirtualChannel& vc, const MusicChannel& channel) const
{
    // 64 x 65536 x 64 x 64 (full scale of the four factors) is 2^34: full scale gives 0.375, the
    // level the module players give a note at a side, scaled so that a centred note plays at
    // theirs.
    const double v = double(m_nGlobalVolume) * double(vc.fadeOutVolume) * double(vc.volume + vc.volumeDelta) *
                     double(vc.volumeEnvelope.level) * 3.0 * std::ldexp(1.0, -37);
    return float(v) * kCentredLevel * channel.volume;
}

// vc.pan may lie outside 0 to 255, as the volume column's pan slides add and subtract without a
// limit. The clamp here corrects a copy and leaves the channel's own value alone.
float CodecXM::panOf(const MusicVirtualChannel& vc) const
{
    // The pan envelope (centre 32) swings the pan towards the nearer side by at most the room
    // left on that side.
    int pan = std::clamp(vc.pan, 0, 255);
    // With pan 192 and an envelope level of 48, the envelope is 16 and the room left is 128 - 64 =
    // 64, so the pan moves by 16 * 64 / 32 = 32 to 224.
    const int envelope = vc.panEnvelope.level - 32;
    pan += envelope * (128 - std::abs(pan - 128)) / 32;
    return float(pan - 128) * m_fPanSeparation / 127.0f;
}

float CodecXM::frequencyOf(const MusicVirtualChannel& vc) const
{
    // Slides and vibrato can push the sum to 0 or below, so it is held at 1.
    const int p = std::max(1, vc.period + vc.periodDelta);
    if (m_nSongFlags & kFlagLinear) {
        // The inverse of the linear formula in notePeriod: 768 units less is an octave up. Period
        // 4608 gives 8363 Hz and 3840 gives 16726 Hz. The fraction is dropped.
        return float(std::trunc(8363.0 * std::exp2((4608.0 - p) / 768.0)));
    }
    return float(period2HZ(p));
}

// Finds the instrument and the sample that the channel's current note selects. *sample is set on
// every path, to the dummy sample if there is none, so callers can use it without a null check.
// The returned instrument can be null and has to be tested.
MusicInstrument* CodecXM::instrumentOf(const MusicChannel& channel, MusicSample** sample)
{
    // sampleIndex holds an instrument index here: updateNote stores the cell's instrument number
    // less one in it.
    if (channel.sampleIndex >= m_nNumInstruments || !m_pInstruments) {
        *sample = &gDummySample;
        return nullptr;
    }
    MusicInstrument* ins = &m_pInstruments[channel.sampleIndex];
    const uint8_t key = channel.note < MusicInstrument::kNotes ? ins->keyMap[channel.note] : 16;
    *sample = key < ins->numInstrumentSamples ? &ins->samples[key] : &gDummySample;
    return ins;
}

MusicVirtualChannel* CodecXM::spawnNewChannel(MusicChannel& channel, MusicVirtualChannel* vc, MusicSample* sample)
{
    MusicVirtualChannel* spawned = noteChannel(channel, vc, sample);
    // The same channel came back, so its fade and envelope state carry on. Only a different one is
    // given the neutral values below, which matters for a note without an instrument number, since
    // processNote does not reset anything then.
    if (spawned == vc) {
        return vc;
    }
    spawned->fadeOutVolume = 65536;  // XM's fade-out scale
    spawned->panEnvelope.level = 32;
    spawned->sample = sample;
    return spawned;
}

// Moves an envelope to a given tick. It finds the segment around that tick and works out slope and
// value in 16.16 fixed point. With points (0, 64) and (10, 32) and position 5, the slope is
// -209715 and the value 3145729, which is level 48. An envelope without points leaves the state
// untouched.
void CodecXM::setEnvelopePosition(MusicEnvelopeState& state, const MusicEnvelope& env, int position)
{
    const int n = env.numPoints;
    int i = 0;
    // A position exactly on a point stays in the segment that ends there; processEnvelope then
    // opens the next segment on its following call.
    while (i + 1 < n && env.points[i + 1][0] < position) {
        ++i;
    }
    if (n > 0 && i < n - 1) {
        const int dx = env.points[i + 1][0] - env.points[i][0];
        state.stopped = false;
        state.tick = position;
        state.delta = dx != 0 ? (int(env.points[i + 1][1]) - int(env.points[i][1])) * 65536 / dx : 0;
        state.value = int(env.points[i][1]) * 65536 + state.delta * (position - int(env.points[i][0]));
        state.level = state.value >> 16;
        // point names the node being approached, not the one left behind, as processEnvelope
        // expects.
        state.point = i + 1;
    } else if (n > 0) {
        // The position lies past the last point, so the envelope holds its final level, and the
        // callers skip it while stopped is set.
        state.level = env.points[n - 1][1];
        state.stopped = true;
    }
}

// Advances an envelope by one tick. Between nodes it only adds the slope; on tick 0, or when the
// node being approached is reached, it applies loop, end and sustain and then opens the next
// segment. Points (0, 64) and (4, 32) give the levels 64, 56, 48, 40 and 32 over five calls, and
// the last of these stops it.
void CodecXM::processEnvelope(MusicEnvelopeState& state, MusicVirtualChannel& vc, const MusicEnvelope& env,
                              uint8_t flag)
{
    const int n = env.numPoints;
    vc.noteFlags |= flag;
    if (state.point >= n) {
        state.level = state.value >> 16;
        ++state.tick;
        return;
    }
    if (state.tick != 0 && state.tick != env.points[state.point][0]) {
        state.value += state.delta;
        state.level = state.value >> 16;
        ++state.tick;
        return;
    }
    // Bounded: each pass moves to a later node, or jumps back once per loop end reached.
    for (int guard = 0; guard <= 2 * MusicEnvelope::kMaxPoints; ++guard) {
        int i = state.point;
        // The tick has to jump back together with the node; otherwise it would lie beyond the
        // times of the looped segments. The loop is tested before the end of the envelope, so that
        // a loop ending on the last node still repeats.
        if ((env.type & 4) && i == env.loopEnd && env.loopStart < n) {
            i = state.point = env.loopStart;
            state.tick = env.points[i][0];
        }
        if (i >= n - 1) {
            state.level = env.points[n - 1][1];
            state.stopped = true;
            return;
        }
        // Returning without moving the tick brings the next call back to this same node, so the
        // level holds until a key off lets the envelope pass.
        if ((env.type & 2) && i == env.sustain && !vc.keyOff) {
            state.level = env.points[i][1];
            return;
        }
        const int dx = int(env.points[i + 1][0]) - int(env.points[i][0]);
        state.delta = dx != 0 ? (int(env.points[i + 1][1]) - int(env.points[i][1])) * 65536 / dx : 0;
        state.value = int(env.points[i][1]) * 65536;
        state.point = i + 1;
        // The next node lies on the same tick, so this segment has no length: go straight on to
        // the one after it.
        if (state.point < n && env.points[state.point][0] == state.tick) {
            continue;
        }
        break;
    }
    state.level = state.value >> 16;
    ++state.tick;
}

// The part of the volume column that acts on the row itself. It runs from processNote after the
// instrument's defaults are loaded, so its values win over them.
void CodecXM::processVolumeByte(MusicChannel& ch, MusicVirtualChannel& vc, int v)
{
    const int y = v & 0x0F;
    // 0x10 to 0x50 set the volume to 0 to 64, so 0x30 gives 32. 0x51 to 0x5F match no case below
    // and do nothing.
    if (v >= 0x10 && v <= 0x50) {
        vc.volume = v - 16;
        vc.noteFlags |= kMusicVolume;
        return;
    }
    // 0x6y and 0x7y slide on the ticks after the row (updateEffects); the fine slides 0x8y and
    // 0x9y act once, on the row.
    switch (v >> 4) {
    case 8:
        vc.volume = std::max(0, vc.volume - y);
        vc.noteFlags |= kMusicVolume;
        break;
    case 9:
        vc.volume = std::min(64, vc.volume + y);
        vc.noteFlags |= kMusicVolume;
        break;
    case 0xA: ch.vibratoSpeed = uint8_t(y); break;
    // Only the depth is stored on the row; the vibrato itself runs on the later ticks in
    // updateEffects.
    case 0xB: ch.vibratoDepth = uint8_t(y); break;
    // Sixteen steps across the pan range: 0xC8 gives 128, the centre.
    case 0xC: setPan(vc, y * 16); break;
    case 0xD:
        vc.pan -= y;
        vc.noteFlags |= kMusicPan;
        break;
    case 0xE:
        vc.pan += y;
        vc.noteFlags |= kMusicPan;
        break;
    // Tone portamento from the volume column. A digit of 0 keeps the speed set earlier. The target
    // is the period updateNote has just worked out for the row's note, and dropping the trigger
    // keeps the sample from starting again.
    case 0xF:
        if (y) {
            ch.portaSpeed = uint8_t(y * 16);
        }
        ch.portaTarget = ch.notePeriod;
        vc.noteFlags &= uint8_t(~kMusicTrigger);
        break;
    default: break;
    }
}

// Applies instrument, volume column, key off, envelopes and fade to a voice, in that order. It
// runs once on the row, and again from updateEffects when a delayed note starts.
void CodecXM::processNote(const MusicNote& cell, MusicChannel& ch, MusicVirtualChannel& vc,
                          const MusicInstrument* instrument, const MusicSample& sample)
{
    const MusicInstrument& ins = instrument ? *instrument : gDummyInstrument;
    // An instrument number resets the voice even without a note: volume and pan return to the
    // sample's defaults, the envelopes start over, the fade is undone and a key off is lifted.
    if (cell.instrument) {
        vc.volume = sample.defaultVolume;
        vc.pan = sample.defaultPan;
        vc.volumeEnvelope = MusicEnvelopeState();
        vc.volumeEnvelope.level = 64;
        vc.panEnvelope = MusicEnvelopeState();
        vc.panEnvelope.level = 32;
        vc.fadeOutVolume = 65536;
        vc.keyOff = false;
        vc.autoVibratoPos = 0;
        vc.autoVibratoSweep = 0;
        ch.tremorCount = 0;
        ch.restartWaves();
        vc.noteFlags |= kMusicVolume | kMusicPan;
    }
    if (cell.volume) {
        processVolumeByte(ch, vc, cell.volume);
    }
    if (cell.note == kKeyOff || cell.effect == 20) {
        vc.keyOff = true;
    }
    if (ins.volumeEnvelope.type & 1) {
        if (!vc.volumeEnvelope.stopped) {
            processEnvelope(vc.volumeEnvelope, vc, ins.volumeEnvelope, kMusicVolume);
        }
    } else if (vc.keyOff) {
        vc.volumeEnvelope.level = 0;  // without an envelope a key off cuts the note
    }
    if ((ins.panEnvelope.type & 1) && !vc.panEnvelope.stopped) {
        processEnvelope(vc.panEnvelope, vc, ins.panEnvelope, kMusicPan);
    }
    // The fade begins on the very row of the key off and continues on each later tick in
    // updateEffects.
    if (vc.keyOff) {
        vc.fadeOutVolume = std::max(0, vc.fadeOutVolume - ins.fadeOut);
        vc.noteFlags |= kMusicVolume;
    }
}

// Adds the instrument's own vibrato to periodDelta, so the voice's base period is never changed by
// it. It runs on the row and on every tick after it, each call moving the wave on by vibratoRate.
void CodecXM::instrumentVibrato(MusicVirtualChannel& vc, const MusicInstrument* instrument) const
{
    if (!instrument || vc.isDummy()) {
        return;
    }
    const MusicInstrument& ins = *instrument;
    // The position moves on before it is read, the sine and the square start downwards in period
    // (upwards in pitch) and the ramps run the other way round, and the step rounds towards
    // zero, as the modules' authors heard it.
    vc.autoVibratoPos += ins.vibratoRate;
    // The rate is at most 255, so a single subtraction always brings the position back into 0 to
    // 255.
    if (vc.autoVibratoPos > 255) {
        vc.autoVibratoPos -= 256;
    }
    const int pos = vc.autoVibratoPos;
    int value = 0;
    switch (ins.vibratoType) {
    case 0: value = -gFineSineTable[pos & 255]; break;
    case 1: value = pos > 127 ? 64 : -64; break;
    // This ramp climbs: position 64 gives 32 and 127 gives 64, then 128 jumps to -64 and it climbs
    // back towards 0. The next case is its mirror image, with -32 at position 64.
    case 2: value = -((128 - ((pos + 128) % 256)) >> 1); break;
    case 3: value = -((128 - ((384 - pos) % 256)) >> 1); break;
    default: break;
    }
    value *= ins.vibratoDepth;
    // Fades the vibrato in: with a sweep of 10 and a count of 5 it has half its depth. A sweep of
    // 0 means full depth at once, and the test also keeps the division from being by zero.
    if (ins.vibratoSweep) {
        value = value * vc.autoVibratoSweep / ins.vibratoSweep;
    }
    // A full swing of 64 moves the period by exactly vibratoDepth units.
    vc.periodDelta += value / 64;
    // Held at the sweep length so that the ratio above never exceeds 1.
    if (++vc.autoVibratoSweep > ins.vibratoSweep) {
        vc.autoVibratoSweep = ins.vibratoSweep;
    }
    vc.noteFlags |= kMusicFrequency;
}

// Adds values that live outside the channels but carry over from one row to the next. The fine
// tune is taken from every sample slot of every instrument, used or not.
bool CodecXM::addPassState(MusicPassState& state) const
{
    state.add(m_nGlobalVolumeSlideMemory, m_nLoopBreakRow);
    for (int i = 0; m_pInstruments && i < m_nNumInstruments; ++i) {
        for (const MusicSample& sample : m_pInstruments[i].samples) {
            state.add(sample.fineTune);
        }
    }
    return true;
}

// Plays the first tick of a row: for each column it picks the instrument, starts or retargets the
// note, applies processNote and then the effect. Once all columns are done it chooses the next
// position, unless a jump or break has already set one.
ZVON_RESULT CodecXM::updateNote(bool audible)
{
    // Speed 0, or a B jump past the last order on the row before: the song is over.
    if (m_nSpeed == 0 || m_nOrder >= m_nNumOrders) {
        m_bFinished = true;
        return ZVON_OK;
    }
    if (visitRow()) {
        return ZVON_OK;
    }
    if (m_nPCMPosition == 0) {
        m_nLoopBreakRow = 0;  // the first row since play
    }
    auto column = [&](int, const MusicNote& cell, MusicChannel& ch, MusicVirtualChannel* vc) {
        // Tone portamento needs a sounding voice to slide. On a dummy voice the row is treated as
        // an ordinary note start.
        const bool porta = (cell.effect == 3 || cell.effect == 5) && !vc->isDummy();
        const bool hasNote = cell.note >= 1 && cell.note <= 96;
        // Under portamento the instrument and note numbers are not taken over, so the lookup below
        // still finds the sample of the note that was playing.
        if (!porta) {
            if (cell.instrument) {
                ch.sampleIndex = uint8_t(cell.instrument - 1);
            }
            if (hasNote) {
                ch.note = uint8_t(cell.note - 1);
            }
        }
        MusicSample* sample = nullptr;
        MusicInstrument* instrument = instrumentOf(ch, &sample);
        if (!porta) {
            vc->sample = sample;
        }
        // Volume, period and pan as they stood before the row's note and volume column change
        // them; extendedRow is given this copy.
        const RowStart before{sample, vc->volume, vc->period, vc->pan};
        beginRow(ch, *vc, cell.effect, 7);
        if (hasNote) {
            if (!porta) {
                // The new voice replaces vc for the rest of the column, so the volume column and
                // the effect act on the note just started.
                vc = spawnNewChannel(ch, vc, sample);
            }
            // Under tone portamento the row's note is the target; the playing sample stays.
            const MusicSample& played = porta ? *vc->sample : *sample;
            // The sample shifts the written note: 49 with a relative note of 12 becomes 49 - 1 +
            // 12 = 60.
            const int realNote = cell.note - 1 + played.relativeNote;
            ch.realNote = uint8_t(realNote);
            ch.notePeriod = notePeriod(realNote, played.fineTune);
            if (!porta && cell.effect != 3 && cell.effect != 5) {
                vc->period = ch.notePeriod;
            }
            // A note outside the table is no note.
            vc->noteFlags = ch.notePeriod > 0 ? kMusicTrigger : 0;
        }
        vc->periodDelta = 0;
        vc->noteFlags |= kMusicFrequency | kMusicVolume;
        // Runs after the note, since the volume column's portamento needs the new notePeriod and
        // has to withdraw the trigger set above; and before the effects, so an effect that sets
        // the volume has the last word.
        processNote(cell, ch, *vc, instrument, *sample);

        const int x = cell.param >> 4;
        const int y = cell.param & 0x0F;
        switch (cell.effect) {
        case 1:
            remember(ch.portaUpMemory, cell.param);
            break;
        case 2:
            remember(ch.portaDownMemory, cell.param);
            break;
        // The parameter of effect 3 is the slide speed, while effect 5 slides at the remembered
        // speed and uses its parameter for the volume slide. In both cases a parameter of 0 keeps
        // the old value.
        case 3:
        case 5:
            if (cell.effect == 3 && cell.param) {
                ch.portaSpeed = cell.param;
            }
            if (cell.effect == 5 && cell.param) {
                ch.volumeSlideMemory = cell.param;
            }
            ch.portaTarget = ch.notePeriod;
            if (porta) {
                vc->noteFlags &= uint8_t(~kMusicTrigger);
            }
            vc->noteFlags &= uint8_t(~kMusicFrequency);
            break;
        case 4:
            rememberVibrato(ch, cell.param);
            vibrato(ch, *vc, 4, false);
            break;
        case 6:
            remember(ch.volumeSlideMemory, cell.param);
            vibrato(ch, *vc, 4, false);
            break;
        case 7:
            rememberTremolo(ch, cell.param);
            break;
        case 8: setPan(*vc, cell.param); break;
        case 9: {
            remember(ch.offsetMemory, cell.param);
            // The parameter counts in steps of 256, so 16 means an offset of 4096.
            const unsigned int offset = unsigned(ch.offsetMemory) * 256u;
            sampleOffset(*vc, offset);
            break;
        }
        case 10:
            remember(ch.volumeSlideMemory, cell.param);
            break;
        case 11:
            // An explicit jump cancels the start row left behind by a pattern loop.
            m_nLoopBreakRow = 0;
            patternJump(cell.param, false);
            break;
        case 12:
            vc->volume = cell.param;
            vc->noteFlags |= kMusicVolume;
            break;
        case 13:
            m_nLoopBreakRow = 0;
            // The parameter is read as two decimal digits: 0x32 means row 32, not 50.
            patternBreak(x * 10 + y, 64);
            break;
        case 14:
            extendedRow(x, y, ch, *vc, before, {.memories = true, .sampleFineTune = true, .restoresPan = true});
            if (x == 6 && y && ch.loopCount) {
                // The loop's jump back is also where the next pattern starts, unless a jump or
                // break says otherwise: the loop row outlives the loop.
                m_nLoopBreakRow = ch.loopRow;
            }
            break;
        case 15:
            setSpeedOrBPM(cell.param);
            break;
        case 16:
            m_nGlobalVolume = std::min<int>(cell.param, 64);
            vc->noteFlags |= kMusicVolume;
            break;
        case 17:
            remember(m_nGlobalVolumeSlideMemory, cell.param);
            break;
        case 21:
            // Comes after processNote, so the requested position replaces the step the envelope
            // has already made on this row.
            if (instrument && (instrument->volumeEnvelope.type & 1)) {
                setEnvelopePosition(vc->volumeEnvelope, instrument->volumeEnvelope, cell.param);
            }
            break;
        case 25:
            if (cell.param) {
                ch.panSlideMemory = cell.param;
                vc->noteFlags |= kMusicPan;
            }
            break;
        case 27:
            rememberRetrig(ch, cell.param);
            break;
        case 29:
            rememberTremor(ch, cell.param);
            tremor(ch, *vc);
            break;
        case 33:
            // Moves the period once, on the row, by at most 15 units. In linear mode 64 units are
            // a semitone.
            if (x == 1) {
                remember(ch.extraFineUpMemory, y);
                vc->period -= ch.extraFineUpMemory;
            } else if (x == 2) {
                remember(ch.extraFineDownMemory, y);
                vc->period += ch.extraFineDownMemory;
            }
            break;
        default: break;
        }
        instrumentVibrato(*vc, instrument);
    };
    forEachColumn(rowNotes(m_nOrder, m_nRow), audible, column);
    // A negative m_nNextRow means that no jump or break has claimed the next position.
    if (m_nNextRow < 0 && m_nRow + 1 >= rowsOfOrder(m_nOrder)) {
        m_nNextOrder = m_nOrder + 1 >= m_nNumOrders ? m_nRestartOrder : m_nOrder + 1;
        // The start row may come from a longer pattern: row 40 going into a pattern of 32 rows
        // becomes 31.
        m_nNextRow = std::min(m_nLoopBreakRow, rowsOfOrder(m_nNextOrder) - 1);
        m_nLoopBreakRow = 0;
    }
    return ZVON_OK;
}

// Handles the ticks after the row's first. For each column it advances envelopes and fade, then
// the volume column's slides, then the effect, and finally the instrument vibrato. Cells are read
// again from the same row, with the channel memories that updateNote filled.
ZVON_RESULT CodecXM::updateEffects()
{
    auto column = [&](int, const MusicNote& cell, MusicChannel& ch, MusicVirtualChannel* vc) {
        MusicSample* sample = nullptr;
        MusicInstrument* instrument = instrumentOf(ch, &sample);
        const MusicInstrument& ins = instrument ? *instrument : gDummyInstrument;
        beginTick(*vc);
        if ((ins.volumeEnvelope.type & 1) && !vc->volumeEnvelope.stopped) {
            processEnvelope(vc->volumeEnvelope, *vc, ins.volumeEnvelope, kMusicVolume);
        }
        if ((ins.panEnvelope.type & 1) && !vc->panEnvelope.stopped) {
            processEnvelope(vc->panEnvelope, *vc, ins.panEnvelope, kMusicPan);
        }
        if (vc->keyOff) {
            vc->fadeOutVolume = std::max(0, vc->fadeOutVolume - ins.fadeOut);
            vc->noteFlags |= kMusicVolume;
        }
        const int v = cell.volume;
        const int vy = v & 0x0F;
        // Values below 0x60 only set the volume, which happened on the row. The fine slides, the
        // vibrato speed and the pan setting also acted there, so they end in the default case.
        if (v >= 0x60) {
            switch (v >> 4) {
            case 6:
                vc->volume = std::max(0, vc->volume - vy);
                vc->noteFlags |= kMusicVolume;
                break;
            case 7:
                vc->volume = std::min(64, vc->volume + vy);
                vc->noteFlags |= kMusicVolume;
                break;
            case 0xB:
                ch.vibratoDepth = uint8_t(vy);
                vibrato(ch, *vc, 4);
                break;
            case 0xD:
                vc->pan -= vy;
                vc->noteFlags |= kMusicPan;
                break;
            case 0xE:
                vc->pan += vy;
                vc->noteFlags |= kMusicPan;
                break;
            case 0xF: portamento(ch, *vc); break;
            default: break;
            }
        }
        // Starts a delayed note once its tick comes. It uses the period updateNote worked out on
        // the row and runs processNote again, so that the sample's defaults and the volume byte
        // apply to the new voice.
        auto startDelayed = [&]() {
            MusicVirtualChannel* delayed = spawnNewChannel(ch, vc, sample);
            delayed->sample = sample;
            delayed->period = ch.notePeriod;
            delayed->noteFlags |= kMusicFrequency | kMusicTrigger;
            processNote(cell, ch, *delayed, instrument, *sample);
            return delayed;
        };
        const TickQuirks quirks{ch.portaUpMemory, ch.portaDownMemory, ch.volumeSlideMemory,
                                kMusicTrigger | kMusicVolume | kMusicFrequency};
        // Effects handled by the shared routine stop here; the switch covers what it leaves over.
        if (!tickSharedEffect(cell, ch, vc, quirks, startDelayed)) {
            switch (cell.effect) {
            case 0:
                // Each step's period comes from notePeriod with the playing sample's fine tune, so
                // the chord is right in both period modes. realNote already includes the sample's
                // relative note.
                arpeggio(*vc, cell.param, ch.realNote, (m_nSongFlags & kFlagLinear) != 0, true,
                         [&](int note) { return notePeriod(note, vc->sample->fineTune); });
                break;
            case 17:
                m_nGlobalVolume = slideUpOrDown(m_nGlobalVolume, m_nGlobalVolumeSlideMemory, 64);
                vc->noteFlags |= kMusicVolume;
                break;
            case 25:
                vc->pan = slideUpOrDown(vc->pan, ch.panSlideMemory, 255);
                vc->noteFlags |= kMusicPan;
                break;
            case 27:
                // An interval of 0 is ruled out before the modulo. With 3, the note restarts on
                // ticks 3, 6, 9 and so on.
                if (ch.retrigTicks && m_nTick % ch.retrigTicks == 0) {
                    vc->volume = retriggerVolume(vc->volume, ch.retrigVolume, true);
                    vc->noteFlags |= kMusicVolume | kMusicTrigger;
                }
                break;
            case 29: tremor(ch, *vc); break;
            default: break;
            }
        }
        instrumentVibrato(*vc, instrument);
    };
    forEachColumn(rowNotes(m_nOrder, m_nRow), true, column);
    return ZVON_OK;
}

} // namespace ZVON
