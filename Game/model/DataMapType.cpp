// Campaign map records.
#include "model/DataMapType.h"

#include "BXAssert.h"

// Fills in one campaign map; clearing m_nReqCount is enough to empty the requirement list, since
// hasReq compares only the entries below that count.
void DataMapType::init()
{
    m_WorldPos.set(100, 100);
    m_nReqCount = 0;
}

void DataMapType::addReq(int nMap)
{
    if (m_nReqCount + 1 >= MAX_REQ)
        bx::assertFailed("Game/DataType", __LINE__, "m_nReqCount+1 < MAX_REQ");
    m_nReq[m_nReqCount++] = nMap;
}

bool DataMapType::hasReq(int nMap) const
{
    for (int i = 0; i < m_nReqCount; i++)
        if (m_nReq[i] == nMap)
            return true;
    return false;
}
