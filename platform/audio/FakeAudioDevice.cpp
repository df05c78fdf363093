// Fake sound device: rendering and capture happen only when the test asks.
#include "audio/FakeAudioDevice.h"

namespace platform {

// Stands in for a sound device under the test's control: pull() and feed() run the stored
// callbacks on the calling thread, while gates can hold open() and close(). Atomic flags decide
// whether a callback may run, and the optional journal counts events.
void AudioOpenGate::release()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bReleased = true;
    }
    m_Released.notify_all();
}

void AudioOpenGate::pass()
{
    m_nArrived.fetch_add(1);
    std::unique_lock<std::mutex> lock(m_Mutex);
    // The predicate is checked before waiting, so a gate already released lets later arrivals
    // straight through. False means the time ran out unreleased.
    if (!m_Released.wait_for(lock, m_SafetyNet, [this] { return m_bReleased; }))
        m_bEndedBySafetyNet.store(true);
    m_nPassed.fetch_add(1);
}

FakeAudioDevice::~FakeAudioDevice()
{
    if (m_pJournal)
        m_pJournal->m_nDestroyed.fetch_add(1);
}

bool FakeAudioDevice::open(AudioFormat* format, Render render, void* user, std::string* error)
{
    // The gate comes before the failure check, so a device set to fail is held too.
    if (m_pOpenGate)
        m_pOpenGate->pass();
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
    if (m_pJournal)
        m_pJournal->m_nOpened.fetch_add(1);
    return true;
}

bool FakeAudioDevice::start()
{
    m_bStarted = m_bOpen.load();
    if (m_bStarted && m_pJournal)
        m_pJournal->m_nStarted.fetch_add(1);
    return m_bOpen;
}

void FakeAudioDevice::close()
{
    if (m_pCloseGate)
        m_pCloseGate->pass();
    // Counted before m_bOpen is cleared, so closing twice counts once.
    if (m_bOpen && m_pJournal)
        m_pJournal->m_nClosed.fetch_add(1);
    m_bOpen = false;
    m_bStarted = false;
}

void FakeAudioDevice::stopCallbacks()
{
    // m_bOpen stays set, so a later close() is still counted.
    m_bStarted = false;
    m_bCaptureOpen = false;
    if (m_pJournal)
        m_pJournal->m_nCallbacksStopped.fetch_add(1);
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
    // Prefilled with a non-zero pattern, which stays wherever the callback wrote nothing, or
    // throughout if the device is not started. Zero or negative frames give an empty vector.
    std::vector<int16_t> samples(size_t(frames > 0 ? frames : 0) * size_t(m_oFormat.channels), int16_t(0x7777));
    if (m_bStarted && frames > 0) {
        m_pfnRender(m_pRenderUser, samples.data(), frames);
    }
    return samples;
}

void FakeAudioDevice::feed(const std::vector<int16_t>& samples)
{
    if (m_bCaptureOpen && m_oCaptureFormat.channels > 0) {
        // Whole frames only: 5 samples at 2 channels are passed as 2 frames.
        m_pfnCapture(m_pCaptureUser, samples.data(), int(samples.size()) / m_oCaptureFormat.channels);
    }
}

} // namespace platform
