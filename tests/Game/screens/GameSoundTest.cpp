// Game's sound operations as tables: each operation's option gate on and off, the music of each
// screen context with the two "Rock Mix" secrets, voice rationing turn by turn, death sounds and
// positions divided by 8 toward zero. What plays is read from the sound engine's records.
#include "GameHarness.h"

#include "screens/FormGame.h"

#include <gtest/gtest.h>

#include <functional>

using gametest::GameHarness;

namespace {

class GameSoundTest : public gametest::GameHarnessTest {
protected:
    void prepare() override
    {
        m_pHarness->initializeData();
        for (int i = 0; i < 4; i++)
            options()[i] = DataProfile::OPTION_ON;
    }
    ZvonSoundEngine& zvon() { return m_pHarness->zvon(); }
    int* options() { return m_pHarness->data().m_Profile.m_nOptions; }
    int* secrets() { return m_pHarness->data().m_Profile.m_nGoodies; }
    int state(int nIndex) { return zvon().getSound(nIndex)->m_nState; }
    bool started(int nIndex) { return state(nIndex) == ZvonSoundEngine::STATE_PLAYING || state(nIndex) == ZvonSoundEngine::STATE_FADE_IN; }
    // The battle's music intensity 0, 1 or 2, through the turn within a 100-turn cycle.
    void setIntensity(int nIntensity)
    {
        DataGame& battle = m_pHarness->data().m_Game;
        battle.m_nRepeatAdvanceTime = 100;
        battle.m_nCycleStart = 0;
        battle.m_nTurnCounter = nIntensity == 0 ? 0 : nIntensity == 1 ? 50 : 90;
        ASSERT_EQ(battle.getMusicTrack(), nIntensity);
    }
    void engineUpdates(int n)
    {
        for (int i = 0; i < n; i++)
            zvon().onUpdate();
    }

};

TEST_F(GameSoundTest, EachOperationFollowsItsOwnOptionOnly)
{
    struct Case {
        const char* pName;
        int nOption;                      // the option that gates it, -1 none
        std::function<void(Game&)> play;
        int nSound;                       // the sound it starts
    };
    const Case cases[] = {
        {"playSound", DataProfile::OPT_SOUND, [](Game& g) { g.playSound(36); }, 36},
        {"playSoundNoRestart", DataProfile::OPT_SOUND, [](Game& g) { g.playSoundNoRestart(37); }, 37},
        {"playSound3D", DataProfile::OPT_SOUND, [](Game& g) { g.playSound3D(45, 80, 80, 0); }, 45},
        {"playSampleSound", DataProfile::OPT_SOUND, [](Game& g) { g.playSampleSound(); }, 35},
        {"playSampleVoice", DataProfile::OPT_SOUND, [](Game& g) { g.playSampleVoice(); }, 35},
        {"playSNC", DataProfile::OPT_SOUND, [](Game& g) { g.playSNC(36); }, 31},
        {"playDeathVoice", DataProfile::OPT_VOICE, [](Game& g) { g.playDeathVoice(4, 8, 8, 0); }, 125},
        {"playVoiceStream", DataProfile::OPT_VOICE, [](Game& g) { g.playVoiceStream(27); }, 27},
        {"playNewMusic", DataProfile::OPT_MUSIC, [](Game& g) { g.playNewMusic(0); }, 0},
    };
    for (const Case& c : cases) {
        for (bool bOn : {false, true}) {
            SCOPED_TRACE(std::string(c.pName) + (bOn ? " on" : " off"));
            SetUp();
            // Every other option on: only its own gate may silence it.
            options()[c.nOption] = bOn ? DataProfile::OPTION_ON : 0;
            c.play(game());
            EXPECT_EQ(started(c.nSound), bOn);
        }
    }
    // The sword: one of 47, 48 and 49, only with sound on.
    options()[DataProfile::OPT_SOUND] = 0;
    game().playSoundHitSword(0, 0, 0);
    for (int i : {47, 48, 49})
        EXPECT_FALSE(started(i));
    options()[DataProfile::OPT_SOUND] = DataProfile::OPTION_ON;
    for (int n = 0; n < 30; n++) {
        game().playSoundHitSword(0, 0, 0);
        for (int i = 33; i < 133; i++) // the effects and voices
            if (started(i)) {
                EXPECT_TRUE(i >= 47 && i <= 49) << i;
            }
        engineUpdates(40);
    }
}

TEST_F(GameSoundTest, StopMusicIsNeverGatedAndTheVictoryJingleIgnoresTheMusicOption)
{
    game().playNewMusic(0);
    ASSERT_TRUE(started(0));
    options()[DataProfile::OPT_MUSIC] = 0;
    game().stopMusic(false);
    EXPECT_EQ(state(0), ZvonSoundEngine::STATE_STOPPED);
    game().playSNC(37);
    EXPECT_TRUE(started(32));
    game().playSNC(36);
    EXPECT_TRUE(started(31));
    EXPECT_EQ(state(32), ZvonSoundEngine::STATE_STOPPED);
    options()[DataProfile::OPT_VIBRATE] = 0;
    game().vibrate();
    options()[DataProfile::OPT_VIBRATE] = DataProfile::OPTION_ON;
    game().vibrate();
}

TEST_F(GameSoundTest, EachContextChoosesItsMusicAndWhenItStarts)
{
    struct Case {
        int nContext;
        int nRockSecret;   // which secret is on (2), 0 none
        int nIntensity;    // the battle's music intensity
        int nTrack;
        int nDelay;        // engine updates before it starts; 0 at once
        bool bFadeIn;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, false}, {0, 1, 0, 4, 0, false}, {0, 8, 0, 0, 0, false}, {1, 0, 0, 5, 35, false},
        {2, 0, 0, 8, 35, false}, {4, 0, 0, 0, 35, false}, {4, 1, 0, 4, 35, false}, {3, 0, 0, 1, 0, true},
        {3, 0, 1, 2, 0, true},   {3, 0, 2, 3, 0, true},   {3, 8, 0, 6, 0, true},  {3, 8, 1, 7, 0, true},
        {3, 8, 2, 3, 0, true},   {3, 1, 0, 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("context " + std::to_string(c.nContext) + " secret " + std::to_string(c.nRockSecret) +
                     " intensity " + std::to_string(c.nIntensity));
        SetUp();
        if (c.nRockSecret != 0)
            secrets()[c.nRockSecret] = 2;
        setIntensity(c.nIntensity);
        game().playNewMusic(c.nContext);
        if (c.nDelay > 0) {
            EXPECT_FALSE(started(c.nTrack));
            EXPECT_EQ(zvon().getScheduledMusic(), c.nTrack);
            engineUpdates(c.nDelay - 1);
            EXPECT_FALSE(started(c.nTrack));
            engineUpdates(1);
        }
        EXPECT_TRUE(started(c.nTrack));
        EXPECT_EQ(state(c.nTrack), c.bFadeIn ? ZvonSoundEngine::STATE_FADE_IN : ZvonSoundEngine::STATE_PLAYING);
        EXPECT_FLOAT_EQ(zvon().getMusicVolume(), 1.0f);
    }
}

TEST_F(GameSoundTest, MusicAlreadyPlayingChangesNothingNotEvenTheVolume)
{
    game().playNewMusic(0);
    ASSERT_TRUE(started(0));
    zvon().changeMusicVolume(0.3f);
    game().playNewMusic(0);
    EXPECT_FLOAT_EQ(zvon().getMusicVolume(), 0.3f);
    EXPECT_EQ(state(0), ZvonSoundEngine::STATE_PLAYING);
    // With the menu secret on, the same context switches to the rock track at once.
    secrets()[1] = 2;
    game().playNewMusic(0);
    EXPECT_TRUE(started(4));
    EXPECT_EQ(state(0), ZvonSoundEngine::STATE_STOPPED);
    // Entering a shop silences the menu music at once and starts its own 35 updates later.
    game().playNewMusic(2);
    EXPECT_EQ(state(4), ZvonSoundEngine::STATE_STOPPED);
    engineUpdates(34);
    EXPECT_FALSE(started(8));
    engineUpdates(1);
    EXPECT_TRUE(started(8));
    // The battle fades the other music out.
    setIntensity(0);
    game().playNewMusic(3);
    EXPECT_EQ(state(8), ZvonSoundEngine::STATE_FADE_OUT);
    EXPECT_EQ(state(1), ZvonSoundEngine::STATE_FADE_IN);
    // The next intensity: everything fades, the new track fades in 90 updates later.
    setIntensity(1);
    game().nextMusicTrack();
    EXPECT_EQ(state(1), ZvonSoundEngine::STATE_FADE_OUT);
    engineUpdates(89);
    EXPECT_FALSE(started(2));
    engineUpdates(1);
    EXPECT_EQ(state(2), ZvonSoundEngine::STATE_FADE_IN);
    // An unknown context fades the music out.
    game().playNewMusic(9);
    EXPECT_EQ(state(2), ZvonSoundEngine::STATE_FADE_OUT);
}

// playVoice turn by turn: each step sets the turn, asks for a voice and says whether it sounds.
TEST_F(GameSoundTest, VoicesAreRationedByTurnSetLineAndId)
{
    game().initVoices();
    int* pTurn = &m_pHarness->data().m_Game.m_nTurnCounter;
    // Idle lines open at a random turn; for the table, open them now.
    game().m_nVoiceLineNextTurn[1] = -1000;
    game().m_nVoiceLineNextTurn[6] = -1000;
    struct Step {
        int nTurn, nUnitType, nLine;
        int nSound; // the sound it starts, -1 none
    };
    const Step steps[] = {
        {100, 11, 0, 59},        // Archer, new recruit
        {100, 16, 0, -1},        // same turn, another set: within 30 turns
        {129, 16, 0, -1},        // still within 30, and line 0 waits 900
        {130, 16, 2, 68},        // Archmage upgrade: 30 turns later, another line
        {160, 11, 3, -1},        // Archer again within 300 turns of its set
        {400, 11, 3, 62},        // Archer enemy in sight, 300 after its last
        {1000, 12, 0, 101},      // Ranger new recruit: line 0 free again after 900
        {1100, 0, 0, -1},        // the warrior hero has no line 0
        {1100, 0, 2, -1},        // nor 2
        {1100, 0, 4, -1},        // nor 4
        {1100, 7, 1, -1},        // unit type 7 has no voice
        {1100, 0, 1, 115},       // the warrior hero's idle line
        {1200, 3, 5, 121},       // the mage hero's "emptyHP"
        {1300, 24, 4, 98},       // MiniOgre2 (set 4) "5thLevel"
        {1400, 15, 3, 90},       // Mage (set 5) "enemyinsight"
    };
    for (const Step& s : steps) {
        SCOPED_TRACE("turn " + std::to_string(s.nTurn) + " type " + std::to_string(s.nUnitType) + " line " +
                     std::to_string(s.nLine));
        std::vector<int> before;
        for (int i = 59; i <= 122; i++)
            before.push_back(state(i));
        *pTurn = s.nTurn;
        game().playVoice(s.nUnitType, 0, 0, 0, s.nLine);
        for (int i = 59; i <= 122; i++) {
            const bool bStartedNow = state(i) == ZvonSoundEngine::STATE_PLAYING && before[static_cast<size_t>(i - 59)] == 0;
            EXPECT_EQ(bStartedNow, i == s.nSound) << "sound " << i;
        }
    }
}

TEST_F(GameSoundTest, AVoiceBooksItsCooldownsEvenWithTheVoiceOptionOff)
{
    game().initVoices();
    int& nTurn = m_pHarness->data().m_Game.m_nTurnCounter;
    options()[DataProfile::OPT_VOICE] = 0;
    nTurn = 500;
    game().playVoice(4, 0, 0, 0, 2);
    EXPECT_EQ(state(59 + 51), ZvonSoundEngine::STATE_NONE);
    EXPECT_EQ(game().m_nVoiceNextTurn, 530);
    EXPECT_EQ(game().m_nVoiceLineNextTurn[2], 1400);
    EXPECT_EQ(game().m_nVoiceSetNextTurn[7], 800);
    EXPECT_EQ(game().m_nVoiceIdNextTurn[51], 2300);
    options()[DataProfile::OPT_VOICE] = DataProfile::OPTION_ON;
    nTurn = 900;
    game().playVoice(4, 0, 0, 0, 2);
    EXPECT_EQ(state(59 + 51), ZvonSoundEngine::STATE_NONE);
    // The sound option does not gate voices.
    options()[DataProfile::OPT_SOUND] = 0;
    nTurn = 2300;
    game().playVoice(4, 0, 0, 0, 2);
    EXPECT_EQ(state(59 + 51), ZvonSoundEngine::STATE_PLAYING);
    // A type without a set books nothing.
    const int nNext = game().m_nVoiceNextTurn;
    nTurn = 5000;
    game().playVoice(7, 0, 0, 0, 1);
    EXPECT_EQ(game().m_nVoiceNextTurn, nNext);
}

TEST_F(GameSoundTest, InitVoicesOpensTheIdleLinesAtRandomTurns)
{
    for (int n = 0; n < 20; n++) {
        game().initVoices();
        EXPECT_EQ(game().m_nVoiceNextTurn, -1000);
        for (int i : {0, 2, 3, 4, 5})
            EXPECT_EQ(game().m_nVoiceLineNextTurn[i], -1000);
        EXPECT_GE(game().m_nVoiceLineNextTurn[6], 0);
        EXPECT_LT(game().m_nVoiceLineNextTurn[6], 13500);
        EXPECT_GE(game().m_nVoiceLineNextTurn[1], 0);
        EXPECT_LT(game().m_nVoiceLineNextTurn[1], 450);
        for (int i = 0; i < Game::VOICE_SET_COUNT; i++)
            EXPECT_EQ(game().m_nVoiceSetNextTurn[i], -1000);
    }
}

TEST_F(GameSoundTest, DeathSoundsByEnemyType)
{
    struct Case {
        int nEnemy, nSound;
    };
    for (const Case& c : {Case{1, 124}, Case{2, 124}, Case{4, 125}, Case{7, 127}, Case{14, 127}, Case{9, 123},
                          Case{16, 132}, Case{20, 131}, Case{25, 128}, Case{35, 126}, Case{37, 129}, Case{39, 130},
                          Case{0, -1}, Case{3, -1}, Case{38, -1}, Case{40, -1}}) {
        SetUp();
        game().playDeathVoice(c.nEnemy, 0, 0, 0);
        for (int i = 123; i <= 132; i++)
            EXPECT_EQ(started(i), i == c.nSound) << "enemy " << c.nEnemy << " sound " << i;
    }
}

TEST_F(GameSoundTest, PositionsAreDividedByEightTowardZero)
{
    struct Case {
        int x, y, z;
        float fX, fY, fZ;
    };
    int nSound = 44;
    for (const Case& c : {Case{-12, 12, 0, -1, 1, 0}, Case{-7, 7, -8, 0, 0, -1}, Case{800, -17, 15, 100, -2, 1}}) {
        game().playSound3D(nSound, c.x, c.y, c.z);
        ZVON::Channel* pChannel = zvon().getSound(nSound)->m_pChannel;
        ASSERT_NE(pChannel, nullptr);
        ZVON_VECTOR position{};
        ASSERT_EQ(pChannel->get3DAttributes(&position, nullptr), ZVON_OK);
        EXPECT_FLOAT_EQ(position.x, c.fX);
        EXPECT_FLOAT_EQ(position.y, c.fY);
        EXPECT_FLOAT_EQ(position.z, c.fZ);
        nSound++;
    }
}

} // namespace
