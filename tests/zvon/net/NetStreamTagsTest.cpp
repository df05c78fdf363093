// A network stream's tags read on another thread while the stream thread merges the titles that
// come in into the same list: nothing races (ThreadSanitizer reports none where it is built in),
// and a tag handed out stays whole until the next call for tags. The streams come from the local
// server of the network tests (support/zvon_net_fixture.py), whose ICY route changes the title
// after every interval of audio.
#include "Metadata.h"
#include "ScriptServer.h"
#include "PlaybackTestSupport.h"
#include "zvon.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// An ICY radio of 8 s of 128 kbps MP3 whose title changes every 1,024 bytes of audio (some 125
// times), made once per test program.
class TitledRadio {
public:
    static TitledRadio& shared()
    {
        static TitledRadio s_radio;
        return s_radio;
    }
    bool ready() const { return m_pServer && m_pServer->isRunning(); }
    // interval: bytes of audio between two metadata blocks.
    std::string url(int interval = 1024) const
    {
        return m_pServer->url("/icy/" + std::to_string(interval) + "/radio.mp3");
    }

    ~TitledRadio()
    {
        m_pServer.reset();
        if (!m_sDir.empty()) {
            zvontest::shellSucceeds("rm -rf '" + m_sDir + "'");
        }
    }

private:
    TitledRadio()
    {
        char pattern[] = "/tmp/zvon_radio_XXXXXX";
        if (!mkdtemp(pattern)) {
            return;
        }
        m_sDir = pattern;
        const std::string wav = m_sDir + "/radio.wav";
        if (zvontest::shellSucceeds("sox -R -n -r 44100 -c 2 -b 16 '" + wav + "' synth 8 sine 200-3000 pinknoise vol 0.4") &&
            zvontest::shellSucceeds("lame --quiet -b 128 '" + wav + "' '" + m_sDir + "/radio.mp3'")) {
            m_pServer = std::make_unique<testsupport::ScriptServer>(
                std::string(RAVELMOOR_TEST_DIR) + "/support/zvon_net_fixture.py", std::vector<std::string>{m_sDir});
        }
    }

    std::string m_sDir;
    std::unique_ptr<testsupport::ScriptServer> m_pServer;
};

// A system that plays in its updates (nothing is heard), whose streams read their files a little
// at a time: a title or two comes in with each read, not the whole stream's at the first.
struct QuietSystem {
    ZVON::System* pSystem = nullptr;
    QuietSystem()
    {
        if (ZVON_System_Create(&pSystem) == ZVON_OK) {
            pSystem->setOutput(ZVON_OUTPUTTYPE_NOSOUND_NRT);
            pSystem->setStreamBufferSize(2048, ZVON_TIMEUNIT_RAWBYTES);
            pSystem->init(16, 0, nullptr);
        }
    }
    ~QuietSystem()
    {
        if (pSystem) {
            pSystem->release();
        }
    }
};

// The engine's memory source in force while it lives: the platform's allocator, but every block
// freed is overwritten and kept aside until the end (never handed out again), so that data read
// after its free shows it.
struct PoisonedFrees {
    static inline std::mutex s_oLock;
    static inline std::vector<void*> s_aFreed;

    static void* alloc(unsigned int size, unsigned int) { return std::malloc(size); }
    static void* realloc(void* block, unsigned int size, unsigned int) { return std::realloc(block, size); }
    static void free(void* block, unsigned int)
    {
        if (block) {
            std::memset(block, 0xDD, malloc_usable_size(block));
            std::lock_guard<std::mutex> lock(s_oLock);
            s_aFreed.push_back(block);
        }
    }
    PoisonedFrees() { bInstalled = ZVON_Memory_Initialize(nullptr, 0, &alloc, &realloc, &free, 0xFFFFFFFF) == ZVON_OK; }
    // Once no system is left.
    ~PoisonedFrees()
    {
        ZVON_Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, 0xFFFFFFFF);
        for (void* block : s_aFreed) {
            std::free(block);
        }
        s_aFreed.clear();
    }
    bool bInstalled = false;
};

std::string bytesOf(const ZVON::ZVON_TAG& tag)
{
    return tag.data ? std::string(static_cast<const char*>(tag.data), tag.datalen) : std::string();
}

class NetStreamTagsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TitledRadio::shared().ready()) {
            GTEST_SKIP() << "sox, lame or python3 is missing";
        }
    }

    // Plays the titled radio (a title every `interval` bytes) on a channel of s until its first
    // artist comes, handed out in *artist.
    static void playUntilAnArtist(QuietSystem& s, ZVON::Sound** sound, ZVON::Channel** channel, ZVON::ZVON_TAG* artist,
                                  int interval = 1024)
    {
        ASSERT_NE(s.pSystem, nullptr);
        ASSERT_EQ(s.pSystem->createStream(TitledRadio::shared().url(interval).c_str(), ZVON_MODE_SOFTWARE, nullptr,
                                          sound),
                  ZVON_OK);
        ASSERT_EQ(s.pSystem->playSound(ZVON_CHANNEL_FREE, *sound, false, channel), ZVON_OK);
        for (int i = 0; i < 40000 && (*sound)->getTag("ARTIST", 0, artist) != ZVON_OK; ++i) {
            s.pSystem->update();
        }
        ASSERT_NE(artist->data, nullptr);
    }

    // Updates the system until every channel has stopped (each stream has been read to its end):
    // false when they still played after many updates.
    static bool playOut(ZVON::System* system, const std::vector<ZVON::Channel*>& channels)
    {
        for (int i = 0; i < 40000; ++i) {
            system->update();
            bool any = false;
            for (ZVON::Channel* channel : channels) {
                bool playing = false;
                channel->isPlaying(&playing);
                any = any || playing;
            }
            if (!any) {
                return true;
            }
        }
        return false;
    }
};

// The usual "now playing" of a program: a thread of its own polls the tags (every byte of each),
// the position and the open state of three radios while the system plays them and their titles
// change. The stream thread replaced a title's bytes, and freed the old ones, while the reader
// still held them.
TEST_F(NetStreamTagsTest, TagsPositionAndOpenStateReadOnAnotherThreadWhileTitlesChange)
{
    QuietSystem s;
    ASSERT_NE(s.pSystem, nullptr);
    std::vector<ZVON::Sound*> sounds;
    std::vector<ZVON::Channel*> channels;
    for (int i = 0; i < 3; ++i) {
        ZVON::Sound* sound = nullptr;
        ZVON::Channel* channel = nullptr;
        ASSERT_EQ(s.pSystem->createStream(TitledRadio::shared().url().c_str(), ZVON_MODE_SOFTWARE, nullptr, &sound),
                  ZVON_OK);
        ASSERT_EQ(s.pSystem->playSound(ZVON_CHANNEL_FREE, sound, false, &channel), ZVON_OK);
        sounds.push_back(sound);
        channels.push_back(channel);
    }
    std::atomic<bool> done{false};
    std::set<std::string> artists;
    size_t reads = 0;
    std::thread reader([&] {
        while (!done.load()) {
            for (size_t k = 0; k < sounds.size(); ++k) {
                int count = 0;
                int updated = 0;
                sounds[k]->getNumTags(&count, &updated);
                for (int i = 0; i < count; ++i) {
                    ZVON::ZVON_TAG tag{};
                    if (sounds[k]->getTag(nullptr, i, &tag) == ZVON_OK && std::strcmp(tag.name, "ARTIST") == 0) {
                        artists.insert(bytesOf(tag));
                    }
                }
                ZVON::ZVON_TAG changed{};
                while (sounds[k]->getTag(nullptr, -1, &changed) == ZVON_OK) {
                    bytesOf(changed);
                }
                unsigned int position = 0;
                channels[k]->getPosition(&position, ZVON_TIMEUNIT_PCM);
                int state = 0;
                unsigned int buffered = 0;
                bool starving = false;
                sounds[k]->getOpenState(&state, &buffered, &starving);
                ++reads;
            }
        }
    });
    const bool ended = playOut(s.pSystem, channels);
    done = true;
    reader.join();
    EXPECT_TRUE(ended);
    EXPECT_GT(reads, 0u);
    // The reader saw the titles change: it read while they were merged.
    EXPECT_GE(artists.size(), 3u);
    for (ZVON::Sound* sound : sounds) {
        sound->release();
    }
}

// A tag handed out is the caller's to read until it calls for tags again, however many titles the
// stream thread merges meanwhile: here every later title of the stream, one of them the same tag
// several times over; and so while another thread of the program (say a log beside a "now
// playing" line) calls for other tags over and over. The stream thread freed the bytes handed out
// as it replaced them; and a call from any thread ended the loans of every other.
TEST_F(NetStreamTagsTest, ATagHandedOutStaysWholeWhileTheStreamMergesNewTitles)
{
    PoisonedFrees poison;
    ASSERT_TRUE(poison.bInstalled);
    for (const bool anotherThreadCalls : {false, true}) {
        SCOPED_TRACE(anotherThreadCalls ? "another thread calls for tags" : "no other call for tags");
        QuietSystem s;
        ZVON::Sound* sound = nullptr;
        ZVON::Channel* channel = nullptr;
        ZVON::ZVON_TAG artist{};
        ASSERT_NO_FATAL_FAILURE(playUntilAnArtist(s, &sound, &channel, &artist));
        const std::string before = bytesOf(artist);
        std::atomic<bool> done{false};
        std::atomic<int> otherCalls{0};
        std::thread other([&] {
            while (anotherThreadCalls && !done.load()) {
                int count = 0;
                sound->getNumTags(&count, nullptr);
                ZVON::ZVON_TAG any{};
                for (int i = 0; i < count; ++i) {
                    if (sound->getTag(nullptr, i, &any) == ZVON_OK && std::strcmp(any.name, "ARTIST") != 0) {
                        bytesOf(any);
                    }
                }
                ++otherCalls;
            }
        });
        // Played out without a call for tags from this thread: every title after this one is
        // merged meanwhile.
        EXPECT_TRUE(playOut(s.pSystem, {channel}));
        done = true;
        other.join();
        EXPECT_EQ(otherCalls.load() > 0, anotherThreadCalls);
        EXPECT_STREQ(artist.name, "ARTIST");
        EXPECT_EQ(bytesOf(artist), before);
        // The next call lets it go and hands out the latest title.
        ZVON::ZVON_TAG latest{};
        ASSERT_EQ(sound->getTag("ARTIST", 0, &latest), ZVON_OK);
        EXPECT_EQ(std::string(static_cast<const char*>(latest.data)).find('\xDD'), std::string::npos);
        sound->release();
    }
}

// A thread of its own that runs what it is given, one thing at a time, and lives until the end.
class Worker {
public:
    Worker()
        : m_oThread([this] {
              std::unique_lock<std::mutex> lock(m_oLock);
              for (;;) {
                  m_oChanged.wait(lock, [this] { return m_bStop || m_fWork; });
                  if (!m_fWork) {
                      return;
                  }
                  m_fWork();
                  m_fWork = nullptr;
                  m_oChanged.notify_all();
              }
          })
    {
    }
    ~Worker()
    {
        {
            std::lock_guard<std::mutex> lock(m_oLock);
            m_bStop = true;
        }
        m_oChanged.notify_all();
        m_oThread.join();
    }
    void run(std::function<void()> work)
    {
        std::unique_lock<std::mutex> lock(m_oLock);
        m_fWork = std::move(work);
        m_oChanged.notify_all();
        m_oChanged.wait(lock, [this] { return !m_fWork; });
    }

private:
    std::mutex m_oLock;
    std::condition_variable m_oChanged;
    std::function<void()> m_fWork;
    bool m_bStop = false;
    std::thread m_oThread;
};

// The readers of a program's "now playing" lines, 1 to 64 threads, over a radio whose title changes
// every 300 bytes. In each round the stream moves on to its next artist, then the readers call for
// it one after another, and after each call every reader that has not called yet reads what it
// kept from before: still whole. Then all of them at once call and read, over and over, while the
// stream plays on. A list of sixteen loans ended the loan of the thread that had called least
// lately whenever a seventeenth called, and the bytes it was reading were freed.
TEST_F(NetStreamTagsTest, EveryReaderOfACrowdKeepsWhatItWasHanded)
{
    PoisonedFrees poison;
    ASSERT_TRUE(poison.bInstalled);
    for (const int readers : {1, 2, 16, 17, 40, 64}) {
        SCOPED_TRACE(std::to_string(readers) + " readers");
        QuietSystem s;
        ZVON::Sound* sound = nullptr;
        ZVON::Channel* channel = nullptr;
        ZVON::ZVON_TAG artist{};
        ASSERT_NO_FATAL_FAILURE(playUntilAnArtist(s, &sound, &channel, &artist, 300));
        std::string current = bytesOf(artist);
        // Updates the system until the stream's artist is another: false when it never changed.
        auto nextArtist = [&] {
            for (int i = 0; i < 40000; ++i) {
                s.pSystem->update();
                ZVON::ZVON_TAG now{};
                if (sound->getTag("ARTIST", 0, &now) == ZVON_OK && bytesOf(now) != current) {
                    current = bytesOf(now);
                    return true;
                }
            }
            return false;
        };

        struct Kept {
            ZVON::ZVON_TAG oTag{};
            std::string sBytes;  // copied at once on the reader's thread
        };
        std::vector<Kept> kept(size_t(readers), Kept{});
        std::vector<std::unique_ptr<Worker>> crowd;
        for (int i = 0; i < readers; ++i) {
            crowd.push_back(std::make_unique<Worker>());
        }
        auto callFor = [&](size_t i) {
            crowd[i]->run([&] {
                EXPECT_EQ(sound->getTag("ARTIST", 0, &kept[i].oTag), ZVON_OK);
                kept[i].sBytes = bytesOf(kept[i].oTag);
            });
        };
        auto stillWhole = [&](size_t i) {
            bool whole = false;
            crowd[i]->run([&] {
                whole = bytesOf(kept[i].oTag) == kept[i].sBytes && std::strcmp(kept[i].oTag.name, "ARTIST") == 0;
            });
            return whole;
        };
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(nextArtist()) << "round " << round;
            for (size_t i = 0; i < size_t(readers); ++i) {
                callFor(i);
                for (size_t j = i + 1; round > 0 && j < size_t(readers); ++j) {
                    ASSERT_TRUE(stillWhole(j)) << "round " << round << ": reader " << j << " after reader " << i
                                               << " called";
                }
            }
        }

        // All at once: each holds a tag a while, as the stream's titles change, and reads it again.
        std::atomic<int> running{readers};
        std::atomic<int> broken{0};
        std::vector<std::thread> atOnce;
        for (int i = 0; i < readers; ++i) {
            atOnce.emplace_back([&] {
                for (int k = 0; k < 20; ++k) {
                    ZVON::ZVON_TAG tag{};
                    if (sound->getTag("ARTIST", 0, &tag) != ZVON_OK) {
                        ++broken;
                        continue;
                    }
                    const std::string bytes = bytesOf(tag);
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    int count = 0;
                    if (bytesOf(tag) != bytes || sound->getNumTags(&count, nullptr) != ZVON_OK || count == 0) {
                        ++broken;
                    }
                }
                --running;
            });
        }
        while (running.load() > 0) {
            s.pSystem->update();
        }
        for (std::thread& t : atOnce) {
            t.join();
        }
        EXPECT_EQ(broken.load(), 0);
        crowd.clear();
        sound->release();
    }
}

// Threads that were handed a tag and ended without calling again hold nothing: the data a newer
// value replaced is freed at the next call for tags, however many such threads came and went.
TEST(NetStreamTagsLoanTest, ThreadsThatEndedHoldNoMemory)
{
    ZVON::Metadata* list = ZVON::Metadata::create();
    ASSERT_NE(list, nullptr);
    const std::string big(4096, 'x');
    auto setTitle = [&](int n) {
        const std::string title = big + std::to_string(1000 + n);  // all of one length
        return list->addTag(ZVON::ZVON_TAGTYPE_SHOUTCAST, "TITLE", title.data(), unsigned(title.size()),
                            ZVON::ZVON_TAGDATATYPE_STRING, true);
    };
    ASSERT_EQ(setTitle(0), ZVON_OK);
    int64_t first = 0;
    for (int n = 1; n <= 300; ++n) {
        std::thread([&] {
            ZVON::ZVON_TAG tag{};
            EXPECT_EQ(list->getTag("TITLE", 0, &tag), ZVON_OK);
        }).join();
        ASSERT_EQ(setTitle(n), ZVON_OK);
        int count = 0;
        list->getNumTags(&count, nullptr);
        int64_t now = 0;
        ZVON_Memory_GetStats(&now, nullptr);
        if (n == 1) {
            first = now;
        }
        ASSERT_LE(now, first) << "after " << n << " threads";
    }
    list->release();
}

// The loans of a tag list, the threads taking turns in a set order: two threads handed the same
// bytes, a third handed other bytes, then the bytes replaced, and many other threads calling for
// tags. Each still reads what it was handed; the first calls again and the second still reads its
// bytes; the second's next call lets them go (freed once: the poisoned frees would show a second
// free at the end).
TEST(NetStreamTagsLoanTest, EachThreadKeepsItsTagUntilItCallsAgain)
{
    PoisonedFrees poison;
    ASSERT_TRUE(poison.bInstalled);
    ZVON::Metadata* list = ZVON::Metadata::create();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->addTag(ZVON::ZVON_TAGTYPE_SHOUTCAST, "TITLE", "first", 5, ZVON::ZVON_TAGDATATYPE_STRING, true),
              ZVON_OK);
    ASSERT_EQ(list->addTag(ZVON::ZVON_TAGTYPE_SHOUTCAST, "icy-name", "radio", 5, ZVON::ZVON_TAGDATATYPE_STRING, false),
              ZVON_OK);
    {
        Worker first, second, third;
        ZVON::ZVON_TAG a{}, b{}, c{};
        first.run([&] { EXPECT_EQ(list->getTag("TITLE", 0, &a), ZVON_OK); });
        second.run([&] { EXPECT_EQ(list->getTag("TITLE", 0, &b), ZVON_OK); });
        third.run([&] { EXPECT_EQ(list->getTag("icy-name", 0, &c), ZVON_OK); });
        ASSERT_EQ(a.data, b.data);
        ASSERT_EQ(list->addTag(ZVON::ZVON_TAGTYPE_SHOUTCAST, "TITLE", "second", 6, ZVON::ZVON_TAGDATATYPE_STRING,
                               true),
                  ZVON_OK);
        for (int i = 0; i < 12; ++i) {
            std::thread([&] {
                int count = 0;
                list->getNumTags(&count, nullptr);
            }).join();
        }
        first.run([&] { EXPECT_EQ(bytesOf(a), std::string("first", 6)); });
        second.run([&] { EXPECT_EQ(bytesOf(b), std::string("first", 6)); });
        third.run([&] { EXPECT_EQ(bytesOf(c), std::string("radio", 6)); });
        ZVON::ZVON_TAG latest{};
        first.run([&] { EXPECT_EQ(list->getTag("TITLE", 0, &latest), ZVON_OK); });
        EXPECT_EQ(bytesOf(latest), std::string("second", 7));
        second.run([&] { EXPECT_EQ(bytesOf(b), std::string("first", 6)); });
        second.run([&] { EXPECT_EQ(list->getTag("icy-name", 0, &b), ZVON_OK); });
        EXPECT_EQ(bytesOf(b), std::string("radio", 6));
    }
    list->release();
}

} // namespace
