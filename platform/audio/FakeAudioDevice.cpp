// Fake sound device: rendering and capture happen only when the test asks.
#include "audio/FakeAudioDevice.h"

namespace platform {

bool FakeAudioDevice::open(AudioFormat* format, Render render, void* user, std::string* error)
{
    if (m_bFailOpen || !format || !render) {
        if (error) {
            *error = "fake device refused to open";
        }
        return false;
    }
    m_oFormat = *format;
    m_pfnRender = render;
    m_pRenderUser = user;
    m_bOpen = true;
    return true;
}

bool FakeAudioDevice::start()
{
    m_bStarted = m_bOpen;
    return m_bOpen;
}

void FakeAudioDevice::close()
{
    m_bOpen = false;
    m_bStarted = false;
}

bool FakeAudioDevice::openCapture(AudioFormat* format, Capture capture, void* user, std::string* error)
{
    if (!m_bHasCapture || !format || !capture) {
        if (error) {
            *error = "no audio input device";
        }
        return false;
    }
    m_oCaptureFormat = *format;
    m_pfnCapture = capture;
    m_pCaptureUser = user;
    m_bCaptureOpen = true;
    return true;
}

std::vector<int16_t> FakeAudioDevice::pull(int frames)
{
    std::vector<int16_t> samples(size_t(frames > 0 ? frames : 0) * size_t(m_oFormat.channels), int16_t(0x7777));
    if (m_bStarted && frames > 0) {
        m_pfnRender(m_pRenderUser, samples.data(), frames);
    }
    return samples;
}

void FakeAudioDevice::feed(const std::vector<int16_t>& samples)
{
    if (m_bCaptureOpen && m_oCaptureFormat.channels > 0) {
        m_pfnCapture(m_pCaptureUser, samples.data(), int(samples.size()) / m_oCaptureFormat.channels);
    }
}

} // namespace platform
