// ZvonMusicPlayer: the player's own songs on an audio system of their own.
#include "ZvonMusicPlayer.h"

#include <cstdio>

using platform::MusicPlaybackState;

// Plays a queue of songs one at a time on an audio system that play creates and stop releases. The
// owner has to keep calling update, which drives the mixing, notices that a song has ended and
// moves on to the next one or stops. Listeners hear of state and song changes only while
// notifications are switched on.
ZvonMusicPlayer::ZvonMusicPlayer(ZvonOutput output) : m_Output(std::move(output)) {}

ZvonMusicPlayer::~ZvonMusicPlayer()
{
    releaseSong();
    releaseSystem();
}

// The sound is tested as well as the index, since a stopped player with a queue has index 0 but no
// current song.
const platform::MediaItem* ZvonMusicPlayer::nowPlayingItem() const
{
    if (m_pSound == nullptr || m_nIndex >= m_Queue.size())
        return nullptr;
    return &m_Queue[m_nIndex];
}

void ZvonMusicPlayer::post(const char* pName) const
{
    if (m_bNotify)
        platform::postPlaybackNotification(pName);
}

void ZvonMusicPlayer::setState(MusicPlaybackState eState)
{
    if (eState == m_eState)
        return;
    m_eState = eState;
    post(platform::PLAYBACK_STATE_DID_CHANGE_NOTIFICATION);
}

void ZvonMusicPlayer::releaseSong()
{
    // The channel is stopped before its sound is released, and both pointers are cleared, so a
    // repeated call does nothing.
    if (m_pChannel != nullptr)
        m_pChannel->stop();
    m_pChannel = nullptr;
    if (m_pSound != nullptr)
        m_pSound->release();
    m_pSound = nullptr;
}

void ZvonMusicPlayer::releaseSystem()
{
    if (m_pSystem != nullptr)
        m_pSystem->release();
    m_pSystem = nullptr;
}

bool ZvonMusicPlayer::startSongFrom(size_t nIndex)
{
    releaseSong();
    // The member itself is the loop counter, so it ends on the song that started or at the queue's
    // size. With three songs, a start from 1 whose file does not open leaves it at 2 if the last
    // one plays, or at 3 if not. The caller must have a system ready.
    for (m_nIndex = nIndex; m_nIndex < m_Queue.size(); m_nIndex++) {
        const std::string& path = m_Queue[m_nIndex].m_sPath;
        ZVON::Sound* pSound = nullptr;
        if (m_pSystem->createStream(path.c_str(), ZVON_MODE_LOOP_OFF | ZVON_MODE_2D | ZVON_MODE_SOFTWARE, nullptr, &pSound) !=
                ZVON_OK || pSound == nullptr) {
            std::fprintf(stderr, "music: \"%s\" does not open; the next song plays\n", path.c_str());
            continue;
        }
        ZVON::Channel* pChannel = nullptr;
        if (m_pSystem->playSound(ZVON_CHANNEL_FREE, pSound, false, &pChannel) != ZVON_OK) {
            // The stream is not yet in m_pSound, so releaseSong would not free it.
            pSound->release();
            continue;
        }
        m_pSound = pSound;
        m_pChannel = pChannel;
        post(platform::NOW_PLAYING_ITEM_DID_CHANGE_NOTIFICATION);
        return true;
    }
    return false;
}

void ZvonMusicPlayer::setQueue(const platform::MediaItemCollection& items)
{
    m_Queue = items;
    if (m_eState == MusicPlaybackState::Stopped) {
        m_nIndex = 0;
        return;
    }
    // A player that plays goes on with the new queue, without a stop in between.
    const bool bPaused = m_eState == MusicPlaybackState::Paused;
    // The state does not change here, so listeners get only the song notification. A paused player
    // starts the new song and pauses it at once.
    if (!startSongFrom(0)) {
        stop();
        return;
    }
    if (bPaused)
        m_pChannel->setPaused(true);
}

void ZvonMusicPlayer::play()
{
    if (m_eState == MusicPlaybackState::Playing)
        return;
    if (m_eState == MusicPlaybackState::Paused) {
        if (m_pChannel != nullptr)
            m_pChannel->setPaused(false);
        setState(MusicPlaybackState::Playing);
        return;
    }
    if (m_Queue.empty())
        return;
    if (m_pSystem == nullptr) {
        m_pSystem = m_Output.create();
        if (m_pSystem == nullptr)
            return;
        if (const ZVON_RESULT nResult = m_Output.start(m_pSystem, CHANNELS); nResult != ZVON_OK) {
            std::fprintf(stderr, "music: the audio system did not start (%s)\n", ZVON_ErrorString(nResult));
            releaseSystem();
            return;
        }
    }
    // Nothing could be played: the system is given back and the state stays Stopped, without a
    // notification.
    if (!startSongFrom(0)) {
        releaseSystem();
        m_nIndex = 0;
        return;
    }
    setState(MusicPlaybackState::Playing);
}

void ZvonMusicPlayer::pause()
{
    if (m_eState != MusicPlaybackState::Playing)
        return;
    if (m_pChannel != nullptr)
        m_pChannel->setPaused(true);
    setState(MusicPlaybackState::Paused);
}

void ZvonMusicPlayer::stop()
{
    if (m_eState == MusicPlaybackState::Stopped)
        return;
    releaseSong();
    releaseSystem();
    m_nIndex = 0;
    // Posted after the song is released, so a listener that asks for the current item gets null.
    setState(MusicPlaybackState::Stopped);
    post(platform::NOW_PLAYING_ITEM_DID_CHANGE_NOTIFICATION);
}

void ZvonMusicPlayer::update()
{
    if (m_pSystem == nullptr)
        return;
    // Runs while paused too; only the step to the next song needs Playing.
    m_Output.update(m_pSystem);
    if (m_eState != MusicPlaybackState::Playing)
        return;
    // Stays false when the channel is missing or its query fails, which then counts as the song's
    // end.
    bool bPlaying = false;
    if (m_pChannel != nullptr && m_pChannel->isPlaying(&bPlaying) == ZVON_OK && bPlaying)
        return;
    if (!startSongFrom(m_nIndex + 1))
        stop();  // the queue is done
}
