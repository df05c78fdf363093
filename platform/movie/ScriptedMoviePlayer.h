// The movie player's scripted twin: it plays nothing and prepares nothing by itself; it records
// what it is asked (play, stop) and posts the notifications when the test says so.
#pragma once

#include "movie/MoviePlayer.h"

#include <string>
#include <vector>

namespace platform {

class ScriptedMoviePlayer final : public MoviePlayer {
    PLATFORM_OBJECT_CLASS()
public:
    explicit ScriptedMoviePlayer(std::string path) : MoviePlayer(std::move(path)) {}

    void play() override { m_Calls.push_back("play"); }
    void stop() override { m_Calls.push_back("stop"); }

    // Posts the preload notification now.
    void finishPreload() { postPreloadDidFinish(); }
    // Posts the finish notification now.
    void finishPlayback(MovieFinishReason reason = MovieFinishReason::PlaybackEnded, const std::string& error = std::string())
    {
        postPlaybackDidFinish(reason, error);
    }

    // "play" and "stop", in the order asked.
    const std::vector<std::string>& calls() const { return m_Calls; }

private:
    std::vector<std::string> m_Calls;
};

} // namespace platform
