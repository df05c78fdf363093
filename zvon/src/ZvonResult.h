// The result code every audio engine operation returns, and a readable text for each.
#pragma once

#include <cstdint>
#include <type_traits>

// Signed 32-bit; 0 is success. Callers compare against these names, files and callbacks
// written against the numbers keep working because the values are fixed.
enum ZVON_RESULT : int32_t {
    ZVON_OK = 0,
    ZVON_ERR_UNSUPPORTED_FOR_OBJECT = 2,  // not available for this kind of object
    ZVON_ERR_VOICE_POOL_INDEX = 10,       // no channel free / a fixed index asked for several voices
    ZVON_ERR_FILE_BAD = 19,               // read or seek failure, corrupt or short data
    ZVON_ERR_FILE_CANNOT_SEEK = 20,
    ZVON_ERR_DEVICE_NOT_READY = 21,
    ZVON_ERR_FILE_END = 22,               // end of file or data; a codec's refusal during the probe
    ZVON_ERR_FILE_NOT_FOUND = 23,         // a file could not be opened
    ZVON_ERR_FORMAT = 25,                 // format not recognised or not supported
    ZVON_ERR_HTTP = 26,
    ZVON_ERR_HTTP_ACCESS = 27,
    ZVON_ERR_HTTP_PROXY_AUTH = 28,
    ZVON_ERR_HTTP_SERVER = 29,
    ZVON_ERR_HTTP_TIMEOUT = 30,
    ZVON_ERR_ALREADY_INITIALISED = 32,
    ZVON_ERR_INTERNAL = 33,               // no root unit, nothing to play, internal state missing
    ZVON_ERR_INVALID_HANDLE = 36,
    ZVON_ERR_INVALID_PARAM = 37,
    ZVON_ERR_INVALID_POSITION = 38,       // position or subsound index out of range
    ZVON_ERR_INVALID_SPEAKER = 39,        // a speaker the speaker mode does not have
    ZVON_ERR_SUBSOUND_OWNER = 40,
    ZVON_ERR_MAX_AUDIBLE = 43,            // a sound group's audible limit with behaviour "fail"
    ZVON_ERR_MEMORY = 44,                 // out of memory, or an OS object could not be created
    ZVON_ERR_MEMORY_CANNOT_POINT = 45,    // data cannot be used in place
    ZVON_ERR_NO_EFFECT = 49,              // accepted without effect
    ZVON_ERR_NEEDS_SOFTWARE = 51,         // needs the software mixer
    ZVON_ERR_NET_CONNECT = 52,
    ZVON_ERR_NET_SOCKET = 53,
    ZVON_ERR_NET_UNKNOWN_HOST = 54,
    ZVON_ERR_NET_WOULD_BLOCK = 55,
    ZVON_ERR_NOT_READY = 56,              // non-blocking open still running or failed
    ZVON_ERR_NET_TOO_MANY_LOOKUPS = 57,   // a name not looked up: too many lookups unanswered
    ZVON_ERR_NO_OUTPUT = 63,
    ZVON_ERR_PLUGIN_MISSING = 68,         // no output, codec or DSP with that handle or type
    ZVON_ERR_DLS_BANK = 69,
    ZVON_ERR_REVERB_INSTANCE = 71,
    ZVON_ERR_SUBSOUND_ALLOCATED = 72,
    ZVON_ERR_SUBSOUND_CANNOT_MOVE = 73,
    ZVON_ERR_SUBSOUND_MIXED_KINDS = 74,
    ZVON_ERR_CANNOT_LOCK = 75,
    ZVON_ERR_TAG_NOT_FOUND = 76,
    ZVON_ERR_TOO_MANY_CHANNELS = 77,
    ZVON_ERR_UNINITIALISED = 79,          // the system (or an object init makes) does not exist
    ZVON_ERR_UNSUPPORTED = 80,            // the codec or unit lacks the callback
    ZVON_ERR_VERSION = 82,                // sound bank format version too old
};

// A short English text for a result; "unknown result" for a number not listed above.
const char* ZVON_ErrorString(ZVON_RESULT result);

namespace ZVON {

// A getter's answer: value into *out, ZVON_ERR_INVALID_PARAM when out is null.
template <class T>
ZVON_RESULT answer(T* out, const std::type_identity_t<T>& value)
{
    if (!out) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *out = value;
    return ZVON_OK;
}

// A setter's store: value into field when valid, else ZVON_ERR_INVALID_PARAM with field kept.
template <class T>
ZVON_RESULT setChecked(bool valid, T& field, const std::type_identity_t<T>& value)
{
    if (!valid) {
        return ZVON_ERR_INVALID_PARAM;
    }
    field = value;
    return ZVON_OK;
}

// A public handle's call: `find` checks the handle and answers the engine object behind it (or
// the error to return), then f runs on that object.
template <class Object, class Handle, class F>
ZVON_RESULT withFound(ZVON_RESULT (*find)(Handle, Object**), Handle handle, F&& f)
{
    Object* object = nullptr;
    const ZVON_RESULT r = find(handle, &object);
    return r != ZVON_OK ? r : f(*object);
}

} // namespace ZVON
