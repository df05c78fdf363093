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

// A refusal: the reason, naming the word at fault, then the whole usage; status 2.
const tools::Usage usage{"ravelmoor-maps", kUsage, 2};

// "\"WORD\"", for the reasons.
std::string quoted(const char* pWord)
{
    return std::string("\"") + pWord + "\"";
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

// The map number of a command, or a refusal naming it.
bool parseMap(int argc, char** argv, const char* pCommand, int& nMap, std::string& reason)
{
    if (argc < 3) {
        reason = std::string(pCommand) + " needs a MAP (0-" + std::to_string(MapScript::MAP_COUNT - 1) + ")";
        return false;
    }
    if (!parseArg(argv[2], 0, MapScript::MAP_COUNT - 1, nMap)) {
        reason = "MAP must be 0-" + std::to_string(MapScript::MAP_COUNT - 1) + ", not " + quoted(argv[2]);
        return false;
    }
    return true;
}

// The value of option argv[i] within [nMin, nMax] (RANGE as the usage writes it), or a refusal
// naming the option and the value.
bool parseOption(int argc, char** argv, int i, int nMin, int nMax, const char* pRange, int& nValue,
                 std::string& reason)
{
    if (i + 1 >= argc) {
        reason = std::string(argv[i]) + " needs a value";
        return false;
    }
    if (!parseArg(argv[i + 1], nMin, nMax, nValue)) {
        reason = std::string(argv[i]) + " must be " + pRange + ", not " + quoted(argv[i + 1]);
        return false;
    }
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
        return usage("no command given");
    const std::string command = argv[1];
    if (tools::asksForHelp(command))
        return tools::printHelp(kUsage);
    if (command == "summary")
        return argc == 2 ? runSummary() : usage("summary takes no arguments, not " + quoted(argv[2]));
    if (command == "check")
        return runCheck(argc - 2, argv + 2);
    std::string reason;
    if (command == "freestyle") {
        int nMap = -1, nSeed = -1, nWaveCount = 5;
        if (!parseMap(argc, argv, "freestyle", nMap, reason))
            return usage(reason);
        for (int i = 3; i < argc; i += 2) {
            const std::string option = argv[i];
            bool bRead = false;
            if (option == "--seed")
                bRead = parseOption(argc, argv, i, 0, INT32_MAX, "0 or above", nSeed, reason);
            else if (option == "--waves")
                bRead = parseOption(argc, argv, i, INT32_MIN, INT32_MAX, "a whole number", nWaveCount, reason);
            else
                reason = "unknown option " + quoted(argv[i]) + " for freestyle";
            if (!bRead)
                return usage(reason);
        }
        return nSeed >= 0 ? runFreestyle(nMap, nSeed, nWaveCount) : usage("freestyle needs --seed N");
    }
    if (command != "dump")
        return usage("unknown command " + quoted(argv[1]) +
                     (command[0] == '-' ? " (options go after the command and its MAP)" : ""));
    DumpOptions options;
    if (!parseMap(argc, argv, "dump", options.nMap, reason))
        return usage(reason);
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        bool bRead = true;
        if (option == "--endless")
            options.bEndless = true;
        else if (option == "--hq")
            options.bHQ = true;
        else if (option == "--extra-anim")
            options.bExtraAnim = true;
        else if (option == "--mode")
            bRead = parseOption(argc, argv, i++, 0, 4, "0-4", options.nMode, reason);
        else if (option == "--difficulty")
            bRead = parseOption(argc, argv, i++, 0, 6, "0-6", options.nDifficulty, reason);
        else if (option == "--hero")
            bRead = parseOption(argc, argv, i++, 0, 3, "0-3", options.nHero, reason);
        else {
            reason = "unknown option " + quoted(argv[i]) + " for dump";
            bRead = false;
        }
        if (!bRead)
            return usage(reason);
    }
    return runDump(options);
}
