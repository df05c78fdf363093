// The sound engine over the audio engine's public handles: a table of registered bundle sounds
// loaded at their first play, music fades one step per update, stopped sounds freed after a
// while, and the whole audio system taken down on pause and brought back some updates after
// resume, with the music that was playing.
#pragma once

#include "BXSoundEngine.h"
#include "BXString.h"
#include "BXVector.h"
#include "ZvonOutput.h"

#include "zvon.h"

#include <cstdint>

namespace platform {
class Vibration;
}

class ZvonSoundEngine : public BXSoundEngine {
public:
    // A record's type, also its default channel priority.
    enum Type { TYPE_MUSIC = 1, TYPE_2D = 5, TYPE_VOICE = 10, TYPE_3D = 15 };
    enum State { STATE_NONE = 0, STATE_PLAYING = 1, STATE_STOPPED = 2, STATE_FADE_IN = 3, STATE_FADE_OUT = 4 };

    static constexpr int FADE_UPDATES = 90;      // a fade in or out lasts this many updates
    static constexpr int RELEASE_UPDATES = 300;  // a sound stopped this long is freed
    static constexpr int RESTART_UPDATES = 150;  // updates after resume before the audio comes back
    static constexpr int GUARD_3D_UPDATES = 5;   // a 3D effect is not started again sooner
    static constexpr unsigned int REQUIRED_VERSION = 0x42410;
    static constexpr int CHANNELS = 100;
    static constexpr int POOL_SIZE = 2 * 1024 * 1024; // bytes of the pool handed over
    static constexpr float MAX_DISTANCE = 10000.0f;
    static constexpr int VIBRATION_SOUND_ID = 4095; // the platform's vibration system sound

    struct DataSound {
        ZVON::Channel* m_pChannel = nullptr; // latest playing, or null; a checked 32-bit reference
        ZVON::Sound* m_pSound = nullptr;     // once loaded, or null
        BXString m_FileName;                 // bundle file name with its extension
        int m_nState = STATE_NONE;           // a State
        int m_nType = TYPE_2D;               // a Type
        int m_nCounter = 0;                  // updates in the state, or fade-out steps left
        float m_fMinDistance = 0.0f;         // 3D distance of full volume
        bool m_bLoop = false;
        bool m_bStream = false;
    };

    // pPool: the application's 2 MB scratch block (borrowed). output: where the mix goes
    // (ZvonOutput says who wins); AUTODETECT is the device. pVibration: borrowed; null vibrates
    // nothing.
    ZvonSoundEngine(uint8_t* pPool, ZvonOutput output = {}, platform::Vibration* pVibration = nullptr);
    ~ZvonSoundEngine() override;

    void pause() override;
    void resume() override;
    void onUpdate() override;
    void vibrate() override;
    void setMasterVolume(float) override {}
    void setListenerPosition(float fX, float fY, float fZ) override;
    void setListenerGain(float) override {}
    void setSoundVolume(float) override {}
    void setMusicVolume(float fVolume) override;
    void setMaxDistance(float) override {}
    void setReferenceDistance(float) override {}

    // Registers a sound at the index (replacing one there); loads nothing.
    void set(int nIndex, const char* pFileName, int nType, bool bLoop, bool bStream, float fMinDistance);
    // 2D effects: a playing one is left alone unless bForce. False when nothing plays.
    bool playSound(int nIndex, bool bForce);
    // 3D effects at a position in the audio engine's 3D units.
    bool playSound3D(int nIndex, float fX, float fY, float fZ);
    bool playMusic(int nIndex, bool bFadeIn, bool bStopOthers);
    void stopAllMusic(bool bFade);
    void stopAllMusic(bool bFade, const DataSound* pExcept);
    void scheduleMusic(int nIndex, int nCountdown, bool bFadeIn);
    // Playing or fading in.
    bool isPlaying(int nIndex) const;
    bool initSystem();
    bool loadSound(DataSound* pSound);
    void releaseSound(DataSound* pSound);
    void releaseAllSounds();

    // Answers whether setMusicVolume changed anything (the volume differed).
    bool changeMusicVolume(float fVolume);
    float getMusicVolume() const { return m_fMusicVolume; }
    const DataSound* getSound(int nIndex) const;
    int getSoundCount() const { return m_Sounds.size(); }
    int getScheduledMusic() const { return m_nScheduledMusic; }
    int getCurrentMusic() const { return m_nCurrentMusic; }
    int getRestartCountdown() const { return m_nRestartCountdown; }
    ZVON::System* getSystem() const { return m_pSystem; }
    // The output the system was set to, or AUTODETECT when the environment chose.
    ZVON_OUTPUTTYPE getRequestedOutput() const { return m_Output.m_eType; }

private:
    DataSound* record(int nIndex) const;
    // Starts a loaded record paused on its own channel when it has one, else a free one.
    bool start(DataSound* pSound, bool bReuse);
    void stopChannel(DataSound* pSound);
    void setVolume(DataSound* pSound, float fVolume);

    float m_fMusicVolume = 1.0f;         // 0..1, applied to music playing and to fades
    BXVector m_Sounds;                   // DataSound*, owned; position = the game's sound number
    int m_nScheduledMusic = -1;          // index, -1 none
    int m_nScheduleCountdown = 0;        // updates left before it starts
    bool m_bScheduledFadeIn = false;
    int m_nCurrentMusic = -1;            // restarted after the audio comes back; -1 none
    int m_nRestartCountdown = 0;         // updates left before the audio restarts; 0 none
    uint8_t* m_pPool;                    // borrowed, POOL_SIZE bytes
    ZVON::System* m_pSystem = nullptr;   // null while the audio is down
    ZvonOutput m_Output;                 // the shell's choice of output
    platform::Vibration* m_pVibration;   // borrowed, or null
};
