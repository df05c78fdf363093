// ravelmoor-maps freestyle: a freestyle state drawn for a seasoned profile with the platform's
// random numbers seeded, and the schedule the generator draws from it.
#include "MapTool.h"

#include "BXSystem.h"
#include "maps/FreestyleTable.h"
#include "maps/FreestyleWaves.h"
#include "maps/MapLoader.h"
#include "maps/MapLoaderRecorder.h"
#include "model/Data.h"
#include "model/DataType.h"

#include <memory>
#include <random>

namespace {

// The platform's random numbers from a fixed seed; nothing stored, no bundle.
class SeededSystem : public BXSystem {
public:
    // The seed alone fixes the whole sequence, so the same calls in the same order give the same
    // numbers on each run.
    explicit SeededSystem(unsigned nSeed) : m_Random(nSeed) {}
    void log(const char*) override {}
    std::unique_ptr<uint8_t[]> readFile(const char*, int& nSize) override
    {
        nSize = 0;
        return nullptr;
    }
    // The result lies from 0 to n - 1: a raw 17 with n = 5 gives 2. Zero or a negative n gives 0
    // without a modulo by zero, and without using up a number from the sequence.
    int rand(int n) override { return n > 0 ? static_cast<int>(m_Random() % static_cast<unsigned>(n)) : 0; }
    // Both ends are included: rand(3, 7) is 3 + rand(5), so 3 to 7. A reversed range such as
    // rand(7, 3) asks for rand(-3) and returns the low argument, 7.
    int rand(int nLow, int nHigh) override { return nLow + rand(nHigh - nLow + 1); }
    int randBit(int nMask) override { return static_cast<int>(m_Random()) & nMask; }
    bool saveData(const char*, const uint8_t*, int, bool) override { return false; }
    std::unique_ptr<uint8_t[]> loadData(const char*, int& nSize, bool, bool& bFailed) override
    {
        // No data with bFailed cleared reports an empty store, not a read error.
        nSize = 0;
        bFailed = false;
        return nullptr;
    }

private:
    std::mt19937 m_Random;
};

} // namespace

// Changes the profile in place, overwriting what it held: 3 in each star entry of each hero, and
// each unit unlocked.
void seasonProfile(DataProfile& profile)
{
    for (DataHero& hero : profile.m_Heroes)
        for (int& nStars : hero.m_nStars)
            nStars = 3;
    for (int& nUnlocked : profile.m_nUnitUnlocked)
        nUnlocked = 1;
}

// The random source is created anew for each call, so a draw does not depend on earlier ones, and
// it is gone on return. The profile and the wave count are set first because startNewFreestyle is
// called on that state and handed that profile.
void drawFreestyleState(Data& data, int nMap, unsigned nSeed, int nWaveCount)
{
    SeededSystem system(nSeed);
    seasonProfile(data.m_Profile);
    data.m_Freestyle.m_nWaveCount = nWaveCount;
    data.m_Freestyle.startNewFreestyle(nMap, data.m_Profile, system);
}

void printFreestyleState(const DataFreestyle& s)
{
    std::printf("state seed=%d champion=%d horde=%d mid_boss=%d ally_guild=%d wave_count=%d enabled=", s.m_nSeed,
                s.m_nChampion, s.m_nHorde, s.m_nMidBoss, s.m_nAllyGuild, s.m_nWaveCount);
    // Empty before the first enabled type and a comma afterwards: types 1 and 4 print "1,4", and
    // none leaves nothing after "enabled=".
    const char* pSep = "";
    for (int t = 0; t < DataFreestyle::TYPE_COUNT; ++t)
        if (s.m_bEnabled[t]) {
            std::printf("%s%d", pSep, t);
            pSep = ",";
        }
    std::printf("\n");
}

int runFreestyle(int nMap, int nSeed, int nWaveCount)
{
    MapScript script;
    FreestyleTable table;
    if (!readBundleScript(nMap, script) || !readBundleFreestyleTable(table))
        return 1;
    const auto pTypes = std::make_unique<DataType>();
    const auto pData = std::make_unique<Data>(*pTypes, nullptr);
    Data& data = *pData;
    data.init();
    data.restart(Data::GAME_MODE_FREESTYLE, false, nMap, Data::DIFFICULTY_CASUAL);
    data.m_Game.loadTowerData();
    // A negative seed wraps to unsigned, so -1 seeds with 4294967295 where int has 32 bits; the
    // printed seed is the state's own m_nSeed, not this argument.
    drawFreestyleState(data, nMap, static_cast<unsigned>(nSeed), nWaveCount);

    MapLoaderRecorder host(data);
    FreestyleWaves generator(table);
    MapLoader loader(data, host);
    loader.setFreestyleSource(&generator);
    if (!loader.loadMap(nMap, script)) {
        std::fprintf(stderr, "%s\n", loader.error().format().c_str());
        return 1;
    }
    // Read only after loadMap has succeeded, since the generator is run through the loader. Unlike
    // the dump, nothing is rescaled here: the turns printed are the generator's own.
    const FreestyleWaves::Run& run = generator.lastRun();
    printFreestyleState(data.m_Freestyle);
    std::printf("waves %d mid %d ally %d\n", run.nWaves, run.nMid, run.nAllySlot);
    for (size_t i = 0; i < run.waves.size(); ++i) {
        const FreestyleWaves::Wave& w = run.waves[i];
        std::printf("wave %zu %d %s %d %d\n", i, w.nTurn, w.bBoss ? "boss" : "pattern", w.nType, w.nPath);
    }
    std::printf("end %d\n", run.nEndTurn);
    return 0;
}
