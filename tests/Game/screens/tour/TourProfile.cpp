// Writes the tour's seasoned profile as the game's own profile record (the bytes the record
// writer makes; the store takes a record saved plain as it is): tour_profile OUT.
#include "BXBuffer.h"
#include "HelpOption.h"
#include "SeasonedProfile.h"
#include "model/DataProfile.h"

#include <cstdio>

namespace {

const char* const kUsage = "usage: tour_profile OUT\n";

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && tools::asksForHelp(argv[1]))
        return tools::printHelp(kUsage);
    if (argc != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    DataProfile profile;
    gametest::makeSeasonedProfile(profile);
    BXBuffer out;
    profile.persistData(out, false);
    std::FILE* pFile = std::fopen(argv[1], "wb");
    if (pFile == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool bWritten = std::fwrite(out.getData(), 1, static_cast<size_t>(out.getSize()), pFile) ==
                          static_cast<size_t>(out.getSize());
    return std::fclose(pFile) == 0 && bWritten ? 0 : 1;
}
