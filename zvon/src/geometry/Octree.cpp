// The occlusion trees: quantisation, insert and delete with chaining, box upkeep, segment walk.
#include "geometry/Octree.h"

#include "ZvonAssert.h"

#include <algorithm>
#include <cmath>

namespace ZVON {

namespace {
// Indexes boxes in a binary tree that cuts space at power-of-two positions, one axis at a time,
// and walks a segment through it. A box is quantised to a centre and a single size bit; insertion
// goes down while the box is smaller than the cell and splits where the centres differ in a bit
// above the size bits. Items that cannot be separated hang in a chain through next. Nodes belong
// to the callers, who lend spares through addInternalNode before insertions need them; deletion
// returns split nodes to the free list.
constexpr double kHalfRange = 1073741824.0;  // 2^30
constexpr double kMaxQuantised = 2147483647.0;  // 2^31 - 1

// Converting a negative, NaN or oversized double to unsigned is undefined, so the value is bounded
// first. The upper limit keeps bit 31 clear.
unsigned clampQuantised(double v)
{
    if (!(v > 0.0)) {
        return 0;  // also NaN
    }
    return static_cast<unsigned>(std::min(v, kMaxQuantised));
}

bool isItem(const OctreeNode* n) { return (n->nodeFlags & OctreeNode::kItem) != 0; }
int axisOf(const OctreeNode* n) { return n->nodeFlags & OctreeNode::kAxisMask; }

float component(const ZVON_VECTOR& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

// Moves the end outside the plane coordinate == limit onto the plane. Returns false when both
// ends lie outside (keepAbove: outside means below limit).
bool clipPlane(ZVON_VECTOR& s, ZVON_VECTOR& e, int axis, float limit, bool keepAbove)
{
    const float a = component(s, axis);
    const float b = component(e, axis);
    const bool aOut = keepAbove ? a < limit : a > limit;
    const bool bOut = keepAbove ? b < limit : b > limit;
    if (aOut && bOut) {
        return false;
    }
    if (aOut || bOut) {
        ZVON_VECTOR& moved = aOut ? s : e;
        // One end is out and the other is not, so b - a is not zero. From -2 to 6 with the limit
        // at 0, t = 2 / 8 = 0.25.
        const float t = (limit - a) / (b - a);
        ZVON_VECTOR p = {s.x + (e.x - s.x) * t, s.y + (e.y - s.y) * t, s.z + (e.z - s.z) * t};
        // Land exactly on the plane, whatever rounding the interpolation made.
        (axis == 0 ? p.x : (axis == 1 ? p.y : p.z)) = limit;
        moved = p;
    }
    return true;
}
} // namespace

// Returns the top set bit itself, not its index: 22 (binary 10110) gives 16, and 0 gives 0.
unsigned HighestBit(unsigned v)
{
    if (v == 0) {
        return 0;
    }
    unsigned bit = 1u << 31;
    while ((v & bit) == 0) {
        bit >>= 1;
    }
    return bit;
}

void aabbAdd(const ZVON_AABB& a, const ZVON_AABB& b, ZVON_AABB* out)
{
    out->xMin = std::min(a.xMin, b.xMin);
    out->xMax = std::max(a.xMax, b.xMax);
    out->yMin = std::min(a.yMin, b.yMin);
    out->yMax = std::max(a.yMax, b.yMax);
    out->zMin = std::min(a.zMin, b.zMin);
    out->zMax = std::max(a.zMax, b.zMax);
}

// Applies the 3x3 part only; the fourth column is ignored and callers handle position themselves.
void matrixMult(const float m[][4], const ZVON_VECTOR* v, ZVON_VECTOR* out)
{
    const ZVON_VECTOR in = *v;  // out may alias v
    out->x = m[0][0] * in.x + m[0][1] * in.y + m[0][2] * in.z;
    out->y = m[1][0] * in.x + m[1][1] * in.y + m[1][2] * in.z;
    out->z = m[2][0] * in.x + m[2][1] * in.y + m[2][2] * in.z;
}

Octree::Octree(float worldSize)
{
    m_fScale = worldSize > 0.0f ? 1.0f / worldSize : 0.001f;
}

// Coordinates within worldSize of m_aOrigin map to 0 to 2^31, with the origin at 2^30; anything
// beyond is clamped. The size bit is the highest bit of the longest side: at a world size of 1000,
// a side of 10 gives about 10737418, so the size bit is 2^23 = 8388608.
void Octree::quantise(const ZVON_AABB& box, unsigned* sizeBit, unsigned centre[3]) const
{
    const double k = static_cast<double>(m_fScale) * kHalfRange;
    const double extent = std::max({static_cast<double>(box.xMax) - box.xMin,
                                    static_cast<double>(box.yMax) - box.yMin,
                                    static_cast<double>(box.zMax) - box.zMin});
    *sizeBit = HighestBit(clampQuantised(extent * k));
    const double mid[3] = {(static_cast<double>(box.xMin) + box.xMax) / 2.0,
                           (static_cast<double>(box.yMin) + box.yMax) / 2.0,
                           (static_cast<double>(box.zMin) + box.zMax) / 2.0};
    for (int a = 0; a < 3; ++a) {
        centre[a] = clampQuantised(kHalfRange + (mid[a] - m_aOrigin[a]) * k);
    }
}

void Octree::insertItem(OctreeNode* item)
{
    if (item->nodeFlags & OctreeNode::kInserted) {
        return;
    }
    item->nodeFlags |= OctreeNode::kInserted | OctreeNode::kItem;
    item->nodeFlags &= ~(OctreeNode::kChained | OctreeNode::kAxisMask);
    item->parent = item->high = item->low = item->next = nullptr;
    quantise(item->box, &item->sizeBit, item->centre);
    if (!m_pRoot) {
        m_pRoot = item;
        return;
    }
    insertInternal(m_pRoot, item);
}

void Octree::replaceChild(OctreeNode* parent, OctreeNode* oldChild, OctreeNode* newChild)
{
    if (!parent) {
        m_pRoot = newChild;
    } else if (parent->high == oldChild) {
        parent->high = newChild;
    } else {
        ZVON_ASSERT(parent->low == oldChild);
        parent->low = newChild;
    }
    if (newChild) {
        newChild->parent = parent;
    }
}

// Finds the item's place from node downwards: it puts a split above node, goes on into a child, or
// joins a chain. best is the largest differing centre bit that separates the two, with ties going
// to the lower axis.
void Octree::insertInternal(OctreeNode* node, OctreeNode* item)
{
    for (;;) {
        unsigned best = 0;
        int bestAxis = -1;
        if (isItem(node)) {
            for (int a = 0; a < 3; ++a) {
                const unsigned d = HighestBit(item->centre[a] ^ node->centre[a]);
                if (d > item->sizeBit && d > node->sizeBit && d > best) {
                    best = d;
                    bestAxis = a;
                }
            }
        } else {
            const unsigned s = node->sizeBit;
            const unsigned mask = ~(s - 1u);  // bits >= s (s is a single bit, never 0 here)
            for (int a = 0; a < 3; ++a) {
                const unsigned d = HighestBit((item->centre[a] ^ node->centre[a]) & mask);
                if (d <= item->sizeBit) {
                    continue;
                }
                // At one bit the axes are cut in the order x, y, z, so a difference at bit s on an
                // axis before the node's own means another cell. On the node's axis or a later one
                // it only tells halves of this cell apart, and the item can still go inside.
                const bool outside = d > s || (d == s && a < axisOf(node));
                if (outside && d > best) {
                    best = d;
                    bestAxis = a;
                }
            }
        }

        if (bestAxis >= 0) {
            // n items need at most n - 1 splits, so lending one spare per item before inserting it
            // is enough.
            OctreeNode* split = getFreeNode();
            ZVON_ASSERT(split != nullptr);
            if (!split) {
                return;
            }
            split->nodeFlags = bestAxis | OctreeNode::kGiven;  // stays lent: never given twice
            split->sizeBit = best;
            split->next = nullptr;
            OctreeNode* oldParent = node->parent;
            replaceChild(oldParent, node, split);
            // Binary centres 1100 and 1001 differ first at 0100, and the one with that bit set
            // goes high. The split's centre on that axis becomes 1100, so the comparison used when
            // descending agrees with this choice.
            const bool itemHigh = (item->centre[bestAxis] & best) != 0;
            split->high = itemHigh ? item : node;
            split->low = itemHigh ? node : item;
            node->parent = split;
            item->parent = split;
            const unsigned half = best >> 1;
            // From the split axis on, the cell is 2 x best wide; earlier axes were already settled
            // at this bit, so there it is best wide.
            for (int a = 0; a < 3; ++a) {
                if (a >= bestAxis) {
                    split->centre[a] = (item->centre[a] & ~(best - 1u)) | best;
                } else {
                    const unsigned bit = half ? half : 1u;
                    split->centre[a] = (item->centre[a] & ~(bit - 1u)) | bit;
                }
            }
            // What was chained at the old node may belong further up now.
            OctreeNode* chain = node->next;
            node->next = nullptr;
            adjustAABBs(split);
            reinsertChain(chain, split->parent);
            return;
        }

        if (item->sizeBit < node->sizeBit) {
            if (!isItem(node)) {
                const int a = axisOf(node);
                node = item->centre[a] < node->centre[a] ? node->low : node->high;
                continue;
            }
            // Read before addListItem, which gives node's place to the smaller item and makes that
            // item node's parent.
            OctreeNode* from = node->parent;
            addListItem(node, item);
            adjustAABBs(from ? from : item->parent);
            return;
        }
        addListItem(node, item);
        adjustAABBs(isItem(node) ? node->parent : node);
        return;
    }
}

void Octree::reinsertChain(OctreeNode* chain, OctreeNode* from)
{
    while (chain) {
        OctreeNode* following = chain->next;
        chain->next = nullptr;
        chain->parent = nullptr;
        chain->nodeFlags &= ~OctreeNode::kChained;
        if (!m_pRoot) {
            m_pRoot = chain;
        } else {
            insertInternal(from ? from : m_pRoot, chain);
        }
        chain = following;
    }
}

// Keeps a chain sorted from small to large size bits. If place is an item, the smallest holds the
// position in the tree; an internal node stays put with the list behind it. Inside a chain, parent
// means the previous link, which deleteItem relies on.
void Octree::addListItem(OctreeNode* place, OctreeNode* item)
{
    OctreeNode* prev = nullptr;  // null: cur holds a place in the tree itself
    OctreeNode* cur = place;
    if (!isItem(place)) {
        prev = place;
        cur = place->next;
    }
    while (cur && cur->sizeBit < item->sizeBit) {
        prev = cur;
        cur = cur->next;
    }
    if (prev) {
        prev->next = item;
        item->parent = prev;
        item->nodeFlags |= OctreeNode::kChained;
        item->next = cur;
        if (cur) {
            cur->parent = item;
        }
        return;
    }
    // The item takes cur's place in the tree and cur moves behind it.
    replaceChild(cur->parent, cur, item);
    item->nodeFlags &= ~OctreeNode::kChained;
    item->next = cur;
    cur->parent = item;
    cur->nodeFlags |= OctreeNode::kChained;
}

// Recomputes internal boxes upwards to the root, so boxes below the starting node have to be right
// already. Item boxes are set by the caller and skipped. An item's box does not include its chain,
// so chains of item children are added here.
void Octree::adjustAABBs(OctreeNode* from)
{
    for (OctreeNode* n = from; n; n = n->parent) {
        if (isItem(n)) {
            continue;
        }
        ZVON_AABB box = n->high->box;
        aabbAdd(box, n->low->box, &box);
        for (const OctreeNode* c = n->next; c; c = c->next) {
            aabbAdd(box, c->box, &box);
        }
        for (const OctreeNode* child : {n->high, n->low}) {
            if (isItem(child)) {
                for (const OctreeNode* c = child->next; c; c = c->next) {
                    aabbAdd(box, c->box, &box);
                }
            }
        }
        n->box = box;
        n->nodeFlags |= OctreeNode::kBoxDone;
    }
}

void Octree::getAABB(ZVON_AABB* out) const
{
    if (!m_pRoot) {
        *out = {0, 0, 0, 0, 0, 0};
        return;
    }
    ZVON_AABB box = m_pRoot->box;
    for (const OctreeNode* c = m_pRoot->next; c; c = c->next) {
        aabbAdd(box, c->box, &box);
    }
    *out = box;
}

// Handles four cases: the root, a chained item, an item whose next link moves up into its place,
// and a lone item whose sibling replaces their shared split node. An item that is not inserted is
// left alone; a removed one can be inserted again.
void Octree::deleteItem(OctreeNode* item)
{
    if (!(item->nodeFlags & OctreeNode::kInserted)) {
        return;
    }
    OctreeNode* parent = item->parent;
    OctreeNode* successor = item->next;
    if (item == m_pRoot) {
        m_pRoot = successor;
        if (successor) {
            successor->parent = nullptr;
            successor->nodeFlags &= ~OctreeNode::kChained;
        }
    } else if (item->nodeFlags & OctreeNode::kChained) {
        parent->next = successor;
        if (successor) {
            successor->parent = parent;
        }
        adjustAABBs(parent);
    } else if (successor) {
        replaceChild(parent, item, successor);
        successor->nodeFlags &= ~OctreeNode::kChained;
        adjustAABBs(parent);
    } else {
        // The parent keeps one child: the sibling takes the parent's place.
        OctreeNode* sibling = parent->high == item ? parent->low : parent->high;
        OctreeNode* grand = parent->parent;
        replaceChild(grand, parent, sibling);
        OctreeNode* list = parent->next;
        parent->parent = parent->high = parent->low = parent->next = nullptr;
        parent->nodeFlags &= ~(1 | 2 | OctreeNode::kBoxDone);
        // This node may be another record's spare, since lent nodes are not tied to the item they
        // came with. kGiven stays set so it cannot be lent twice.
        addToFreeList(parent);
        reinsertChain(list, grand);
        adjustAABBs(grand);
    }
    item->parent = item->high = item->low = item->next = nullptr;
    item->nodeFlags &= ~(1 | 2 | OctreeNode::kItem | OctreeNode::kBoxDone | OctreeNode::kChained |
                         OctreeNode::kInserted);
}

void Octree::updateItem(OctreeNode* item)
{
    if (!(item->nodeFlags & OctreeNode::kInserted)) {
        insertItem(item);
        return;
    }
    unsigned sizeBit = 0;
    unsigned centre[3] = {0, 0, 0};
    quantise(item->box, &sizeBit, centre);
    // Movement that leaves the bits from the size bit up unchanged keeps the item's place, so only
    // boxes are refreshed. A size bit of 0 needs its own mask: 0 - 1 wraps to all ones, whose
    // complement would ignore every bit.
    const unsigned mask = sizeBit ? ~(sizeBit - 1u) : ~0u;
    bool same = sizeBit == item->sizeBit;
    for (int a = 0; a < 3 && same; ++a) {
        same = ((centre[a] ^ item->centre[a]) & mask) == 0;
    }
    if (same) {
        adjustAABBs(item->parent);
        return;
    }
    deleteItem(item);
    insertItem(item);
}

// The guard lets callers offer the same spare on each flush; linking it twice would corrupt the
// free list or the tree.
void Octree::addInternalNode(OctreeNode* node)
{
    if (node->nodeFlags & OctreeNode::kGiven) {
        return;
    }
    node->nodeFlags = OctreeNode::kGiven;
    addToFreeList(node);
}

void Octree::addToFreeList(OctreeNode* node)
{
    node->nodeFlags |= OctreeNode::kFree;
    node->next = m_pFreeList;
    m_pFreeList = node;
}

OctreeNode* Octree::getFreeNode()
{
    OctreeNode* node = m_pFreeList;
    if (node) {
        m_pFreeList = node->next;
        node->next = nullptr;
        node->nodeFlags &= ~OctreeNode::kFree;
    }
    return node;
}

bool Octree::testLine(Callback callback, void* userData, const ZVON_VECTOR& start, const ZVON_VECTOR& end) const
{
    if (!m_pRoot) {
        return true;
    }
    return walk(m_pRoot, start, end, callback, userData);
}

bool Octree::walk(const OctreeNode* node, ZVON_VECTOR s, ZVON_VECTOR e, Callback callback, void* userData) const
{
    while (node) {
        // Chained nodes are offered before clipping, because an item's box does not cover its
        // chain and a miss would return too early. They get no box test here, so the callback has
        // to do its own.
        for (OctreeNode* c = node->next; c; c = c->next) {
            if (!callback(c, userData)) {
                return false;
            }
        }
        const ZVON_AABB& b = node->box;
        if (!clipPlane(s, e, 0, b.xMin, true) || !clipPlane(s, e, 0, b.xMax, false) ||
            !clipPlane(s, e, 1, b.yMin, true) || !clipPlane(s, e, 1, b.yMax, false) ||
            !clipPlane(s, e, 2, b.zMin, true) || !clipPlane(s, e, 2, b.zMax, false)) {
            return true;
        }
        if (isItem(node)) {
            return callback(const_cast<OctreeNode*>(node), userData);
        }
        if (!walk(node->high, s, e, callback, userData)) {
            return false;
        }
        // The high child worked on copies, so the low child starts from the segment as clipped to
        // this node.
        node = node->low;
    }
    return true;
}

} // namespace ZVON
