// Game's sound, music and voice operations: each gated by its profile option, music chosen per
// screen, and unit voices rationed by cooldowns counted in battle turns.
#include "Game.h"

#include "BXAssert.h"
#include "BXSystem.h"
#include "ZvonSoundEngine.h"
#include "model/Data.h"
#include "screens/FormGame.h"

namespace {

// Plays effects, voices and music through the sound engine, which may be absent, in which case
// requests are dropped. Options and unlocked extras are read from the profile in the data model,
// so before that model exists every option counts as off. Positional sounds are scaled from map
// pixels on the way out. Unit voices must pass several turn stamps, which initVoices resets and
// playVoice moves forward. Music is picked from the screen context, and in battle from the
// intensity the battle model reports.
constexpr int SNC_VICTORY = 36;
constexpr int SNC_DEFEAT = 37;
constexpr int SOUND_VICTORY = 31; // "gamevictory.mp3"
constexpr int SOUND_DEFEAT = 32;  // "gamedefeat.mp3"
constexpr int SOUND_SAMPLE = 35;  // the light click the options play
constexpr int SOUND_SWORD_HIT = 47; // three sounds from here
constexpr int FIRST_VOICE_SOUND = 59;
constexpr int MUSIC_DELAY = 35;   // sound-engine updates before a scheduled screen music starts
constexpr int SECRET_ROCK_MENU = 1;
constexpr int SECRET_ROCK_QUESTS = 8;

// The death sound of an enemy type, or -1.
int deathSound(int nEnemyType)
{
    // Related enemy types share a sound, for example 6 and 13 both give 127. Types not listed,
    // such as 3 or 5, die without a voice.
    switch (nEnemyType) {
    case 1: case 2: return 124;
    case 4: return 125;
    case 6: case 7: case 11: case 13: case 14: return 127;
    case 9: return 123;
    case 15: case 16: return 132;
    case 17: case 18: case 19: case 20: return 131;
    case 25: case 26: case 27: case 28: case 29: return 128;
    case 31: case 32: case 33: case 34: case 35: return 126;
    case 37: return 129;
    case 39: return 130;
    default: return -1;
    }
}

// Map pixels to the sound engine's units: divided by 8, truncated toward zero.
float soundUnits(int nPixels)
{
    // The division is done on integers before the cast: 15 gives 1, -15 gives -1, and everything
    // from -7 to 7 gives 0.
    return static_cast<float>(nPixels / 8);
}

} // namespace

bool Game::option(int nOption) const
{
    return m_pData != nullptr && m_pData->m_Profile.m_nOptions[nOption] != 0;
}

bool Game::secret(int nSecret) const
{
    // Only the value 2 counts as active; any other state of the entry leaves the normal music in
    // place.
    return m_pData != nullptr && m_pData->m_Profile.m_nGoodies[nSecret] == 2;
}

int Game::battleTrack() const
{
    // Without a data model the intensity is 0 and no secret is active, which gives track 1.
    const int nIntensity = m_pData != nullptr ? m_pData->m_Game.getMusicTrack() : 0;
    // The rock quest secret replaces only the two calmer tracks: intensity 0 gives 6 instead of 1,
    // and 1 gives 7 instead of 2. From intensity 2 upward track 3 plays either way.
    if (secret(SECRET_ROCK_QUESTS) && nIntensity < 2)
        return nIntensity == 0 ? 6 : 7;
    return nIntensity == 0 ? 1 : nIntensity == 1 ? 2 : 3;
}

void Game::playSound(int nIndex)
{
    if (ZvonSoundEngine* pZvon = getZvon(); pZvon != nullptr && option(DataProfile::OPT_SOUND))
        pZvon->playSound(nIndex, true);
}

void Game::playSoundNoRestart(int nIndex)
{
    if (ZvonSoundEngine* pZvon = getZvon(); pZvon != nullptr && option(DataProfile::OPT_SOUND))
        pZvon->playSound(nIndex, false);
}

void Game::playSound3D(int nIndex, int x, int y, int z)
{
    if (ZvonSoundEngine* pZvon = getZvon(); pZvon != nullptr && option(DataProfile::OPT_SOUND))
        pZvon->playSound3D(nIndex, soundUnits(x), soundUnits(y), soundUnits(z));
}

void Game::playSoundHitSword(int x, int y, int z)
{
    // Picks one of the sounds 47 to 49 at random, so that repeated blows vary; the option check
    // happens in playSound3D.
    playSound3D(SOUND_SWORD_HIT + m_random.generate(3), x, y, z);
}

void Game::playSampleSound()
{
    playSound(SOUND_SAMPLE);
}

void Game::playSampleVoice()
{
    playSound(SOUND_SAMPLE);
}

void Game::playVoice(int nUnitType, int x, int y, int z, int nLine)
{
    if (nUnitType < 0 || nUnitType >= UNIT_TYPE_COUNT || nLine < 0 || nLine >= VOICE_LINE_COUNT || m_pData == nullptr)
        return;
    const int nSet = m_nVoiceSet[nUnitType];
    if (nSet < 0)
        return;
    const int nTurn = m_pData->m_Game.m_nTurnCounter;
    // Three gates must be open: any voice at all, this line from any unit, and this voice set with
    // any line. A refused request changes no stamp, so it does not prolong the silence.
    if (nTurn < m_nVoiceNextTurn || nTurn < m_nVoiceLineNextTurn[nLine] || nTurn < m_nVoiceSetNextTurn[nSet])
        return;
    const int nId = m_nVoiceId[nSet][nLine];
    // Sets can share a voice id, so the recording has a stamp of its own besides those of the set
    // and the line.
    if (nId < 0 || nTurn < m_nVoiceIdNextTurn[nId])
        return;
    // A voice booked at turn 100 blocks all voices until turn 130 and its own set until turn 400.
    // The line and the recording wait for the cooldowns of the line, both looked up by nLine.
    m_nVoiceNextTurn = nTurn + VOICE_GAP;
    m_nVoiceLineNextTurn[nLine] = nTurn + m_nVoiceLineCooldown[nLine];
    m_nVoiceSetNextTurn[nSet] = nTurn + VOICE_SET_GAP;
    m_nVoiceIdNextTurn[nId] = nTurn + m_nVoiceIdCooldown[nLine];
    // Booked even with the voice option off, so that turning it on does not release a burst.
    if (!option(DataProfile::OPT_VOICE))
        return;
    if (ZvonSoundEngine* pZvon = getZvon(); pZvon != nullptr)
        pZvon->playSound3D(FIRST_VOICE_SOUND + nId, soundUnits(x), soundUnits(y), soundUnits(z));
}

void Game::initVoices()
{
    // A stamp well below turn 0 leaves the gate open from the start of a battle. Stamps kept from
    // a battle that reached a higher turn would hold the voices back in the next one.
    m_nVoiceNextTurn = -1000;
    for (int& n : m_nVoiceLineNextTurn)
        n = -1000;
    for (int& n : m_nVoiceSetNextTurn)
        n = -1000;
    for (int& n : m_nVoiceIdNextTurn)
        n = -1000;
    BXSystem* pSystem = BXSystem::m_pInstance;
    const auto draw = [pSystem](int n) { return pSystem != nullptr ? pSystem->rand(n) : 0; };
    m_nVoiceLineNextTurn[6] = draw(m_nVoiceLineCooldown[6] / 2);
    m_nVoiceLineNextTurn[1] = draw(m_nVoiceLineCooldown[1] / 2);
}

void Game::playDeathVoice(int nEnemyType, int x, int y, int z)
{
    // Death voices neither check nor move the turn stamps of playVoice, so several can sound in
    // the same turn.
    const int nSound = deathSound(nEnemyType);
    if (nSound < 0 || !option(DataProfile::OPT_VOICE))
        return;
    if (ZvonSoundEngine* pZvon = getZvon(); pZvon != nullptr)
        pZvon->playSound3D(nSound, soundUnits(x), soundUnits(y), soundUnits(z));
}

void Game::playVoiceStream(int nIndex)
{
    ZvonSoundEngine* pZvon = getZvon();
    if (pZvon == nullptr || !option(DataProfile::OPT_VOICE))
        return;
    // Every other music fades out; the narration starts at once at full volume.
    pZvon->changeMusicVolume(1.0f);
    pZvon->playMusic(nIndex, false, true);
}

void Game::playSNC(int nKind)
{
    BX_ASSERT(nKind == SNC_VICTORY || nKind == SNC_DEFEAT);
    ZvonSoundEngine* pZvon = getZvon();
    // These jingles play on the music channel but obey the sound option, so they are heard even
    // with music turned off.
    if (pZvon == nullptr || !option(DataProfile::OPT_SOUND))
        return;
    pZvon->stopAllMusic(false);
    pZvon->playMusic(nKind == SNC_VICTORY ? SOUND_VICTORY : SOUND_DEFEAT, false, false);
}

void Game::playNewMusic(int nContext)
{
    ZvonSoundEngine* pZvon = getZvon();
    // With the option off the call changes nothing, not even for a context that would only stop
    // the music.
    if (pZvon == nullptr || !option(DataProfile::OPT_MUSIC))
        return;
    int nTrack = -1;
    switch (nContext) {
    case 0:
    case 4:
        // Returning from the library or a shop picks the same track as the menu; the two contexts
        // differ only in how it starts, further down.
        nTrack = secret(SECRET_ROCK_MENU) ? 4 : 0;
        break;
    case 1:
        nTrack = 5;
        break;
    case 2:
        nTrack = 8;
        break;
    case 3:
        nTrack = battleTrack();
        break;
    default:
        pZvon->stopAllMusic(true);
        return;
    }
    // A track that is already running goes on without a restart when the player moves between
    // screens that share it.
    if (pZvon->isPlaying(nTrack))
        return;
    if (nContext == 3) {
        pZvon->stopAllMusic(true, pZvon->getSound(nTrack));
        // The volume is set before the track starts, so that its first moments already have the
        // battle's level.
        pZvon->changeMusicVolume(static_cast<FormGame*>(getForm(FORM_GAME))->calcMusicVolume());
        pZvon->playMusic(nTrack, true, false);
        return;
    }
    pZvon->stopAllMusic(false);
    pZvon->changeMusicVolume(1.0f);
    // The menu music starts at once, while credits, shops and the way back from them wait for
    // MUSIC_DELAY updates.
    if (nContext == 0)
        pZvon->playMusic(nTrack, false, false);
    else
        pZvon->scheduleMusic(nTrack, MUSIC_DELAY, false);
}

void Game::nextMusicTrack()
{
    ZvonSoundEngine* pZvon = getZvon();
    if (pZvon == nullptr || !option(DataProfile::OPT_MUSIC))
        return;
    const int nTrack = battleTrack();
    pZvon->stopAllMusic(true);
    // The new track is scheduled for the length of the fade, so it begins as the old one ends. The
    // track is not compared with the one playing, so an unchanged intensity starts the same track
    // over.
    pZvon->scheduleMusic(nTrack, ZvonSoundEngine::FADE_UPDATES, true);
}

void Game::stopMusic(bool bFade)
{
    // No option is checked here, so music can still be stopped after the player has switched it
    // off.
    if (ZvonSoundEngine* pZvon = getZvon(); pZvon != nullptr)
        pZvon->stopAllMusic(bFade);
}

void Game::vibrate()
{
    // Vibration is a service of the sound engine, so it needs the engine even though it has its
    // own option.
    if (getSoundEngine() != nullptr && option(DataProfile::OPT_VIBRATE))
        getSoundEngine()->vibrate();
}
