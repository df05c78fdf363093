// game-churn: the game's own saves and the social client's counters, made through their own code
// on the game's saved data, for scripts/store-holder-check, which holds the store against it at
// random moments. A test program, not a feature of the game.
//
//   game-churn --data-dir DIR --seed S
//   game-churn --hash        (a stored block on standard input: the hash of its record)
//
// It runs as the game does on its frame thread, where nothing waits for another program's hold
// and a frame (about every 10 ms) retries what the store kept. It gives the player's answer to the
// social service at once, as the game's start does with --social-approval; waits a frame at a
// time until the saved data can be read (1 s at most), and reads the profile; then, in an order
// and at moments drawn from the seed, raises the client's counters twice each and makes the
// game's read-and-write-backs of the profile, saving it after each change (a log-book entry, a
// unit unlocked, an item put in the storage list, an option switched), and saves a battle in
// progress. It ends as the game does: the client's values synchronised, the store closed. On
// standard output, besides the counters' lines (CounterRaises.h):
//   save KEY HASH     a save of the game's asked for, KEY as stored: HASH is the 64-bit FNV-1a
//                     (16 hex digits) of the record saved, before the system object scrambles it,
//                     or of the value's block for the client's approval
//   saved KEY         that save was made: the call that made it has returned (the store wrote it,
//                     or keeps it), so that anything another program commits after this line is
//                     read comes after the save
// Exit status 0 when the store took everything, 1 when it names on standard error what it lost;
// 2 for a bad command line.
#include "BXBuffer.h"
#include "GLSystem.h"
#include "HelpOption.h"
#include "VudaRovod.h"
#include "defaults/UserDefaults.h"
#include "kvstore/HoldWait.h"
#include "kvstore/SqliteKeyValueStore.h"
#include "model/DataArtifact.h"
#include "model/DataProfile.h"
#include "model/DataProfileStore.h"

#include "../../support/CounterRaises.h"
#include "../../support/SayLine.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const kUsage = "usage: game-churn --data-dir DIR --seed S\n       game-churn --hash < BLOCK\n";

using testing_support::sayLine;

class NoApp : public BXApp {};

// Frames a run waits for the saved data to be readable at its start (about 1 s).
constexpr int MAX_WAIT_FRAMES = 100;

std::string hashOf(const uint8_t* pBytes, size_t nSize)
{
    uint64_t nHash = 0xcbf29ce484222325ULL;
    for (size_t i = 0; i < nSize; ++i) {
        nHash ^= pBytes[i];
        nHash *= 0x100000001b3ULL;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, nHash);
    return text;
}

// The record a stored block holds: descrambled where it is a scrambled block, else as stored.
int printRecordHash()
{
    std::vector<uint8_t> block;
    uint8_t buffer[65536];
    for (size_t nRead = 0; (nRead = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;)
        block.insert(block.end(), buffer, buffer + nRead);
    int nRecord = 0;
    std::unique_ptr<uint8_t[]> pRecord =
        BXSystem::decryptData(block.data(), static_cast<int>(block.size()), nRecord);
    std::printf("%s\n", pRecord != nullptr ? hashOf(pRecord.get(), static_cast<size_t>(nRecord)).c_str()
                                           : hashOf(block.data(), block.size()).c_str());
    return 0;
}

// One of the game's changes of the profile, as a screen makes it.
void changeProfile(DataProfile& profile, int nKind, uint32_t nSeed, std::mt19937& random)
{
    switch (nKind) {
    case 0: // the log book
        profile.addEvent(0, ("Churn " + std::to_string(nSeed)).c_str(), "a run of the hold check");
        break;
    case 1: { // a unit unlocked (or locked again, where every one is)
        const int nSlot = static_cast<int>(random() % 25);
        profile.m_nUnitUnlocked[nSlot] = profile.m_nUnitUnlocked[nSlot] == 0 ? 1 : 0;
        break;
    }
    case 2: { // an item in the storage list, room made where it is full
        const std::string name = "Churn " + std::to_string(nSeed) + " Ring";
        if (profile.addItemToStorage(name.c_str(), DataArtifact::ICON_SPRITE_BASE, 3, 15, 1) == nullptr) {
            profile.m_Storage[random() % DataProfile::STORAGE_PAGE].reset();
            profile.addItemToStorage(name.c_str(), DataArtifact::ICON_SPRITE_BASE, 3, 15, 1);
        }
        break;
    }
    default: // an option switched
        profile.m_nOptions[DataProfile::OPT_VIBRATE] ^= DataProfile::OPTION_ON;
        break;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && tools::asksForHelp(argv[1]))
        return tools::printHelp(kUsage);
    if (argc == 2 && std::string(argv[1]) == "--hash")
        return printRecordHash();
    if (argc != 5 || std::string(argv[1]) != "--data-dir" || std::string(argv[3]) != "--seed") {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const auto nSeed = static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10));
    std::mt19937 random(nSeed);
    platform::HoldWait::FrameThread frameThread;
    std::string error;
    std::unique_ptr<platform::SqliteKeyValueStore> pStore = platform::SqliteKeyValueStore::openInDirectory(argv[2], &error);
    if (!pStore) {
        std::fprintf(stderr, "game-churn: %s\n", error.c_str());
        return 1;
    }
    bool bWhole = true;
    {
        GLSystemServices services;
        services.m_pStore = pStore.get();
        services.m_nSeed = nSeed;
        GLSystem system(std::make_unique<NoApp>(), GLSystem::MODE_LANDSCAPE, services);
        platform::UserDefaults defaults(*pStore);
        platform::UserDefaults* pPrevious = platform::UserDefaults::install(&defaults);
        testing_support::CounterLedger ledger(*pStore);
        const auto frame = [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            pStore->flush(false);
            ledger.sayWritten();
        };

        // The player's answer, given at the start before anything is read.
        const bool bApproved = random() % 2 == 0;
        const std::string answer = platform::UserDefaults::encode(std::string(bApproved ? "YES" : "NO"));
        sayLine(std::string("save ") + platform::UserDefaults::kKeyPrefix + VudaRovod::kUserOptionApproval + " " +
                hashOf(reinterpret_cast<const uint8_t*>(answer.data()), answer.size()));
        bApproved ? VudaRovod::setUserApprovedVarod() : VudaRovod::setUserDeniedVarod();
        sayLine(std::string("saved ") + platform::UserDefaults::kKeyPrefix + VudaRovod::kUserOptionApproval);

        // The profile, read once the saved data can be read; a run that never gets that far (the
        // store held all along) raises the counters alone, as the game's run would end waiting.
        bool bRead = false;
        for (int nFrames = 0; nFrames < MAX_WAIT_FRAMES && !(bRead = system.beginReadingSavedData()); ++nFrames)
            frame();
        DataProfile profile;
        DataProfileStore profileStore(system);
        if (bRead)
            profileStore.load(profile);
        system.endReadingSavedData();

        std::vector<std::function<void()>> actions;
        for (const testing_support::CounterRaise& raise : testing_support::counterRaises(random))
            actions.push_back([&ledger, raise] { ledger.raise(raise); });
        for (int nKind = 0; nKind < (bRead ? 4 : 0); ++nKind) {
            actions.push_back([&, nKind] {
                changeProfile(profile, nKind, nSeed, random);
                profile.m_bNewProfile = false; // as the save clears it
                BXBuffer record;
                profile.persistData(record, false);
                sayLine(std::string("save ") + DataProfileStore::KEY + " " +
                        hashOf(record.getData(), static_cast<size_t>(record.getSize())));
                profileStore.save(profile);
                sayLine(std::string("saved ") + DataProfileStore::KEY);
            });
        }
        actions.push_back([&, bRead] {
            if (!bRead)
                return;
            // A battle in progress: a record of its own, saved as the battle saves it.
            std::vector<uint8_t> battle(40 + random() % 160);
            for (uint8_t& byte : battle)
                byte = static_cast<uint8_t>(random());
            battle[0] = 1; // a game is in progress
            sayLine("save game_campaign " + hashOf(battle.data(), battle.size()));
            system.saveData("game_campaign", battle.data(), static_cast<int>(battle.size()), true);
            sayLine("saved game_campaign");
        });
        std::shuffle(actions.begin(), actions.end(), random);
        for (const std::function<void()>& action : actions) {
            for (int nFrames = static_cast<int>(random() % 8); nFrames > 0; nFrames--)
                frame();
            action();
        }
        defaults.synchronize();
        ledger.sayKept();
        platform::UserDefaults::install(pPrevious);
        bWhole = pStore->close();
    }
    return bWhole ? 0 : 1;
}
