// SDL2 audio: signed 16-bit native-endian frames; SDL converts rate and channels if it must.
#include "audio/SDLAudioDevice.h"

#include <SDL.h>

namespace platform {

SDLAudioDevice::~SDLAudioDevice()
{
    closeCapture();
    close();
}

bool SDLAudioDevice::initSubsystem(std::string* error)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error) {
            *error = SDL_GetError();
        }
        return false;
    }
    ++m_nSubsystemRefs;
    return true;
}

void SDLAudioDevice::quitSubsystem()
{
    if (m_nSubsystemRefs > 0) {
        --m_nSubsystemRefs;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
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

bool SDLAudioDevice::open(AudioFormat* format, Render render, void* user, std::string* error)
{
    if (!format || !render) {
        if (error) {
            *error = "no format or render callback";
        }
        return false;
    }
    close();
    if (!initSubsystem(error)) {
        return false;
    }
    m_pfnRender = render;
    m_pRenderUser = user;
    m_nChannels = format->channels;
    SDL_AudioSpec wanted = {};
    wanted.freq = format->rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = Uint8(format->channels);
    wanted.samples = Uint16(format->frames);
    wanted.callback = &SDLAudioDevice::playbackCallback;
    wanted.userdata = this;
    SDL_AudioSpec got = {};
    m_nDevice = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (m_nDevice == 0) {
        if (error) {
            *error = SDL_GetError();
        }
        quitSubsystem();
        return false;
    }
    format->frames = got.samples;
    return true;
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
        SDL_CloseAudioDevice(m_nDevice);  // waits for a running callback to return
        m_nDevice = 0;
        quitSubsystem();
    }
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
    if (!initSubsystem(error)) {
        return false;
    }
    if (SDL_GetNumAudioDevices(1) <= 0) {
        if (error) {
            *error = "no audio input device";
        }
        quitSubsystem();
        return false;
    }
    m_pfnCapture = capture;
    m_pCaptureUser = user;
    m_nCaptureChannels = format->channels;
    SDL_AudioSpec wanted = {};
    wanted.freq = format->rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = Uint8(format->channels);
    wanted.samples = Uint16(format->frames);
    wanted.callback = &SDLAudioDevice::captureCallback;
    wanted.userdata = this;
    SDL_AudioSpec got = {};
    m_nCaptureDevice = SDL_OpenAudioDevice(nullptr, 1, &wanted, &got, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (m_nCaptureDevice == 0) {
        if (error) {
            *error = SDL_GetError();
        }
        quitSubsystem();
        return false;
    }
    format->frames = got.samples;
    SDL_PauseAudioDevice(m_nCaptureDevice, 0);
    return true;
}

void SDLAudioDevice::closeCapture()
{
    if (m_nCaptureDevice != 0) {
        SDL_CloseAudioDevice(m_nCaptureDevice);
        m_nCaptureDevice = 0;
        quitSubsystem();
    }
}

} // namespace platform
