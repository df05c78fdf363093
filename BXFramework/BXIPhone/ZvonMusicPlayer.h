// The application music player on the audio engine: an audio system of its own (on the device,
// or the shell's other output) plays the queue's songs one after the other as streams, once
// each. The system is started by play and released when the player stops, so the game's sound
// engine can have the audio output back. In the non-real-time outputs each update mixes one
// block. Songs that no longer open are passed over.
#pragma once

#include "ZvonOutput.h"

#include "media/MusicPlayer.h"

class ZvonMusicPlayer final : public platform::MusicPlayer {
public:
    static constexpr int CHANNELS = 4;

    explicit ZvonMusicPlayer(ZvonOutput output = {});
    ~ZvonMusicPlayer() override;
    ZvonMusicPlayer(const ZvonMusicPlayer&) = delete;
    ZvonMusicPlayer& operator=(const ZvonMusicPlayer&) = delete;

    void setQueue(const platform::MediaItemCollection& items) override;
    void play() override;
    void pause() override;
    void stop() override;
    platform::MusicPlaybackState playbackState() const override { return m_eState; }
    const platform::MediaItem* nowPlayingItem() const override;
    void beginGeneratingPlaybackNotifications() override { m_bNotify = true; }
    void endGeneratingPlaybackNotifications() override { m_bNotify = false; }
    void update() override;

    // The queue's position: the song playing or paused (its index), else the queue's size.
    size_t nowPlayingIndex() const { return m_nIndex; }
    // The audio system while the player plays or is paused, else null.
    ZVON::System* getSystem() const { return m_pSystem; }

private:
    // Starts the song at the index or, when it does not open, the next one that does; false
    // (nothing playing, the index at the queue's end) when none is left.
    bool startSongFrom(size_t nIndex);
    void releaseSong();
    void releaseSystem();
    void setState(platform::MusicPlaybackState eState);
    void post(const char* pName) const;

    ZvonOutput m_Output;
    platform::MediaItemCollection m_Queue;
    size_t m_nIndex = 0;                                   // into m_Queue; its size: past the end
    platform::MusicPlaybackState m_eState = platform::MusicPlaybackState::Stopped;
    bool m_bNotify = false;
    ZVON::System* m_pSystem = nullptr;   // owned; from play until stop
    ZVON::Sound* m_pSound = nullptr;     // owned; the song's stream
    ZVON::Channel* m_pChannel = nullptr; // the song's channel, a checked reference
};
