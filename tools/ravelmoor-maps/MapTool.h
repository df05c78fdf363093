// The commands of ravelmoor-maps, each printing to stdout and answering the exit status.
#pragma once

#include "maps/MapScript.h"

#include <cstdio>
#include <string>
#include <vector>

// Map nMap's script read from the bundle; false with the errors printed on stderr.
bool readBundleScript(int nMap, MapScript& script);

int runSummary();

struct DumpOptions {
    int nMap = 0;
    int nMode = 0;
    bool bEndless = false;
    int nDifficulty = 1;
    int nHero = 0;
    bool bHQ = false;
    bool bExtraAnim = false;
};
int runDump(const DumpOptions& options);

// The bundle's freestyle table; false with the errors printed on stderr.
class FreestyleTable;
bool readBundleFreestyleTable(FreestyleTable& table);

int runFreestyle(int nMap, int nSeed, int nWaveCount);

// A freestyle state for map nMap drawn for a seasoned profile (every map starred, every unit
// unlocked) with the platform's random numbers seeded nSeed; printed as one `state` line.
class Data;
struct DataFreestyle;
void drawFreestyleState(Data& data, int nMap, unsigned nSeed, int nWaveCount);
void printFreestyleState(const DataFreestyle& state);
