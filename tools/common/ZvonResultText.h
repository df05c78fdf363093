// What the audio engine's result means to a user of the sound tools, in the words both tools
// print beside the file's name and the number: "song.ogg: unsupported or damaged format (25)".
#pragma once

#include "zvon.h"

#include <string>
#include <strings.h>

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
    case ZVON_ERR_NET_CONNECT: return "cannot connect to the server (refused, unreachable or not answering)";
    case ZVON_ERR_NET_UNKNOWN_HOST: return "the server's name is not known";
    case ZVON_ERR_NET_TOO_MANY_LOOKUPS:
        return "too many server names are still being looked up with no answer (is the name server answering?); "
               "try again later";
    case ZVON_ERR_NET_SOCKET: return "the connection failed or closed before the end of the data";
    case ZVON_ERR_HTTP: return "the server's reply is not HTTP the engine reads";
    case ZVON_ERR_HTTP_ACCESS: return "the server refused access";
    case ZVON_ERR_HTTP_PROXY_AUTH: return "the proxy asks for a user name and password";
    case ZVON_ERR_HTTP_SERVER: return "the server failed";
    case ZVON_ERR_HTTP_TIMEOUT: return "the server did not answer in time";
    case ZVON_ERR_UNSUPPORTED: return "not supported";
    case ZVON_ERR_UNSUPPORTED_FOR_OBJECT: return "not possible with this kind of sound (one only opened holds no data to play)";
    case ZVON_ERR_DLS_BANK: return "a MIDI file needs an instrument bank: give one with --dls FILE (or it was not found)";
    default: return "engine error";
    }
}

// The same for a failure of the named sound: what a server refused is said as the server's.
inline const char* zvonResultText(ZVON_RESULT result, const std::string& name)
{
    const bool http = strncasecmp(name.c_str(), "http:", 5) == 0 || strncasecmp(name.c_str(), "https:", 6) == 0;
    if (http && result == ZVON_ERR_UNSUPPORTED) {
        // The only refusal of an HTTP reply that is its: the data compressed for the transfer.
        return "the server sends the data in a content or transfer coding (compression) that is not supported";
    }
    return zvonResultText(result);
}

} // namespace tools
