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
#include "HelpOption.h"

#include "defaults/UserDefaults.h"
#include "kvstore/HoldWait.h"
#include "kvstore/SqliteKeyValueStore.h"

#include "../../support/CounterRaises.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>

namespace {

const char* const kUsage = "usage: counter-churn --data-dir DIR --seed S\n";

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && tools::asksForHelp(argv[1]))
        return tools::printHelp(kUsage);
    if (argc != 5 || std::string(argv[1]) != "--data-dir" || std::string(argv[3]) != "--seed") {
        std::fputs(kUsage, stderr);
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
        testing_support::CounterLedger ledger(*pStore);
        for (const testing_support::CounterRaise& raise : testing_support::counterRaises(random)) {
            // Frames go by before the raise: the store kept tries again once each, without waiting.
            for (int nFrames = static_cast<int>(random() % 8); nFrames > 0; nFrames--) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                pStore->flush(false);
                ledger.sayWritten();
            }
            ledger.raise(raise);
        }
        defaults.synchronize();
        ledger.sayKept();
        platform::UserDefaults::install(pPrevious);
        bWhole = pStore->close();
    }
    return bWhole ? 0 : 1;
}
