// The device's vibration, asked for by the platform's system sound number. A desktop has no
// motor: DesktopVibration does nothing; RecordingVibration counts the requests for tests.
#pragma once

namespace platform {

class Vibration {
public:
    virtual ~Vibration() = default;
    // Plays the platform's system sound nSoundId (4095 vibrates).
    virtual void playSystemSound(int nSoundId) = 0;
};

class DesktopVibration : public Vibration {
public:
    void playSystemSound(int /*nSoundId*/) override {}
    // The one shared instance; it holds no state.
    static DesktopVibration& instance();
};

class RecordingVibration : public Vibration {
public:
    void playSystemSound(int nSoundId) override
    {
        m_nCalls++;
        m_nLastSoundId = nSoundId;
    }
    int m_nCalls = 0;         // requests so far
    int m_nLastSoundId = -1;  // the latest request's sound number
};

} // namespace platform
