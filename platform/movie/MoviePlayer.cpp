// MoviePlayer: the notifications and the factory.
#include "movie/MoviePlayer.h"

#include "movie/FfmpegMoviePlayer.h"
#include "notify/NotificationCenter.h"
#include "objects/ClassDefinition.h"
#include "objects/Values.h"

#include <mutex>

namespace platform {

// Chooses which movie player gets made and sends the two notifications a player owes its
// listeners. The create call uses an installed factory if there is one and otherwise makes the
// FFmpeg player. A subclass calls the protected post methods, which name the player itself as
// sender.
const char* const MOVIE_PRELOAD_DID_FINISH_NOTIFICATION = "MPMoviePlayerContentPreloadDidFinishNotification";
const char* const MOVIE_PLAYBACK_DID_FINISH_NOTIFICATION = "MPMoviePlayerPlaybackDidFinishNotification";
const char* const MOVIE_FINISH_REASON_KEY = "MPMoviePlayerPlaybackDidFinishReasonUserInfoKey";
const char* const MOVIE_ERROR_KEY = "error";

namespace {

MoviePlayer::Factory& installedFactory()
{
    // Built on first use, so it can be called while other statics are still being set up.
    static MoviePlayer::Factory factory;
    return factory;
}

} // namespace

const ClassInfo& MoviePlayer::staticClass()
{
    return defineClassOnce<MoviePlayer, Object>("MoviePlayer");
}

Ref<MoviePlayer> MoviePlayer::create(const std::string& path)
{
    if (const Factory& factory = installedFactory())
        return factory(path);
    return makeRef<FfmpegMoviePlayer>(path, true);
}

MoviePlayer::Factory MoviePlayer::setFactory(Factory factory)
{
    // The old factory is taken out before the slot is overwritten, so a caller can hand it back
    // later to undo the change.
    Factory previous = std::move(installedFactory());
    installedFactory() = std::move(factory);
    return previous;
}

void MoviePlayer::postPreloadDidFinish()
{
    NotificationCenter::defaultCenter().post(MOVIE_PRELOAD_DID_FINISH_NOTIFICATION, Ref<Object>(this));
}

void MoviePlayer::postPlaybackDidFinish(MovieFinishReason reason, const std::string& error)
{
    Ref<Dictionary> info = Dictionary::make();
    info->set(MOVIE_FINISH_REASON_KEY, Number::fromInteger(static_cast<int64_t>(reason)));
    // Without a text the key is left out, so its presence alone marks an explained failure.
    if (!error.empty())
        info->set(MOVIE_ERROR_KEY, String::make(error));
    NotificationCenter::defaultCenter().post(MOVIE_PLAYBACK_DID_FINISH_NOTIFICATION, Ref<Object>(this), info);
}

} // namespace platform
