// BundleFreestyleWaves: the freestyle table read once from the bundle.
#include "maps/BundleFreestyleWaves.h"

int BundleFreestyleWaves::generateWaves(Data& data, MapLoaderHost& host, int nMap, int nMapHeight)
{
    if (m_pWaves == nullptr) {
        auto pTable = std::make_unique<FreestyleTable>();
        std::vector<MapScriptError> errors;
        if (!pTable->read(errors)) {
            m_strFailure = "the freestyle table cannot be used";
            for (const MapScriptError& error : errors)
                m_strFailure += "; " + error.format();
            return -1;
        }
        // The table moves into its member first because the generator keeps a reference to it;
        // m_pWaves is set last, so a non-null m_pWaves means a checked table.
        m_pTable = std::move(pTable);
        m_pWaves = std::make_unique<FreestyleWaves>(*m_pTable);
    }
    const int nEnd = m_pWaves->generateWaves(data, host, nMap, nMapHeight);
    // An empty reason after a successful run also clears one left by an earlier failure.
    m_strFailure = m_pWaves->failure();
    return nEnd;
}
