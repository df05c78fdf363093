// The tracker core's shared tables, stand-ins and the song skeleton: timing, play and stop,
// virtual channels and their voices, the per-tick update, rendering through the private graph,
// seeking, length and the music-channel volumes.
#include "music/MusicSong.h"

#include "ChannelPool.h"
#include "ChannelSoftware.h"
#include "CodecFileAccess.h"
#include "DSPSoundCard.h"
#include "File.h"
#include "Global.h"
#include "MemPool.h"
#include "OutputSoftware.h"
#include "PoolBytes.h"
#include "SoundCreator.h"
#include "SoundI.h"
#include "SystemI.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace ZVON {

// Runs a tracker song tick by tick and renders it through a graph of its own. readInternal() and
// seekForward() pull frames from that graph and supply update() as the step that starts a new
// tick; the first tick of a row goes to updateNote(), later ones to updateEffects(). The row
// helpers leave flags on virtual channels, which applyNote() turns into calls on their logical
// channels. finishOpen() builds graph, channels and voices before play() can start, and
// closeSong() takes them down. calculateLength() drives the same update() without rendering, so
// playing, seeking and measuring share one set of row and tick counters.
const uint8_t gSineTable[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212, 224, 235, 244, 250, 253,
                                255, 253, 250, 244, 235, 224, 212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

// round(64 x sin(2 pi i / 256)): a full period for the instruments' auto-vibrato.
const int8_t gFineSineTable[256] = {
0, 2, 3, 5, 6, 8, 9, 11, 12, 14, 16, 17, 19, 20, 22, 23,
24, 26, 27, 29, 30, 32, 33, 34, 36, 37, 38, 39, 41, 42, 43, 44,
45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 56, 57, 58, 59,
59, 60, 60, 61, 61, 62, 62, 62, 63, 63, 63, 64, 64, 64, 64, 64,
64, 64, 64, 64, 64, 64, 63, 63, 63, 62, 62, 62, 61, 61, 60, 60,
59, 59, 58, 57, 56, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46,
45, 44, 43, 42, 41, 39, 38, 37, 36, 34, 33, 32, 30, 29, 27, 26,
24, 23, 22, 20, 19, 17, 16, 14, 12, 11, 9, 8, 6, 5, 3, 2,
0, -2, -3, -5, -6, -8, -9, -11, -12, -14, -16, -17, -19, -20, -22, -23,
-24, -26, -27, -29, -30, -32, -33, -34, -36, -37, -38, -39, -41, -42, -43, -44,
-45, -46, -47, -48, -49, -50, -51, -52, -53, -54, -55, -56, -56, -57, -58, -59,
-59, -60, -60, -61, -61, -62, -62, -62, -63, -63, -63, -64, -64, -64, -64, -64,
-64, -64, -64, -64, -64, -64, -63, -63, -63, -62, -62, -62, -61, -61, -60, -60,
-59, -59, -58, -57, -56, -56, -55, -54, -53, -52, -51, -50, -49, -48, -47, -46,
-45, -44, -43, -42, -41, -39, -38, -37, -36, -34, -33, -32, -30, -29, -27, -26,
-24, -23, -22, -20, -19, -17, -16, -14, -12, -11, -9, -8, -6, -5, -3, -2};

// Eleven octaves of periods in quarter Amiga units (entry 60 is 856), then two zeros. Each entry
// is the one an octave below halved, except 88, 91, 92 and 100, one more than that rule.
const int gPeriodTable[134] = {
27392, 25856, 24384, 23040, 21696, 20480, 19328, 18240, 17216, 16256, 15360, 14496,
13696, 12928, 12192, 11520, 10848, 10240, 9664, 9120, 8608, 8128, 7680, 7248,
6848, 6464, 6096, 5760, 5424, 5120, 4832, 4560, 4304, 4064, 3840, 3624,
3424, 3232, 3048, 2880, 2712, 2560, 2416, 2280, 2152, 2032, 1920, 1812,
1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960, 906,
856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
107, 101, 95, 90, 85, 80, 75, 71, 67, 63, 60, 56,
53, 50, 47, 45, 42, 40, 37, 35, 33, 31, 30, 28,
26, 25, 23, 22, 21, 20, 18, 17, 16, 15, 15, 14,
0, 0};

// Middle-C rates for the sixteen fine-tune steps 0..7, -8..-1.
const unsigned int gFineTuneRates[16] = {8363, 8413, 8463, 8529, 8581, 8651, 8723, 8757,
                                         7895, 7941, 7985, 8046, 8107, 8169, 8232, 8280};

// Stands in wherever a virtual channel has no sample of its own, so that its sample pointer can be
// followed without a null check. It is one object shared by every song.
MusicSample gDummySample;

namespace {

// The dummy sample is set up from program start.
struct DummySetUp {
    DummySetUp()
    {
        gDummySample = MusicSample();
        gDummySample.defaultVolume = 255;
    }
};
// Has to be defined below gDummySample: objects of one source file are constructed in the order of
// their definitions, so the sample exists before this constructor writes to it.
const DummySetUp gDummySetUp;

// Ticks a length measurement may run before the song counts as endless (about 2^31 frames at
// the slowest tempo); pattern loops that re-arm each other would otherwise never finish.
constexpr uint64_t kMaxLengthFrames = 0x7FFFFFFFull;
// Rows a length measurement plays at most (every row of 256 orders sixteen times over).
constexpr int kMaxLengthRows = 256 * 256 * 16;

} // namespace

// Resets the note but leaves node, logical channel, index and song alone. play() sets the last two
// again right after, and its stop() has already taken the nodes out of the columns' lists.
void MusicVirtualChannel::clearState()
{
    inUse = false;
    voiceFlip = false;
    sample = &gDummySample;
    background = false;
    noteFlags = 0;
    period = 0;
    volume = 0;
    // The centre: panOf() subtracts 128, which gives 0.
    pan = 128;
    volumeDelta = 0;
    periodDelta = 0;
    startOffset = 0;
    volumeEnvelope = MusicEnvelopeState();
    panEnvelope = MusicEnvelopeState();
    pitchEnvelope = MusicEnvelopeState();
    fadeOutVolume = 1024;
    autoVibratoPos = 0;
    autoVibratoSweep = 0;
    keyOff = false;
}

// Goes by address, so a channel whose song pointer is not set yet counts as a real one.
bool MusicVirtualChannel::isDummy() const
{
    return song && this == &song->m_oDummyVirtualChannel;
}

// The dummy needs what finishOpen() gives the real virtual channels: a node that leads back to it,
// and the song pointer, without which isDummy() would answer false for it.
MusicSong::MusicSong()
{
    m_oDummyVirtualChannel.node.setData(&m_oDummyVirtualChannel);
    m_oDummyVirtualChannel.sample = &gDummySample;
    m_oDummyVirtualChannel.song = this;
}

// Returns the channel to the free ones unless it is the dummy or still sounds. The result is
// ZVON_OK either way, so a caller that has to know looks at inUse afterwards, as stop() does.
ZVON_RESULT MusicVirtualChannel::cleanUp()
{
    if (isDummy()) {
        return ZVON_OK;
    }
    bool playing = false;
    channel.isPlaying(&playing);
    if (playing) {
        return ZVON_OK;
    }
    noteFlags = 0;
    // The node leaves its column's list first; its data is then set again so that it still leads
    // back to this channel when it is next linked.
    node.removeNode();
    node.setData(this);
    inUse = false;
    return ZVON_OK;
}

// Puts a column back to its state before the first row. The list of notes at head is not touched,
// so the notes must have been taken off before, as play() does through stop().
void MusicChannel::clearState()
{
    // The volume is what setMusicChannelVolumeInternal() stored, not something the song's rows
    // set, so a restart or a backward seek has to keep it. play(true) is where it goes back to 1.
    const float keepVolume = volume;
    sampleIndex = 0;
    note = 0;
    notePeriod = 0;
    lastEffect = 0;
    pan = 128;
    offsetMemory = 0;
    defaultVolume = 64;
    portaTarget = 0;
    portaSpeed = 0;
    vibratoPos = 0;
    vibratoSpeed = 0;
    vibratoDepth = 0;
    tremoloPos = 0;
    tremoloSpeed = 0;
    tremoloDepth = 0;
    loopRow = 0;
    loopCount = 0;
    waveControl = 0;
    portaMemory = 0;
    volumeSlideMemory = 0;
    retrigVolume = 0;
    retrigTicks = 0;
    tremorCount = 0;
    tremorOn = 0;
    tremorOff = 0;
    arpeggioMemory = 0;
    realNote = 0;
    portaUpMemory = 0;
    portaDownMemory = 0;
    finePortaUpMemory = 0;
    finePortaDownMemory = 0;
    extraFineUpMemory = 0;
    extraFineDownMemory = 0;
    fineVolumeMemory = 0;
    panSlideMemory = 0;
    volume = keepVolume;
}

// Starts from the top but keeps the column volumes, since play() is told that this is not the
// opening. Without a song a start is an error, while stop, pause and volume simply do nothing.
ZVON_RESULT ChannelMusic::start()
{
    return m_pSong ? m_pSong->play(false) : ZVON_ERR_INTERNAL;
}

// Forwards to the codec's own update function if it has one. A paused group or a missing codec
// counts as nothing to do, not as a failure.
ZVON_RESULT ChannelMusic::updateStream()
{
    if (!m_pSong || m_pSong->m_oChannelGroup.getPaused() || !m_pSong->m_pCodec) {
        return ZVON_OK;
    }
    Codec* codec = m_pSong->m_pCodec;
    return codec->m_oDescription.update ? codec->m_oDescription.update(&codec->m_oState) : ZVON_OK;
}

ZVON_RESULT ChannelMusic::stop()
{
    return m_pSong ? m_pSong->stop() : ZVON_OK;
}

// The pause is kept in three places: the song's channel group, the logical channel of each
// column's current note, and this channel itself. Columns without a note are passed over.
ZVON_RESULT ChannelMusic::setPaused(bool paused)
{
    if (!m_pSong) {
        return ZVON_OK;
    }
    m_pSong->m_oChannelGroup.setPaused(paused, true);
    for (int i = 0; i < m_pSong->m_nNumChannels; ++i) {
        MusicChannel* channel = m_pSong->m_apChannels[i];
        if (MusicVirtualChannel* vc = channel ? channel->current() : nullptr) {
            vc->channel.setPaused(paused);
        }
    }
    return ChannelReal::setPaused(paused);
}

// Goes to the group and not to the notes, so the volumes that the song's effects work out stay as
// they are. play() sets the group back to 1.
ZVON_RESULT ChannelMusic::setVolume(float volume)
{
    return m_pSong ? m_pSong->m_oChannelGroup.setVolume(volume) : ZVON_OK;
}

// Steps 8 to 15 stand for -8 to -1, so 8 gives 7895. A step outside the table falls back to 8363,
// the same rate as step 0.
ZVON_RESULT MusicSong::fineTune2Hz(unsigned char fineTune, unsigned int* hz)
{
    if (!hz) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *hz = fineTune < 16 ? gFineTuneRates[fineTune] : 8363u;
    return ZVON_OK;
}

// Cuts by volume alone: the note keeps running and a later volume change can bring it back. The
// tick has to match exactly, so at speed 6 without a pattern delay a cut at tick 6 never happens,
// as the row's ticks are 0 to 5.
void MusicSong::noteCut(MusicVirtualChannel& vc, int tick) const
{
    if (m_nTick == tick) {
        vc.volume = 0;
        vc.noteFlags |= kMusicVolume;
    }
}

// One parameter serves two settings: 1 to 31 sets the ticks of a row, 32 and up the tempo. So 6
// gives six ticks a row and 125 gives 125 BPM. Zero changes nothing, which keeps a row from losing
// all its ticks.
void MusicSong::setSpeedOrBPM(int param)
{
    if (param > 31) {
        setBPM(param);
    } else if (param > 0) {
        m_nSpeed = param;
    }
}

// Only notes where to go; update() moves there at the first tick of the next row. With wrap, an
// order past the last becomes 0; without it the order is kept as given.
void MusicSong::patternJump(int order, bool wrap)
{
    m_nNextOrder = order < m_nNumOrders || !wrap ? order : 0;
    // Tells a patternBreak() later in the same row to keep this order and change only the row.
    m_bJumped = true;
    m_nNextRow = 0;
}

// A break to row 16 in order 3 leads to order 4, row 16. If a jump to order 7 came earlier in the
// same row, it leads to order 7, row 16. The other way round, the jump sets the row back to 0. A
// row the pattern does not have becomes 0.
void MusicSong::patternBreak(int row, int rows)
{
    m_nNextRow = row < rows ? row : 0;
    if (!m_bJumped) {
        m_nNextOrder = m_nOrder + 1;
    }
    // Past the last order the song goes on at order 0 here, whereas running off the end of a
    // pattern in update() leads to m_nRestartOrder.
    if (m_nNextOrder >= m_nNumOrders) {
        m_nNextOrder = 0;
    }
}

// With y = 0 the current row becomes the loop's start. Otherwise y counts the repeats: for y = 2
// the first arrival sets the count to 2 and goes back, the second lowers it to 1 and goes back,
// and the third reaches 0 and goes on, so the rows play three times.
void MusicSong::patternLoop(MusicChannel& channel, int y)
{
    if (y == 0) {
        channel.loopRow = m_nRow;
        return;
    }
    if (channel.loopCount) {
        --channel.loopCount;
    } else {
        channel.loopCount = y;
    }
    if (channel.loopCount) {
        // Only the row is set, so update() stays in the current order unless a jump or break has
        // named another.
        m_nNextRow = channel.loopRow;
        clearVisited(m_nOrder, channel.loopRow, m_nRow);
    }
}

// Clearing the pointer lets the function run again over the same samples without releasing a sound
// twice.
void MusicSong::releaseSampleSounds(MusicSample* samples, int count)
{
    for (int i = 0; i < count; ++i) {
        if (samples[i].sound) {
            samples[i].sound->release(true);
            samples[i].sound = nullptr;
        }
    }
}

// Works out the frames of a tick from tempo, master speed and output rate. At 125 BPM, master
// speed 1 and 48000 Hz there are 125 x 2 / 5 = 50 ticks a second, so 960 frames each.
ZVON_RESULT MusicSong::setBPM(int bpm)
{
    if (bpm < 1) {
        bpm = 1;
    }
    m_nBPM = bpm;
    const float divisor = float(bpm) * 2.0f / 5.0f * m_fMasterSpeed;
    // Near zero, as with a master speed of 0, the division has no usable result, so the tick
    // length stays what it was.
    if (divisor >= 0.01f) {
        // At least one frame a tick, so that rendering always moves on.
        m_nSamplesPerTick = std::max(1, int(float(m_nOutputRate) / divisor));
    }
    return ZVON_OK;
}

// Gives effects something to write to in a column where no note runs, so the answer is never null.
// The dummy's sample is set back each time, so that one assigned earlier does not carry over.
MusicVirtualChannel* MusicSong::currentOrDummy(MusicChannel& channel)
{
    if (MusicVirtualChannel* vc = channel.current()) {
        return vc;
    }
    m_oDummyVirtualChannel.sample = &gDummySample;
    return &m_oDummyVirtualChannel;
}

// Keeps a real channel and takes a new one only in place of the dummy. If none is free the dummy
// comes back, and the note is dropped without an error because playSound() ignores dummies.
MusicVirtualChannel* MusicSong::noteChannel(MusicChannel& channel, MusicVirtualChannel* vc, MusicSample* sample)
{
    if (!vc->isDummy()) {
        return vc;
    }
    MusicVirtualChannel* spawned = nullptr;
    return spawnNewVirtualChannel(&channel, sample, &spawned) == ZVON_OK ? spawned : vc;
}

// Makes an empty sound of the size the song states; fillSampleSound() copies the data in later and
// fits the end to it. If setting the loop fails, the new sound stays in sample.sound, where
// releaseSampleSounds() finds it.
ZVON_RESULT MusicSong::createSampleSound(Codec* codec, MusicSample& sample, ZVON_SOUND_FORMAT format, int channels,
                                         unsigned int frames, unsigned int frequency, ZVON_MODE loopMode)
{
    const bool loops = loopMode != ZVON_MODE_LOOP_OFF;
    ZVON_CODEC_WAVEFORMAT wf = {};
    wf.format = format;
    wf.channels = channels;
    wf.frequency = int(frequency);
    wf.lengthpcm = frames;
    wf.blockalign = unsigned(channels) * (format == ZVON_SOUND_FORMAT_PCM16 ? 2u : 1u);
    wf.lengthbytes = frames * wf.blockalign;
    wf.loopstart = loops ? sample.loopStart : 0;
    // The loop end is the last frame inside the loop, not the one after it: a start of 100 and a
    // length of 50 give 149.
    wf.loopend = loops ? sample.loopStart + sample.loopLength - 1 : frames - 1;
    wf.mode = loopMode;
    ZVON_RESULT r = SoundCreator::createSample(SoundCreator::fromSystem(codec->m_pSystem),
                                               ZVON_MODE_SOFTWARE | ZVON_MODE_2D | loopMode, wf, &sample.sound);
    if (r != ZVON_OK) {
        return r;
    }
    sample.sound->setDefaults(float(frequency), 1.0f, 0.0f, 128);
    if (loops) {
        r = sample.sound->setLoopPoints(sample.loopStart, ZVON_TIMEUNIT_PCM, sample.loopStart + sample.loopLength - 1,
                                        ZVON_TIMEUNIT_PCM);
    }
    return r;
}

// Limits a size stated in the file to what the file can hold, so that a damaged header does not
// lead to a huge allocation. In a file of 1000 bytes, 300 claimed at offset 900 give 100, and at
// offset 1000 they give 0.
unsigned int MusicSong::bytesPresent(Codec* codec, uint64_t offset, uint64_t claimed)
{
    unsigned int size = 0;
    // With no known length there is nothing to compare with; the claim is only held to 32 bits,
    // and the read itself shows how much there is.
    if (codecFile(codec)->getSize(&size) != ZVON_OK || size == File::kUnknownLength) {
        return unsigned(std::min<uint64_t>(claimed, 0xFFFFFFFFu));
    }
    return offset < size ? unsigned(std::min<uint64_t>(claimed, size - offset)) : 0u;
}

// On success the caller owns the block and frees it with ZVON_Memory_Free(); on failure the
// pointer is null. A request for 0 bytes still allocates one, so that null means only that memory
// ran out.
ZVON_RESULT MusicSong::readBlock(Codec* codec, unsigned int bytes, uint8_t** data, unsigned int* got)
{
    *got = 0;
    *data = static_cast<uint8_t*>(ZVON_Memory_Alloc(int(std::max(bytes, 1u))));
    if (!*data) {
        return ZVON_ERR_MEMORY;
    }
    const ZVON_RESULT r = codecFile(codec)->read(*data, 1, bytes, got);
    // The end of the file is no failure here: a cut-off song still plays what it has, and got
    // tells the caller how many bytes were read.
    if (r != ZVON_OK && r != ZVON_ERR_FILE_END) {
        ZVON_Memory_Free(*data);
        *data = nullptr;
        return r;
    }
    return ZVON_OK;
}

// Fits a sample to the data that was found. The sound's length is read again after endAtData(),
// since that call may change it.
void MusicSong::endSampleAtData(MusicSample& sample, unsigned int frames)
{
    SoundI* sound = sample.sound;
    sound->endAtData(sound->m_nLength, frames);
    // The song plays the sample's loop and offsets by these.
    if (sample.loopStart >= sound->m_nLength) {
        sample.loopStart = 0;
        sample.loopLength = sound->m_nLength;
    } else {
        // The check above guarantees that the start lies inside the sound, so the subtraction
        // cannot wrap. With 500 frames, a loop at 400 of length 200 is cut to 100.
        sample.loopLength = std::min(sample.loopLength, sound->m_nLength - sample.loopStart);
    }
}

// Copies the bytes that were read into the sample's sound. The sound must exist already, and bytes
// is the amount present, which may be less than the sound was made for.
ZVON_RESULT MusicSong::fillSampleSound(MusicSample& sample, const void* pcm, unsigned int bytes)
{
    void* p1 = nullptr;
    void* p2 = nullptr;
    unsigned int l1 = 0;
    unsigned int l2 = 0;
    const ZVON_RESULT r = sample.sound->lock(0, bytes, &p1, &p2, &l1, &l2);
    if (r != ZVON_OK) {
        return r;
    }
    const auto* from = static_cast<const uint8_t*>(pcm);
    std::memcpy(p1, from, std::min(l1, bytes));
    // The lock may hand out its range in two pieces; the second goes on where the first ended.
    if (p2 && l1 < bytes) {
        std::memcpy(p2, from + l1, std::min(l2, bytes - l1));
    }
    const ZVON_RESULT unlocked = sample.sound->unlock(p1, p2, l1, l2);
    unsigned int frames = 0;
    SoundI::getSamplesFromBytes(bytes, &frames, sample.sound->m_nChannels, sample.sound->m_eFormat);
    // The end is fitted even when unlocking failed; that failure is still what the caller gets.
    endSampleAtData(sample, frames);
    return unlocked;
}

// Takes the free virtual channel with the lowest index and links it into the column. Nothing that
// is in use is taken away for it: when all are busy the result is an error and out is left alone.
ZVON_RESULT MusicSong::spawnNewVirtualChannel(MusicChannel* channel, MusicSample*, MusicVirtualChannel** out)
{
    for (int i = 0; i < m_nNumVirtualChannels; ++i) {
        MusicVirtualChannel& vc = m_pVirtualChannels[i];
        if (vc.inUse) {
            continue;
        }
        vc.inUse = true;
        vc.node.removeNode();
        vc.node.setData(&vc);
        if (channel) {
            // Linked directly behind the head, in front of the column's older notes.
            vc.node.addAfter(&channel->head);
        }
        vc.volumeEnvelope = MusicEnvelopeState();
        // The neutral envelope state: volume 64 and pan 128, so that a note without envelopes is
        // not changed by them. The value field holds the level with 16 fraction bits.
        vc.volumeEnvelope.level = 64;
        vc.volumeEnvelope.value = 64 << 16;
        vc.panEnvelope = MusicEnvelopeState();
        vc.panEnvelope.level = 128;
        vc.panEnvelope.value = 128 << 16;
        vc.pitchEnvelope = MusicEnvelopeState();
        vc.background = false;
        vc.fadeOutVolume = 1024;
        if (out) {
            *out = &vc;
        }
        return ZVON_OK;
    }
    return ZVON_ERR_INTERNAL;
}

// Starts a sample on the virtual channel's next voice and leaves it paused. A null channel, the
// dummy or a graph without a channel pool means there is nothing to play, which is not an error.
ZVON_RESULT MusicSong::playSound(MusicSample* sample, MusicVirtualChannel* vc, bool)
{
    if (!vc || vc->isDummy() || !m_oGraph.channelPool()) {
        return ZVON_OK;
    }
    // Each virtual channel owns two voices, its index and that index plus the channel count. With
    // 32 channels, number 5 takes voices 5 and 37 in turn.
    const int voiceIndex = vc->index + (vc->voiceFlip ? m_nNumVirtualChannels : 0);
    ChannelReal* voice = nullptr;
    int got = 0;
    ZVON_RESULT r = m_oGraph.channelPool()->allocateChannel(&voice, voiceIndex, 1, &got);
    if (r != ZVON_OK) {
        return r;
    }
    // Flipped only once the voice has been obtained, so a failed allocation does not use up the
    // turn. From here on the flag names the voice of the next note, which is how
    // capturePassState() reads it.
    if (m_oGraph.voices()) {
        vc->voiceFlip = !vc->voiceFlip;
    }
    ChannelI& channel = vc->channel;
    if (channel.getVoiceCount() > 0) {
        // The old voice fades out on its own; the new note takes the other voice.
        channel.setVolume(0.0f);
        channel.detachVoices();
    }
    channel.attachVoice(0, voice);
    if (channel.getChannelGroup() != &m_oChannelGroup) {
        channel.joinGroup(&m_oChannelGroup);
    }
    if (!sample || !sample->sound) {
        // An empty sample slot plays nothing.
        channel.stopEx(0);
        return ZVON_OK;
    }
    r = channel.play(sample->sound, true, false);
    if (r != ZVON_OK) {
        channel.stopEx(0);
        return r;
    }
    // The offset holds for one start only. Without the reset the next note on this channel would
    // begin in the middle of its sample as well.
    if (vc->startOffset != 0) {
        channel.setPosition(vc->startOffset, ZVON_TIMEUNIT_PCM);
        vc->startOffset = 0;
    }
    // Left paused: the apply step sets the note's volume, pan and frequency first, so that no
    // frame sounds with the sample's defaults.
    return ZVON_OK;
}

// Maps 0..255 to the range around the centre, scaled by the separation. At a separation of 1, pan
// 0 gives -1, 128 gives 0 and 255 gives about 0.99.
float MusicSong::panOf(const MusicVirtualChannel& vc) const
{
    return float(vc.pan - 128) * m_fPanSeparation / 128.0f;
}

// The sum is held at 1 or more before the conversion, because a delta can outweigh the period: 10
// and -20 would otherwise ask for the frequency of period -10.
float MusicSong::frequencyOf(const MusicVirtualChannel& vc) const
{
    return float(period2HZ(std::max(1, vc.period + vc.periodDelta)));
}

// Lets the voices feed the graph's target unit directly. finishOpen() passes the unit named here
// to both the channel group and the voices.
ZVON_RESULT MusicSong::buildGraph(DSPI** voiceTarget)
{
    *voiceTarget = m_oGraph.targetUnit();
    return ZVON_OK;
}

// update() asks this to find the end of a pattern: with 64, row 63 is followed by row 0 of the
// next order.
int MusicSong::rowsOfOrder(int) const
{
    return 64;
}

// Carries out what the flags of the column's current note ask for, in a fixed order: start,
// volume, pan, frequency, release from pause, stop. Flags are not cleared here; beginRow() does
// that.
void MusicSong::applyNote(MusicChannel& channel)
{
    MusicVirtualChannel* vc = channel.current();
    if (!vc) {
        return;
    }
    // A sum of 0 means that no pitch is set. frequencyOf() would raise it to 1 and give a real but
    // senseless frequency, so the request is dropped.
    if (vc->period + vc->periodDelta == 0) {
        vc->noteFlags &= uint8_t(~kMusicFrequency);
    }
    const bool trigger = (vc->noteFlags & kMusicTrigger) != 0;
    if (trigger) {
        playSound(vc->sample, vc, false);
    }
    if (vc->noteFlags & kMusicVolume) {
        vc->channel.setVolume(std::clamp(volumeOf(*vc, channel), 0.0f, 1.0f));
    }
    if (vc->noteFlags & kMusicPan) {
        vc->channel.setPan(std::clamp(panOf(*vc), -1.0f, 1.0f));
    }
    if (vc->noteFlags & kMusicFrequency) {
        vc->channel.setFrequency(frequencyOf(*vc));
    }
    // After a failed start there may be no voice, and then there is nothing to release from pause.
    if (trigger && vc->channel.getVoiceCount() > 0) {
        vc->channel.setPaused(false);
        if (m_oGraph.voices()) {
            // Applies the graph edits queued by the start now, so that they do not wait for the
            // next mix.
            m_oGraph.graph()->flushRequests(true);
        }
    }
    // Comes last, so a note that is both started and stopped in one tick ends up silent.
    if (vc->noteFlags & kMusicStop) {
        vc->channel.stopEx(0);
        if (m_oGraph.graph()) {
            m_oGraph.graph()->flushRequests(true);
        }
        vc->startOffset = 0;
    }
}

// Marks the current row as played and answers whether it had been played before. Coming back to a
// marked row is how the end of a song is found: it sets m_bFinished, which update() acts on at the
// next row. Without the table, or at a position outside it, no end is found this way.
bool MusicSong::visitRow()
{
    if (!m_pVisitedRows || m_nOrder < 0 || m_nOrder >= m_nNumOrders || m_nRow < 0 || m_nRow >= kRowsPerOrder) {
        return false;
    }
    uint8_t& flag = m_pVisitedRows[size_t(m_nOrder) * kRowsPerOrder + size_t(m_nRow)];
    if (flag) {
        m_bFinished = true;
        return true;
    }
    flag = 1;
    return false;
}

// Both ends are included, since the row with the loop command is itself played again.
void MusicSong::clearVisited(int order, int fromRow, int toRow)
{
    if (order < 0 || order >= m_nNumOrders) {
        return;
    }
    // A pattern loop's rows play again without the song having come round.
    for (int row = std::max(0, fromRow); m_pVisitedRows && row <= toRow && row < kRowsPerOrder; ++row) {
        m_pVisitedRows[size_t(order) * kRowsPerOrder + size_t(row)] = 0;
    }
}

// Turns the null that rowNotes() gives for a missing pattern or row into an empty cell, so such a
// row plays as one without notes or effects.
const MusicNote& MusicSong::cellAt(const MusicNote* notes, int c)
{
    static const MusicNote kEmpty = {0, 0, 0, 0, 0};
    return notes ? notes[c] : kEmpty;
}

// Prepares a column for a new row: the flags start empty, so that only what this row asks for is
// applied.
void MusicSong::beginRow(MusicChannel& ch, MusicVirtualChannel& vc, uint8_t effect, uint8_t tremoloEffect)
{
    // A tremolo keeps its swing apart in volumeDelta. When the next row has another effect, the
    // swing becomes part of the volume: 40 with a delta of -8 goes on as 32. When the tremolo
    // continues, the delta is just cleared. The test needs the old lastEffect, so it comes before
    // the assignment.
    if (ch.lastEffect == tremoloEffect && effect != tremoloEffect) {
        vc.volume += vc.volumeDelta;
    }
    ch.lastEffect = effect;
    vc.volumeDelta = 0;
    vc.noteFlags = 0;
}

MusicSong::RowStart MusicSong::startRow(const MusicNote& cell, MusicChannel& ch, MusicVirtualChannel& vc,
                                        uint8_t tremoloEffect)
{
    // Instruments count from 1 and 0 means none given, in which case the column keeps its last
    // sample.
    if (cell.instrument) {
        ch.sampleIndex = uint8_t(cell.instrument - 1);
    }
    // Taken before beginRow(), which can change the volume. extendedRow() puts these values back
    // for its command 13.
    const RowStart start{sampleAt(ch.sampleIndex), vc.volume, vc.period, vc.pan};
    beginRow(ch, vc, cell.effect, tremoloEffect);
    return start;
}

// Carries out the commands that the formats share on a row's first tick: x chooses the command, y
// is its value, and quirks covers where the formats differ. False means that x is not handled
// here, so the caller can deal with it.
bool MusicSong::extendedRow(int x, int y, MusicChannel& ch, MusicVirtualChannel& vc, const RowStart& before,
                            const ExtendedQuirks& quirks)
{
    // The amount of a fine slide. With memories the column's stored value is used after remember()
    // has taken y into account; without them y counts as it is, and 0 moves nothing.
    auto fine = [&](uint8_t& memory) {
        if (!quirks.memories) {
            return y;
        }
        remember(memory, y);
        return int(memory);
    };
    switch (x) {
    // One step of y is four period units, so y = 3 lowers the period by 12. A smaller period is a
    // higher pitch.
    case 1: vc.period -= fine(ch.finePortaUpMemory) * 4; return true;
    case 2: vc.period += fine(ch.finePortaDownMemory) * 4; return true;
    case 4: ch.setVibratoWaveform(y); return true;
    // Either way the sample itself is changed, not just this note, so later notes with the same
    // sample keep the new tuning.
    case 5:
        if (quirks.sampleFineTune) {
            vc.sample->fineTune = y;
        } else {
            fineTune2Hz(uint8_t(y), &before.sample->middleCRate);
        }
        return true;
    case 6: patternLoop(ch, y); return true;
    case 7: ch.setTremoloWaveform(y); return true;
    // Spreads 0..15 over the pan range in steps of 16: 8 gives the centre, 128, and 15 gives 240.
    case 8: setPan(vc, y * 16); return true;
    case 10:
        // Volumes end at 64: 62 and a slide of 5 give 64, not 67.
        vc.volume = std::min(64, vc.volume + fine(ch.fineVolumeMemory));
        vc.noteFlags |= kMusicVolume;
        return true;
    case 11:
        vc.volume = std::max(0, vc.volume - fine(ch.fineVolumeMemory));
        vc.noteFlags |= kMusicVolume;
        return true;
    // Undoes what the row has set so far and clears the flags, so that the old note goes on
    // unchanged on this tick.
    case 13:
        vc.volume = before.volume;
        vc.period = before.period;
        if (quirks.restoresPan) {
            vc.pan = before.pan;
        }
        vc.noteFlags &= uint8_t(~(kMusicFrequency | kMusicVolume | kMusicPan | kMusicTrigger));
        return true;
    case 14: patternDelay(y); return true;
    default: return false;
    }
}

// Finds the first cell of a row, or null when the order, its pattern or the row does not exist.
// Cells lie row after row, one for each channel: with 4 channels, row 10 starts at cell 40.
const MusicNote* MusicSong::rowNotes(int order, int row) const
{
    if (order < 0 || order >= m_nNumOrders || !m_pPatterns) {
        return nullptr;
    }
    const int pattern = m_aOrderList[order];
    if (pattern >= m_nNumPatternsAllocated) {
        return nullptr;
    }
    const MusicPattern& p = m_pPatterns[pattern];
    if (!p.notes || row < 0 || row >= p.rows) {
        return nullptr;
    }
    return p.notes + size_t(row) * size_t(m_nNumChannels);
}

// Runs one tick: tick 0 reads a row, the others carry on its effects. A caller that renders passes
// true; calculateLength() passes false.
ZVON_RESULT MusicSong::update(bool audible)
{
    ++m_nTicksRun;
    m_bTickAudible = audible;
    bool skipRow = false;
    if (m_nTick == 0) {
        // Looked at only at a row's start, so the row in which the end was noticed is played out.
        // Under m_bContinueAfterEnd the song goes on instead.
        if (m_bFinished && !m_bContinueAfterEnd) {
            stop();
            skipRow = true;
        }
        if (!skipRow) {
            // A value of -1 means that no move is waiting. play() leaves 0 in both fields, so the
            // first tick takes order 0 and row 0.
            if (m_nNextOrder >= 0) {
                m_nOrder = m_nNextOrder;
                m_nNextOrder = -1;
            }
            if (m_nNextRow >= 0) {
                m_nRow = m_nNextRow;
                m_nNextRow = -1;
            }
            // Cleared before the row is read, since a jump only affects breaks in its own row.
            m_bJumped = false;
            m_nPatternDelayRows = 0;
            const ZVON_RESULT r = updateNote(audible);
            if (r != ZVON_OK) {
                return r;
            }
            // The delay lengthens this row instead of reading it again. At speed 6, two delay rows
            // add 12 ticks and the row lasts 18. The speed is read after updateNote(), so a change
            // in the same row already counts.
            m_nPatternDelayTicks = m_nPatternDelayRows * m_nSpeed;
            m_nPatternDelayRows = 0;
            // Still -1 when no jump, break or loop chose the next row; only then does the song
            // simply move one row on.
            if (m_nNextRow < 0) {
                m_nNextRow = m_nRow + 1;
                if (m_nNextRow >= rowsOfOrder(m_nOrder)) {
                    // After the last order the song goes on at its restart order.
                    m_nNextOrder = m_nOrder + 1 >= m_nNumOrders ? m_nRestartOrder : m_nOrder + 1;
                    m_nNextRow = 0;
                }
            }
        }
    } else if (audible || effectsWhenSilent()) {
        const ZVON_RESULT r = updateEffects();
        if (r != ZVON_OK) {
            return r;
        }
    }
    ++m_nTick;
    if (m_nTick >= m_nSpeed + m_nPatternDelayTicks) {
        m_nTick = 0;
        m_nPatternDelayTicks = 0;
    }
    // Counts the whole tick at once, before any of it is rendered; m_nSamplesLeftInTick tells how
    // much of it is still to come. A tempo set in this tick already decides its length.
    m_nPCMPosition += unsigned(m_nSamplesPerTick);
    return ZVON_OK;
}

// Ends the song and frees every note linked to a column. It also marks the song as finished, so a
// caller that wants to go on has to restore the flags, as setPositionInternal() does.
ZVON_RESULT MusicSong::stop()
{
    m_bPlaying = false;
    m_bFinished = true;
    for (int i = 0; i < m_nNumChannels; ++i) {
        MusicChannel* channel = m_apChannels[i];
        // Always takes the first entry, so each round must unlink one or the loop would not end.
        // That is why a channel kept by cleanUp() is unlinked by hand below.
        while (channel && !channel->head.isEmpty()) {
            auto* vc = static_cast<MusicVirtualChannel*>(channel->head.getNext()->getData());
            if (vc->channel.getVoiceCount() > 0) {
                vc->channel.stopEx(0);
            }
            vc->channel.detachVoices();
            vc->cleanUp();
            if (vc->inUse) {
                // cleanUp keeps a sounding channel; with its voices gone it cannot sound.
                vc->node.removeNode();
                vc->inUse = false;
            }
        }
    }
    return ZVON_OK;
}

// Puts the whole song back to its first row and starts it. fromOpen marks the first start, which
// also resets the mix tick and the column volumes; later restarts keep both.
ZVON_RESULT MusicSong::play(bool fromOpen)
{
    ZVON_RESULT r = stop();
    if (r != ZVON_OK) {
        return r;
    }
    m_nGlobalVolume = m_nDefaultGlobalVolume;
    m_nSpeed = m_nDefaultSpeed;
    if (fromOpen) {
        m_nMixTick = 1;
    }
    m_nRow = m_nOrder = m_nNextRow = m_nNextOrder = 0;
    // With no frames left over, the next read begins by running a tick.
    m_nSamplesLeftInTick = 0;
    m_nTick = 0;
    m_nPatternDelayTicks = 0;
    m_nPatternDelayRows = 0;
    m_nPCMPosition = 0;
    m_nFrameBase = 0;
    m_bFinished = false;
    if (m_bGroupReady) {
        m_oChannelGroup.setVolume(1.0f);
        m_oChannelGroup.setPaused(false, true);
    }
    if (m_pVisitedRows) {
        // Marks from an earlier run, such as the length measurement, would end the song at its
        // first row. The size has to match the allocation in finishOpen(), hence at least one
        // order.
        std::memset(m_pVisitedRows, 0, size_t(std::max(m_nNumOrders, 1)) * kRowsPerOrder);
    }
    // Also works out the tick length, so it needs m_nOutputRate to be set.
    setBPM(m_nDefaultBPM);
    for (int i = 0; i < m_nNumChannels; ++i) {
        MusicChannel* channel = m_apChannels[i];
        if (!channel) {
            continue;
        }
        channel->clearState();
        channel->defaultVolume = m_aDefaultVolume[i];
        channel->pan = m_aDefaultPan[i];
        if (fromOpen) {
            channel->volume = 1.0f;
        }
    }
    for (int i = 0; i < m_nNumVirtualChannels; ++i) {
        MusicVirtualChannel& vc = m_pVirtualChannels[i];
        vc.clearState();
        vc.index = i;
        vc.song = this;
    }
    m_bPlaying = true;
    // Comes last, so that the hook finds the reset done and can build on it.
    onPlay();
    return ZVON_OK;
}

// Fills a buffer with the song's sound, running ticks as the frames are needed. Only whole frames
// are rendered: with 4 bytes a frame, 4096 bytes make 1024 frames.
ZVON_RESULT MusicSong::readInternal(void* buffer, unsigned int bytes, unsigned int* bytesRead)
{
    if (!m_pWaveFormat || m_pWaveFormat->blockalign == 0) {
        return ZVON_ERR_INTERNAL;
    }
    const unsigned int frameBytes = m_pWaveFormat->blockalign;
    const unsigned int frames = bytes / frameBytes;
    auto* out = static_cast<unsigned char*>(buffer);
    // A song that has played to its end (the tick that stopped it plays out as silence) has
    // reached the end of the data, also when its length was never measured: a stream would
    // otherwise read silence for ever.
    const auto ended = [&](unsigned int done) {
        if (bytesRead) {
            *bytesRead = done * frameBytes;
        }
        return ZVON_ERR_FILE_END;
    };
    if (!m_bPlaying && m_bFinished && m_nSamplesLeftInTick <= 0) {
        return ended(0);
    }
    // A song that has stopped still plays out the rest of its last tick, which is why frames left
    // over are enough to go on.
    if ((m_bPlaying || m_nSamplesLeftInTick > 0) && m_fMasterSpeed != 0.0f) {
        // The function passed in starts the next tick and gets the number of frames done so far.
        // If the song has stopped by then, the read ends with just those frames reported.
        const ZVON_RESULT r = m_oGraph.pull(m_pSystem, out, frames, *m_pWaveFormat, false, m_nSamplesLeftInTick,
                                            m_nMixTick, [&](unsigned int done) {
                                                if (!m_bPlaying) {
                                                    return ended(done);
                                                }
                                                const ZVON_RESULT u = update(true);
                                                // The frame count is set only after a tick that
                                                // worked; a failed one ends the read with its error.
                                                if (u == ZVON_OK) {
                                                    m_nSamplesLeftInTick = m_nSamplesPerTick;
                                                }
                                                return u;
                                            });
        if (r != ZVON_OK) {
            return r;
        }
    }
    if (bytesRead) {
        *bytesRead = bytes;
    }
    return ZVON_OK;
}

// Moves to an order or to a frame. For an order the song restarts and goes straight to its first
// row, so speed, tempo and volumes are the defaults and not what the earlier orders would have
// set.
ZVON_RESULT MusicSong::setPositionInternal(unsigned int position, ZVON_TIMEUNIT unit)
{
    if (unit == ZVON_TIMEUNIT_MODORDER) {
        play(false);
        // The current order is set along with the pending one, so that a position asked for before
        // the next tick is already the new one.
        m_nOrder = m_nNextOrder = int(std::min<unsigned int>(position, kMaxOrders - 1));
        return ZVON_OK;
    }
    if (unit != ZVON_TIMEUNIT_PCM) {
        return ZVON_ERR_FORMAT;
    }
    const unsigned int at = currentFrame();
    if (position == at) {
        return ZVON_OK;
    }
    bool restarted = false;
    // The song can only run forward. From frame 10000 back to 4000 it restarts and runs 4000
    // frames.
    if (position < at) {
        play(false);
        restarted = true;
    }
    const ZVON_RESULT r = seekForward(position - currentFrame());
    if (r != ZVON_OK) {
        return r;
    }
    // Notes left sounding by the run from the start are stopped. stop() also ends the song, so
    // both flags are saved and put back.
    if (restarted) {
        const bool playing = m_bPlaying;
        const bool finished = m_bFinished;
        stop();
        m_bPlaying = playing;
        m_bFinished = finished;
    }
    return ZVON_OK;
}

namespace {

// Bytes of the block a seek renders into at a time (on the stack: a seek needs no memory).
constexpr unsigned int kSeekBlockBytes = 8192;
// What a seek's tick step answers to stop a render at the row where it skips passes (told apart
// from a failure by the skip it records).
constexpr ZVON_RESULT kSeekSkipped = ZVON_ERR_NOT_READY;

} // namespace

// Moves the song on by a number of frames. At a master speed of 0 time stands still, so there is
// nothing to run and the call succeeds without moving.
ZVON_RESULT MusicSong::seekForward(unsigned int frames)
{
    if (frames == 0 || !m_pWaveFormat || m_pWaveFormat->blockalign == 0 || m_fMasterSpeed == 0.0f) {
        return ZVON_OK;
    }
    // The seek is a read whose frames go nowhere: every tick runs and every voice is mixed, so
    // that the song, its voices and what follows are those of playing to the target (the same
    // read, going round at the end under a loop as the stream does).
    if (m_pWaveFormat->blockalign > kSeekBlockBytes) {
        return ZVON_ERR_FORMAT;
    }
    alignas(16) unsigned char scratch[kSeekBlockBytes];
    // Frames of 4 bytes give blocks of 2048.
    const unsigned int blockFrames = kSeekBlockBytes / m_pWaveFormat->blockalign;
    const bool loops = m_pCodec && (m_pCodec->m_nMode & (ZVON_MODE_LOOP_NORMAL | ZVON_MODE_LOOP_BIDI));
    // Whole passes are skipped only where that is exact. The invariant: what the song plays from a
    // row's start is a function of its whole state there (sequencer, speed, tempo, global volume,
    // pattern delay, pending jump, visited rows, loop counters, every column's, note's and the
    // format's own state, the sample tunings effects rewrite, the shared random generator, and the
    // mix: each voice's sample, position, speed, loop and levels, each unit's memory, the order
    // the units sum their inputs in). So when two such moments P0 < P1 hold the same state, what
    // follows P1 is what followed P0, again and again: whole passes of P1 - P0 frames are skipped
    // and only what is left runs. Every row's start is compared with one earlier row's start that
    // moves on at powers of two (a cycle of any length is found after at most about two of its
    // passes); a song whose state never comes back (a speed or tempo change that stays, a note
    // that sounds on through every pass, the generator drawn from, units whose memory cannot be
    // put in bytes) is played through to the target, slow and exact.
    MusicPassState anchor;
    MusicPassState now;
    bool anchored = false;
    bool comparable = m_oGraph.voices() != nullptr && m_pVoiceRoles;
    uint64_t anchorAt = 0;    // frames of the seek run before the anchor
    uint64_t checks = 0;      // moments compared since the anchor
    uint64_t nextAnchor = 1;  // moments after which the anchor moves on
    uint64_t run = 0;         // frames of the seek run so far
    uint64_t rounds = 0;      // times the seek went round the song's end
    uint64_t roundsAtAnchor = 0;
    unsigned int left = frames;
    while (left > 0) {
        const unsigned int chunk = std::min(left, blockFrames);
        unsigned int rendered = chunk;
        uint64_t skipped = 0;
        bool ended = false;
        const ZVON_RESULT r = m_oGraph.pull(
            m_pSystem, scratch, chunk, *m_pWaveFormat, false, m_nSamplesLeftInTick, m_nMixTick,
            [&](unsigned int done) {
                if (!m_bPlaying) {
                    // Only the frames before the end count as run; the rest of the chunk is dealt
                    // with after the render.
                    rendered = done;
                    ended = true;
                    return ZVON_ERR_FILE_END;
                }
                PassCapture captured = PassCapture::kNotNow;
                // Compared at tick 0 only, when a row is about to be read. An answer of kNotNow
                // leaves comparable set, so the next row tries again; kNever ends the comparing
                // for this seek.
                if (comparable && m_nTick == 0) {
                    now.clear();
                    captured = capturePassState(now);
                    comparable = captured != PassCapture::kNever;
                }
                if (captured == PassCapture::kCaptured) {
                    const uint64_t here = run + done;
                    if (anchored && now.sameAs(anchor)) {
                        const uint64_t period = here - anchorAt;
                        const uint64_t rest = left - done;
                        // As many whole passes as fit into what is left: with 10000 frames to go
                        // and a pass of 3000, 9000 are skipped and 1000 are run. If not even one
                        // fits, the tick runs as usual.
                        skipped = period ? rest / period * period : 0;
                        comparable = false;  // once is enough: what is left is less than a pass
                        if (skipped) {
                            rendered = done;
                            return kSeekSkipped;
                        }
                    } else if (!anchored || ++checks >= nextAnchor) {
                        // The anchor moves on after 1, 2, 4, 8 and so on comparisons, so it soon
                        // lies behind any lead-in and stays long enough for a long cycle to come
                        // round.
                        nextAnchor = anchored ? nextAnchor * 2 : 1;
                        // Swapping hands the new bytes to the anchor and keeps the old block for
                        // the next capture, so nothing is copied.
                        anchor.swap(now);
                        anchored = true;
                        anchorAt = here;
                        roundsAtAnchor = rounds;
                        checks = 0;
                    }
                }
                const ZVON_RESULT u = update(true);
                if (u == ZVON_OK) {
                    m_nSamplesLeftInTick = m_nSamplesPerTick;
                }
                return u;
            });
        // The end of the song and a skip also stop the render with a code other than ZVON_OK;
        // anything else is a real failure.
        if (r != ZVON_OK && !ended && !skipped) {
            return r;
        }
        left -= rendered;
        run += rendered;
        if (skipped) {
            // Cannot go below zero: the skipped frames were worked out from what was left after
            // the rendered ones.
            left -= unsigned(skipped);
            run += skipped;
            if (roundsAtAnchor != rounds) {
                // Each pass skipped went round the song's end as the one measured did: the place
                // in the song is the one reached, the passes gone round grow.
                m_nFrameBase += unsigned(skipped);
            } else {
                m_nPCMPosition += unsigned(skipped);
            }
            // The render was stopped before the row's tick ran, so the next one begins at the same
            // row start. With comparable now false it runs that tick.
            continue;
        }
        if (ended && !loops) {
            // A song that has ended plays nothing more: the target is reached at once.
            m_nFrameBase += left;
            left = 0;
        } else if (ended) {
            // Round to the start, as the stream does at the end of a looping song, counting on.
            const unsigned int end = currentFrame();
            play(false);
            m_nFrameBase = end;
            ++rounds;
            if (m_nSamplesLeftInTick <= 0 && !m_bPlaying) {
                break;  // a song with nothing to play
            }
        }
    }
    return ZVON_OK;
}

// Writes the song's state at a row's start into state, so that equal bytes mean equal sound from
// there on. kNever says that this song cannot be compared, kNotNow that only this moment cannot.
MusicSong::PassCapture MusicSong::capturePassState(MusicPassState& state) const
{
    ChannelSoftware* voices = m_oGraph.voices();
    const int voiceCount = m_oGraph.voiceCount();
    if (!m_pVoiceRoles || !voices || voiceCount != 2 * m_nNumVirtualChannels) {
        return PassCapture::kNever;
    }
    // A note's two voices take turns: the one that played its last note and the one its next takes
    // have places of their own, whichever voice each is.
    for (int i = 0; i < m_nNumVirtualChannels; ++i) {
        // With 32 channels, channel 3 unflipped has voice 3 next and voice 35 last. The last one
        // gets place 6 and the next one place 7; after a flip the voices change places but the
        // places keep their meaning.
        const int next = m_pVirtualChannels[i].voiceFlip ? i + m_nNumVirtualChannels : i;
        const int last = next == i ? i + m_nNumVirtualChannels : i;
        m_pVoiceRoles[last] = {2 * i, false};
        m_pVoiceRoles[next] = {2 * i + 1, false};
        m_pVoicesByPlace[2 * i] = last;
        m_pVoicesByPlace[2 * i + 1] = next;
    }
    // m_nPCMPosition and m_nFrameBase are not part of the state: they grow with every pass, and
    // with them no two moments would ever be equal.
    state.add(m_nTick, m_nSpeed, m_nBPM, m_nSamplesPerTick, m_nSamplesLeftInTick, m_nRow, m_nOrder,
              m_nPatternDelayTicks, m_nPatternDelayRows, m_nNextRow, m_nNextOrder, m_bJumped, m_nGlobalVolume,
              m_bPlaying, m_bFinished, m_fMasterSpeed, m_fPanSeparation);
    state.add(gGlobal ? gGlobal->m_nRandomSeed.load() : 0u);
    if (m_pVisitedRows) {
        state.append(m_pVisitedRows, size_t(std::max(m_nNumOrders, 1)) * kRowsPerOrder);
    }
    for (int c = 0; c < m_nNumChannels; ++c) {
        const MusicChannel& ch = *m_apChannels[c];
        // The list links are compared as addresses. That works because columns and virtual
        // channels stay where they are while the song is open.
        state.add(ch.head.getNext(), ch.head.getPrev(), ch.sampleIndex, ch.note, ch.notePeriod, ch.lastEffect, ch.pan,
                  ch.offsetMemory, ch.defaultVolume, ch.volume, ch.portaTarget, ch.portaSpeed, ch.vibratoPos,
                  ch.vibratoSpeed, ch.vibratoDepth, ch.tremoloPos, ch.tremoloSpeed, ch.tremoloDepth, ch.loopRow,
                  ch.loopCount, ch.waveControl, ch.portaMemory, ch.volumeSlideMemory, ch.retrigVolume,
                  ch.retrigTicks, ch.tremorCount, ch.tremorOn, ch.tremorOff, ch.arpeggioMemory, ch.realNote,
                  ch.portaUpMemory, ch.portaDownMemory, ch.finePortaUpMemory, ch.finePortaDownMemory,
                  ch.extraFineUpMemory, ch.extraFineDownMemory, ch.fineVolumeMemory, ch.panSlideMemory);
    }
    auto addNote = [&](const MusicVirtualChannel& vc) {
        auto addEnvelope = [&](const MusicEnvelopeState& e) {
            state.add(e.tick, e.point, e.value, e.level, e.delta, e.stopped);
        };
        state.add(vc.node.getNext(), vc.node.getPrev(), vc.inUse, vc.sample, vc.background,
                  vc.noteFlags, vc.period, vc.volume, vc.pan, vc.volumeDelta, vc.periodDelta, vc.startOffset,
                  vc.fadeOutVolume, vc.autoVibratoPos, vc.autoVibratoSweep, vc.keyOff);
        addEnvelope(vc.volumeEnvelope);
        addEnvelope(vc.panEnvelope);
        addEnvelope(vc.pitchEnvelope);
        const int count = vc.channel.getVoiceCount();
        // The count goes before the voices, so that lists of different lengths cannot produce the
        // same bytes.
        state.add(count);
        for (int v = 0; v < count; ++v) {
            const ChannelReal* voice = vc.channel.getVoice(v);
            // The voice's position in the graph's array. No voice, or one from elsewhere, is
            // written as -1.
            const auto index = voice ? static_cast<const ChannelSoftware*>(voice) - voices : -1;
            if (index < 0 || index >= voiceCount) {
                state.add(-1);
                continue;
            }
            // The place is written and not the index, so two passes that differ only in which
            // voice of the pair had its turn still compare equal.
            state.add(m_pVoiceRoles[index].place);
            m_pVoiceRoles[index].held = true;
        }
        if (vc.inUse) {
            // What the logical channel keeps and gives its voice again (the volume when its group's
            // changes, the pause, the frequency and pan as set).
            float volume = 0.0f;
            float frequency = 0.0f;
            float pan = 0.0f;
            bool paused = false;
            vc.channel.getVolume(&volume);
            vc.channel.getFrequency(&frequency);
            vc.channel.getPan(&pan);
            vc.channel.getPaused(&paused);
            state.add(volume, frequency, pan, paused, vc.channel.getFlags(), vc.channel.getChannelGroup());
        }
    };
    for (int i = 0; i < m_nNumVirtualChannels; ++i) {
        addNote(m_pVirtualChannels[i]);
    }
    addNote(m_oDummyVirtualChannel);
    // Effects retune samples as they play (MOD's and S3M's fine-tune, XM's on the dummy too).
    for (int i = 0; m_pSamples && i < m_nSampleSlots; ++i) {
        state.add(m_pSamples[i].middleCRate, m_pSamples[i].fineTune);
    }
    state.add(gDummySample.middleCRate, gDummySample.fineTune);
    state.add(m_oChannelGroup.getPaused(), m_oChannelGroup.getVolume());
    // Adds the state that the format keeps for itself; if it cannot, no comparison would be exact.
    if (!addPassState(state)) {
        return PassCapture::kNever;
    }
    // Edits queued for the graph are applied by the next mix: the moment after it compares.
    if (m_oGraph.graph() && m_oGraph.graph()->getPendingRequests() != 0) {
        return PassCapture::kNotNow;
    }
    // Has to come after the notes, since it relies on the places and held marks filled in above.
    return m_oGraph.addMixState(state, m_pVoiceRoles, m_pVoicesByPlace) ? PassCapture::kCaptured
                                                                        : PassCapture::kNever;
}

// Measures the song by running its ticks without sound until a row comes round again or a limit is
// reached. It leaves the song stopped with its counters used, so finishOpen() calls play()
// afterwards.
ZVON_RESULT MusicSong::calculateLength()
{
    uint64_t length = 0;
    int rows = 0;
    play(false);
    while (!m_bFinished && length < kMaxLengthFrames && rows < kMaxLengthRows) {
        // Counts rows, not ticks: a row is added when its first tick is due.
        rows += m_nTick == 0 ? 1 : 0;
        const ZVON_RESULT r = update(false);
        if (r != ZVON_OK) {
            return r;
        }
        // Added after the tick, since the tick itself may have changed the tempo.
        length += unsigned(m_nSamplesPerTick);
    }
    stop();
    if (m_pWaveFormat) {
        m_pWaveFormat->lengthpcm = unsigned(std::min<uint64_t>(length, kMaxLengthFrames));
    }
    return ZVON_OK;
}

// Answers in orders, patterns or rows, the rows being those of the current order. For other units
// out keeps the value it had.
ZVON_RESULT MusicSong::getLengthInternal(unsigned int* out, ZVON_TIMEUNIT unit) const
{
    if (!out) {
        return ZVON_ERR_INVALID_PARAM;
    }
    switch (unit) {
    case ZVON_TIMEUNIT_MODORDER: *out = unsigned(m_nNumOrders); break;
    case ZVON_TIMEUNIT_MODPATTERN: *out = unsigned(m_nNumPatterns); break;
    case ZVON_TIMEUNIT_MODROW: *out = unsigned(rowsOfOrder(m_nOrder)); break;
    default: break;
    }
    return ZVON_OK;
}

ZVON_RESULT MusicSong::getPositionInternal(unsigned int* out, ZVON_TIMEUNIT unit) const
{
    if (!out) {
        return ZVON_ERR_INVALID_PARAM;
    }
    switch (unit) {
    case ZVON_TIMEUNIT_MODORDER: *out = unsigned(m_nOrder); break;
    // The order can lie outside the list, as a jump without wrap keeps it as given; pattern 0 is
    // reported then.
    case ZVON_TIMEUNIT_MODPATTERN: *out = m_nOrder >= 0 && m_nOrder < kMaxOrders ? m_aOrderList[m_nOrder] : 0u; break;
    case ZVON_TIMEUNIT_MODROW: *out = unsigned(m_nRow); break;
    case ZVON_TIMEUNIT_PCM: *out = songFrame(); break;
    default: break;
    }
    return ZVON_OK;
}

// The range test is written so that a NaN fails it as well. The value is only stored here; no
// voice is touched.
ZVON_RESULT MusicSong::setMusicChannelVolumeInternal(int channel, float volume)
{
    if (channel < 0 || channel >= m_nNumChannels || !(volume >= 0.0f && volume <= 1.0f) || !m_apChannels[channel]) {
        return ZVON_ERR_INVALID_PARAM;
    }
    m_apChannels[channel]->volume = volume;
    return ZVON_OK;
}

ZVON_RESULT MusicSong::getMusicChannelVolumeInternal(int channel, float* volume) const
{
    if (channel < 0 || channel >= m_nNumChannels || !volume || !m_apChannels[channel]) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *volume = m_apChannels[channel]->volume;
    return ZVON_OK;
}

// Hands out the song's single channel object, tied to this song. It is part of the song, so the
// caller must not free it or use it after the song is closed.
ZVON_RESULT MusicSong::getHardwareMusicChannel(ChannelReal** out)
{
    if (!out) {
        return ZVON_ERR_INVALID_PARAM;
    }
    m_oHardwareChannel.setFlags(ChannelReal::kFlagAllocated);
    m_oHardwareChannel.m_pSong = this;
    *out = &m_oHardwareChannel;
    return ZVON_OK;
}

ZVON_RESULT MusicSong::checkSignature(Codec* codec, ZVON_SOUND_TYPE type, unsigned int offset,
                                      const char* signature, unsigned int bytes)
{
    File* file = codecFile(codec);
    if (!file || file->getFlags() == 0) {
        return ZVON_ERR_FORMAT;
    }
    // Recorded before the comparison, so it is set even when the signature turns out not to match.
    codec->m_eRecordedType = type;
    char found[32];
    // The buffer on the stack limits signatures to 32 bytes; a longer one is a mistake in the
    // calling code, not in the file.
    if (bytes > sizeof(found)) {
        return ZVON_ERR_INTERNAL;
    }
    ZVON_RESULT r = codecReadAt(codec, offset, found, bytes);
    if (r != ZVON_OK) {
        return r;
    }
    return std::memcmp(found, signature, bytes) == 0 ? ZVON_OK : ZVON_ERR_FORMAT;
}

ZVON_RESULT MusicSong::closeCallback(ZVON_CODEC_STATE* state)
{
    MusicSong* song = fromState(state);
    if (!song) {
        return ZVON_OK;  // never opened
    }
    // Voices stop before the samples they play go.
    song->stop();
    song->releaseSamples();
    song->closeSong();
    // The destructor is called by hand and the memory is not freed here. Clearing plugindata
    // afterwards keeps later callbacks from reaching the destroyed song.
    song->~MusicSong();
    state->plugindata = nullptr;
    state->waveformat = nullptr;
    return ZVON_OK;
}

// Like the callbacks below, finds the song through the codec state and passes the call on; a state
// without a song gives an error.
ZVON_RESULT MusicSong::readCallback(ZVON_CODEC_STATE* state, void* buffer, unsigned int bytes, unsigned int* bytesRead)
{
    MusicSong* song = fromState(state);
    return song ? song->readInternal(buffer, bytes, bytesRead) : ZVON_ERR_INTERNAL;
}

ZVON_RESULT MusicSong::setPositionCallback(ZVON_CODEC_STATE* state, int, unsigned int position, ZVON_TIMEUNIT unit)
{
    MusicSong* song = fromState(state);
    return song ? song->setPositionInternal(position, unit) : ZVON_ERR_INTERNAL;
}

ZVON_RESULT MusicSong::getLengthCallback(ZVON_CODEC_STATE* state, unsigned int* length, ZVON_TIMEUNIT unit)
{
    MusicSong* song = fromState(state);
    return song ? song->getLengthInternal(length, unit) : ZVON_ERR_INTERNAL;
}

ZVON_RESULT MusicSong::getPositionCallback(ZVON_CODEC_STATE* state, unsigned int* position, ZVON_TIMEUNIT unit)
{
    MusicSong* song = fromState(state);
    return song ? song->getPositionInternal(position, unit) : ZVON_ERR_INTERNAL;
}

ZVON_RESULT MusicSong::getMusicNumChannelsCallback(ZVON_CODEC_STATE* state, int* channels)
{
    MusicSong* song = fromState(state);
    if (!song || !channels) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *channels = song->m_nNumChannels;
    return ZVON_OK;
}

ZVON_RESULT MusicSong::setMusicChannelVolumeCallback(ZVON_CODEC_STATE* state, int channel, float volume)
{
    MusicSong* song = fromState(state);
    return song ? song->setMusicChannelVolumeInternal(channel, volume) : ZVON_ERR_INVALID_PARAM;
}

ZVON_RESULT MusicSong::getMusicChannelVolumeCallback(ZVON_CODEC_STATE* state, int channel, float* volume)
{
    MusicSong* song = fromState(state);
    return song ? song->getMusicChannelVolumeInternal(channel, volume) : ZVON_ERR_INVALID_PARAM;
}

ZVON_RESULT MusicSong::getHardwareMusicChannelCallback(ZVON_CODEC_STATE* state, Channel** channel)
{
    MusicSong* song = fromState(state);
    if (!song || !channel) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // Stays null if the call fails, and the caller's handle is then null too.
    ChannelReal* voice = nullptr;
    const ZVON_RESULT r = song->getHardwareMusicChannel(&voice);
    *channel = reinterpret_cast<Channel*>(voice);
    return r;
}

// Creates one column for each channel of the song. If memory runs out, those already made stay in
// m_apChannels, where closeSong() frees them.
ZVON_RESULT MusicSong::allocChannels(Codec* codec)
{
    const int channels = m_nNumChannels;
    codec->metaData(ZVON_TAGTYPE(9), "Number of channels", &channels, 4, ZVON_TAGDATATYPE(1), false);
    for (int i = 0; i < m_nNumChannels; ++i) {
        MusicChannel* channel = ZVON_Object_Alloc(MusicChannel);
        if (!channel) {
            return ZVON_ERR_MEMORY;
        }
        m_apChannels[i] = channel;
    }
    return ZVON_OK;
}

// Last part of opening, after the format has read its data: the song's channel count, orders and
// defaults must be set. What was built before a failure stays in the members for closeSong() to
// free.
ZVON_RESULT MusicSong::finishOpen(Codec* codec, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO* exinfo, const char* unitName)
{
    m_pCodec = codec;
    m_pSystem = codec->m_pSystem;
    if (!m_pSystem) {
        return ZVON_ERR_INTERNAL;
    }
    // At least 1, because setBPM() works out the tick length from it.
    m_nOutputRate = std::max(1, m_pSystem->getMixerRate());
    m_pWaveFormat = static_cast<ZVON_CODEC_WAVEFORMAT*>(ZVON_Memory_Calloc(int(sizeof(ZVON_CODEC_WAVEFORMAT))));
    if (!m_pWaveFormat) {
        return ZVON_ERR_MEMORY;
    }
    ZVON_CODEC_WAVEFORMAT& wf = *m_pWaveFormat;
    unsigned int size = 0;
    static_cast<File*>(codec->m_oState.filehandle)->getSize(&size);
    wf.lengthbytes = size;
    // Copies the full size of the field, so m_sSongName must be at least that long; the last byte
    // is then set to end the text.
    std::memcpy(wf.name, m_sSongName, sizeof(wf.name));
    wf.name[sizeof(wf.name) - 1] = '\0';
    ZVON_RESULT r = MusicGraph::describeOutput(wf, m_nOutputRate, mode, exinfo);
    if (r != ZVON_OK) {
        return r;
    }
    codec->m_oState.waveformat = &wf;
    codec->m_oState.numsubsounds = 0;

    // Two voices for each virtual channel, so that a new note can start while the old one fades.
    r = m_oGraph.create(m_pSystem, unitName, m_nOutputRate, 2 * m_nNumVirtualChannels);
    if (r != ZVON_OK) {
        return r;
    }
    DSPI* voiceTarget = m_oGraph.targetUnit();
    r = buildGraph(&voiceTarget);
    if (r != ZVON_OK) {
        return r;
    }
    // Needs the unit that buildGraph() chose, and has to be done before the virtual channels join
    // the group.
    m_oChannelGroup.init(m_pSystem, nullptr, unitName, nullptr, voiceTarget);
    m_bGroupReady = true;

    const int count = m_nNumVirtualChannels;
    m_pVirtualChannels = static_cast<MusicVirtualChannel*>(
        ZVON_Memory_Calloc(int(sizeof(MusicVirtualChannel)) * std::max(count, 1)));
    if (!m_pVirtualChannels) {
        return ZVON_ERR_MEMORY;
    }
    for (int i = 0; i < count; ++i) {
        // The block is raw memory, so each object is constructed in place. The count beside it
        // tells closeSong() how many destructors to run if opening stops halfway.
        MusicVirtualChannel* vc = new (&m_pVirtualChannels[i]) MusicVirtualChannel();
        vc->node.setData(vc);
        vc->index = i;
        vc->song = this;
        vc->channel.init(i, m_pSystem, nullptr);
        vc->channel.joinGroup(&m_oChannelGroup);
        ++m_nConstructedVirtualChannels;
    }

    r = m_oGraph.createVoices(m_pSystem, 2 * count, voiceTarget);
    if (r != ZVON_OK) {
        return r;
    }
    m_pVoiceRoles = static_cast<MusicGraph::VoiceRole*>(
        ZVON_Memory_Calloc(poolBytes(uint64_t(std::max(2 * count, 1)), sizeof(MusicGraph::VoiceRole))));
    m_pVoicesByPlace = static_cast<int*>(ZVON_Memory_Calloc(poolBytes(uint64_t(std::max(2 * count, 1)), sizeof(int))));
    if (!m_pVoiceRoles || !m_pVoicesByPlace) {
        return ZVON_ERR_MEMORY;
    }

    // Only these modes pay for running the song once through. Otherwise the length stays unknown
    // and no rows are marked, so visitRow() finds no end.
    if (mode & (ZVON_MODE_CREATE_SAMPLE | ZVON_MODE_ACCURATE_TIME)) {
        const size_t bytes = size_t(std::max(m_nNumOrders, 1)) * kRowsPerOrder;
        m_pVisitedRows = static_cast<uint8_t*>(ZVON_Memory_Calloc(poolBytes(bytes)));
        if (!m_pVisitedRows) {
            return ZVON_ERR_MEMORY;
        }
        r = calculateLength();
        if (r != ZVON_OK) {
            return r;
        }
    } else {
        wf.lengthpcm = kUnknownLength;
    }
    // Starts from the top again, also undoing what the measurement left behind.
    return play(true);
}

// Takes down what finishOpen() and the loader built, from the users to the used: notes, voices,
// virtual channels, graph, then the song's data. Pointers are cleared on the way, so a partly
// opened song can be closed too.
void MusicSong::closeSong()
{
    stop();
    m_oGraph.releaseVoices();
    if (m_pVirtualChannels) {
        for (int i = 0; i < m_nConstructedVirtualChannels; ++i) {
            // Leaves the group before it is destroyed, so that the group does not keep a channel
            // that is gone.
            m_pVirtualChannels[i].channel.joinGroup(nullptr);
            m_pVirtualChannels[i].~MusicVirtualChannel();
        }
        ZVON_Memory_Free(m_pVirtualChannels);
        m_pVirtualChannels = nullptr;
        m_nConstructedVirtualChannels = 0;
    }
    m_oGraph.release();
    if (m_pPatterns) {
        for (int i = 0; i < m_nNumPatternsAllocated; ++i) {
            // The cells of each pattern are a block of their own and go before the array that
            // points to them.
            ZVON_Memory_Free(m_pPatterns[i].notes);
        }
        ZVON_Memory_Free(m_pPatterns);
        m_pPatterns = nullptr;
    }
    for (MusicChannel*& channel : m_apChannels) {
        if (channel) {
            ZVON_Object_Free(channel);
            channel = nullptr;
        }
    }
    ZVON_Memory_Free(m_pVisitedRows);
    m_pVisitedRows = nullptr;
    ZVON_Memory_Free(m_pVoiceRoles);
    m_pVoiceRoles = nullptr;
    ZVON_Memory_Free(m_pVoicesByPlace);
    m_pVoicesByPlace = nullptr;
    ZVON_Memory_Free(m_pWaveFormat);
    m_pWaveFormat = nullptr;
    // The codec was given the address of the wave format just freed, so its copy is cleared as
    // well.
    if (m_pCodec) {
        m_pCodec->m_oState.waveformat = nullptr;
    }
}

} // namespace ZVON
