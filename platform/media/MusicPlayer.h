// The application music player: plays a queue of the player's songs in order, once. While
// generating notifications it posts, through the default notification centre (no sender), the
// platform's now-playing-item and playback-state notifications. The audio engine's player sits
// above platform (the shell's ZvonMusicPlayer).
#pragma once

#include "media/MediaItem.h"

namespace platform {

enum class MusicPlaybackState { Stopped = 0, Playing = 1, Paused = 2 };

extern const char* const NOW_PLAYING_ITEM_DID_CHANGE_NOTIFICATION;  // "MPMusicPlayerControllerNowPlayingItemDidChangeNotification"
extern const char* const PLAYBACK_STATE_DID_CHANGE_NOTIFICATION;    // "MPMusicPlayerControllerPlaybackStateDidChangeNotification"

class MusicPlayer {
public:
    virtual ~MusicPlayer() = default;

    // Replaces the queue; a playing player goes on with the new queue's first song.
    virtual void setQueue(const MediaItemCollection& items) = 0;
    // From the start of the queue when stopped, from where it was when paused.
    virtual void play() = 0;
    virtual void pause() = 0;
    // Stops and goes back to the start of the queue.
    virtual void stop() = 0;
    virtual MusicPlaybackState playbackState() const = 0;
    // The song playing or paused, or null.
    virtual const MediaItem* nowPlayingItem() const = 0;
    virtual void beginGeneratingPlaybackNotifications() = 0;
    virtual void endGeneratingPlaybackNotifications() = 0;
    // Once a frame on the main thread: the next song after the end of one, stopped (and posted)
    // after the last.
    virtual void update() = 0;
};

// Posts one of the two notifications above through the default centre (for players).
void postPlaybackNotification(const char* name);

} // namespace platform
