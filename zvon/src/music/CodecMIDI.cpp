// The MIDI song: opening (header, tracks, the bank, the length scan, the waves used, the private
// graph and its voices), the update that moves the song on, reads, seeks and the music-channel
// volumes.
#include "music/CodecMIDI.h"

#include "ByteOrder.h"
#include "ChannelPool.h"
#include "ChannelSoftware.h"
#include "CodecFileAccess.h"
#include "DSPGraph.h"
#include "DSPSoundCard.h"
#include "File.h"
#include "MemPool.h"
#include "OutputSoftware.h"
#include "SoundCreator.h"
#include "SoundI.h"
#include "SystemI.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace ZVON {

namespace {

ZVON_CODEC_DESCRIPTION_EX gMidiCodec;

constexpr const char* kUnitName = "ZVON MIDI Target Unit";
// The length is stored as a 32-bit frame count, so the scan stops at the largest value that fits.
constexpr double kMaxMidiLengthFrames = 4294967295.0;

} // namespace

ZVON_CODEC_DESCRIPTION_EX* CodecMIDI::getDescriptionEx()
{
    // The extension size asks for room for a whole CodecMIDI beside the codec; openCallback
    // constructs the song in that room instead of allocating it.
    return Codec::describeWithClose<CodecMIDI>(gMidiCodec, "ZVON MIDI Codec", ZVON_SOUND_TYPE_MIDI, ZVON_TIMEUNIT_PCM,
                                               Codec::extensionSize(int(sizeof(CodecMIDI))),
                                               [](ZVON_CODEC_DESCRIPTION_EX& d) { d.defaultasstream = 1; });
}

// The stored pointer carries no type, so the open callback serves as the tag: a codec of another
// kind, or one whose open failed and cleared the pointer, gives null. Every callback but the open
// itself comes through here.
CodecMIDI* CodecMIDI::fromCodec(Codec* codec)
{
    if (!codec || codec->m_oDescription.open != &CodecMIDI::openCallback || !codec->m_oState.plugindata) {
        return nullptr;
    }
    return static_cast<CodecMIDI*>(codec->m_oState.plugindata);
}

ZVON_RESULT CodecMIDI::openCallback(ZVON_CODEC_STATE* state, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO* exinfo)
{
    Codec* codec = Codec::fromState(state);
    codec->startOpen(ZVON_SOUND_TYPE_MIDI);
    // Foreign files go before anything is made.
    uint8_t magic[4];
    ZVON_RESULT result = codecReadAt(codec, 0, magic, 4);
    if (result != ZVON_OK) {
        return result;
    }
    if (std::memcmp(magic, "MThd", 4) != 0) {
        return ZVON_ERR_FORMAT;
    }
    // Placement new into the codec's own extension memory: the song must be ended by an explicit
    // destructor call, never by delete.
    CodecMIDI* song = new (codec->extension<CodecMIDI>()) CodecMIDI();
    state->plugindata = song;
    result = song->openInternal(codec, mode, exinfo);
    if (result != ZVON_OK) {
        // A failed open can stop at any step, so closeInternal has to cope with a half-built song.
        // Clearing the pointer afterwards makes a later closeCallback find no song and do nothing,
        // which prevents a second destruction.
        song->closeInternal();
        song->~CodecMIDI();
        state->plugindata = nullptr;
        state->waveformat = nullptr;
    }
    return result;
}

// Tempo is in microseconds per quarter note, so dividing by the division and by 1000 gives
// milliseconds per tick. At 500000 with 480 ticks a quarter this is 1.0417 ms, or 50 frames at
// 48000 Hz. The division and the output rate must both be set before the first call, as the
// results depend on them.
void CodecMIDI::setTempo(unsigned int tempo)
{
    m_nTempo = tempo;
    m_fMsPerUpdate = float(tempo) / float(m_nDivision) / 1000.0f;
    m_fTickStep = 1.0f;
    const float frames = m_fMsPerUpdate / 1000.0f * float(m_nOutputRate);
    m_nSamplesPerUpdate = int(frames);
    if (m_nSamplesPerUpdate < kMinUpdateFrames) {
        // Several ticks an update: the song moves on by the matching fraction of ticks.
        m_nSamplesPerUpdate = kMinUpdateFrames;
        // The ratio keeps the song at its right speed under the longer update. If the minimum were
        // 100 frames and a tick took 50, each update would move the song on by 2 ticks.
        m_fTickStep = float(kMinUpdateFrames) / frames;
        m_fMsPerUpdate = float(kMinUpdateFrames) * 1000.0f / float(m_nOutputRate);
    }
}

// The order of steps matters: the bank and tracks are read first, then a silent scan finds the
// length, the channels in use and the waves needed, and only then are waves loaded and voices
// built. A final rewind undoes the scan. Any error returns at once and leaves the cleanup to
// openCallback.
ZVON_RESULT CodecMIDI::openInternal(Codec* codec, ZVON_MODE mode, ZVON_CREATESOUNDEXINFO* exinfo)
{
    m_pCodec = codec;
    m_pSystem = codec->m_pSystem;
    if (!m_pSystem) {
        return ZVON_ERR_INTERNAL;
    }
    // These list heads are set up before the first return that can fail after them, since closing
    // and rewinding work on voices linked through them.
    m_oFreeSubChannels.initNode();
    for (int c = 0; c < kChannels; ++c) {
        m_aChannels[c].mSong = this;
        m_aChannels[c].mVoices.initNode();
    }
    unsigned int fileSize = 0;
    codecFile(codec)->getSize(&fileSize);
    uint8_t header[14];
    ZVON_RESULT result = codecReadAt(codec, 0, header, 14);
    if (result != ZVON_OK) {
        return result;
    }
    const uint32_t headerLength = be32(header + 4);
    m_nFormat = be16(header + 8);
    // The table has one slot more than the header declares, so one extra track chunk is still
    // stored. Slots that get no data stay finished and are never played.
    m_nNumTracks = be16(header + 10) + 1;
    const uint16_t division = be16(header + 12);
    // Ticks per quarter note only: an SMPTE division (top bit) or 0 would give no tempo.
    if (division == 0 || (division & 0x8000)) {
        return ZVON_ERR_FORMAT;
    }
    m_nDivision = division;
    // The rate is kept at 1 or more because later steps divide by it.
    m_nOutputRate = std::max(1, m_pSystem->getMixerRate());
    setTempo(kDefaultTempo);

    m_nNumVoices = exinfo && exinfo->maxpolyphony > 0 ? exinfo->maxpolyphony : kDefaultVoices;

    result = openBank(exinfo);
    if (result != ZVON_OK) {
        return result;
    }

    m_pTracks = static_cast<CodecMIDITrack*>(ZVON_Memory_Calloc(int(sizeof(CodecMIDITrack)) * m_nNumTracks));
    m_pSubChannels =
        static_cast<CodecMIDISubChannel*>(ZVON_Memory_Calloc(int(sizeof(CodecMIDISubChannel)) * m_nNumVoices));
    if (!m_pTracks || !m_pSubChannels) {
        return ZVON_ERR_MEMORY;
    }
    for (int i = 0; i < m_nNumTracks; ++i) {
        new (&m_pTracks[i]) CodecMIDITrack();
        m_pTracks[i].mSong = this;
        m_pTracks[i].mIndex = i;
        // A track counts as finished until readTracks gives it data.
        m_pTracks[i].mFinished = true;
    }

    m_pWaveFormat = static_cast<ZVON_CODEC_WAVEFORMAT*>(ZVON_Memory_Calloc(int(sizeof(ZVON_CODEC_WAVEFORMAT))));
    if (!m_pWaveFormat) {
        return ZVON_ERR_MEMORY;
    }
    ZVON_CODEC_WAVEFORMAT& wf = *m_pWaveFormat;
    wf.lengthbytes = fileSize;
    // The first chunk follows the 8 bytes of tag and length plus the header's body. A longer
    // header is skipped whole (length 10 puts the first chunk at 18), and a shorter one counts as
    // 6, because 14 bytes have already been taken as header.
    result = readTracks(fileSize, 8 + std::max<uint32_t>(headerLength, 6));
    if (result != ZVON_OK) {
        return result;
    }

    result = MusicGraph::describeOutput(wf, m_nOutputRate, mode, exinfo);
    if (result != ZVON_OK) {
        return result;
    }

    // The scan needs every track at its start and no channel marked as used. No voice has been
    // constructed yet, so this call stops none.
    result = play(true);
    if (result != ZVON_OK) {
        return result;
    }
    const int bankWaves = m_pDLSSound ? m_pDLSSound->m_nNumSubSounds : 0;
    // The marks, one byte for each wave of the bank, must exist before the scan. The minimum of 1
    // keeps a bank without waves from asking for an empty block, whose null result would look like
    // a lack of memory.
    m_pWavesUsed = static_cast<uint8_t*>(ZVON_Memory_Calloc(std::max(bankWaves, 1)));
    if (!m_pWavesUsed) {
        return ZVON_ERR_MEMORY;
    }
    result = scanLength();
    if (result != ZVON_OK) {
        return result;
    }
    // The count is right only after the scan, because a channel counts once a track has addressed
    // it.
    int addressed = 0;
    getMusicNumChannelsInternal(&addressed);
    codec->metaData(ZVON_TAGTYPE_FORMAT, "Number of channels", &addressed, sizeof(addressed), ZVON_TAGDATATYPE_INT,
                    false);
    for (int i = 0; i < bankWaves; ++i) {
        if (!m_pWavesUsed[i]) {
            continue;
        }
        // Just the waves marked in the scan are loaded, which spares the memory of the rest of the
        // bank.
        const ZVON_RESULT loaded = m_pDLSSound->loadSubSound(i, ZVON_MODE_SOFTWARE | ZVON_MODE_2D);
        if (loaded == ZVON_ERR_MEMORY) {
            return loaded;
        }
        // Any other failure leaves that wave silent; the song plays on.
    }
    ZVON_Memory_FreeAndClear(m_pWavesUsed);

    result = m_oGraph.create(m_pSystem, kUnitName, m_nOutputRate, m_nNumVoices);
    if (result != ZVON_OK) {
        return result;
    }
    // The group plays into the graph's target unit, so the graph has to be created first.
    m_oChannelGroup.init(m_pSystem, nullptr, kUnitName, nullptr, m_oGraph.targetUnit());
    m_oChannelGroup.setVolume(1.0f);
    m_bGroupReady = true;
    for (int i = 0; i < m_nNumVoices; ++i) {
        CodecMIDISubChannel* sub = new (&m_pSubChannels[i]) CodecMIDISubChannel();
        // Counted one by one, so that play and closeInternal touch only voices that were really
        // constructed.
        ++m_nConstructedSubChannels;
        sub->mSong = this;
        sub->mNode.setData(sub);
        // Adding before the list head appends at the tail, so the free list starts out in index
        // order and takeSubChannel, which looks at the front, offers voice 0 first.
        sub->mNode.addBefore(&m_oFreeSubChannels);
        sub->mChannel.init(i, m_pSystem, nullptr);
        sub->mChannel.joinGroup(&m_oChannelGroup);
    }
    result = m_oGraph.createVoices(m_pSystem, m_nNumVoices, m_oGraph.targetUnit());
    if (result != ZVON_OK) {
        return result;
    }
    m_bOpen = true;
    // The scan left the tracks at their ends and perhaps another tempo. This rewind restores the
    // start but keeps the record of which channels are in use.
    result = play(false);
    if (result != ZVON_OK) {
        return result;
    }
    // The codec state only borrows this pointer; closeInternal frees the format and clears the
    // state's copy.
    codec->m_oState.waveformat = m_pWaveFormat;
    codec->m_oState.numsubsounds = 0;
    return ZVON_OK;
}

ZVON_RESULT CodecMIDI::openBank(ZVON_CREATESOUNDEXINFO* exinfo)
{
    const char* name = exinfo ? exinfo->dlsname : nullptr;
    if (!name || !name[0]) {
        // This platform has no bank of its own: a song needs the caller's.
        return ZVON_ERR_DLS_BANK;
    }
    ZVON_CREATESOUNDEXINFO info = {};
    info.cbsize = int(sizeof(info));
    static const int kNothingYet[1] = {-1};
    // An inclusion list holding only -1 names no wave, so the bank opens without loading its
    // samples. openInternal loads the needed ones after the scan.
    info.inclusionlist = kNothingYet;
    info.inclusionlistnum = 1;
    // Opened within the song's open, blocking: the song's release ends its waits too (a bank over
    // the network), as they end the song's own reads.
    SoundCreator::Settings settings = SoundCreator::fromSystem(m_pSystem);
    settings.pWithin = codecFile(m_pCodec);
    SoundI* bank = nullptr;
    const ZVON_RESULT result = SoundCreator::createSound(settings, name, ZVON_MODE_2D, &info, &bank);
    // A bank file that can't be found is reported like a bank that was never named.
    if (result == ZVON_ERR_FILE_NOT_FOUND) {
        return ZVON_ERR_DLS_BANK;
    }
    if (result != ZVON_OK) {
        return result;
    }
    // The sound is stored before its type is checked, so that closeInternal releases it even when
    // it turns out to be no bank.
    m_pDLSSound = bank;
    m_pDLSCodec = CodecDLS::fromCodec(bank ? bank->m_pCodec : nullptr);
    if (!m_pDLSCodec) {
        // Some other kind of file opened: it is no instrument bank.
        return ZVON_ERR_FORMAT;
    }
    return ZVON_OK;
}

// Walks the chunks from firstChunk and stores the track chunks in file order, up to the size of
// the table. Fewer than 8 bytes left, too few for a chunk header, end the walk without an error.
ZVON_RESULT CodecMIDI::readTracks(unsigned int fileSize, unsigned int firstChunk)
{
    // The offset is 64 bits wide so that a huge chunk length can't wrap it round. A length of
    // 4294967295 at offset 14 moves it to 4294967317, past the end of the file, and the loop
    // stops.
    uint64_t at = firstChunk;
    while (at + 8 <= fileSize) {
        uint8_t chunk[8];
        ZVON_RESULT result = codecReadAt(m_pCodec, at, chunk, 8);
        if (result != ZVON_OK) {
            return result;
        }
        const uint32_t length = be32(chunk + 4);
        if (std::memcmp(chunk, "MTrk", 4) == 0 && m_nTracksRead < m_nNumTracks) {
            // A length past the file's end takes what the file holds.
            const unsigned int present = unsigned(std::min<uint64_t>(length, fileSize - (at + 8)));
            CodecMIDITrack& track = m_pTracks[m_nTracksRead];
            // An empty track still gets one byte, so a null pointer here always means a lack of
            // memory.
            track.mData = static_cast<uint8_t*>(ZVON_Memory_Alloc(int(std::max(present, 1u))));
            if (!track.mData) {
                return ZVON_ERR_MEMORY;
            }
            unsigned int got = 0;
            // The read goes on from where the chunk header ended. Reaching the end of the file is
            // no error; the track's length becomes the bytes that arrived.
            result = codecFile(m_pCodec)->read(track.mData, 1, present, &got);
            if (result != ZVON_OK && result != ZVON_ERR_FILE_END) {
                return result;
            }
            track.mLength = got;
            track.mFinished = false;
            ++m_nTracksRead;
        }
        // Tracks beyond the table are not stored; other chunks are skipped.
        at += 8 + uint64_t(length);
    }
    return ZVON_OK;
}

// Runs the tracks in scan mode against a simulated clock until none has data left. Time advances
// in units of ten ticks, so events take effect at the first step at or after their time and the
// length is a multiple of ten ticks at the tempos met. The time is summed in double so that long
// songs don't gather rounding errors.
ZVON_RESULT CodecMIDI::scanLength()
{
    double elapsedMs = 0.0;
    for (;;) {
        bool running = false;
        float nextDue = -1.0f;
        for (int i = 0; i < m_nTracksRead; ++i) {
            CodecMIDITrack& track = m_pTracks[i];
            if (track.mFinished || track.mPosition >= track.mLength) {
                continue;
            }
            const ZVON_RESULT r = track.process(true);
            if (r != ZVON_OK && r != ZVON_ERR_FILE_END) {
                return r;
            }
            if (!track.mFinished && track.mPosition < track.mLength) {
                running = true;
                // Only a track with an event waiting has a known due time; the earliest one
                // decides how far the clock may jump.
                if (track.mPending && (nextDue < 0.0f || track.mTime < nextDue)) {
                    nextDue = track.mTime;
                }
            }
        }
        if (!running) {
            break;
        }
        // Ten ticks a step; steps in which no track has an event are taken together.
        const float msPerTick = float(m_nTempo) / float(m_nDivision) / 1000.0f;
        int steps = 1;
        if (nextDue > m_fSongTime + 10.0f) {
            // Rounding down keeps the jump from passing the event. From time 0 with the next event
            // at 95, 9 steps lead to 90 and one ordinary step then reaches 100. At 500000
            // microseconds a quarter and 480 ticks, those 9 steps add 93.75 ms, or 4500 frames at
            // 48000 Hz.
            steps = int((nextDue - m_fSongTime) / 10.0f);
        }
        elapsedMs += double(msPerTick) * 10.0 * steps;
        m_fElapsedMs = float(elapsedMs);
        m_fSongTime += 10.0f * float(steps);
        if (elapsedMs / 1000.0 * m_nOutputRate >= kMaxMidiLengthFrames) {
            break;
        }
    }
    m_pWaveFormat->lengthpcm = unsigned(std::min(elapsedMs / 1000.0 * m_nOutputRate, kMaxMidiLengthFrames));
    return ZVON_OK;
}

// Returns a voice at the front of the free list without unlinking it, so the caller has to move it
// to a channel's list before asking for another. Null means that no voice is free and none could
// be made free.
CodecMIDISubChannel* CodecMIDI::takeSubChannel()
{
    if (m_oFreeSubChannels.isEmpty()) {
        // The quietest voice in its release, else the quietest of all, gives way.
        CodecMIDISubChannel* quietestReleasing = nullptr;
        CodecMIDISubChannel* quietest = nullptr;
        float releasingVolume = 9999.0f;
        float anyVolume = 9999.0f;
        for (CodecMIDIChannel& channel : m_aChannels) {
            // Each channel's list is a ring closed by its own head, so meeting the head again ends
            // the walk.
            for (LinkedListNode* n = channel.mVoices.getNext(); n != &channel.mVoices; n = n->getNext()) {
                auto* voice = static_cast<CodecMIDISubChannel*>(n->getData());
                float volume = 0.0f;
                voice->mChannel.getVolume(&volume);
                if (voice->mEG1.stage == CodecMIDISubChannel::kRelease && volume < releasingVolume) {
                    releasingVolume = volume;
                    quietestReleasing = voice;
                }
                if (volume < anyVolume) {
                    anyVolume = volume;
                    quietest = voice;
                }
            }
        }
        CodecMIDISubChannel* victim = quietestReleasing ? quietestReleasing : quietest;
        if (!victim) {
            return nullptr;
        }
        // Stopping the voice is meant to put it back on the free list, and the list is looked at
        // again below before it is relied on.
        victim->stop();
    }
    if (m_oFreeSubChannels.isEmpty()) {
        return nullptr;
    }
    return static_cast<CodecMIDISubChannel*>(m_oFreeSubChannels.getNext()->getData());
}

// Puts the song back to its start: tracks, voices, channel controllers, tempo and clocks. With
// fromOpen it also resets what must outlast a rewind: the volume the user set for each channel,
// the record of channels in use that gives them their public index, and the mix tick.
ZVON_RESULT CodecMIDI::play(bool fromOpen)
{
    for (int i = 0; i < m_nNumTracks && m_pTracks; ++i) {
        CodecMIDITrack& track = m_pTracks[i];
        track.mPosition = 0;
        track.mTime = 0.0f;
        // Slots beyond the tracks read have no data, so they stay finished after every rewind.
        track.mFinished = i >= m_nTracksRead;
        track.mRunningStatus = 0;
        track.mPending = false;
    }
    for (int i = 0; i < m_nConstructedSubChannels; ++i) {
        m_pSubChannels[i].stop();
    }
    for (int c = 0; c < kChannels; ++c) {
        CodecMIDIChannel& channel = m_aChannels[c];
        channel.mPan = 64;
        channel.mChannelVolume = 100;
        channel.mExpression = 127;
        channel.mBendRange = 0x200;
        channel.mRPN = -1;
        channel.mChannelNumber = c + 1;
        channel.mBank = 0;
        channel.mProgram = 0;
        channel.mPitchBend = 0;
        channel.mSustain = 0;
        channel.mModulation = 0;
        if (fromOpen) {
            channel.mVolume = 1.0f;
            channel.mLastTrack = nullptr;
        }
    }
    // Every start is at the song's own tempo, not the last one a scan or a seek met.
    setTempo(kDefaultTempo);
    m_fSongTime = 0.0f;
    m_nPCMPosition = 0;
    // With no frames left of the last update, the next read begins with a new one, which plays the
    // events at time 0.
    m_nSamplesLeft = 0;
    m_fElapsedMs = 0.0f;
    if (fromOpen) {
        m_nMixTick = 1;
    }
    return ZVON_OK;
}

// One step of the song. Tracks run before channels so that the channels act on this step's events
// in the same step. The clock moves last, by the step and frame count in force after the events,
// so a tempo change counts from the update in which it is met.
ZVON_RESULT CodecMIDI::update(bool)
{
    for (int i = 0; i < m_nTracksRead; ++i) {
        const ZVON_RESULT r = m_pTracks[i].process(false);
        if (r != ZVON_OK && r != ZVON_ERR_FILE_END) {
            return r;
        }
    }
    for (CodecMIDIChannel& channel : m_aChannels) {
        channel.update();
    }
    m_fSongTime += m_fTickStep;
    m_nPCMPosition += unsigned(m_nSamplesPerUpdate);
    return ZVON_OK;
}

// Mixes whole frames only, while bytesRead reports the full request. With 4-byte frames, 1026
// bytes give 256 mixed frames, and the clear beforehand leaves the last 2 bytes at zero. The check
// on blockalign also guards the division.
ZVON_RESULT CodecMIDI::readInternal(void* buffer, unsigned int bytes, unsigned int* bytesRead)
{
    if (!m_bOpen || !m_pWaveFormat || m_pWaveFormat->blockalign == 0) {
        return ZVON_ERR_INTERNAL;
    }
    auto* out = static_cast<unsigned char*>(buffer);
    if (out) {
        std::memset(out, 0, bytes);
    }
    const ZVON_RESULT r = m_oGraph.pull(m_pSystem, out, bytes / m_pWaveFormat->blockalign, *m_pWaveFormat, true,
                                        m_nSamplesLeft, m_nMixTick, [this](unsigned int) {
                                            const ZVON_RESULT u = update(true);
                                            if (u == ZVON_OK) {
                                                // Set after the update and not before, because a
                                                // tempo event inside it can change the length of an
                                                // update.
                                                m_nSamplesLeft = m_nSamplesPerUpdate;
                                            }
                                            return u;
                                        });
    if (r != ZVON_OK) {
        return r;
    }
    if (bytesRead) {
        *bytesRead = bytes;
    }
    return ZVON_OK;
}

// Reaches a position by running the song's updates without mixing, since controllers, programs and
// tempo depend on all earlier events. Going back therefore means a rewind and a replay from the
// start. The position moves by whole updates, not single frames.
ZVON_RESULT CodecMIDI::setPositionInternal(int, unsigned int position, ZVON_TIMEUNIT)
{
    if (position == m_nPCMPosition) {
        return ZVON_OK;
    }
    if (position < m_nPCMPosition) {
        play(false);
    }
    const ZVON_RESULT r = MusicGraph::advanceTo(m_nPCMPosition, position, [this] { return update(true); });
    if (r != ZVON_OK) {
        return r;
    }
    // Drops what remained of the update in progress before the seek, so the next read starts with
    // a fresh update.
    m_nSamplesLeft = 0;
    return ZVON_OK;
}

// Public indexes count only the channels that a track has addressed. With channels 0, 3 and 9 in
// use, index 1 is channel 3 and index 3 gives null.
CodecMIDIChannel* CodecMIDI::addressedChannel(int index) const
{
    int seen = 0;
    for (const CodecMIDIChannel& channel : m_aChannels) {
        if (!channel.mLastTrack) {
            continue;
        }
        if (seen == index) {
            return const_cast<CodecMIDIChannel*>(&channel);
        }
        ++seen;
    }
    return nullptr;
}

ZVON_RESULT CodecMIDI::getMusicNumChannelsInternal(int* count) const
{
    if (!count) {
        return ZVON_ERR_INVALID_PARAM;
    }
    int n = 0;
    for (const CodecMIDIChannel& channel : m_aChannels) {
        n += channel.mLastTrack ? 1 : 0;
    }
    *count = n;
    return ZVON_OK;
}

ZVON_RESULT CodecMIDI::setMusicChannelVolumeInternal(int index, float volume)
{
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (index < 0 || index >= kChannels || !(volume >= 0.0f && volume <= 1.0f)) {
        return ZVON_ERR_INVALID_PARAM;
    }
    CodecMIDIChannel* channel = addressedChannel(index);
    if (!channel) {
        return ZVON_ERR_INVALID_PARAM;
    }
    channel->mVolume = volume;
    return ZVON_OK;
}

ZVON_RESULT CodecMIDI::getMusicChannelVolumeInternal(int index, float* volume) const
{
    if (index < 0 || index >= kChannels || !volume) {
        return ZVON_ERR_INVALID_PARAM;
    }
    const CodecMIDIChannel* channel = addressedChannel(index);
    if (!channel) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *volume = channel->mVolume;
    return ZVON_OK;
}

// Also ends a half-built song, so each step checks or counts what exists, and pointers are cleared
// once freed. Voices are stopped and their graph parts released before the channels are destroyed;
// the graph follows, and the bank goes after the voices that play its waves.
ZVON_RESULT CodecMIDI::closeInternal()
{
    for (int i = 0; i < m_nConstructedSubChannels; ++i) {
        m_pSubChannels[i].stop();
    }
    m_oGraph.releaseVoices();
    if (m_pSubChannels) {
        for (int i = 0; i < m_nConstructedSubChannels; ++i) {
            // The voice leaves the group and its list before its destructor runs, so neither keeps
            // a pointer to a destroyed voice.
            m_pSubChannels[i].mChannel.joinGroup(nullptr);
            m_pSubChannels[i].mNode.removeNode();
            m_pSubChannels[i].~CodecMIDISubChannel();
        }
        ZVON_Memory_FreeAndClear(m_pSubChannels);
        m_nConstructedSubChannels = 0;
    }
    m_oGraph.release();
    if (m_pDLSSound) {
        m_pDLSSound->release(true);
        m_pDLSSound = nullptr;
        m_pDLSCodec = nullptr;
    }
    if (m_pTracks) {
        for (int i = 0; i < m_nNumTracks; ++i) {
            // Each track owns its data block, which has to go before the table that holds the
            // pointers.
            ZVON_Memory_Free(m_pTracks[i].mData);
        }
        ZVON_Memory_FreeAndClear(m_pTracks);
    }
    ZVON_Memory_FreeAndClear(m_pWavesUsed);
    ZVON_Memory_FreeAndClear(m_pWaveFormat);
    if (m_pCodec) {
        // The format it pointed to has just been freed.
        m_pCodec->m_oState.waveformat = nullptr;
    }
    m_bOpen = false;
    return ZVON_OK;
}

ZVON_RESULT CodecMIDI::closeCallback(ZVON_CODEC_STATE* state)
{
    CodecMIDI* song = fromCodec(Codec::fromState(state));
    // Without a song there is nothing to undo, so closing after a failed open succeeds.
    if (!song) {
        return ZVON_OK;
    }
    song->closeInternal();
    // Only the destructor is called, because the memory belongs to the codec.
    song->~CodecMIDI();
    state->plugindata = nullptr;
    state->waveformat = nullptr;
    return ZVON_OK;
}

ZVON_RESULT CodecMIDI::readCallback(ZVON_CODEC_STATE* state, void* buffer, unsigned int bytes, unsigned int* bytesRead)
{
    CodecMIDI* song = fromCodec(Codec::fromState(state));
    return song ? song->readInternal(buffer, bytes, bytesRead) : ZVON_ERR_INTERNAL;
}

ZVON_RESULT CodecMIDI::setPositionCallback(ZVON_CODEC_STATE* state, int subsound, unsigned int position,
                                           ZVON_TIMEUNIT unit)
{
    CodecMIDI* song = fromCodec(Codec::fromState(state));
    return song ? song->setPositionInternal(subsound, position, unit) : ZVON_ERR_INTERNAL;
}

ZVON_RESULT CodecMIDI::getMusicNumChannelsCallback(ZVON_CODEC_STATE* state, int* channels)
{
    CodecMIDI* song = fromCodec(Codec::fromState(state));
    return song ? song->getMusicNumChannelsInternal(channels) : ZVON_ERR_INVALID_PARAM;
}

ZVON_RESULT CodecMIDI::setMusicChannelVolumeCallback(ZVON_CODEC_STATE* state, int channel, float volume)
{
    CodecMIDI* song = fromCodec(Codec::fromState(state));
    return song ? song->setMusicChannelVolumeInternal(channel, volume) : ZVON_ERR_INVALID_PARAM;
}

ZVON_RESULT CodecMIDI::getMusicChannelVolumeCallback(ZVON_CODEC_STATE* state, int channel, float* volume)
{
    CodecMIDI* song = fromCodec(Codec::fromState(state));
    return song ? song->getMusicChannelVolumeInternal(channel, volume) : ZVON_ERR_INVALID_PARAM;
}

} // namespace ZVON
