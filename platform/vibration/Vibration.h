// The device's vibration, asked for by the platform's system sound number. A desktop has no
// motor of its own: DesktopVibration rumbles the first connected game controller briefly
// through SDL, and does nothing without one; RecordingVibration counts the requests for tests.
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
    static constexpr int VIBRATE_SOUND_ID = 4095;  // the one system sound that vibrates
    static constexpr int RUMBLE_MILLIS = 400;      // as long as the handheld's buzz
    static constexpr int RUMBLE_STRENGTH = 0xFFFF; // both motors at full strength (0..0xFFFF)

    ~DesktopVibration() override;
    // Vibration asks: the first game controller SDL finds (kept open while it stays connected)
    // rumbles for RUMBLE_MILLIS. Other sounds, and no controller, do nothing.
    void playSystemSound(int nSoundId) override;
    // The one shared instance.
    static DesktopVibration& instance();

private:
    // The controller kept open, or null; SDL's game controller subsystem is held while set.
    void* m_pController = nullptr;  // SDL_GameController
    bool m_bSubsystem = false;      // this object initialised SDL's game controller subsystem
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
