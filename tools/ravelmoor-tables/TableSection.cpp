// CSV writing and the section registry of ravelmoor-tables.
#include "TableSection.h"

#include <cinttypes>
#include <cstring>

// Holds the list of sections and the writer that turns field calls into CSV rows. Each field call
// first goes through separator(), which writes a comma unless the field opens the row. endRow()
// clears that state, so it must close each row before the next begins.
std::vector<TableSection>& tableSections()
{
    // Built on first use, so a registrar in any source file finds it ready whatever the order of
    // static initialisation.
    static std::vector<TableSection> sections; // filled by the registrars before main
    return sections;
}

void CsvWriter::separator()
{
    if (m_bRowStarted)
        std::fputc(',', m_pOut);
    m_bRowStarted = true;
}

CsvWriter& CsvWriter::text(const char* pText)
{
    separator();
    if (std::strpbrk(pText, ",\"\r\n") == nullptr) {
        std::fputs(pText, m_pOut);
        return *this;
    }
    std::fputc('"', m_pOut);
    for (const char* p = pText; *p; p++) {
        // Quotes inside a quoted field are doubled: a"b is written as "a""b".
        if (*p == '"')
            std::fputc('"', m_pOut);
        std::fputc(*p, m_pOut);
    }
    std::fputc('"', m_pOut);
    return *this;
}

CsvWriter& CsvWriter::number(long long nValue)
{
    separator();
    std::fprintf(m_pOut, "%lld", nValue);
    return *this;
}

CsvWriter& CsvWriter::hex(uint32_t nValue)
{
    separator();
    std::fprintf(m_pOut, "0x%" PRIX32, nValue);
    return *this;
}

void CsvWriter::endRow()
{
    std::fputc('\n', m_pOut);
    m_bRowStarted = false;
}

void CsvWriter::header(std::initializer_list<const char*> names)
{
    for (const char* pName : names)
        text(pName);
    endRow();
}
