// Intrusive circular doubly linked lists with a sentinel head, as every engine list is kept,
// and the priority-ordered variant used for the codec list and sync points.
#pragma once

#include <cstdint>

namespace ZVON {

class LinkedListNode {
public:
    // A fresh node is a list of its own (a sentinel head of an empty list, or an unlinked node).
    constexpr LinkedListNode() : m_pNext(this), m_pPrev(this), m_pData(nullptr) {}
    LinkedListNode(const LinkedListNode&) = delete;
    LinkedListNode& operator=(const LinkedListNode&) = delete;

    void initNode()
    {
        m_pNext = this;
        m_pPrev = this;
        m_pData = nullptr;
    }

    bool isEmpty() const { return m_pNext == this; }

    LinkedListNode* getNext() const { return m_pNext; }
    LinkedListNode* getPrev() const { return m_pPrev; }
    void* getData() const { return m_pData; }
    void setData(void* data) { m_pData = data; }

    // Links this (unlinked) node right after `node`.
    void addAfter(LinkedListNode* node)
    {
        m_pPrev = node;
        m_pNext = node->m_pNext;
        node->m_pNext->m_pPrev = this;
        node->m_pNext = this;
    }

    // Links this (unlinked) node right before `node`; before the head is the end of the list.
    void addBefore(LinkedListNode* node)
    {
        m_pNext = node;
        m_pPrev = node->m_pPrev;
        node->m_pPrev->m_pNext = this;
        node->m_pPrev = this;
    }

    // Takes the node out of its list; it stays a valid list of its own. Its data is kept.
    void removeNode()
    {
        m_pPrev->m_pNext = m_pNext;
        m_pNext->m_pPrev = m_pPrev;
        m_pNext = this;
        m_pPrev = this;
    }

    // Number of nodes after the head, the head not counted.
    int count() const
    {
        int n = 0;
        for (const LinkedListNode* p = m_pNext; p != this; p = p->m_pNext) {
            ++n;
        }
        return n;
    }

protected:
    LinkedListNode* m_pNext;
    LinkedListNode* m_pPrev;
    void* m_pData;  // borrowed; the object the node belongs to
};

class SortedLinkedListNode : public LinkedListNode {
public:
    constexpr SortedLinkedListNode() = default;

    unsigned int getPriority() const { return m_nPriority; }
    void setPriority(unsigned int priority) { m_nPriority = priority; }

    SortedLinkedListNode* getNextSorted() const { return static_cast<SortedLinkedListNode*>(m_pNext); }

    // Inserts this node between head and tail before the first node whose priority is strictly
    // greater, so equal priorities keep their insertion order. head and tail are sentinels (the
    // same node for a circular list with one sentinel).
    void addAt(SortedLinkedListNode* head, SortedLinkedListNode* tail, unsigned int priority)
    {
        m_nPriority = priority;
        LinkedListNode* p = head->getNext();
        while (p != tail && static_cast<SortedLinkedListNode*>(p)->m_nPriority <= priority) {
            p = p->getNext();
        }
        addBefore(p);
    }

private:
    unsigned int m_nPriority = 0;
};

} // namespace ZVON
