// A growable array of borrowed, untyped pointers: it never owns, copies or deletes its elements.
#pragma once

#include "BXAssert.h"

#include <memory>

class BXVector {
public:
    // Nearly every vector is made with capacity 5 and growth step 5.
    explicit BXVector(int nCapacity = 5, int nGrowBy = 5);
    BXVector(const BXVector& other);
    BXVector& operator=(const BXVector& other);
    BXVector(BXVector&& other) noexcept;
    BXVector& operator=(BXVector&& other) noexcept;
    virtual ~BXVector();

    int size() const { return m_size; }
    int getCapacity() const { return m_nCapacity; }
    bool isEmpty() const { return m_size == 0; }

    // Appends the element and returns its index.
    int add(void* pElement);
    // Stores at the index; an index at or past the end extends the vector to index + 1,
    // the slots skipped over holding null.
    void set(int nIndex, void* pElement);
    // The lowest index holding this very pointer, or -1.
    int find(const void* pElement) const;
    // Ordered removal; false (and no change) for an index outside the vector.
    bool remove(int nIndex);
    bool remove(const void* pElement);
    // Moves the last element into the slot: fast, but the order is not kept.
    void removeQuick(int nIndex);
    bool removeQuick(const void* pElement);
    // Size 0; the capacity and the pointed-to objects are untouched.
    void removeAll() { m_size = 0; }

    void* getTop() const
    {
        BX_ASSERT(m_size > 0);
        return m_pData[m_size - 1];
    }
    void* get(int nIndex) const
    {
        BX_ASSERT(nIndex >= 0 && nIndex < m_size);
        return m_pData[nIndex];
    }
    void* operator[](int nIndex) const { return get(nIndex); }
    template <typename T>
    T* at(int nIndex) const { return static_cast<T*>(get(nIndex)); }

private:
    // Grows the array to nCapacity slots, keeping the elements.
    void reallocate(int nCapacity);

    std::unique_ptr<void*[]> m_pData; // owned array of m_nCapacity slots; the elements are borrowed
    int m_nCapacity;                  // slots in the array
    int m_size;                       // slots in use, 0..m_nCapacity
    int m_nGrowBy;                    // slots added whenever the array grows, at least 1
};
