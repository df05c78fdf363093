// Readable texts for the engine's result codes.
#include "ZvonResult.h"

// Maps a result code to a fixed English phrase for logs and messages. The function keeps no state
// and allocates nothing: each return hands out a string literal, which lives as long as the
// program, so callers must neither free nor modify it and can call from several threads at once.
// The result is never null, so it can go straight into a "%s" format.
const char* ZVON_ErrorString(ZVON_RESULT result)
{
    // There is no default label, so compilers that check enum switches can warn when a new code is
    // added to ZVON_RESULT without a text here.
    switch (result) {
    case ZVON_OK: return "no error";
    case ZVON_ERR_UNSUPPORTED_FOR_OBJECT: return "operation not available for this kind of object";
    case ZVON_ERR_VOICE_POOL_INDEX: return "no channel or voice available";
    case ZVON_ERR_FILE_BAD: return "file read or seek failed, or the data is corrupt";
    case ZVON_ERR_FILE_CANNOT_SEEK: return "the file cannot seek there";
    case ZVON_ERR_DEVICE_NOT_READY: return "device not ready";
    case ZVON_ERR_FILE_END: return "end of file or data";
    case ZVON_ERR_FILE_NOT_FOUND: return "file not found or cannot be opened";
    case ZVON_ERR_FORMAT: return "format not recognised or not supported";
    case ZVON_ERR_HTTP: return "HTTP failure";
    case ZVON_ERR_HTTP_ACCESS: return "HTTP access refused";
    case ZVON_ERR_HTTP_PROXY_AUTH: return "HTTP proxy authentication required";
    case ZVON_ERR_HTTP_SERVER: return "HTTP server error";
    case ZVON_ERR_HTTP_TIMEOUT: return "HTTP time-out";
    case ZVON_ERR_ALREADY_INITIALISED: return "already initialised";
    case ZVON_ERR_INTERNAL: return "internal state missing (no root unit, nothing to play)";
    case ZVON_ERR_INVALID_HANDLE: return "invalid handle";
    case ZVON_ERR_INVALID_PARAM: return "invalid parameter";
    case ZVON_ERR_INVALID_POSITION: return "position or subsound index out of range";
    case ZVON_ERR_INVALID_SPEAKER: return "speaker not available in this speaker mode";
    case ZVON_ERR_SUBSOUND_OWNER: return "object belongs to another sound";
    case ZVON_ERR_MAX_AUDIBLE: return "sound group's audible limit reached";
    case ZVON_ERR_MEMORY: return "out of memory or system resources";
    case ZVON_ERR_MEMORY_CANNOT_POINT: return "data cannot be used in place";
    case ZVON_ERR_NO_EFFECT: return "accepted without effect";
    case ZVON_ERR_NEEDS_SOFTWARE: return "needs the software mixer";
    case ZVON_ERR_NET_CONNECT: return "network connection failed";
    case ZVON_ERR_NET_SOCKET: return "socket operation failed";
    case ZVON_ERR_NET_UNKNOWN_HOST: return "host name could not be resolved";
    case ZVON_ERR_NET_WOULD_BLOCK: return "socket operation would block";
    // Concerns a sound whose non-blocking open has not delivered it; a device that is not ready
    // has its own code and text above.
    case ZVON_ERR_NOT_READY: return "sound not ready";
    case ZVON_ERR_NET_TOO_MANY_LOOKUPS: return "too many host name lookups unanswered";
    case ZVON_ERR_NO_OUTPUT: return "no output available";
    case ZVON_ERR_PLUGIN_MISSING: return "no such plug-in";
    case ZVON_ERR_DLS_BANK: return "instrument bank could not be opened";
    case ZVON_ERR_REVERB_INSTANCE: return "reverb instance out of range";
    case ZVON_ERR_SUBSOUND_ALLOCATED: return "already a subsound";
    case ZVON_ERR_SUBSOUND_CANNOT_MOVE: return "the parent streams its subsounds";
    case ZVON_ERR_SUBSOUND_MIXED_KINDS: return "subsounds of mixed kinds";
    case ZVON_ERR_CANNOT_LOCK: return "no memory to lock";
    case ZVON_ERR_TAG_NOT_FOUND: return "no such tag";
    case ZVON_ERR_TOO_MANY_CHANNELS: return "too many channels";
    case ZVON_ERR_UNINITIALISED: return "not initialised";
    // Here the codec or unit lacks the callback, whereas ZVON_ERR_UNSUPPORTED_FOR_OBJECT means the
    // kind of object rules the operation out.
    case ZVON_ERR_UNSUPPORTED: return "operation not supported";
    case ZVON_ERR_VERSION: return "format version too old";
    }
    // Reached by numbers without an enumerator, such as 1 or 3: the enum has a fixed 32-bit base,
    // so a cast can put them in a ZVON_RESULT.
    return "unknown result";
}
