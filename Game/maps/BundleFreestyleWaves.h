// BundleFreestyleWaves: the freestyle generator on the bundle's freestyle table, read when the
// first freestyle battle is built and kept for the next ones. What the battle screen uses unless
// it is handed another source.
#pragma once

#include "maps/FreestyleTable.h"
#include "maps/FreestyleWaves.h"

#include <memory>
#include <string>

class BundleFreestyleWaves : public FreestyleWaveSource {
public:
    // Reads the table when needed; an unreadable or damaged table fails the battle's build
    // (end turn -1) with the table's problems in failure(), and is read again next time.
    int generateWaves(Data& data, MapLoaderHost& host, int nMap, int nMapHeight) override;
    const std::string& failure() const override { return m_strFailure; }

private:
    std::unique_ptr<FreestyleTable> m_pTable;
    std::unique_ptr<FreestyleWaves> m_pWaves; // on m_pTable
    std::string m_strFailure;
};
