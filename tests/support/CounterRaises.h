// The social client's counters raised through its own code, as the churn programs of
// scripts/store-holder-check raise them, and what they say of each raise on standard output:
//   raise KEY AMOUNT     a raise asked for (KEY as stored)
//   written KEY AMOUNT   raises of the key, AMOUNT in all, the store said were in the file (the
//                        store keeps the key's writes no more)
//   kept KEY AMOUNT      raises the store still kept as it was closed: written by the close, or
//                        named on standard error as lost
// The client's user defaults must be installed (UserDefaults::install) over the store.
#pragma once

#include "VudaRovod.h"

#include "defaults/UserDefaults.h"
#include "kvstore/KeyValueStore.h"

#include "SayLine.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace testing_support {

struct CounterRaise {
    const char* m_pKey; // the client's name of the counter
    int64_t m_nAmount;
    std::function<void(int64_t)> m_Raise;
};

// Every counter the client raises, each twice, in an order drawn from the random source.
inline std::vector<CounterRaise> counterRaises(std::mt19937& random)
{
    const auto amount = [&random] { return static_cast<int64_t>(1 + random() % 5); };
    std::vector<CounterRaise> once = {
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
    std::vector<CounterRaise> raises = once;
    raises.insert(raises.end(), once.begin(), once.end());
    std::shuffle(raises.begin(), raises.end(), random);
    return raises;
}

// The raises asked for since the store last held none of the key's writes, said as the store
// lets them go.
class CounterLedger {
public:
    explicit CounterLedger(platform::KeyValueStore& store) : m_Store(store) {}

    void raise(const CounterRaise& raise)
    {
        const std::string key = std::string(platform::UserDefaults::kKeyPrefix) + raise.m_pKey;
        sayLine("raise " + key + " " + std::to_string(raise.m_nAmount));
        raise.m_Raise(raise.m_nAmount);
        m_Waiting[key] += raise.m_nAmount;
        sayWritten();
    }
    // Says "written" for each key the store keeps no write of.
    void sayWritten()
    {
        const std::vector<std::string> kept = m_Store.unwrittenKeys();
        for (auto it = m_Waiting.begin(); it != m_Waiting.end();) {
            if (std::find(kept.begin(), kept.end(), it->first) != kept.end()) {
                ++it;
                continue;
            }
            sayLine("written " + it->first + " " + std::to_string(it->second));
            it = m_Waiting.erase(it);
        }
    }
    // Before the store's close: says "kept" for what it still keeps.
    void sayKept()
    {
        sayWritten();
        for (const auto& [key, nKept] : m_Waiting)
            sayLine("kept " + key + " " + std::to_string(nKept));
    }

private:
    platform::KeyValueStore& m_Store;       // borrowed
    std::map<std::string, int64_t> m_Waiting; // by stored key
};

} // namespace testing_support
