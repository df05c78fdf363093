// ravelmoor-tables: prints the built-in tables of the game as CSV so they can be checked by hand.
//   ravelmoor-tables            every section
//   ravelmoor-tables NAME...    the named sections
//   ravelmoor-tables --list     the section names
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "HelpOption.h"
#include "TableSection.h"

namespace {

const char* const kUsage = "usage: ravelmoor-tables [SECTION...]\n"
                           "       ravelmoor-tables --list\n";

void printSection(const TableSection& section)
{
    std::printf("# %s\n", section.pName);
    CsvWriter out(stdout);
    section.pPrint(out);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<TableSection>& sections = tableSections();
    std::sort(sections.begin(), sections.end(),
              [](const TableSection& a, const TableSection& b) { return std::strcmp(a.pName, b.pName) < 0; });

    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const TableSection& section : sections)
            std::printf("%s\n", section.pName);
        return 0;
    }
    if (argc == 1) {
        for (const TableSection& section : sections)
            printSection(section);
        return 0;
    }
    // Every name is checked before anything is printed, so a typo prints no partial output.
    std::vector<const TableSection*> chosen;
    for (int i = 1; i < argc; i++) {
        if (tools::asksForHelp(argv[i]))
            return tools::printHelp(kUsage);
        if (std::strcmp(argv[i], "--list") == 0) {
            std::fprintf(stderr, "ravelmoor-tables: --list takes no section names (\"%s\" given)\n",
                         argv[i == 1 ? 2 : 1]);
            return 2;
        }
        if (argv[i][0] == '-') {
            std::fprintf(stderr, "ravelmoor-tables: unknown option \"%s\" (see --help)\n", argv[i]);
            return 2;
        }
        auto it = std::find_if(sections.begin(), sections.end(),
                               [&](const TableSection& s) { return std::strcmp(s.pName, argv[i]) == 0; });
        if (it == sections.end()) {
            std::fprintf(stderr, "ravelmoor-tables: no table named \"%s\" (see --list)\n", argv[i]);
            return 2;
        }
        chosen.push_back(&*it);
    }
    for (const TableSection* pSection : chosen)
        printSection(*pSection);
    return 0;
}
