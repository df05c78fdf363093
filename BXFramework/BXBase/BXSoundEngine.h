// The framework's abstract sound interface: pause and resume, the per-update step, vibration,
// volumes and the 3D listener. The application owns the one installed engine.
#pragma once

class BXSoundEngine {
public:
    BXSoundEngine() = default;
    BXSoundEngine(const BXSoundEngine&) = delete;
    BXSoundEngine& operator=(const BXSoundEngine&) = delete;
    virtual ~BXSoundEngine() = default;

    // Takes the audio down (suspend) and brings it back.
    virtual void pause() = 0;
    virtual void resume() = 0;
    // One update: fades, guards and restart delays count these calls.
    virtual void onUpdate() = 0;
    virtual void vibrate() = 0;
    // Volumes and gains 0.0..1.0; positions and distances in the audio engine's 3D units.
    virtual void setMasterVolume(float fVolume) = 0;
    virtual void setListenerPosition(float fX, float fY, float fZ) = 0;
    virtual void setListenerGain(float fGain) = 0;
    virtual void setSoundVolume(float fVolume) = 0;
    virtual void setMusicVolume(float fVolume) = 0;
    virtual void setMaxDistance(float fDistance) = 0;
    virtual void setReferenceDistance(float fDistance) = 0;
};
