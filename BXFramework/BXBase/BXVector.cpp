// BXVector: the framework's non-owning pointer array with fixed growth steps.
#include "BXVector.h"

#include <algorithm>

// Stores pointers in one contiguous array and enlarges it through reallocate when add or set runs
// out of slots. Removal only lowers m_size, leaving old pointers in the slots past the end, so
// those slots must not be read. The growth step is forced to at least 1, without which the growing
// loop in set might not end.
BXVector::BXVector(int nCapacity, int nGrowBy)
    : m_nCapacity(std::max(nCapacity, 0)), m_size(0), m_nGrowBy(std::max(nGrowBy, 1))
{
    m_pData = std::make_unique<void*[]>(static_cast<size_t>(m_nCapacity));
}

BXVector::BXVector(const BXVector& other)
    : m_nCapacity(other.m_nCapacity), m_size(other.m_size), m_nGrowBy(other.m_nGrowBy)
{
    m_pData = std::make_unique<void*[]>(static_cast<size_t>(m_nCapacity));
    std::copy(other.m_pData.get(), other.m_pData.get() + m_size, m_pData.get());
}

BXVector& BXVector::operator=(const BXVector& other)
{
    if (this != &other) {
        // The copy is allocated before this vector changes, so a failed allocation leaves it as it
        // was.
        BXVector copy(other);
        *this = std::move(copy);
    }
    return *this;
}

BXVector::BXVector(BXVector&& other) noexcept
    : m_pData(std::move(other.m_pData)), m_nCapacity(other.m_nCapacity), m_size(other.m_size),
      m_nGrowBy(other.m_nGrowBy)
{
    // The source has lost its array; with size and capacity 0 it is a valid empty vector, and its
    // next add allocates again.
    other.m_nCapacity = 0;
    other.m_size = 0;
}

BXVector& BXVector::operator=(BXVector&& other) noexcept
{
    if (this != &other) {
        m_pData = std::move(other.m_pData);
        m_nCapacity = other.m_nCapacity;
        m_size = other.m_size;
        m_nGrowBy = other.m_nGrowBy;
        other.m_nCapacity = 0;
        other.m_size = 0;
    }
    return *this;
}

BXVector::~BXVector() = default;

void BXVector::reallocate(int nCapacity)
{
    // Value-initialised: slots past the end are null rather than garbage.
    auto pData = std::make_unique<void*[]>(static_cast<size_t>(nCapacity));
    // The array is null after a move, when there is nothing to keep.
    if (m_pData != nullptr)
        std::copy(m_pData.get(), m_pData.get() + m_size, pData.get());
    m_pData = std::move(pData);
    m_nCapacity = nCapacity;
}

int BXVector::add(void* pElement)
{
    if (m_size >= m_nCapacity)
        reallocate(m_nCapacity + m_nGrowBy);
    m_pData[m_size] = pElement;
    return m_size++;
}

void BXVector::set(int nIndex, void* pElement)
{
    BX_ASSERT(nIndex >= 0);
    if (nIndex >= m_size) {
        // Growth leaves at least one free slot behind the new end: from capacity 5 in steps of 5,
        // index 4 gives 10 and index 12 gives 15.
        if (m_nCapacity <= nIndex + 1) {
            int nCapacity = m_nCapacity;
            while (nCapacity <= nIndex + 1)
                nCapacity += m_nGrowBy;
            reallocate(nCapacity);
        }
        // Slots skipped over hold null: a fresh array is zeroed, a reused one may not be.
        std::fill(m_pData.get() + m_size, m_pData.get() + nIndex, nullptr);
        m_size = nIndex + 1;
    }
    m_pData[nIndex] = pElement;
}

int BXVector::find(const void* pElement) const
{
    for (int i = 0; i < m_size; i++) {
        if (m_pData[i] == pElement)
            return i;
    }
    return -1;
}

bool BXVector::remove(int nIndex)
{
    if (nIndex < 0 || nIndex >= m_size)
        return false;
    // Copying forwards is correct for this overlap, since the target starts before the source; for
    // the last element the range is empty.
    std::copy(m_pData.get() + nIndex + 1, m_pData.get() + m_size, m_pData.get() + nIndex);
    m_size--;
    return true;
}

bool BXVector::remove(const void* pElement)
{
    // Takes out the first match only; when there is none, find gives -1, which the index overload
    // turns into false.
    return remove(find(pElement));
}

void BXVector::removeQuick(int nIndex)
{
    BX_ASSERT(nIndex >= 0 && nIndex < m_size);
    // Removing index 1 from A, B, C, D leaves A, D, C, so a loop that removes while counting up
    // must look at the same index again.
    m_pData[nIndex] = m_pData[m_size - 1];
    m_size--;
}

bool BXVector::removeQuick(const void* pElement)
{
    int nIndex = find(pElement);
    if (nIndex < 0)
        return false;
    removeQuick(nIndex);
    return true;
}
