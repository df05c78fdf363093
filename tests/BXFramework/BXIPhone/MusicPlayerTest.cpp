// The player's own music on the audio engine, heard through its non-real-time WAV writer (one
// block per update): the song reader's titles from MP3, Ogg Vorbis and FLAC tags (an MP3's whole
// ID3v2 title before its short ID3v1 one) and its reason for a damaged file, the music folder
// listed through it (a named pipe neither listed nor waited on), the music player's queue played
// once in order with its notifications (a song that does not open passed over), a pause that
// keeps the place, and audio systems of one run writing one file in turn (a file of another
// format started anew).
#include "SoundMixSupport.h"

#include "ZvonMusicPlayer.h"
#include "ZvonSongReader.h"

#include "media/MusicFolder.h"
#include "notify/NotificationCenter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using soundmix::Wav;

namespace {

constexpr int A_HZ = 440;  // "Morning Song", MP3
constexpr int B_HZ = 880;  // "Evening Song", Ogg Vorbis
constexpr int C_HZ = 660;  // "Night Song", FLAC
const std::vector<int> kTones = {A_HZ, B_HZ, C_HZ};

class MusicPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string tool = soundmix::missingTool({"sox", "lame", "oggenc", "flac"}); !tool.empty())
            GTEST_SKIP() << tool << " is not installed";
        m_pScratch = std::make_unique<soundmix::ScratchFolder>();
        ASSERT_TRUE(soundmix::run("sox -R -n -r 44100 -c 2 -b 16 a.wav synth 1 sine 440 vol 0.5"));
        ASSERT_TRUE(soundmix::run("lame --quiet --tt 'Morning Song' a.wav a.mp3"));
        ASSERT_TRUE(soundmix::run("sox -R -n -r 44100 -c 2 -b 16 b.wav synth 1 sine 880 vol 0.5"));
        ASSERT_TRUE(soundmix::run("oggenc -Q -t 'Evening Song' -o b.ogg b.wav"));
        ASSERT_TRUE(soundmix::run("sox -R -n -r 44100 -c 2 -b 16 c.wav synth 1 sine 660 vol 0.5"));
        ASSERT_TRUE(soundmix::run("flac -s -f -T 'TITLE=Night Song' -o c.flac c.wav"));
        ASSERT_TRUE(soundmix::run("sox -R -n -r 22050 -c 1 -b 16 d.aiff synth 0.5 sine 330 vol 0.5"));
        // A file whose name promises a song and whose bytes are none.
        ASSERT_TRUE(soundmix::run("printf 'OggS\\000\\002 not a stream at all, only words' > broken.ogg"));
        m_nObserver = platform::NotificationCenter::defaultCenter().addObserver(this, "", nullptr,
            [this](const platform::Notification& n) {
                if (n.name() == platform::PLAYBACK_STATE_DID_CHANGE_NOTIFICATION)
                    m_Heard.push_back("state " + std::to_string(static_cast<int>(m_pPlayer->playbackState())));
                else if (n.name() == platform::NOW_PLAYING_ITEM_DID_CHANGE_NOTIFICATION)
                    m_Heard.push_back("item " + (m_pPlayer->nowPlayingItem() ? m_pPlayer->nowPlayingItem()->m_sTitle : "none"));
            });
    }
    void TearDown() override
    {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        m_pPlayer.reset();
        m_pScratch.reset();
    }
    platform::MediaItem item(const std::string& file, const std::string& title) const
    {
        return {m_pScratch->file(file), title};
    }
    // Updates until the player stops (at most nLimit); the updates it took.
    int playToTheEnd(int nLimit = 2000)
    {
        int n = 0;
        while (m_pPlayer->playbackState() != platform::MusicPlaybackState::Stopped && n < nLimit) {
            m_pPlayer->update();
            n++;
        }
        return n;
    }

    std::unique_ptr<soundmix::ScratchFolder> m_pScratch;
    std::unique_ptr<ZvonMusicPlayer> m_pPlayer;
    std::vector<std::string> m_Heard;
    platform::NotificationCenter::ObserverId m_nObserver = 0;
};

TEST_F(MusicPlayerTest, TheReaderGivesTheTagsTitlesAndSaysWhyADamagedFileCannotPlay)
{
    struct Case {
        const char* file;
        bool readable;
        const char* title;
    };
    const Case cases[] = {
        {"a.mp3", true, "Morning Song"}, {"b.ogg", true, "Evening Song"}, {"c.flac", true, "Night Song"},
        {"a.wav", true, ""},             {"d.aiff", true, ""},             {"broken.ogg", false, ""},
        {"missing.mp3", false, ""},
    };
    ZvonSongReader reader;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const platform::SongInfo info = reader.read(m_pScratch->file(c.file));
        EXPECT_EQ(info.m_bReadable, c.readable);
        EXPECT_EQ(info.m_sTitle, c.title);
        EXPECT_EQ(info.m_sReason.empty(), c.readable);
    }
    const std::vector<platform::MusicFolder::Entry> entries = platform::MusicFolder::list(m_pScratch->path(), reader);
    std::vector<std::string> lines;
    for (const auto& e : entries)
        lines.push_back(e.m_sName + " " + e.m_sTitle + (e.m_bReadable ? "" : " (greyed)"));
    EXPECT_EQ(lines, (std::vector<std::string>{"a.mp3 Morning Song", "a.wav a.wav", "b.ogg Evening Song", "b.wav b.wav",
                                               "broken.ogg broken.ogg (greyed)", "c.flac Night Song", "c.wav c.wav",
                                               "d.aiff d.aiff"}));
}

// A file with both tags shows its ID3v2 title, whole and in its own script, as ffprobe reads it;
// the ID3v1 title (30 Latin-1 bytes, other scripts turned to '?') only when there is no other.
TEST_F(MusicPlayerTest, TheReaderPrefersTheWholeId3v2TitleToTheShortId3v1One)
{
    if (const std::string tool = soundmix::missingTool({"ffprobe"}); !tool.empty())
        GTEST_SKIP() << tool << " is not installed";
    ASSERT_TRUE(soundmix::run("lame --quiet --tt 'The Long and Winding Road Remastered 2009' a.wav long.mp3"));
    ASSERT_TRUE(soundmix::run("LC_ALL=C.UTF-8 lame --quiet --id3v2-utf16 --tt '\u041f\u0435\u0441\u043d\u044f "
                              "\u0431\u0435\u0437 \u0441\u043b\u043e\u0432' a.wav cyrillic.mp3"));
    ASSERT_TRUE(soundmix::run("lame --quiet --id3v1-only --tt 'Short and Old' a.wav old.mp3"));
    struct Case {
        const char* file;
        const char* title;
    };
    const Case cases[] = {
        {"long.mp3", "The Long and Winding Road Remastered 2009"},
        {"cyrillic.mp3", "\u041f\u0435\u0441\u043d\u044f \u0431\u0435\u0437 \u0441\u043b\u043e\u0432"},
        {"old.mp3", "Short and Old"},
    };
    ZvonSongReader reader;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(reader.read(m_pScratch->file(c.file)).m_sTitle, c.title);
        ASSERT_TRUE(soundmix::run(std::string("ffprobe -v error -show_entries format_tags=title -of "
                                              "default=noprint_wrappers=1:nokey=1 ") + c.file + " > title.txt"));
        std::ifstream in("title.txt");
        std::string oracle;
        std::getline(in, oracle);
        EXPECT_EQ(oracle, c.title);
    }
}

// Lets a reader blocked on a named pipe go (by opening its writing end) when it has not come back
// within a generous time, so that a test of "never waits" fails rather than hangs.
class PipeWatchdog {
public:
    explicit PipeWatchdog(std::string path) : m_sPath(std::move(path)), m_thread([this] { watch(); }) {}
    ~PipeWatchdog() { stop(); }
    PipeWatchdog(const PipeWatchdog&) = delete;
    PipeWatchdog& operator=(const PipeWatchdog&) = delete;
    // Ends the watch; true when the pipe had to be opened.
    bool stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bDone = true;
        }
        m_cv.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_bFired;
    }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_bDone) {
            if (m_cv.wait_for(lock, std::chrono::seconds(20), [this] { return m_bDone; }))
                return;
            m_bFired = true;
            const int fd = open(m_sPath.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                close(fd);
        }
    }

    std::string m_sPath;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bDone = false;
    bool m_bFired = false;
    std::thread m_thread;
};

// A named pipe named like a song is no song: the music folder leaves it out, and the reader
// refuses it at once, where opening it would wait for a writer for good (the picker's frame with
// it).
TEST_F(MusicPlayerTest, ANamedPipeNamedLikeASongIsNeitherListedNorWaitedOn)
{
    ASSERT_EQ(mkfifo(m_pScratch->file("song.mp3").c_str(), 0600), 0);
    ZvonSongReader reader;
    PipeWatchdog watchdog(m_pScratch->file("song.mp3"));
    const std::vector<platform::MusicFolder::Entry> entries = platform::MusicFolder::list(m_pScratch->path(), reader);
    const platform::SongInfo pipe = reader.read(m_pScratch->file("song.mp3"));
    EXPECT_FALSE(watchdog.stop()) << "a read waited on the pipe";
    std::vector<std::string> names;
    for (const auto& e : entries)
        names.push_back(e.m_sName);
    EXPECT_EQ(names, (std::vector<std::string>{"a.mp3", "a.wav", "b.ogg", "b.wav", "broken.ogg", "c.flac", "c.wav",
                                               "d.aiff"}));
    EXPECT_FALSE(pipe.m_bReadable);
    EXPECT_FALSE(pipe.m_sReason.empty());
}

TEST_F(MusicPlayerTest, TheQueuePlaysOnceInOrderPassingOverASongThatDoesNotOpen)
{
    m_pPlayer = std::make_unique<ZvonMusicPlayer>(ZvonOutput(ZVON_OUTPUTTYPE_NOSOUND, "player.wav"));
    m_pPlayer->beginGeneratingPlaybackNotifications();
    m_pPlayer->setQueue({item("a.mp3", "Morning Song"), item("broken.ogg", "broken.ogg"), item("b.ogg", "Evening Song")});
    EXPECT_EQ(m_pPlayer->getSystem(), nullptr) << "no audio system before play";
    m_pPlayer->play();
    ASSERT_NE(m_pPlayer->getSystem(), nullptr);
    const int nUpdates = playToTheEnd();
    EXPECT_LT(nUpdates, 2000);
    EXPECT_EQ(m_pPlayer->getSystem(), nullptr) << "a stopped player gives the audio output back";
    EXPECT_EQ(m_Heard, (std::vector<std::string>{"item Morning Song", "state 1", "item Evening Song", "state 0", "item none"}));
    const Wav wav = soundmix::readWav("player.wav");
    ASSERT_GT(wav.frames(), 0u);
    EXPECT_EQ(soundmix::toneSequence(wav, kTones), (std::vector<int>{A_HZ, B_HZ}));
    // Each second-long song is heard for about a second.
    for (int tone : {A_HZ, B_HZ})
        EXPECT_NEAR(static_cast<double>(soundmix::toneFrames(wav, tone)) / wav.nRate, 1.0, 0.12) << tone;
}

TEST_F(MusicPlayerTest, APauseKeepsThePlaceAndPlayGoesOnFromIt)
{
    m_pPlayer = std::make_unique<ZvonMusicPlayer>(ZvonOutput(ZVON_OUTPUTTYPE_NOSOUND, "paused.wav"));
    m_pPlayer->beginGeneratingPlaybackNotifications();
    m_pPlayer->setQueue({item("c.flac", "Night Song"), item("a.mp3", "Morning Song")});
    m_pPlayer->play();
    for (int i = 0; i < 10; i++)  // about half the song
        m_pPlayer->update();
    m_pPlayer->pause();
    for (int i = 0; i < 40; i++)
        m_pPlayer->update();
    EXPECT_EQ(m_pPlayer->nowPlayingItem()->m_sTitle, "Night Song");
    m_pPlayer->play();
    playToTheEnd();
    EXPECT_EQ(m_Heard, (std::vector<std::string>{"item Night Song", "state 1", "state 2", "state 1", "item Morning Song",
                                                 "state 0", "item none"}));
    const Wav wav = soundmix::readWav("paused.wav");
    EXPECT_EQ(soundmix::toneSequence(wav, kTones), (std::vector<int>{C_HZ, 0, C_HZ, A_HZ}));
    EXPECT_NEAR(static_cast<double>(soundmix::toneFrames(wav, C_HZ)) / wav.nRate, 1.0, 0.12) << "nothing lost, nothing twice";
}

TEST_F(MusicPlayerTest, AudioSystemsOfOneRunWriteOneFileInTurnAndAFileOfAnotherFormatStartsAnew)
{
    // What was there before the run: a WAV of another format, not to be continued.
    ASSERT_TRUE(soundmix::run("sox -R -n -r 8000 -c 1 -b 16 run.wav synth 3 sine 660 vol 0.5"));
    m_pPlayer = std::make_unique<ZvonMusicPlayer>(ZvonOutput(ZVON_OUTPUTTYPE_NOSOUND, "run.wav"));
    for (const char* file : {"a.mp3", "b.ogg"}) {
        m_pPlayer->setQueue({item(file, file)});
        m_pPlayer->play();
        playToTheEnd();
    }
    const Wav wav = soundmix::readWav("run.wav");
    EXPECT_NE(wav.nRate, 8000);
    EXPECT_EQ(soundmix::toneSequence(wav, kTones), (std::vector<int>{A_HZ, B_HZ}));
}

} // namespace
