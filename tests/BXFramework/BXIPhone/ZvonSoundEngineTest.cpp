// The sound engine over the real audio engine, heard through its non-real-time WAV writer (one mix
// block per engine update): fades follow count / 90, a fade-out from a fade-in starts where the
// fade-in stood, scheduled music starts on its update, effects restart or not as asked, 3D starts
// are held back for 5 updates, stopped sounds are freed after 300 updates, pause and resume bring
// the music back 150 updates later, and files that are missing or broken only answer false.
#include "SoundMixSupport.h"

#include "GLBundle.h"
#include "ZvonSoundEngine.h"
#include "vibration/Vibration.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using soundmix::Wav;

namespace {

enum { MUSIC = 0, CLICK = 1, LONG = 2, LONG_3D = 3, MISSING = 4, CORRUPT = 5, MISSING_MUSIC = 6, ONCE_MUSIC = 8, UNREGISTERED = 40 };
constexpr size_t BLOCK = 1024; // frames the engine mixes per update

class ZvonSoundEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!soundmix::haveSox())
            GTEST_SKIP() << "sox is not installed";
        m_pScratch = std::make_unique<soundmix::ScratchFolder>();
        // The fixtures: a steady tone for music, a short and a longer effect, and a broken file.
        ASSERT_TRUE(soundmix::run("sox -R -n -r 24000 -c 1 -b 16 tone.wav synth 4 sine 1000 vol 0.5"));
        ASSERT_TRUE(soundmix::run("sox -R -n -r 24000 -c 1 -b 16 click.wav synth 0.2 sine 2000 vol 0.5"));
        ASSERT_TRUE(soundmix::run("sox -R -n -r 24000 -c 1 -b 16 long.wav synth 0.5 sine 700 vol 0.5"));
        ASSERT_TRUE(soundmix::run("printf 'RIFF\\377\\377\\377\\377WAVEfmt garbage' > corrupt.wav"));
        m_OldDirectories = GLBundle::directories();
        GLBundle::setDirectories({m_pScratch->path()});
        const char* pOld = std::getenv("RAVELMOOR_AUDIO_OUTPUT");
        m_bHadOutput = pOld != nullptr;
        if (pOld != nullptr)
            m_sOldOutput = pOld;
        setenv("RAVELMOOR_AUDIO_OUTPUT", "wavwriter_nrt", 1);
        m_pEngine = std::make_unique<ZvonSoundEngine>(m_Pool.data(), ZVON_OUTPUTTYPE_NOSOUND, &m_Vibration);
        ASSERT_NE(m_pEngine->getSystem(), nullptr);
        m_pEngine->set(MUSIC, "tone.wav", ZvonSoundEngine::TYPE_MUSIC, true, true, 0);
        m_pEngine->set(CLICK, "click.wav", ZvonSoundEngine::TYPE_2D, false, false, 0);
        m_pEngine->set(LONG, "long.wav", ZvonSoundEngine::TYPE_2D, false, false, 0);
        m_pEngine->set(LONG_3D, "long.wav", ZvonSoundEngine::TYPE_3D, false, false, 1);
        m_pEngine->set(MISSING, "missing.wav", ZvonSoundEngine::TYPE_2D, false, false, 0);
        m_pEngine->set(CORRUPT, "corrupt.wav", ZvonSoundEngine::TYPE_2D, false, false, 0);
        m_pEngine->set(MISSING_MUSIC, "missing.mp3", ZvonSoundEngine::TYPE_MUSIC, true, true, 0);
    }

    void TearDown() override
    {
        m_pEngine.reset();
        if (m_pScratch) {
            GLBundle::setDirectories(m_OldDirectories);
            if (m_bHadOutput)
                setenv("RAVELMOOR_AUDIO_OUTPUT", m_sOldOutput.c_str(), 1);
            else
                unsetenv("RAVELMOOR_AUDIO_OUTPUT");
        }
        m_pScratch.reset();
    }

    void updates(int n)
    {
        for (int i = 0; i < n; i++)
            m_pEngine->onUpdate();
        m_nUpdates += n;
    }

    // Ends the engine (which closes the file) and reads what was mixed.
    Wav mix()
    {
        m_pEngine.reset();
        return soundmix::readWav("zvonoutput.wav");
    }

    // Level of the block mixed by update n (counted from 1).
    static double block(const Wav& wav, int n) { return soundmix::rms(wav, (static_cast<size_t>(n) - 1) * BLOCK, BLOCK); }

    // The last update whose block is not silent, 0 when all are.
    static int lastSounding(const Wav& wav)
    {
        int nLast = 0;
        for (int n = 1; static_cast<size_t>(n) * BLOCK <= wav.frames(); n++)
            if (block(wav, n) > 1e-3)
                nLast = n;
        return nLast;
    }

    static int firstSounding(const Wav& wav)
    {
        for (int n = 1; static_cast<size_t>(n) * BLOCK <= wav.frames(); n++)
            if (block(wav, n) > 1e-3)
                return n;
        return 0;
    }

    std::vector<uint8_t> m_Pool = std::vector<uint8_t>(ZvonSoundEngine::POOL_SIZE);
    platform::RecordingVibration m_Vibration;
    std::unique_ptr<soundmix::ScratchFolder> m_pScratch;
    std::vector<std::string> m_OldDirectories;
    bool m_bHadOutput = false;
    std::string m_sOldOutput;
    std::unique_ptr<ZvonSoundEngine> m_pEngine;
    int m_nUpdates = 0; // updates run, so blocks mixed
};

TEST_F(ZvonSoundEngineTest, AFadeInRisesByCountOverNinetyAndThenHolds)
{
    ASSERT_TRUE(m_pEngine->playMusic(MUSIC, true, false));
    EXPECT_EQ(m_pEngine->getSound(MUSIC)->m_nState, ZvonSoundEngine::STATE_FADE_IN);
    updates(120);
    EXPECT_EQ(m_pEngine->getSound(MUSIC)->m_nState, ZvonSoundEngine::STATE_PLAYING);
    const Wav wav = mix();
    ASSERT_EQ(wav.frames(), 120 * BLOCK);
    const double fFull = block(wav, 110);
    ASSERT_GT(fFull, 0.1);
    // Update n mixes its block at the volume the previous update set: (n - 1) / 90.
    for (int n : {1, 2, 10, 31, 46, 61, 80, 90})
        EXPECT_NEAR(block(wav, n) / fFull, (n - 1) / 90.0, 0.012) << "update " << n;
    EXPECT_NEAR(block(wav, 95) / fFull, 1.0, 0.01);
}

TEST_F(ZvonSoundEngineTest, AFadeOutFromAFadeInGoesOnFromTheVolumeReached)
{
    ASSERT_TRUE(m_pEngine->playMusic(MUSIC, true, false));
    updates(30);
    m_pEngine->stopAllMusic(true);
    EXPECT_EQ(m_pEngine->getSound(MUSIC)->m_nState, ZvonSoundEngine::STATE_FADE_OUT);
    EXPECT_EQ(m_pEngine->getSound(MUSIC)->m_nCounter, 30);
    EXPECT_EQ(m_pEngine->getCurrentMusic(), -1);
    updates(40);
    EXPECT_EQ(m_pEngine->getSound(MUSIC)->m_nState, ZvonSoundEngine::STATE_STOPPED);
    const Wav wav = mix();
    // The reference level: 30 / 90 of the full tone stood at the turn.
    const double fAtTurn = block(wav, 31);
    ASSERT_GT(fAtTurn, 0.01);
    for (int k : {2, 10, 20, 28})
        EXPECT_NEAR(block(wav, 31 + k) / fAtTurn, (30.0 - k) / 30.0, 0.01) << "fade-out step " << k;
    // 30 updates down from 30: silent from then on.
    EXPECT_EQ(lastSounding(wav), 60);
}

TEST_F(ZvonSoundEngineTest, ScheduledMusicStartsOnItsUpdateAndANewScheduleReplacesTheOld)
{
    m_pEngine->scheduleMusic(CLICK, 3, false); // replaced before it is due
    m_pEngine->scheduleMusic(MUSIC, 12, false);
    updates(11);
    EXPECT_FALSE(m_pEngine->isPlaying(MUSIC));
    updates(9);
    EXPECT_TRUE(m_pEngine->isPlaying(MUSIC));
    EXPECT_EQ(m_pEngine->getScheduledMusic(), -1);
    EXPECT_EQ(firstSounding(mix()), 12);
}

TEST_F(ZvonSoundEngineTest, APlayingEffectRestartsOnlyWhenForced)
{
    // long.wav lasts 12,000 frames: a little under 12 blocks from its start.
    struct Case {
        bool bForce;
        int nLast; // the last sounding update
    };
    TearDown(); // each case gets a fresh engine and mix
    for (const Case& c : {Case{false, 12}, Case{true, 17}}) {
        SCOPED_TRACE(c.bForce ? "forced" : "not forced");
        SetUp();
        ASSERT_NE(m_pEngine, nullptr);
        ASSERT_TRUE(m_pEngine->playSound(LONG, false));
        updates(5);
        const ZVON::Channel* pChannel = m_pEngine->getSound(LONG)->m_pChannel;
        EXPECT_TRUE(m_pEngine->playSound(LONG, c.bForce));
        // A restart takes the same channel.
        EXPECT_EQ(m_pEngine->getSound(LONG)->m_pChannel, pChannel);
        updates(30);
        EXPECT_EQ(m_pEngine->getSound(LONG)->m_nState, ZvonSoundEngine::STATE_STOPPED);
        EXPECT_EQ(lastSounding(mix()), c.nLast);
        TearDown();
    }
}

TEST_F(ZvonSoundEngineTest, A3DEffectIsHeldBackForFiveUpdatesThenOverlaps)
{
    ASSERT_TRUE(m_pEngine->playSound3D(LONG_3D, 0, 0, 0));
    const ZVON::Channel* pFirst = m_pEngine->getSound(LONG_3D)->m_pChannel;
    updates(4);
    // Within the guard: true, and nothing new starts.
    EXPECT_TRUE(m_pEngine->playSound3D(LONG_3D, 0, 0, 0));
    EXPECT_EQ(m_pEngine->getSound(LONG_3D)->m_pChannel, pFirst);
    int nPlaying = 0;
    m_pEngine->getSystem()->getChannelsPlaying(&nPlaying);
    EXPECT_EQ(nPlaying, 1);
    updates(1);
    EXPECT_TRUE(m_pEngine->playSound3D(LONG_3D, 0, 0, 0));
    EXPECT_NE(m_pEngine->getSound(LONG_3D)->m_pChannel, pFirst);
    m_pEngine->getSystem()->getChannelsPlaying(&nPlaying);
    EXPECT_EQ(nPlaying, 2);
    updates(30);
    // The second start, at update 5, rings on to about 12 updates after it.
    EXPECT_EQ(lastSounding(mix()), 17);
}

TEST_F(ZvonSoundEngineTest, AStoppedSoundIsFreedAfterThreeHundredUpdatesAndLoadedAgainAtItsNextPlay)
{
    ASSERT_TRUE(m_pEngine->playSound(CLICK, false));
    updates(10);
    ASSERT_EQ(m_pEngine->getSound(CLICK)->m_nState, ZvonSoundEngine::STATE_STOPPED);
    const int nStoppedFor = m_pEngine->getSound(CLICK)->m_nCounter;
    updates(ZvonSoundEngine::RELEASE_UPDATES - nStoppedFor - 1);
    EXPECT_NE(m_pEngine->getSound(CLICK)->m_pSound, nullptr);
    updates(1);
    EXPECT_EQ(m_pEngine->getSound(CLICK)->m_nState, ZvonSoundEngine::STATE_NONE);
    EXPECT_EQ(m_pEngine->getSound(CLICK)->m_pSound, nullptr);
    ASSERT_TRUE(m_pEngine->playSound(CLICK, false));
    EXPECT_NE(m_pEngine->getSound(CLICK)->m_pSound, nullptr);
    const int nReplayed = m_nUpdates + 1;
    updates(2);
    const Wav wav = mix();
    EXPECT_GT(block(wav, 1), 0.05);
    EXPECT_NEAR(block(wav, nReplayed - 1), 0.0, 1e-3);
    EXPECT_GT(block(wav, nReplayed), 0.05);
}

TEST_F(ZvonSoundEngineTest, PauseIsSilentUntilTheHundredFiftiethUpdateThenTheMusicFadesIn)
{
    ASSERT_TRUE(m_pEngine->playMusic(MUSIC, false, false));
    updates(5);
    m_pEngine->pause();
    EXPECT_EQ(m_pEngine->getSystem(), nullptr);
    EXPECT_EQ(m_pEngine->getCurrentMusic(), MUSIC);
    EXPECT_FALSE(m_pEngine->playSound(CLICK, true));
    updates(20); // no restart before resume
    EXPECT_EQ(m_pEngine->getSystem(), nullptr);
    m_pEngine->resume();
    updates(ZvonSoundEngine::RESTART_UPDATES - 1);
    EXPECT_EQ(m_pEngine->getSystem(), nullptr);
    updates(1);
    ASSERT_NE(m_pEngine->getSystem(), nullptr);
    EXPECT_EQ(m_pEngine->getSound(MUSIC)->m_nState, ZvonSoundEngine::STATE_FADE_IN);
    updates(100);
    // The restarted system wrote a new file: the music comes back with a fade-in.
    const Wav wav = mix();
    ASSERT_EQ(wav.frames(), 100 * BLOCK);
    const double fFull = block(wav, 98);
    ASSERT_GT(fFull, 0.1);
    EXPECT_NEAR(block(wav, 1), 0.0, 0.002);
    EXPECT_NEAR(block(wav, 46) / fFull, 45 / 90.0, 0.02);
}

TEST_F(ZvonSoundEngineTest, PauseRemembersTheScheduledMusicAndForgetsStoppedMusic)
{
    // Music that ended by itself (state 2) is not brought back.
    m_pEngine->set(ONCE_MUSIC, "click.wav", ZvonSoundEngine::TYPE_MUSIC, false, true, 0);
    ASSERT_TRUE(m_pEngine->playMusic(ONCE_MUSIC, false, false));
    updates(10);
    ASSERT_EQ(m_pEngine->getSound(ONCE_MUSIC)->m_nState, ZvonSoundEngine::STATE_STOPPED);
    EXPECT_EQ(m_pEngine->getCurrentMusic(), ONCE_MUSIC);
    m_pEngine->pause();
    EXPECT_EQ(m_pEngine->getCurrentMusic(), -1);
    m_pEngine->resume();
    updates(ZvonSoundEngine::RESTART_UPDATES);
    ASSERT_NE(m_pEngine->getSystem(), nullptr);
    m_pEngine->scheduleMusic(MUSIC, 50, true);
    m_pEngine->pause();
    EXPECT_EQ(m_pEngine->getCurrentMusic(), MUSIC);
    // Music asked for while the audio is down is remembered instead.
    EXPECT_FALSE(m_pEngine->playMusic(MUSIC, false, false));
    EXPECT_EQ(m_pEngine->getCurrentMusic(), MUSIC);
    // A pause while down cancels a pending restart.
    m_pEngine->resume();
    m_pEngine->pause();
    EXPECT_EQ(m_pEngine->getRestartCountdown(), 0);
}

TEST_F(ZvonSoundEngineTest, TheMusicVolumeChangesMidFadeAndOnlyWhenDifferent)
{
    EXPECT_FALSE(m_pEngine->changeMusicVolume(1.0f));
    ASSERT_TRUE(m_pEngine->playMusic(MUSIC, true, false));
    updates(45);
    EXPECT_TRUE(m_pEngine->changeMusicVolume(0.5f));
    EXPECT_FALSE(m_pEngine->changeMusicVolume(0.5f));
    updates(75);
    const Wav wav = mix();
    const double fHalf = block(wav, 110);
    // The fade goes on toward the new volume: update n at (n - 1) * 0.5 / 90 of full.
    EXPECT_NEAR(block(wav, 71) / (2 * fHalf), 70 * 0.5 / 90.0, 0.01);
    EXPECT_NEAR(block(wav, 40) / (2 * fHalf), 39 / 90.0, 0.012);
}

TEST_F(ZvonSoundEngineTest, MissingBrokenOrUnregisteredSoundsAnswerFalseAndTheEngineGoesOn)
{
    EXPECT_FALSE(m_pEngine->playSound(MISSING, true));
    EXPECT_EQ(m_pEngine->getSound(MISSING)->m_nState, ZvonSoundEngine::STATE_NONE);
    EXPECT_FALSE(m_pEngine->playSound(CORRUPT, true));
    EXPECT_EQ(m_pEngine->getSound(CORRUPT)->m_pSound, nullptr);
    EXPECT_FALSE(m_pEngine->playSound3D(CORRUPT, 1, 2, 3));
    EXPECT_FALSE(m_pEngine->playMusic(MISSING_MUSIC, true, true));
    EXPECT_FALSE(m_pEngine->isPlaying(MISSING_MUSIC));
    // Indices without a record are refused, not followed.
    for (int nIndex : {-1, int(UNREGISTERED), 7, 1000}) { // 7 lies inside the table but was never set
        EXPECT_FALSE(m_pEngine->playSound(nIndex, true));
        EXPECT_FALSE(m_pEngine->playSound3D(nIndex, 0, 0, 0));
        EXPECT_FALSE(m_pEngine->playMusic(nIndex, false, false));
        EXPECT_FALSE(m_pEngine->isPlaying(nIndex));
    }
    ASSERT_TRUE(m_pEngine->playSound(CLICK, true));
    updates(2);
    EXPECT_GT(block(mix(), 1), 0.05);
}

TEST_F(ZvonSoundEngineTest, TheEnvironmentChoosesTheOutputOverTheShell)
{
    ZVON_OUTPUTTYPE eOutput = ZVON_OUTPUTTYPE_AUTODETECT;
    m_pEngine->getSystem()->getOutput(&eOutput);
    EXPECT_EQ(eOutput, ZVON_OUTPUTTYPE_WAVWRITER_NRT);
    m_pEngine.reset();
    unsetenv("RAVELMOOR_AUDIO_OUTPUT");
    ZvonSoundEngine silent(m_Pool.data(), ZVON_OUTPUTTYPE_NOSOUND);
    ASSERT_NE(silent.getSystem(), nullptr);
    silent.getSystem()->getOutput(&eOutput);
    EXPECT_EQ(eOutput, ZVON_OUTPUTTYPE_NOSOUND);
}

TEST_F(ZvonSoundEngineTest, VibrationReachesThePlatformWithTheSystemSoundNumber)
{
    m_pEngine->vibrate();
    m_pEngine->vibrate();
    EXPECT_EQ(m_Vibration.m_nCalls, 2);
    EXPECT_EQ(m_Vibration.m_nLastSoundId, 4095);
}

} // namespace
