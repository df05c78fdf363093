// SDL2 audio: signed 16-bit native-endian frames; SDL converts rate and channels if it must.
#include "audio/SDLAudioDevice.h"

#include <SDL.h>

#include <mutex>

namespace platform {

SDLAudioDevice::~SDLAudioDevice()
{
    closeCapture();
    close();
}

namespace {

// SDL's audio driver is started once for the process and then kept. Starting it probes the
// drivers, which waits as long as a sound server takes to answer, so it is not done again for
// every device: closing a device leaves it up. A start that failed is tried again at the next
// open. One device opens at a time: the lock is held across the start and the open, which run
// on the threads devices are opened on (AudioDeviceOpening), never across a close.
// The driver alone is started, not SDL's audio subsystem: SDL_InitSubSystem would also start and
// count SDL's events, which the frame's thread starts and stops itself (the window, the game
// controllers), and SDL keeps those counts without a lock. SDL_Quit stops the driver too.
std::mutex& openingLock()
{
    static auto* pLock = new std::mutex;  // never destroyed: an opening thread may outlive main
    return *pLock;
}
} // namespace

bool SDLAudioDevice::startDriver(std::string* error)
{
    if (SDL_GetCurrentAudioDriver() != nullptr) {
        return true;
    }
    if (SDL_AudioInit(nullptr) != 0) {  // the driver SDL_AUDIODRIVER names, else the first that works
        if (error) {
            *error = SDL_GetError();
        }
        return false;
    }
    return true;
}

AudioDevice::ThreadEnd SDLAudioDevice::threadEnd() const
{
    return [] { SDL_TLSCleanup(); };
}

void SDLAudioDevice::playbackCallback(void* self, uint8_t* stream, int bytes)
{
    auto* device = static_cast<SDLAudioDevice*>(self);
    const int frameBytes = int(sizeof(int16_t)) * device->m_nChannels;
    device->m_pfnRender(device->m_pRenderUser, reinterpret_cast<int16_t*>(stream), bytes / frameBytes);
}

void SDLAudioDevice::captureCallback(void* self, uint8_t* stream, int bytes)
{
    auto* device = static_cast<SDLAudioDevice*>(self);
    const int frameBytes = int(sizeof(int16_t)) * device->m_nCaptureChannels;
    device->m_pfnCapture(device->m_pCaptureUser, reinterpret_cast<const int16_t*>(stream), bytes / frameBytes);
}

uint32_t SDLAudioDevice::openDevice(bool capture, AudioFormat* format, void (*callback)(void*, uint8_t*, int),
                                    std::string* error)
{
    std::lock_guard<std::mutex> lock(openingLock());
    if (!startDriver(error)) {
        return 0;
    }
    if (capture && SDL_GetNumAudioDevices(1) <= 0) {
        if (error) {
            *error = "no audio input device";
        }
        return 0;
    }
    SDL_AudioSpec wanted = {};
    wanted.freq = format->rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = Uint8(format->channels);
    wanted.samples = Uint16(format->frames);
    wanted.callback = callback;
    wanted.userdata = this;
    SDL_AudioSpec got = {};
    const SDL_AudioDeviceID id =
        SDL_OpenAudioDevice(nullptr, capture ? 1 : 0, &wanted, &got, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (id == 0) {
        if (error) {
            *error = SDL_GetError();
        }
        return 0;
    }
    format->frames = got.samples;
    return id;
}

bool SDLAudioDevice::open(AudioFormat* format, Render render, void* user, std::string* error)
{
    if (!format || !render) {
        if (error) {
            *error = "no format or render callback";
        }
        return false;
    }
    close();
    m_pfnRender = render;
    m_pRenderUser = user;
    m_nChannels = format->channels;
    m_nDevice = openDevice(false, format, &SDLAudioDevice::playbackCallback, error);
    return m_nDevice != 0;
}

bool SDLAudioDevice::start()
{
    if (m_nDevice == 0) {
        return false;
    }
    SDL_PauseAudioDevice(m_nDevice, 0);
    return true;
}

void SDLAudioDevice::stop()
{
    if (m_nDevice != 0) {
        SDL_PauseAudioDevice(m_nDevice, 1);
    }
}

void SDLAudioDevice::close()
{
    if (m_nDevice != 0) {
        SDL_CloseAudioDevice(m_nDevice);  // joins SDL's audio thread, which may wait on the server
        m_nDevice = 0;
    }
}

void SDLAudioDevice::stopCallbacks()
{
    // A paused device's thread plays silence without calling back; pausing takes the lock SDL
    // holds only around a callback, never while its thread waits on the server.
    if (m_nDevice != 0)
        SDL_PauseAudioDevice(m_nDevice, 1);
    if (m_nCaptureDevice != 0)
        SDL_PauseAudioDevice(m_nCaptureDevice, 1);
}

bool SDLAudioDevice::openCapture(AudioFormat* format, Capture capture, void* user, std::string* error)
{
    if (!format || !capture) {
        if (error) {
            *error = "no format or capture callback";
        }
        return false;
    }
    closeCapture();
    m_pfnCapture = capture;
    m_pCaptureUser = user;
    m_nCaptureChannels = format->channels;
    m_nCaptureDevice = openDevice(true, format, &SDLAudioDevice::captureCallback, error);
    if (m_nCaptureDevice == 0) {
        return false;
    }
    SDL_PauseAudioDevice(m_nCaptureDevice, 0);
    return true;
}

void SDLAudioDevice::closeCapture()
{
    if (m_nCaptureDevice != 0) {
        SDL_CloseAudioDevice(m_nCaptureDevice);
        m_nCaptureDevice = 0;
    }
}

} // namespace platform
