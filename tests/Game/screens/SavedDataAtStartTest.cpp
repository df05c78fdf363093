// The player's saved data as the game starts on a store it cannot read: a seasoned player's store
// whose reads fail (of each key the game reads at start in turn, then of all) or that another
// program holds as the game starts, through the title, the notice's OK and Play. Whatever happens,
// no record ends other than it was unless the game read it first (checked against the store's own
// log of reads and changes); a held store is waited for, the wait shown, and then the start is
// the one of a store never held.
#include "GameHarness.h"
#include "SeasonedProfile.h"

#include "BXBuffer.h"
#include "BXUIText.h"
#include "kvstore/MemoryKeyValueStore.h"
#include "screens/FormLoading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Entries = std::map<std::string, std::vector<uint8_t>>;

// A store in memory that logs, in order, each read that succeeded and each write that changed a
// block: the oracle's evidence, kept outside the guard it checks.
class WatchedStore : public platform::KeyValueStore {
public:
    enum class Event { Read, Changed };

    std::optional<std::vector<uint8_t>> read(const std::string& key, bool& bFailed) override
    {
        std::optional<std::vector<uint8_t>> block = m_Inner.read(key, bFailed);
        if (!bFailed)
            m_Log.emplace_back(key, Event::Read);
        return block;
    }
    bool put(const std::string& key, const uint8_t* pBytes, size_t nSize) override
    {
        return noted(key, [&] { return m_Inner.put(key, pBytes, nSize); });
    }
    bool remove(const std::string& key) override
    {
        return noted(key, [&] { return m_Inner.remove(key); });
    }
    bool change(const std::string& key, Change change) override
    {
        return noted(key, [&] { return m_Inner.change(key, std::move(change)); });
    }
    std::vector<std::string> keys() override { return m_Inner.keys(); }
    bool isHeld(int nWaitMillis) override { return m_nComesBack == 0 && m_Inner.isHeld(nWaitMillis); }
    bool beginReading(int nWaitMillis) override
    {
        if (m_nComesBack > 0 && --m_nComesBack > 0)
            return false;
        m_Inner.setFailReads(false);
        return m_Inner.beginReading(nWaitMillis);
    }
    void endReading() override { m_Inner.endReading(); }
    // A holder that lets go only for a look: for the next nTries tries to read the store, a look
    // finds it free, but the reads fail, and so does each try.
    void holderComesBack(int nTries)
    {
        m_nComesBack = nTries + 1;
        m_Inner.setFailReads(true);
    }

    bool readBefore(const std::string& key, Event until) const
    {
        for (const auto& [logged, event] : m_Log) {
            if (logged == key && event == Event::Read)
                return true;
            if (logged == key && event == until)
                return false;
        }
        return false;
    }
    bool changed(const std::string& key) const
    {
        return std::find(m_Log.begin(), m_Log.end(), std::make_pair(key, Event::Changed)) != m_Log.end();
    }
    // The keys read (successfully), in the order first read.
    std::vector<std::string> keysRead() const
    {
        std::vector<std::string> read;
        for (const auto& [key, event] : m_Log)
            if (event == Event::Read && std::find(read.begin(), read.end(), key) == read.end())
                read.push_back(key);
        return read;
    }

    platform::MemoryKeyValueStore m_Inner;

private:
    template <typename Write>
    bool noted(const std::string& key, Write write)
    {
        const Entries& entries = m_Inner.entries();
        const auto before = entries.find(key) != entries.end() ? std::optional(entries.at(key)) : std::nullopt;
        const bool bDone = write();
        const auto after = entries.find(key) != entries.end() ? std::optional(entries.at(key)) : std::nullopt;
        if (before != after)
            m_Log.emplace_back(key, Event::Changed);
        return bDone;
    }

    std::vector<std::pair<std::string, Event>> m_Log;
    int m_nComesBack = 0; // see holderComesBack
};

// The saved data of a player far into the game: the seasoned profile (stored plain, as the game
// takes it), a campaign game and a custom game in progress, each "none" as the game writes it.
Entries seasonedStore()
{
    DataProfile profile;
    gametest::makeSeasonedProfile(profile);
    BXBuffer record;
    profile.persistData(record, false);
    Entries entries;
    entries["profile"].assign(record.getData(), record.getData() + record.getSize());
    entries["game_campaign"] = {0};
    entries["game_custom"] = {0};
    return entries;
}

// The title at frame 240, the seasoned player's notice closed with OK, then Play, which opens the
// world map (saving a new player's profile); the frames after the last tap let it all happen.
constexpr int TAPS[][3] = {{240, 240, 160}, {340, 240, 192}, {380, 240, 221}};
constexpr int LAST_FRAME = 520;

struct StartRun {
    WatchedStore m_Store;
    Entries m_Before = seasonedStore();
    int m_nWaited = 0; // updates the loading screen waited for the store

    StartRun()
    {
        for (const auto& [key, block] : m_Before)
            m_Store.m_Inner.put(key, block);
    }

    // The run from the start; nHeldUntilShown: the store is held until the loading screen has
    // shown for that many updates that it waits, then let go.
    void play(int nHeldUntilShown = 0)
    {
        HeadlessGame game(true, gametest::TestBundle::path(), 7, &m_Store);
        ASSERT_TRUE(game.ok()) << game.error();
        auto* pLoading = static_cast<FormLoading*>(game.game().getForm(Game::FORM_LOADING));
        m_Store.m_Inner.setHeld(nHeldUntilShown > 0);
        int nFrame = 0;
        for (const auto& tap : TAPS) {
            while (nFrame < tap[0] + m_nWaited) {
                step(game, nFrame++);
                const bool bShown = pLoading->getWaitNote(0) != nullptr && pLoading->getWaitNote(0)->isVisible();
                if (bShown && ++m_nWaited == nHeldUntilShown)
                    m_Store.m_Inner.setHeld(false);
            }
            game.tap(tap[1], tap[2]);
        }
        while (nFrame < LAST_FRAME + m_nWaited)
            step(game, nFrame++);
        EXPECT_EQ(game.game().getCurrentForm(), game.game().getForm(Game::FORM_WORLD_MAP)) << "Play was never reached";
    }

    // A frame; drawn one in four, which is enough for the forms the taps open to load.
    static void step(HeadlessGame& game, int nFrame)
    {
        if (nFrame % 4 == 0)
            game.frame();
        else
            game.update();
    }

    // The invariant over every record stored before the run.
    void expectNothingUnreadReplaced() const
    {
        const Entries& after = m_Store.m_Inner.entries();
        for (const auto& [key, block] : m_Before) {
            if (m_Store.changed(key)) {
                EXPECT_TRUE(m_Store.readBefore(key, WatchedStore::Event::Changed)) << key << " was replaced unread";
            } else {
                EXPECT_TRUE(after.count(key) == 1 && after.at(key) == block) << key;
            }
        }
        for (const auto& [key, block] : after)
            EXPECT_EQ(key.find(".damaged"), std::string::npos) << key << ": nothing was damaged";
    }
};

class SavedDataAtStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!gametest::TestBundle::haveTools())
            GTEST_SKIP() << "sox or ImageMagick is not installed";
    }
    // The start on the store as it should be, once for the cases: which keys it reads, what it leaves.
    static const StartRun& reference()
    {
        static StartRun s_run;
        static bool s_bPlayed = false;
        if (!s_bPlayed) {
            s_bPlayed = true;
            s_run.play();
        }
        return s_run;
    }
};

TEST_F(SavedDataAtStartTest, NoRecordTheGameCouldNotReadIsReplacedWhateverFails)
{
    const std::vector<std::string> read = reference().m_Store.keysRead();
    for (const char* pKey : {"profile", "game_campaign", "game_custom"})
        EXPECT_NE(std::find(read.begin(), read.end(), pKey), read.end()) << pKey << " is read at start";
    reference().expectNothingUnreadReplaced();
    EXPECT_EQ(reference().m_Store.m_Inner.entries().at("profile"), reference().m_Before.at("profile"))
        << "a seasoned player's start changes nothing of the profile";

    // Each key the start reads failing its reads, and then every read failing.
    std::vector<std::vector<std::string>> failing;
    for (const std::string& key : read)
        failing.push_back({key});
    failing.push_back(read);
    for (const std::vector<std::string>& keys : failing) {
        SCOPED_TRACE(keys.size() == 1 ? keys[0] : std::string("every key"));
        StartRun run;
        run.m_Store.m_Inner.setFailReadsOf(
            [keys](const std::string& key) { return std::find(keys.begin(), keys.end(), key) != keys.end(); });
        run.play();
        run.expectNothingUnreadReplaced();
        for (const std::string& key : keys)
            EXPECT_EQ(run.m_Store.m_Inner.entries().at(key), run.m_Before.at(key)) << key;
    }
}

// A holder that comes back at once (held for seconds, let go for a moment, again): a look may find
// the store free, and the read after it fail. The loading screen waits until a read of the store
// has succeeded, and the start is the one of a store never held: never a new profile.
TEST_F(SavedDataAtStartTest, AHolderThatComesBackAfterEachLookIsWaitedForUntilAReadSucceeds)
{
    StartRun run;
    run.m_Store.holderComesBack(30);
    run.play();
    EXPECT_EQ(run.m_nWaited, 30);
    run.expectNothingUnreadReplaced();
    EXPECT_EQ(run.m_Store.m_Inner.entries(), reference().m_Store.m_Inner.entries());
}

TEST_F(SavedDataAtStartTest, AStoreHeldAsTheGameStartsIsWaitedForAndTheStartIsTheUsualOne)
{
    StartRun held;
    held.play(45);
    EXPECT_EQ(held.m_nWaited, 45);
    held.expectNothingUnreadReplaced();
    EXPECT_EQ(held.m_Store.m_Inner.entries(), reference().m_Store.m_Inner.entries());
}

} // namespace
