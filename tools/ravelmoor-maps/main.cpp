// ravelmoor-maps: the map scripts' figures, checks and what the loader builds from them.
//   ravelmoor-maps summary                 CSV of each map's records
//   ravelmoor-maps check [FILE...]         checks scripts (the bundle's nine by default); what it
//                                          finds goes to standard error
//   ravelmoor-maps dump MAP [options]      what the loader builds, as text
//   ravelmoor-maps freestyle MAP --seed N [--waves C]   a freestyle state and the schedule it draws
#include "GLBundle.h"
#include "HelpOption.h"
#include "MapTool.h"
#include "files/WholeFile.h"
#include "maps/FreestyleTable.h"
#include "maps/MapLoader.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

const char* const kUsage =
    "usage: ravelmoor-maps summary\n"
    "       ravelmoor-maps check [FILE...]\n"
    "       ravelmoor-maps dump MAP [--mode M] [--endless] [--difficulty D] [--hero H] [--hq] [--extra-anim]\n"
    "       ravelmoor-maps freestyle MAP --seed N [--waves C]\n"
    "  MAP 0-8, M 0-4 (default 0), D 0-6 (default 1), H 0-3 (default 0), N 0 or above,\n"
    "  C the freestyle wave-count choice (default 5: 20-30 waves; any other value 30-40)\n";

int usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

// A whole decimal number within [nMin, nMax].
bool parseArg(const char* pText, int nMin, int nMax, int& nValue)
{
    char* pEnd = nullptr;
    const long n = std::strtol(pText, &pEnd, 10);
    if (pEnd == pText || *pEnd != '\0' || n < nMin || n > nMax)
        return false;
    nValue = static_cast<int>(n);
    return true;
}

int printErrors(const std::vector<MapScriptError>& errors)
{
    for (const MapScriptError& e : errors)
        std::fprintf(stderr, "%s\n", e.format().c_str());
    return errors.empty() ? 0 : 1;
}

// A read script's problems: the freestyle table's, or a map script's in every context.
void checkScript(const MapScript& script, std::vector<MapScriptError>& errors)
{
    if (FreestyleTable::isTable(script)) {
        FreestyleTable table;
        table.build(script, errors);
    } else {
        MapLoader::checkAllContexts(script, errors);
    }
}

int runCheck(int argc, char** argv)
{
    std::vector<MapScriptError> errors;
    if (argc == 0) {
        for (int nMap = 0; nMap <= MapScript::MAP_COUNT; ++nMap) {
            MapScript script;
            std::vector<uint8_t> bytes;
            const char* pFile = nMap < MapScript::MAP_COUNT ? MapScript::scriptFileName(nMap) : FreestyleTable::FILE_NAME;
            if (!GLBundle::readFile(pFile, bytes, MapScript::MAX_SIZE)) {
                errors.push_back({pFile, 0, "missing or unreadable in the bundle"});
                continue;
            }
            if (script.parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), pFile,
                             errors))
                checkScript(script, errors);
        }
        return printErrors(errors);
    }
    // Each file as the game's loader would take it: a regular file of at most MapScript::MAX_SIZE
    // bytes (a pipe, a device or a folder is refused at once, by name).
    int nStatus = 0;
    for (int i = 0; i < argc; ++i) {
        std::string text, error;
        if (!platform::WholeFile::readRegular(argv[i], text, &error, MapScript::MAX_SIZE)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            nStatus = 1;
            continue;
        }
        MapScript script;
        if (script.parse(text, argv[i], errors))
            checkScript(script, errors);
        nStatus = printErrors(errors) | nStatus;
        errors.clear();
    }
    return nStatus;
}

} // namespace

bool readBundleFreestyleTable(FreestyleTable& table)
{
    std::vector<uint8_t> bytes;
    std::vector<MapScriptError> errors;
    MapScript script;
    if (!GLBundle::readFile(FreestyleTable::FILE_NAME, bytes, MapScript::MAX_SIZE))
        errors.push_back({FreestyleTable::FILE_NAME, 0, "missing or unreadable in the bundle"});
    else if (script.parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                          FreestyleTable::FILE_NAME, errors))
        table.build(script, errors);
    for (const MapScriptError& e : errors)
        std::fprintf(stderr, "%s\n", e.format().c_str());
    return errors.empty();
}

bool readBundleScript(int nMap, MapScript& script)
{
    const char* pFile = MapScript::scriptFileName(nMap);
    std::vector<uint8_t> bytes;
    std::vector<MapScriptError> errors;
    if (!GLBundle::readFile(pFile, bytes, MapScript::MAX_SIZE))
        errors.push_back({pFile, 0, "missing or unreadable in the bundle"});
    else
        script.parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), pFile, errors);
    for (const MapScriptError& e : errors)
        std::fprintf(stderr, "%s\n", e.format().c_str());
    return errors.empty();
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    if (tools::asksForHelp(command))
        return tools::printHelp(kUsage);
    if (command == "summary")
        return argc == 2 ? runSummary() : usage();
    if (command == "check")
        return runCheck(argc - 2, argv + 2);
    if (command == "freestyle") {
        int nMap = -1, nSeed = -1, nWaveCount = 5;
        if (argc < 3 || !parseArg(argv[2], 0, MapScript::MAP_COUNT - 1, nMap))
            return usage();
        for (int i = 3; i < argc; i += 2) {
            const std::string option = argv[i];
            if (i + 1 >= argc)
                return usage();
            if (option == "--seed" && parseArg(argv[i + 1], 0, INT32_MAX, nSeed))
                continue;
            if (option == "--waves" && parseArg(argv[i + 1], INT32_MIN, INT32_MAX, nWaveCount))
                continue;
            return usage();
        }
        return nSeed >= 0 ? runFreestyle(nMap, nSeed, nWaveCount) : usage();
    }
    if (command != "dump" || argc < 3)
        return usage();
    DumpOptions options;
    if (!parseArg(argv[2], 0, MapScript::MAP_COUNT - 1, options.nMap))
        return usage();
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        const bool bHasValue = i + 1 < argc;
        if (option == "--endless")
            options.bEndless = true;
        else if (option == "--hq")
            options.bHQ = true;
        else if (option == "--extra-anim")
            options.bExtraAnim = true;
        else if (option == "--mode" && bHasValue && parseArg(argv[i + 1], 0, 4, options.nMode))
            ++i;
        else if (option == "--difficulty" && bHasValue && parseArg(argv[i + 1], 0, 6, options.nDifficulty))
            ++i;
        else if (option == "--hero" && bHasValue && parseArg(argv[i + 1], 0, 3, options.nHero))
            ++i;
        else
            return usage();
    }
    return runDump(options);
}
