// ZvonSoundEngine: registered sounds played by index through the audio engine's handles.
#include "ZvonSoundEngine.h"

#include "BXAssert.h"
#include "BXSystem.h"
#include "GLBundle.h"

#include "vibration/Vibration.h"

#include <cstdio>
#include <string>

namespace {

// Mode bits the sounds are created with.
constexpr ZVON_MODE MODE_LOOPED = ZVON_MODE_LOOP_NORMAL | ZVON_MODE_2D | ZVON_MODE_HARDWARE;   // 0x2A
constexpr ZVON_MODE MODE_ONCE = ZVON_MODE_LOOP_OFF | ZVON_MODE_2D | ZVON_MODE_HARDWARE;        // 0x29
constexpr ZVON_MODE MODE_3D = ZVON_MODE_3D;                                                    // 0x10

void logText(const char* pFormat, unsigned int nValue1, unsigned int nValue2)
{
    char text[256];
    std::snprintf(text, sizeof text, pFormat, nValue1, nValue2);
    if (BXSystem::m_pInstance != nullptr)
        BXSystem::m_pInstance->log(text);
    else
        std::fprintf(stderr, "%s", text);
}

} // namespace

ZvonSoundEngine::ZvonSoundEngine(uint8_t* pPool, ZvonOutput output, platform::Vibration* pVibration)
    : m_Sounds(5, 5), m_pPool(pPool), m_Output(std::move(output)), m_pVibration(pVibration)
{
    initSystem();
}

// The order matters: the sounds were created by the system and are released before it, and the
// records go last because releaseAllSounds reads the sound handles from them.
ZvonSoundEngine::~ZvonSoundEngine()
{
    releaseAllSounds();
    if (m_pSystem != nullptr) {
        m_pSystem->release();
        m_pSystem = nullptr;
    }
    for (int i = 0; i < m_Sounds.size(); i++)
        delete m_Sounds.at<DataSound>(i);
    m_Sounds.removeAll();
}

// Null stands for an index outside the table. An entry inside it may be null as well, so one test
// of the result covers both cases.
ZvonSoundEngine::DataSound* ZvonSoundEngine::record(int nIndex) const
{
    if (nIndex < 0 || nIndex >= m_Sounds.size())
        return nullptr;
    return m_Sounds.at<DataSound>(nIndex);
}

const ZvonSoundEngine::DataSound* ZvonSoundEngine::getSound(int nIndex) const
{
    return record(nIndex);
}

void ZvonSoundEngine::set(int nIndex, const char* pFileName, int nType, bool bLoop, bool bStream, float fMinDistance)
{
    BX_ASSERT(nIndex >= 0);
    auto* pSound = new DataSound;
    pSound->m_FileName.set(pFileName != nullptr ? pFileName : "");
    pSound->m_nType = nType;
    pSound->m_bLoop = bLoop;
    pSound->m_bStream = bStream;
    pSound->m_fMinDistance = fMinDistance;
    // The old record is freed with its sound before its place is taken. The new one begins in
    // STATE_NONE without a sound, so the next play loads the new file.
    if (DataSound* pOld = record(nIndex); pOld != nullptr) {
        releaseSound(pOld);
        delete pOld;
    }
    m_Sounds.set(nIndex, pSound);
}

// The return value does not tell whether audio is available: the constructor and onUpdate drop it,
// and the play methods test m_pSystem instead.
bool ZvonSoundEngine::initSystem()
{
    m_pSystem = m_Output.create();
    if (m_pSystem == nullptr)
        return false;
    unsigned int nVersion = 0;
    if (m_pSystem->getVersion(&nVersion) != ZVON_OK)
        return false;
    if (nVersion < REQUIRED_VERSION) {
        logText("You are using an old version of ZVON %08x.  This program requires %08x\n", nVersion, REQUIRED_VERSION);
        return false;
    }
    if (const ZVON_RESULT nResult = m_Output.start(m_pSystem, CHANNELS); nResult != ZVON_OK) {
        logText("audio: the audio system did not start (%d)%c", static_cast<unsigned int>(nResult), '\n');
        return false;
    }
    // The engine takes a memory pool only before any system exists, so this is refused and
    // the engine keeps its own allocator; the answer is false although the audio works.
    return ZVON_Memory_Initialize(m_pPool, POOL_SIZE, nullptr, nullptr, nullptr, 0xFFFFFFFF) == ZVON_OK;
}

// Leaves the record stopped, with a sound and no channel, or, when the file cannot be found or
// opened, in STATE_NONE with both handles null. Playing is a separate step through start.
bool ZvonSoundEngine::loadSound(DataSound* pSound)
{
    if (m_pSystem == nullptr || pSound == nullptr)
        return false;
    releaseSound(pSound);
    pSound->m_pSound = nullptr;
    pSound->m_pChannel = nullptr;
    // The name splits at its first '.' into resource and type; the bundle finds the pair.
    const std::string path = GLBundle::pathOf(pSound->m_FileName.getText());
    if (path.empty())
        return false;
    ZVON::Sound* pCreated = nullptr;
    ZVON_RESULT nResult = ZVON_OK;
    const ZVON_MODE nMode2D = pSound->m_bLoop ? MODE_LOOPED : MODE_ONCE;
    switch (pSound->m_nType) {
    case TYPE_MUSIC:
        nResult = m_pSystem->createStream(path.c_str(), nMode2D, nullptr, &pCreated);
        break;
    case TYPE_2D:
        nResult = pSound->m_bStream ? m_pSystem->createStream(path.c_str(), nMode2D, nullptr, &pCreated)
                                    : m_pSystem->createSound(path.c_str(), nMode2D, nullptr, &pCreated);
        break;
    // TYPE_VOICE and TYPE_3D both land here and are created as 3D sounds. MODE_3D has no loop bit,
    // so m_bLoop plays no part for them.
    default:
        nResult = pSound->m_bStream ? m_pSystem->createStream(path.c_str(), MODE_3D, nullptr, &pCreated)
                                    : m_pSystem->createSound(path.c_str(), MODE_3D, nullptr, &pCreated);
        if (nResult == ZVON_OK && pCreated != nullptr)
            pCreated->set3DMinMaxDistance(pSound->m_fMinDistance, MAX_DISTANCE);
        break;
    }
    if (nResult != ZVON_OK || pCreated == nullptr)
        return false;
    float fFrequency = 0, fVolume = 0, fPan = 0;
    int nPriority = 0;
    // setDefaults takes four values at once, so frequency, volume and pan are read back and
    // written unchanged while the record's type goes in as the priority, 5 for TYPE_2D.
    pCreated->getDefaults(&fFrequency, &fVolume, &fPan, &nPriority);
    pCreated->setDefaults(fFrequency, fVolume, fPan, pSound->m_nType);
    pSound->m_pSound = pCreated;
    // A record holding a sound is no longer "none": releasing it frees the sound.
    pSound->m_nState = STATE_STOPPED;
    pSound->m_nCounter = 0;
    return true;
}

void ZvonSoundEngine::releaseSound(DataSound* pSound)
{
    if (pSound == nullptr || pSound->m_nState == STATE_NONE)
        return;
    if (pSound->m_pSound != nullptr)
        pSound->m_pSound->release();
    pSound->m_pSound = nullptr;
    pSound->m_pChannel = nullptr;
    pSound->m_nState = STATE_NONE;
    pSound->m_nCounter = 0;
}

void ZvonSoundEngine::releaseAllSounds()
{
    m_nScheduledMusic = -1;
    for (int i = 0; i < m_Sounds.size(); i++)
        releaseSound(m_Sounds.at<DataSound>(i));
}

// Expects m_pSystem and the record's sound to be non-null. The channel starts paused so that the
// caller can set volume or position before anything is heard; the caller must then unpause it. On
// failure the record keeps its previous channel pointer, and the callers release the whole sound.
bool ZvonSoundEngine::start(DataSound* pSound, bool bReuse)
{
    ZVON::Channel* pChannel = bReuse ? pSound->m_pChannel : nullptr;
    const ZVON_CHANNELINDEX nIndex = bReuse && pChannel != nullptr ? ZVON_CHANNEL_REUSE : ZVON_CHANNEL_FREE;
    if (m_pSystem->playSound(nIndex, pSound->m_pSound, true, &pChannel) != ZVON_OK || pChannel == nullptr)
        return false;
    pSound->m_pChannel = pChannel;
    return true;
}

void ZvonSoundEngine::stopChannel(DataSound* pSound)
{
    if (pSound->m_pChannel != nullptr)
        pSound->m_pChannel->stop();
}

void ZvonSoundEngine::setVolume(DataSound* pSound, float fVolume)
{
    if (pSound->m_pChannel != nullptr)
        pSound->m_pChannel->setVolume(fVolume);
}

bool ZvonSoundEngine::playSound(int nIndex, bool bForce)
{
    DataSound* pSound = record(nIndex);
    if (pSound == nullptr)
        return false;
    BX_ASSERT(pSound->m_nType != TYPE_MUSIC && "pSound->m_nType != TYPE_MUSIC");
    if (m_pSystem == nullptr)
        return false;
    bool bReuse = false;
    // A loaded sound that has a channel restarts on it, a loaded one without a channel takes a
    // free one, and an unloaded one is loaded first. With bForce a playing effect therefore starts
    // over on its own channel instead of sounding twice.
    if (pSound->m_pSound != nullptr && pSound->m_pChannel != nullptr) {
        if (pSound->m_nState == STATE_PLAYING && !bForce)
            return true;
        bReuse = true;
    } else if (pSound->m_pSound == nullptr && !loadSound(pSound)) {
        return false;
    }
    // start has to succeed before m_pChannel is used, so the order of the two tests matters.
    // Either failure frees the sound, and the next play begins with a fresh load.
    if (!start(pSound, bReuse) || pSound->m_pChannel->setPaused(false) != ZVON_OK) {
        releaseSound(pSound);
        return false;
    }
    pSound->m_nState = STATE_PLAYING;
    pSound->m_nCounter = 0;
    return true;
}

bool ZvonSoundEngine::playSound3D(int nIndex, float fX, float fY, float fZ)
{
    DataSound* pSound = record(nIndex);
    if (pSound == nullptr)
        return false;
    BX_ASSERT(pSound->m_nType != TYPE_MUSIC && "pSound->m_nType != TYPE_MUSIC");
    // The counter grows by one per update while the sound plays. After a start, further requests
    // are ignored, yet answered with true, while it is 0 to 4; from 5 on a new start is made. This
    // keeps rapid triggers from piling up channels.
    if (pSound->m_nState == STATE_PLAYING && pSound->m_nCounter < GUARD_3D_UPDATES)
        return true;
    if (m_pSystem == nullptr)
        return false;
    if (pSound->m_pSound == nullptr && !loadSound(pSound))
        return false;
    // Every start takes a channel of its own, so starts overlap; the record keeps the latest.
    if (!start(pSound, false)) {
        releaseSound(pSound);
        return false;
    }
    pSound->m_nState = STATE_PLAYING;
    pSound->m_nCounter = 0;
    const ZVON_VECTOR position = {fX, fY, fZ};
    const ZVON_VECTOR velocity = {0.0f, 0.0f, 0.0f};
    pSound->m_pChannel->set3DAttributes(&position, &velocity);
    if (pSound->m_pChannel->setPaused(false) != ZVON_OK) {
        releaseSound(pSound);
        return false;
    }
    return true;
}

bool ZvonSoundEngine::playMusic(int nIndex, bool bFadeIn, bool bStopOthers)
{
    DataSound* pSound = record(nIndex);
    if (pSound == nullptr)
        return false;
    // With the audio down the request is remembered as the current music, which onUpdate starts
    // once the system is back. False still says that nothing plays now.
    if (m_pSystem == nullptr) {
        m_nCurrentMusic = nIndex;
        m_nScheduledMusic = -1;
        return false;
    }
    BX_ASSERT(pSound->m_nType == TYPE_MUSIC && "pSound->m_nType == TYPE_MUSIC");
    // This also clears m_nCurrentMusic, so if loading or starting fails below, no music is left to
    // be restored after a pause. The requested record is spared the fade because it is about to be
    // started again, on its own channel if it has one.
    if (bStopOthers)
        stopAllMusic(true, pSound);
    bool bReuse = false;
    if (pSound->m_pSound != nullptr && pSound->m_pChannel != nullptr)
        bReuse = true;
    else if (pSound->m_pSound == nullptr && !loadSound(pSound))
        return false;
    if (!start(pSound, bReuse)) {
        releaseSound(pSound);
        return false;
    }
    pSound->m_nCounter = 0;
    if (bFadeIn) {
        pSound->m_nState = STATE_FADE_IN;
        setVolume(pSound, 0.0f);
    } else {
        pSound->m_nState = STATE_PLAYING;
        setVolume(pSound, m_fMusicVolume);
    }
    if (pSound->m_pChannel->setPaused(false) != ZVON_OK) {
        releaseSound(pSound);
        return false;
    }
    m_nCurrentMusic = nIndex;
    return true;
}

void ZvonSoundEngine::stopAllMusic(bool bFade)
{
    stopAllMusic(bFade, nullptr);
}

void ZvonSoundEngine::stopAllMusic(bool bFade, const DataSound* pExcept)
{
    m_nCurrentMusic = -1;
    m_nScheduledMusic = -1;
    for (int i = 0; i < m_Sounds.size(); i++) {
        DataSound* pSound = m_Sounds.at<DataSound>(i);
        if (pSound == nullptr || pSound == pExcept || pSound->m_nType != TYPE_MUSIC)
            continue;
        if (bFade) {
            // A full fade counts down from 90. Music caught at step 30 of its fade-in keeps its
            // counter of 30 and is silent after 30 more updates. Music already fading out goes on
            // undisturbed.
            if (pSound->m_nState == STATE_PLAYING) {
                pSound->m_nState = STATE_FADE_OUT;
                pSound->m_nCounter = FADE_UPDATES;
            } else if (pSound->m_nState == STATE_FADE_IN) {
                // Fades out from the volume the fade-in reached.
                pSound->m_nState = STATE_FADE_OUT;
            }
        } else if (pSound->m_nState == STATE_PLAYING || pSound->m_nState == STATE_FADE_IN ||
                   pSound->m_nState == STATE_FADE_OUT) {
            stopChannel(pSound);
            pSound->m_nState = STATE_STOPPED;
            pSound->m_nCounter = 0;
        }
    }
}

// onUpdate subtracts before it tests, so a countdown of 0 or 1 starts the music on the next update
// and 3 on the third. A later call replaces the pending one.
void ZvonSoundEngine::scheduleMusic(int nIndex, int nCountdown, bool bFadeIn)
{
    m_nScheduledMusic = nIndex;
    m_nScheduleCountdown = nCountdown;
    m_bScheduledFadeIn = bFadeIn;
}

bool ZvonSoundEngine::isPlaying(int nIndex) const
{
    const DataSound* pSound = record(nIndex);
    return pSound != nullptr && (pSound->m_nState == STATE_PLAYING || pSound->m_nState == STATE_FADE_IN);
}

void ZvonSoundEngine::setMusicVolume(float fVolume)
{
    changeMusicVolume(fVolume);
}

bool ZvonSoundEngine::changeMusicVolume(float fVolume)
{
    if (fVolume == m_fMusicVolume)
        return false;
    m_fMusicVolume = fVolume;
    // Fading music needs no call here, because its next step in onUpdate multiplies by the new
    // m_fMusicVolume. Stopped music gets the volume when it is next played.
    for (int i = 0; i < m_Sounds.size(); i++) {
        DataSound* pSound = m_Sounds.at<DataSound>(i);
        if (pSound != nullptr && pSound->m_nType == TYPE_MUSIC && pSound->m_nState == STATE_PLAYING)
            setVolume(pSound, fVolume);
    }
    return true;
}

void ZvonSoundEngine::setListenerPosition(float fX, float fY, float fZ)
{
    if (m_pSystem == nullptr)
        return;
    const ZVON_VECTOR position = {fX, fY, fZ};
    const ZVON_VECTOR velocity = {0.0f, 0.0f, 0.0f};
    m_pSystem->set3DListenerAttributes(0, &position, &velocity, nullptr, nullptr);
}

void ZvonSoundEngine::vibrate()
{
    if (m_pVibration != nullptr)
        m_pVibration->playSystemSound(VIBRATION_SOUND_ID);
}

// Chooses the music to restore before tearing down: a pending schedule wins, otherwise the current
// music if it is still playing or fading in. The choice must come before releaseAllSounds, which
// clears the schedule and the states read here.
void ZvonSoundEngine::pause()
{
    if (m_pSystem == nullptr) {
        m_nRestartCountdown = 0;
        return;
    }
    if (m_nScheduledMusic >= 0) {
        m_nCurrentMusic = m_nScheduledMusic;
    } else if (m_nCurrentMusic >= 0) {
        const DataSound* pCurrent = record(m_nCurrentMusic);
        if (pCurrent == nullptr || (pCurrent->m_nState != STATE_PLAYING && pCurrent->m_nState != STATE_FADE_IN))
            m_nCurrentMusic = -1;
    }
    releaseAllSounds();
    m_pSystem->release();
    m_pSystem = nullptr;
}

void ZvonSoundEngine::resume()
{
    if (m_pSystem == nullptr)
        m_nRestartCountdown = RESTART_UPDATES;
}

void ZvonSoundEngine::onUpdate()
{
    if (m_nScheduledMusic >= 0) {
        m_nScheduleCountdown--;
        if (m_nScheduleCountdown <= 0) {
            const int nIndex = m_nScheduledMusic;
            // Cleared before the start, so the schedule is tried once whether or not it succeeds.
            // With the audio down, playMusic just records it as the current music.
            m_nScheduledMusic = -1;
            playMusic(nIndex, m_bScheduledFadeIn, false);
        }
    }
    if (m_pSystem == nullptr) {
        if (m_nRestartCountdown > 0) {
            m_nRestartCountdown--;
            // At 0 the system is created and the remembered music fades in from silence. The
            // return below leaves the record states to the next update.
            if (m_nRestartCountdown == 0) {
                initSystem();
                if (m_nCurrentMusic >= 0)
                    playMusic(m_nCurrentMusic, true, false);
            }
        }
        return;
    }
    m_Output.update(m_pSystem);
    for (int i = m_Sounds.size() - 1; i >= 0; i--) {
        DataSound* pSound = m_Sounds.at<DataSound>(i);
        if (pSound == nullptr)
            continue;
        switch (pSound->m_nState) {
        case STATE_PLAYING: {
            // Starts as false, so a missing channel counts as a sound that has ended.
            bool bPlaying = false;
            if (pSound->m_pChannel != nullptr)
                pSound->m_pChannel->isPlaying(&bPlaying);
            if (!bPlaying) {
                pSound->m_nState = STATE_STOPPED;
                pSound->m_nCounter = 0;
            } else {
                pSound->m_nCounter++;
            }
            break;
        }
        case STATE_STOPPED:
            // The 300th update in this state frees the sound, when the counter reaches 300 and
            // passes 299. The record stays registered and loads again at its next play.
            pSound->m_nCounter++;
            if (pSound->m_nCounter > RELEASE_UPDATES - 1)
                releaseSound(pSound);
            break;
        case STATE_FADE_IN:
            pSound->m_nCounter++;
            // The ramp is linear: at counter 45 and a music volume of 0.8 the channel gets 45 *
            // 0.8 / 90 = 0.4. The 90th update sets the exact volume and restarts the counter.
            if (pSound->m_nCounter > FADE_UPDATES - 1) {
                setVolume(pSound, m_fMusicVolume);
                pSound->m_nState = STATE_PLAYING;
                pSound->m_nCounter = 0;
            } else {
                setVolume(pSound, static_cast<float>(pSound->m_nCounter) * m_fMusicVolume / FADE_UPDATES);
            }
            break;
        case STATE_FADE_OUT:
            // The same ramp downwards: from 90 the first step gives 89/90 of the music volume. At
            // 0 the channel stops but the sound stays loaded until the STATE_STOPPED count frees
            // it.
            pSound->m_nCounter--;
            if (pSound->m_nCounter <= 0) {
                stopChannel(pSound);
                pSound->m_nState = STATE_STOPPED;
                pSound->m_nCounter = 0;
            } else {
                setVolume(pSound, static_cast<float>(pSound->m_nCounter) * m_fMusicVolume / FADE_UPDATES);
            }
            break;
        default:
            break;
        }
    }
}
