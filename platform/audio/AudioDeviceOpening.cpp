// The opening thread and the hand-over: the thread holds the lock only to publish what open
// gave, so that state() and take() never wait on the device.
#include "audio/AudioDeviceOpening.h"

#include "audio/AudioDeviceClosing.h"

#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {

struct AudioDeviceOpening::Shared {
    std::mutex m_Mutex;
    std::unique_ptr<AudioDevice> m_pDevice;  // owned; the opening thread alone touches it until it publishes
    AudioFormat m_Format;                    // asked for, then what the device took
    std::string m_sError;
    State m_eState = State::Opening;
    bool m_bAbandoned = false;  // the opening object is gone: the thread closes what it opened
};

void AudioDeviceOpening::run(const std::shared_ptr<Shared>& pShared, AudioDevice* pDevice, AudioFormat format,
                             AudioDevice::Render render, void* user)
{
    const AudioDevice::ThreadEnd threadEnd = pDevice->threadEnd();
    // A device let go just before may still be closing on a thread of its own, and a driver that
    // has one device only (SDL's dummy driver) refuses another until then ("Audio device already
    // open"). That close is waited for, briefly: one held by a sound server that stopped
    // answering is not, and the open goes ahead.
    awaitAudioDeviceCloses(std::chrono::seconds(1));
    std::string error;
    const bool bOpen = pDevice->open(&format, render, user, &error);
    std::unique_ptr<AudioDevice> pLeft;
    {
        std::lock_guard<std::mutex> lock(pShared->m_Mutex);
        if (pShared->m_bAbandoned) {
            pLeft = std::move(pShared->m_pDevice);
        } else {
            pShared->m_Format = format;
            pShared->m_sError = error;
            pShared->m_eState = bOpen ? State::Open : State::Failed;
            if (!bOpen)
                pLeft = std::move(pShared->m_pDevice);
        }
    }
    // Closed here, outside the lock: nobody will start it, so its callback never runs.
    if (pLeft)
        pLeft->close();
    pLeft.reset();
    if (threadEnd)
        threadEnd();
}

AudioDeviceOpening::AudioDeviceOpening(std::unique_ptr<AudioDevice> device, const AudioFormat& format,
                                       AudioDevice::Render render, void* user)
    : m_pShared(std::make_shared<Shared>())
{
    AudioDevice* pDevice = device.get();
    m_pShared->m_pDevice = std::move(device);
    m_pShared->m_Format = format;
    if (!pDevice || !render) {
        m_pShared->m_sError = "no device or render callback";
        m_pShared->m_eState = State::Failed;
        m_pShared->m_pDevice.reset();
        return;
    }
    try {
        std::thread(&AudioDeviceOpening::run, m_pShared, pDevice, format, render, user).detach();
    } catch (const std::system_error& e) {
        m_pShared->m_sError = std::string("no thread to open the sound device on: ") + e.what();
        m_pShared->m_eState = State::Failed;
        m_pShared->m_pDevice.reset();
    }
}

AudioDeviceOpening::~AudioDeviceOpening()
{
    std::unique_ptr<AudioDevice> pOpen;
    {
        std::lock_guard<std::mutex> lock(m_pShared->m_Mutex);
        m_pShared->m_bAbandoned = true;
        // Still opening: the thread owns the device and closes it. Open and never taken: ours to close.
        if (m_pShared->m_eState == State::Open)
            pOpen = std::move(m_pShared->m_pDevice);
    }
    closeAudioDeviceLater(std::move(pOpen));
}

AudioDeviceOpening::State AudioDeviceOpening::state() const
{
    std::lock_guard<std::mutex> lock(m_pShared->m_Mutex);
    return m_pShared->m_eState;
}

std::unique_ptr<AudioDevice> AudioDeviceOpening::take(AudioFormat* format)
{
    std::lock_guard<std::mutex> lock(m_pShared->m_Mutex);
    if (m_pShared->m_eState != State::Open || !m_pShared->m_pDevice)
        return nullptr;
    if (format)
        *format = m_pShared->m_Format;
    return std::move(m_pShared->m_pDevice);
}

std::string AudioDeviceOpening::error() const
{
    std::lock_guard<std::mutex> lock(m_pShared->m_Mutex);
    return m_pShared->m_sError;
}

} // namespace platform
