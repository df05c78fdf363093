// What the audio engine's result means to a user of the sound tools, in the words both tools
// print beside the file's name and the number: "song.ogg: unsupported or damaged format (25)".
#pragma once

#include "zvon.h"

namespace tools {

inline const char* zvonResultText(ZVON_RESULT result)
{
    switch (result) {
    case ZVON_ERR_FILE_NOT_FOUND: return "file not found";
    case ZVON_ERR_FORMAT: return "unsupported or damaged format";
    case ZVON_ERR_FILE_BAD: return "damaged file";
    case ZVON_ERR_FILE_END: return "file ends too early";
    case ZVON_ERR_FILE_CANNOT_SEEK: return "the source cannot go back (a stream over the network plays once, and cannot loop)";
    case ZVON_ERR_MEMORY: return "out of memory";
    case ZVON_ERR_NET_SOCKET: return "the connection failed or closed before the end of the data";
    case ZVON_ERR_HTTP: return "the server's reply is not HTTP the engine reads";
    case ZVON_ERR_UNSUPPORTED: return "not supported";
    case ZVON_ERR_DLS_BANK: return "a MIDI file needs an instrument bank: give one with --dls FILE (or it was not found)";
    default: return "engine error";
    }
}

} // namespace tools
