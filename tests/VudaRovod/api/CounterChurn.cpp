// counter-churn: the social client's counters raised through its own code on the game's saved
// data, for scripts/store-holder-check, which holds the store against it at random moments. A
// test program, not a feature of the client.
//
//   counter-churn --data-dir DIR --seed S
//
// As on the game's frame thread (nothing waits for another program's hold), it raises each
// counter twice, in an order and at moments drawn from the seed, retrying what the store kept
// about every 10 ms as the game does once a frame; then it ends as the game does: the client's
// values synchronised, the store closed (waiting for a hold a quarter of a second at most). On
// standard output (KEY as stored):
//   raise KEY AMOUNT     a raise asked for
//   written KEY AMOUNT   raises of the key, AMOUNT in all, the store said were in the file (the
//                        store keeps the key's writes no more)
//   kept KEY AMOUNT      raises the store still kept as it was closed: written by the close, or
//                        named on standard error as lost
// Exit status 0 when the store took every raise, 1 when it names on standard error what it lost;
// 2 for a bad command line.
#include "VudaRovod.h"

#include "defaults/UserDefaults.h"
#include "kvstore/HoldWait.h"
#include "kvstore/SqliteKeyValueStore.h"

#include "../../support/SayLine.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using testing_support::sayLine;

struct Raise {
    const char* m_pKey;
    int64_t m_nAmount;
    std::function<void(int64_t)> m_Raise;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5 || std::string(argv[1]) != "--data-dir" || std::string(argv[3]) != "--seed") {
        std::fprintf(stderr, "usage: counter-churn --data-dir DIR --seed S\n");
        return 2;
    }
    std::mt19937 random(static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10)));
    platform::HoldWait::FrameThread frameThread;
    std::string error;
    std::unique_ptr<platform::SqliteKeyValueStore> pStore = platform::SqliteKeyValueStore::openInDirectory(argv[2], &error);
    if (!pStore) {
        std::fprintf(stderr, "counter-churn: %s\n", error.c_str());
        return 1;
    }
    bool bWhole = true;
    {
        platform::UserDefaults defaults(*pStore);
        platform::UserDefaults* pPrevious = platform::UserDefaults::install(&defaults);
        const auto amount = [&random] { return static_cast<int64_t>(1 + random() % 5); };
        std::vector<Raise> once = {
            {VudaRovod::kUserStatNumberOfGameSessions, 1, [](int64_t) { VudaRovod::incrementNumberOfGameSessions(); }},
            {VudaRovod::kUserStatNumberOfOnlineGameSessions, 1, [](int64_t) { VudaRovod::incrementNumberOfOnlineGameSessions(); }},
            {VudaRovod::kUserStatNumberOfDashboardLaunches, 1, [](int64_t) { VudaRovod::incrementNumberOfDashboardLaunches(); }},
            {VudaRovod::kUserStatTotalDashboardDuration, amount(), VudaRovod::incrementTotalDashboardDurationBy},
            {VudaRovod::kUserStatTotalGameSessionsDuration, amount(), VudaRovod::incrementTotalGameSessionsDurationBy},
            {VudaRovod::kSettingPendingFriendsCount, 1,
             [](int64_t) { VudaRovod::changeCount(VudaRovod::kSettingPendingFriendsCount, [](uint32_t n) { return n + 1; }); }},
            {VudaRovod::kSettingUnviewedChallengesCount, 1,
             [](int64_t) { VudaRovod::changeCount(VudaRovod::kSettingUnviewedChallengesCount, [](uint32_t n) { return n + 1; }); }},
        };
        std::vector<Raise> raises = once;
        raises.insert(raises.end(), once.begin(), once.end());
        std::shuffle(raises.begin(), raises.end(), random);
        // By stored key: the raises asked for since the store last held none of the key's writes.
        std::map<std::string, int64_t> waiting;
        const auto sayWritten = [&waiting, &pStore] {
            const std::vector<std::string> kept = pStore->unwrittenKeys();
            for (auto it = waiting.begin(); it != waiting.end();) {
                if (std::find(kept.begin(), kept.end(), it->first) != kept.end()) {
                    ++it;
                    continue;
                }
                sayLine("written " + it->first + " " + std::to_string(it->second));
                it = waiting.erase(it);
            }
        };
        for (const Raise& raise : raises) {
            // Frames go by before the raise: the store kept tries again once each, without waiting.
            for (int nFrames = static_cast<int>(random() % 8); nFrames > 0; nFrames--) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                pStore->flush(false);
                sayWritten();
            }
            const std::string key = std::string(platform::UserDefaults::kKeyPrefix) + raise.m_pKey;
            sayLine("raise " + key + " " + std::to_string(raise.m_nAmount));
            raise.m_Raise(raise.m_nAmount);
            waiting[key] += raise.m_nAmount;
            sayWritten();
        }
        defaults.synchronize();
        sayWritten();
        for (const auto& [key, nKept] : waiting)
            sayLine("kept " + key + " " + std::to_string(nKept));
        platform::UserDefaults::install(pPrevious);
        bWhole = pStore->close();
    }
    return bWhole ? 0 : 1;
}
