// The music player's notifications.
#include "media/MusicPlayer.h"

#include "notify/NotificationCenter.h"

namespace platform {

// Defines the two playback notification names and posts a given name through the default centre,
// passing nothing else, so observers learn only which event occurred.
const char* const NOW_PLAYING_ITEM_DID_CHANGE_NOTIFICATION = "MPMusicPlayerControllerNowPlayingItemDidChangeNotification";
const char* const PLAYBACK_STATE_DID_CHANGE_NOTIFICATION = "MPMusicPlayerControllerPlaybackStateDidChangeNotification";

void postPlaybackNotification(const char* name)
{
    NotificationCenter::defaultCenter().post(name);
}

} // namespace platform
