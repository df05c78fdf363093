// ScriptedMoviePlayer: its class record.
#include "movie/ScriptedMoviePlayer.h"

namespace platform {

const ClassInfo& ScriptedMoviePlayer::staticClass()
{
    static const ClassInfo* cls = ClassInfo::define<ScriptedMoviePlayer>("ScriptedMoviePlayer", MoviePlayer::staticClass());
    return *cls;
}

} // namespace platform
