// The end of a tool's run on a data folder's saved data. The store's close writes what the store
// still keeps (another program held the file), waiting for the file as a write does, and names on
// standard error what it cannot write; the run's status is taken from that close, after it. Taken
// before (from a flush that gave up), it would fail a run whose close then wrote everything, the
// store saying "written now" and naming nothing lost.
#pragma once

#include "kvstore/KeyValueStore.h"

namespace tools {

// Closes the store (nothing is read or written through it afterwards); answers nStatus, or 1 in
// place of 0 when the close named something lost.
inline int closeSavedData(platform::KeyValueStore& store, int nStatus)
{
    const bool bWhole = store.close();
    return bWhole || nStatus != 0 ? nStatus : 1;
}

} // namespace tools
