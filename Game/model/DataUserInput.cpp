// DataUserInputVector: the command queue and its stored form.
#include "model/DataUserInput.h"

#include "BXBuffer.h"

#include <utility>

// Owns the queued commands as heap objects and saves or restores them through a buffer.
// queueAtTime appends without sorting, so the queue keeps the order of the calls. removeAll
// deletes the objects before dropping the pointers and rewinds m_nNextIdx; the destructor and copy
// both rely on it.
DataUserInputVector::~DataUserInputVector()
{
    removeAll();
}

void DataUserInputVector::queueAtTime(int nKind, int nTower, int nParam, int nTime, int nParam2)
{
    m_Inputs.add(new DataUserInput{nTime, nKind, nTower, nParam, nParam2});
}

void DataUserInputVector::removeAll()
{
    for (int i = 0; i < m_Inputs.size(); ++i)
        delete m_Inputs.at<DataUserInput>(i);
    m_Inputs.removeAll();
    m_nNextIdx = 0;
}

void DataUserInputVector::copy(const DataUserInputVector& other)
{
    // Without this test, a self-copy would delete its own source in removeAll.
    if (&other == this)
        return;
    removeAll();
    for (int i = 0; i < other.size(); ++i)
        m_Inputs.add(new DataUserInput(*other.get(i)));
    m_nNextIdx = other.m_nNextIdx;
}

void DataUserInputVector::swap(DataUserInputVector& other)
{
    std::swap(m_Inputs, other.m_Inputs);
    std::swap(m_nNextIdx, other.m_nNextIdx);
}

bool DataUserInputVector::persist(BXBuffer& buffer, bool bReading)
{
    if (!bReading) {
        bool bOk = buffer.writeInt(size());
        for (int i = 0; i < size(); ++i) {
            const DataUserInput* p = get(i);
            // With bOk last, later records are still written after a failure, and the failure is
            // kept.
            bOk = buffer.writeInt(p->m_nTime) && buffer.writeInt(p->m_nTower) && buffer.writeInt(p->m_nParam) &&
                  buffer.writeInt(p->m_nKind) && buffer.writeInt(p->m_nParam2) && bOk;
        }
        return bOk;
    }

    int nCount = 0;
    // Dividing avoids overflow in nCount * RECORD_BYTES; with 50 bytes remaining, a count of 3 is
    // refused because 50 / 20 is 2.
    if (!buffer.readInt(nCount) || nCount < 0 || nCount > buffer.getRemaining() / RECORD_BYTES)
        return false;
    DataUserInputVector read;
    for (int i = 0; i < nCount; ++i) {
        DataUserInput input{};
        if (!buffer.readInt(input.m_nTime) || !buffer.readInt(input.m_nTower) || !buffer.readInt(input.m_nParam) ||
            !buffer.readInt(input.m_nKind) || !buffer.readInt(input.m_nParam2))
            return false;
        if (!input.isInRange())
            return false;
        read.m_Inputs.add(new DataUserInput(input));
    }
    // The previous commands move into the local queue, whose destructor deletes them.
    swap(read);
    m_nNextIdx = 0;
    return true;
}
