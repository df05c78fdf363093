// The movie player as the shell sees it: made for one movie file, it prepares the movie and says
// so with the preload notification, plays it when asked, and says when playback finished (at the
// end, by the player's Done, by stop(), or because the file could not be played) with the finish
// notification. Both are posted through the default notification centre on the main run loop,
// the player as their sender. Which player is made is chosen in one place (setFactory): the
// FFmpeg player unless a test or the host installed another.
#pragma once

#include "objects/Object.h"

#include <functional>
#include <string>

namespace platform {

// The platform's names of the two notifications.
extern const char* const MOVIE_PRELOAD_DID_FINISH_NOTIFICATION;   // "MPMoviePlayerContentPreloadDidFinishNotification"
extern const char* const MOVIE_PLAYBACK_DID_FINISH_NOTIFICATION;  // "MPMoviePlayerPlaybackDidFinishNotification"
// The finish notification's user info: why it finished (a MovieFinishReason as a number) and,
// when the movie could not be played, the reason as text.
extern const char* const MOVIE_FINISH_REASON_KEY;  // "MPMoviePlayerPlaybackDidFinishReasonUserInfoKey"
extern const char* const MOVIE_ERROR_KEY;          // "error"

enum class MovieFinishReason { PlaybackEnded = 0, PlaybackError = 1, UserExited = 2 };
// How the picture fits the screen: as it is, whole and keeping its aspect (the rest black),
// filling the screen keeping its aspect (cropped), or stretched to the screen.
enum class MovieScalingMode { None = 0, AspectFit = 1, AspectFill = 2, Fill = 3 };
// Default controls (a tap shows Done and the progress), the volume only, or none.
enum class MovieControlMode { Default = 0, VolumeOnly = 1, Hidden = 2 };

class MoviePlayer : public Object {
    PLATFORM_OBJECT_CLASS()
public:
    using Factory = std::function<Ref<MoviePlayer>(const std::string& path)>;

    explicit MoviePlayer(std::string path) : m_sPath(std::move(path)) {}

    // A player for the movie file at path, made by the installed factory.
    static Ref<MoviePlayer> create(const std::string& path);
    // Installs the factory (null restores the FFmpeg player with sound); returns the previous one.
    static Factory setFactory(Factory factory);

    const std::string& contentPath() const { return m_sPath; }
    MovieScalingMode scalingMode() const { return m_eScaling; }
    void setScalingMode(MovieScalingMode mode) { m_eScaling = mode; }
    MovieControlMode movieControlMode() const { return m_eControls; }
    void setMovieControlMode(MovieControlMode mode) { m_eControls = mode; }

    // Starts playing (once prepared, when asked before); the finish notification follows.
    virtual void play() = 0;
    // Ends playback at once; the finish notification is posted as for Done.
    virtual void stop() = 0;

protected:
    // Posts the notifications now, this player as the sender.
    void postPreloadDidFinish();
    void postPlaybackDidFinish(MovieFinishReason reason, const std::string& error = std::string());

private:
    std::string m_sPath;
    MovieScalingMode m_eScaling = MovieScalingMode::AspectFit;
    MovieControlMode m_eControls = MovieControlMode::Default;
};

} // namespace platform
