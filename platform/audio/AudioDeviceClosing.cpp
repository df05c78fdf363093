// The closing threads: each owns one device and ends once its close returns.
#include "audio/AudioDeviceClosing.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {

namespace {
// The closes under way, and their end announced. Never destroyed: a closing thread may outlive main.
struct Closes {
    std::mutex m_Mutex;
    std::condition_variable m_Ended;
    int m_nUnderWay = 0;  // guarded by m_Mutex
};

Closes& closes()
{
    static auto* pCloses = new Closes;
    return *pCloses;
}

void countClose(int nStep)
{
    Closes& all = closes();
    {
        std::lock_guard<std::mutex> lock(all.m_Mutex);
        all.m_nUnderWay += nStep;
    }
    all.m_Ended.notify_all();
}

void closeNow(AudioDevice& device)
{
    device.closeCapture();
    device.close();
}
} // namespace

void closeAudioDeviceLater(std::unique_ptr<AudioDevice> device)
{
    if (!device)
        return;
    device->stopCallbacks();
    const AudioDevice::ThreadEnd threadEnd = device->threadEnd();
    countClose(1);
    AudioDevice* pDevice = device.get();
    try {
        std::thread([pDevice, threadEnd] {
            std::unique_ptr<AudioDevice> pOwned(pDevice);
            closeNow(*pOwned);
            pOwned.reset();
            if (threadEnd)
                threadEnd();
            countClose(-1);
        }).detach();
        device.release();  // the thread owns it now
    } catch (const std::system_error&) {
        closeNow(*device);
        device.reset();
        countClose(-1);
    }
}

int audioDeviceClosesUnderWay()
{
    std::lock_guard<std::mutex> lock(closes().m_Mutex);
    return closes().m_nUnderWay;
}

bool awaitAudioDeviceCloses(std::chrono::milliseconds limit)
{
    Closes& all = closes();
    std::unique_lock<std::mutex> lock(all.m_Mutex);
    return all.m_Ended.wait_for(lock, limit, [&all] { return all.m_nUnderWay == 0; });
}

} // namespace platform
