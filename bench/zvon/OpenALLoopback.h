// The peer side of the mixing benchmarks: OpenAL Soft's loopback device rendering 16-bit stereo
// blocks on demand, one mono 16-bit buffer and a set of looping sources playing it. Owns the
// device, context, buffer and sources and frees them in reverse order.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cstdint>
#include <vector>

class OpenALLoopback {
public:
    OpenALLoopback() = default;
    OpenALLoopback(const OpenALLoopback&) = delete;
    OpenALLoopback& operator=(const OpenALLoopback&) = delete;

    ~OpenALLoopback()
    {
        if (!m_aSources.empty()) {
            alDeleteSources(ALsizei(m_aSources.size()), m_aSources.data());
            alDeleteBuffers(1, &m_nBuffer);
        }
        if (m_pContext) {
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(m_pContext);
        }
        if (m_pDevice) {
            alcCloseDevice(m_pDevice);
        }
    }

    // Opens the device mixing at mixRate (Hz) for `sources` mono sources, loads `samples` at
    // sampleRate (Hz) and makes the looping sources, not yet playing. Null on success, else
    // the reason for the benchmark to skip with.
    const char* open(int mixRate, int sources, const std::vector<int16_t>& samples, int sampleRate)
    {
        auto openLoopback =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        m_pRender = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (!openLoopback || !m_pRender) {
            return "no loopback device";
        }
        m_pDevice = openLoopback(nullptr);
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                                     ALC_FREQUENCY, mixRate, ALC_MONO_SOURCES, sources, 0};
        m_pContext = m_pDevice ? alcCreateContext(m_pDevice, attributes) : nullptr;
        if (!m_pContext) {
            return "no loopback context";
        }
        alcMakeContextCurrent(m_pContext);
        alGenBuffers(1, &m_nBuffer);
        alBufferData(m_nBuffer, AL_FORMAT_MONO16, samples.data(), ALsizei(samples.size() * 2), sampleRate);
        m_aSources.resize(size_t(sources));
        alGenSources(sources, m_aSources.data());
        for (ALuint source : m_aSources) {
            alSourcei(source, AL_BUFFER, ALint(m_nBuffer));
            alSourcei(source, AL_LOOPING, AL_TRUE);
        }
        return nullptr;
    }

    ALuint source(int i) const { return m_aSources[size_t(i)]; }
    void play() { alSourcePlayv(ALsizei(m_aSources.size()), m_aSources.data()); }
    // Renders `frames` interleaved stereo frames into out.
    void render(int16_t* out, int frames) { m_pRender(m_pDevice, out, ALCsizei(frames)); }

private:
    LPALCRENDERSAMPLESSOFT m_pRender = nullptr;
    ALCdevice* m_pDevice = nullptr;
    ALCcontext* m_pContext = nullptr;
    ALuint m_nBuffer = 0;
    std::vector<ALuint> m_aSources;
};
