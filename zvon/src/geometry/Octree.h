// A loose binary tree of axis-aligned boxes over integer-quantised centres, split at the highest
// differing coordinate bit (interleaved x, y, z). Items lend the tree its internal nodes through a
// free list, so insert, delete, update and testLine never allocate.
#pragma once

#include "ZvonTypes.h"

namespace ZVON {

struct ZVON_AABB {
    float xMin, xMax, yMin, yMax, zMin, zMax;
};

struct OctreeNode {
    // nodeFlags bits.
    static constexpr int kAxisMask = 3;       // internal node: split axis 0 x, 1 y, 2 z
    static constexpr int kItem = 4;           // a leaf holding caller data
    static constexpr int kBoxDone = 8;        // box recomputed
    static constexpr int kChained = 0x10;     // parent is the node this one is chained behind
    static constexpr int kFree = 0x20;        // in the free list
    static constexpr int kInserted = 0x40;
    static constexpr int kGiven = 0x400;      // lent to a tree as a spare internal node

    ZVON_AABB box = {0, 0, 0, 0, 0, 0};
    int nodeFlags = 0;
    unsigned sizeBit = 0;          // item: highest bit of its quantised extent; internal: split bit
    unsigned centre[3] = {0, 0, 0};  // quantised; internal node: centre of its cell
    OctreeNode* parent = nullptr;  // borrowed; tree parent, or the node this one is chained behind
    OctreeNode* high = nullptr;    // internal node: child whose split bit is set
    OctreeNode* low = nullptr;     // internal node: child whose split bit is clear
    OctreeNode* next = nullptr;    // chain: items of equal or larger size, own list, or free list
};

// v with every bit but its highest set bit cleared (0 for 0).
unsigned HighestBit(unsigned v);
void aabbAdd(const ZVON_AABB& a, const ZVON_AABB& b, ZVON_AABB* out);
// out = the 3 x 3 part of m times v (rows of m, the fourth column unused).
void matrixMult(const float m[][4], const ZVON_VECTOR* v, ZVON_VECTOR* out);

class Octree {
public:
    // Returns false to stop the walk.
    using Callback = bool (*)(OctreeNode* item, void* userData);

    // World coordinates within worldSize of the origin quantise without loss of order; points
    // beyond clamp to the edge of the quantised range.
    explicit Octree(float worldSize);

    void insertItem(OctreeNode* item);
    void deleteItem(OctreeNode* item);
    void updateItem(OctreeNode* item);
    void addInternalNode(OctreeNode* node);
    void getAABB(ZVON_AABB* out) const;
    // True when the walk ran to its end, false when the callback stopped it.
    bool testLine(Callback callback, void* userData, const ZVON_VECTOR& start, const ZVON_VECTOR& end) const;

    OctreeNode* getRoot() const { return m_pRoot; }

private:
    void quantise(const ZVON_AABB& box, unsigned* sizeBit, unsigned centre[3]) const;
    void insertInternal(OctreeNode* node, OctreeNode* item);
    void addListItem(OctreeNode* place, OctreeNode* item);
    void replaceChild(OctreeNode* parent, OctreeNode* oldChild, OctreeNode* newChild);
    void adjustAABBs(OctreeNode* from);
    void reinsertChain(OctreeNode* chain, OctreeNode* from);
    void addToFreeList(OctreeNode* node);
    OctreeNode* getFreeNode();
    bool walk(const OctreeNode* node, ZVON_VECTOR s, ZVON_VECTOR e, Callback callback, void* userData) const;

    OctreeNode* m_pRoot = nullptr;      // borrowed; nodes belong to the items' owners
    float m_aOrigin[3] = {0, 0, 0};     // world point quantised to 2^30 on each axis
    float m_fScale = 0.001f;            // world units x scale x 2^30 = quantised units
    OctreeNode* m_pFreeList = nullptr;  // spare internal nodes lent by items
};

} // namespace ZVON
