// The sections of ravelmoor-tables: each source file registers the tables it prints.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Writes one CSV table: text fields are quoted when they hold a comma, a quote or a line break.
class CsvWriter {
public:
    explicit CsvWriter(std::FILE* pOut) : m_pOut(pOut) {}

    CsvWriter& text(const char* pText);
    CsvWriter& number(long long nValue);
    CsvWriter& hex(uint32_t nValue); // ability bits, as 0x...
    CsvWriter& flag(bool bValue) { return number(bValue ? 1 : 0); }
    // Ends the row; a header is just the first row.
    void endRow();
    void header(std::initializer_list<const char*> names);

private:
    void separator();

    std::FILE* m_pOut; // borrowed
    bool m_bRowStarted = false;
};

struct TableSection {
    const char* pName;
    void (*pPrint)(CsvWriter& out);
};

// All registered sections, in the order of registration (main sorts them by name).
std::vector<TableSection>& tableSections();

struct TableSectionRegistrar {
    TableSectionRegistrar(const char* pName, void (*pPrint)(CsvWriter& out))
    {
        tableSections().push_back({pName, pPrint});
    }
};

// Registers a section printed by the function `print` under `name`.
#define RAVELMOOR_TABLE_SECTION(id, name, print) static const TableSectionRegistrar s_##id##Section(name, print)
