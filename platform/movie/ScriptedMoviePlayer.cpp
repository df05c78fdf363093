// ScriptedMoviePlayer: its class record.
#include "movie/ScriptedMoviePlayer.h"

#include "objects/ClassDefinition.h"

namespace platform {

const ClassInfo& ScriptedMoviePlayer::staticClass()
{
    return defineClassOnce<ScriptedMoviePlayer, MoviePlayer>("ScriptedMoviePlayer");
}

} // namespace platform
