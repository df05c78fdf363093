// save-churn: the game's saved data written over and over through the game's own code, for
// scripts/save-kill-check, which kills it at random moments. A test program, not a game feature.
//
//   save-churn --data-dir DIR churn ROUND   plays battles on the real battle screen and saves the
//                                           profile and the games in progress until killed
//   save-churn --data-dir DIR churn ROUND --battles N   ... stops after N battles
//   save-churn --data-dir DIR check         starts the game on the saved data and reads every
//                                           record back through the game's readers
//
// The store is the game's own (userdefaults.sqlite in DIR). Every write is announced on standard
// output before it starts and after it is durable, with a hash of the exact bytes stored, so the
// checker knows for each key the block of before and of after an interrupted write:
//   begin KEY HASH      (HASH "-" for a removal)
//   end KEY HASH
// check prints one line per record ("profile tokens N", "game_campaign turn T" or "... none")
// and "check ok", or what it could not read and exits 1.
#include "GuildPolicy.h"
#include "GLTexelCache.h"
#include "HelpOption.h"
#include "HeadlessGame.h"

#include "kvstore/SqliteKeyValueStore.h"
#include "model/Data.h"
#include "model/DataGame.h"
#include "model/DataProfile.h"
#include "screens/FormGame.h"
#include "screens/FormGameLoader.h"

#include "../../../support/SayLine.h"

#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// 64-bit FNV-1a, as the checker computes it over the stored blocks.
uint64_t hashOf(const uint8_t* pBytes, size_t nSize)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < nSize; ++i) {
        h ^= pBytes[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

using testing_support::sayLine;

// The game's store with every change announced.
class AnnouncingStore : public platform::KeyValueStore {
public:
    explicit AnnouncingStore(std::unique_ptr<platform::SqliteKeyValueStore> pInner) : m_pInner(std::move(pInner)) {}

    using platform::KeyValueStore::get;
    std::optional<std::vector<uint8_t>> read(const std::string& key, bool& bFailed) override
    {
        return m_pInner->read(key, bFailed);
    }
    bool put(const std::string& key, const uint8_t* pBytes, size_t nSize) override
    {
        char hash[24];
        std::snprintf(hash, sizeof hash, "%016" PRIx64, hashOf(pBytes, nSize));
        sayLine("begin " + key + " " + hash);
        const bool bOk = m_pInner->put(key, pBytes, nSize);
        if (bOk)
            sayLine("end " + key + " " + hash);
        return bOk;
    }
    bool remove(const std::string& key) override
    {
        sayLine("begin " + key + " -");
        const bool bOk = m_pInner->remove(key);
        if (bOk)
            sayLine("end " + key + " -");
        return bOk;
    }
    // A change (the social client's counters) is not one of the records the checker follows.
    bool change(const std::string& key, Change change) override { return m_pInner->change(key, std::move(change)); }
    std::vector<std::string> keys() override { return m_pInner->keys(); }

private:
    std::unique_ptr<platform::SqliteKeyValueStore> m_pInner;
};

std::unique_ptr<platform::SqliteKeyValueStore> openStore(const std::string& directory)
{
    std::string error;
    std::unique_ptr<platform::SqliteKeyValueStore> pStore = platform::SqliteKeyValueStore::openInDirectory(directory, &error);
    if (!pStore)
        std::fprintf(stderr, "save-churn: %s\n", error.c_str());
    return pStore;
}

// Loads the battle the loader was given, up to its first update on the battle screen.
bool load(HeadlessGame& headless)
{
    Game& game = headless.game();
    game.show(Game::FORM_GAME_LOADER, 0);
    auto& loader = *static_cast<FormGameLoader*>(game.getForm(Game::FORM_GAME_LOADER));
    return headless.runUntil(
        [&] {
            if (loader.getStep() == FormGameLoader::STEP_TAP)
                headless.tap(240, 160);
            return game.getCurrentForm() == game.getForm(Game::FORM_GAME) && game.getNextForm() == nullptr;
        },
        400);
}

// One battle of generation g: the profile saved, a battle started (in turn a campaign one and a
// custom one, on every map in turn), played by the playthrough's policy with the game in progress
// and the profile saved every 30 to 130 turns, at times removed as a finished battle removes it.
bool battle(const std::string& directory, int nRound, int g)
{
    std::unique_ptr<platform::SqliteKeyValueStore> pInner = openStore(directory);
    if (!pInner)
        return false;
    AnnouncingStore store(std::move(pInner));
    HeadlessGame headless(true, "", nRound * 1000 + g, &store);
    if (!headless.ok()) {
        std::fprintf(stderr, "save-churn: %s\n", headless.error().c_str());
        return false;
    }
    headless.initializeData();
    Data& data = headless.data();
    seasonProfile(data.m_Profile, 0);
    data.m_Profile.m_nTokens = nRound * 1000 + g;
    data.saveProfile();

    const bool bCampaign = g % 2 == 0;
    const int nMode = bCampaign ? Data::GAME_MODE_CAMPAIGN : Data::GAME_MODE_CLASSIC;
    auto& loader = *static_cast<FormGameLoader*>(headless.game().getForm(Game::FORM_GAME_LOADER));
    loader.setData(nMode, false, (nRound + g) % Data::MAP_COUNT, Data::DIFFICULTY_NOVICE, 0, nullptr, nullptr, nullptr);
    if (!load(headless)) {
        std::fprintf(stderr, "save-churn: the battle did not start\n");
        return false;
    }
    DataGame& player = data.m_Game;
    GuildPolicy policy(false);
    int nNextSave = 30 + 17 * (g % 9);
    for (int nSaves = 0, nUpdates = 0; nSaves < 12 && nUpdates < 20000; ++nUpdates) {
        headless.update();
        if (player.m_nTurnCounter == FormGame::TURN_WAIT_TAP)
            headless.tap(240, 160);
        if (player.getLives() < 1 || data.getStarRating() >= 0)
            break;
        policy.play(player);
        if (player.m_nTurnCounter >= nNextSave) {
            data.saveGame(bCampaign);
            ++nSaves;
            nNextSave = player.m_nTurnCounter + 30 + 20 * ((g + nSaves) % 6);
            // A player's tokens change as the battle goes (spent on potions, won by stars).
            data.m_Profile.m_nTokens += 1;
            data.saveProfile();
        }
    }
    if (g % 5 == 4)
        data.removeGame(bCampaign);
    return true;
}

// Starts the game on the saved data and reads every record through the game's readers.
int check(const std::string& directory)
{
    std::unique_ptr<platform::SqliteKeyValueStore> pStore = openStore(directory);
    if (!pStore)
        return 1;
    const std::vector<std::string> before = pStore->keys();
    HeadlessGame headless(true, "", 1, pStore.get());
    if (!headless.ok()) {
        std::fprintf(stderr, "save-churn: %s\n", headless.error().c_str());
        return 1;
    }
    headless.initializeData();
    // The title screen runs on the stored profile.
    headless.frames(30);
    Data& data = headless.data();
    bool bOk = true;
    for (const std::string& key : pStore->keys()) {
        if (key.find(".damaged") != std::string::npos) {
            sayLine("damaged " + key);
            bOk = false;
        }
    }
    sayLine("profile tokens " + std::to_string(data.m_Profile.m_nTokens));
    for (const bool bCampaign : {true, false}) {
        const std::string key = bCampaign ? Data::KEY_CAMPAIGN : Data::KEY_CUSTOM;
        if (!data.gameExists(bCampaign)) {
            sayLine(key + " none");
            continue;
        }
        if (!data.loadGame(bCampaign)) {
            sayLine(key + " unreadable");
            bOk = false;
            continue;
        }
        sayLine(key + " turn " + std::to_string(data.m_Game.m_nTurnCounter));
    }
    sayLine(bOk ? "check ok" : "check failed");
    return bOk ? 0 : 1;
}

const char* const kUsage = "usage: save-churn --data-dir DIR churn ROUND [--battles N]\n"
                           "       save-churn --data-dir DIR check\n";

int usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && tools::asksForHelp(argv[1]))
        return tools::printHelp(kUsage);
    if (argc < 4 || std::string(argv[1]) != "--data-dir")
        return usage();
    const std::string directory = argv[2];
    const std::string command = argv[3];
    useSilentOutputInStep();
    GLTexelCache texels;
    GLTexelCache::install(&texels);
    if (command == "check")
        return argc == 4 ? check(directory) : usage();
    if (command != "churn" || argc < 5)
        return usage();
    const int nRound = std::atoi(argv[4]);
    int nBattles = -1;
    if (argc == 7 && std::string(argv[5]) == "--battles")
        nBattles = std::atoi(argv[6]);
    else if (argc != 5)
        return usage();
    for (int g = 0; nBattles < 0 || g < nBattles; ++g)
        if (!battle(directory, nRound, g))
            return 1;
    return 0;
}
