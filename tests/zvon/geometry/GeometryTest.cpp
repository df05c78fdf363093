// Occlusion geometry: the edge cases through the public calls, random scenes against a
// brute-force double-precision reference, the trees' invariants and their allocation-free paths.
#include "MemoryTracker.h"
#include "SystemTestSupport.h"
#include "geometry/GeometryMgr.h"
#include "geometry/Octree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <set>
#include <vector>

namespace {
// Counts the calls to the replacement operator new below. The allocation-free tests read it before
// and after a run of calls and expect no change, so whatever allocates in between counts against
// them, a test's own helpers included. It is constant-initialised, so allocations made by static
// objects before main find it ready.
std::atomic<long> g_nAllocations{0};
} // namespace

// GCC pairs the inlined replacement new with free and warns; the pair is ours and matches.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Counts every allocation of this test binary, so a test can show a path allocates nothing.
void* operator new(std::size_t size)
{
    ++g_nAllocations;
    // malloc may answer null for a size of 0, which would look like a failure here; asking for one
    // byte keeps a zero-sized new returning a pointer.
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
// Both the plain and the sized form hand the block to free, because operator new above took it
// from malloc.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using ZVON::GeometryI;
using ZVON::Octree;
using ZVON::OctreeNode;
using ZVON::ZVON_AABB;

bool contains(const ZVON_AABB& outer, const ZVON_AABB& inner)
{
    // The comparisons are inclusive: a box sharing a face with the outer one, or equal to it, is
    // contained, as happens when a node's box fits tightly around its children.
    return outer.xMin <= inner.xMin && outer.xMax >= inner.xMax && outer.yMin <= inner.yMin &&
           outer.yMax >= inner.yMax && outer.zMin <= inner.zMin && outer.zMax >= inner.zMax;
}

// Walks the whole tree: every item once, every box holding what lies below it, links agreeing.
struct TreeCheck {
    // A multiset keeps a second visit to the same item as a second entry, which run then finds; a
    // plain set would merge the two and hide the broken link.
    std::multiset<const OctreeNode*> items;
    int internalNodes = 0;

    // Follows the `next` links from head, which the caller has already dealt with and which is not
    // added here. Along a chain `parent` means the element before, not the tree node above. A null
    // bound skips the box check, as for a chain on an item that is itself the root.
    void chain(const OctreeNode* head, const ZVON_AABB* bound)
    {
        const OctreeNode* prev = head;
        for (const OctreeNode* c = head->next; c; prev = c, c = c->next) {
            EXPECT_TRUE(c->nodeFlags & OctreeNode::kItem);
            EXPECT_TRUE(c->nodeFlags & OctreeNode::kChained);
            EXPECT_EQ(c->parent, prev);
            // Sizes are compared between items alone: when the chain hangs on an internal node,
            // its first item has no item before it to compare with.
            if (prev->nodeFlags & OctreeNode::kItem) {
                EXPECT_LE(prev->sizeBit, c->sizeBit) << "chains ascend in size";
            }
            if (bound) {
                EXPECT_TRUE(contains(*bound, c->box));
            }
            items.insert(c);
        }
    }

    // Checks a node standing in a branch position, then recurses. bound is the box of the internal
    // node directly above, or null at the root. The null check comes first because the lines after
    // it read the node.
    void node(const OctreeNode* n, const OctreeNode* parent, const ZVON_AABB* bound)
    {
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->parent, parent);
        EXPECT_FALSE(n->nodeFlags & OctreeNode::kChained);
        if (bound) {
            EXPECT_TRUE(contains(*bound, n->box));
        }
        if (n->nodeFlags & OctreeNode::kItem) {
            items.insert(n);
            // Items chained on an item need not fit in that item's own box, only in the box of the
            // internal node above, so the same bound is passed on.
            chain(n, bound);
            return;
        }
        ++internalNodes;
        // An internal node's chained items must fit its own box, as its two children must. Both
        // children are required: a null one fails the first assertion of node.
        chain(n, &n->box);
        node(n->high, n, &n->box);
        node(n->low, n, &n->box);
    }

    void run(const Octree& tree)
    {
        // An empty tree has a null root; nothing is walked and the checks below hold with zero
        // items and zero internal nodes.
        if (tree.getRoot()) {
            node(tree.getRoot(), nullptr, nullptr);
        }
        for (const OctreeNode* item : items) {
            EXPECT_EQ(items.count(item), 1u) << "an item reachable twice";
        }
        // With two children to each internal node, n leaf items need n - 1 internal nodes, 5 items
        // needing 4, and chained items need none. One internal node supplied per item is therefore
        // enough, which the tree test below relies on.
        EXPECT_LE(internalNodes, static_cast<int>(items.size()));
    }
};

// A polygon as the tests describe it. The order of the vertices sets the side its normal points
// to; direct and reverb are the shares it blocks on the two paths, 0 letting everything through
// and 1 nothing.
struct Poly {
    std::vector<ZVON_VECTOR> v;
    float direct;
    float reverb;
    bool doubleSided;
};

ZVON_VECTOR vec(float x, float y, float z) { return {x, y, z}; }

// A square of side 2 around (0, 0, z) in a plane of constant z; its normal is +z.
Poly squareAt(float z, float direct, float reverb, bool doubleSided)
{
    // The order runs counter-clockwise seen from +z: edge (2, 0, 0) crossed with (0, 2, 0) gives
    // (0, 0, 4). Reversing it would swap the results of the single-sided cases.
    return {{vec(-1, -1, z), vec(1, -1, z), vec(1, 1, z), vec(-1, 1, z)}, direct, reverb, doubleSided};
}

// One row of the table: the polygons go into a single geometry left at its default placement, and
// direct and reverb are the occlusion expected for the segment from start to end.
struct EdgeCase {
    const char* name;
    std::vector<Poly> polygons;
    ZVON_VECTOR start;
    ZVON_VECTOR end;
    bool useClosest;
    float direct;
    float reverb;
};

class GeometryEdgeCases : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(GeometryEdgeCases, OcclusionMatches)
{
    const EdgeCase& c = GetParam();
    zvontest::ScopedSystem system;
    // The closest-polygon rule is chosen when the system is initialised, so each case runs on a
    // system of its own.
    ASSERT_EQ(system.handle()->init(8, c.useClosest ? ZVON_INITFLAGS(ZVON_INIT_GEOMETRY_USECLOSEST) : ZVON_INITFLAGS(0), nullptr), ZVON_OK);
    // A case without polygons creates no geometry at all, so the query is also tried on a system
    // that has none.
    if (!c.polygons.empty()) {
        ZVON::Geometry* g = nullptr;
        ASSERT_EQ(system.handle()->createGeometry(16, 64, &g), ZVON_OK);
        for (const Poly& p : c.polygons) {
            ASSERT_EQ(g->addPolygon(p.direct, p.reverb, p.doubleSided, static_cast<int>(p.v.size()), p.v.data(),
                                    nullptr),
                      ZVON_OK);
        }
    }
    // -1 is no possible occlusion, so a query that leaves its outputs unwritten fails even where 0
    // is expected.
    float direct = -1;
    float reverb = -1;
    ASSERT_EQ(system.handle()->getGeometryOcclusion(&c.start, &c.end, &direct, &reverb), ZVON_OK);
    EXPECT_NEAR(direct, c.direct, 1e-6);
    EXPECT_NEAR(reverb, c.reverb, 1e-6);
}

// Builds parallel single-sided squares 0.1 apart from z = 0 upwards: 40 of them end at z = 3.9. A
// segment along +z meets them from the side they occlude.
std::vector<Poly> stack(int count, float occlusion)
{
    std::vector<Poly> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(squareAt(static_cast<float>(i) * 0.1f, occlusion, occlusion, false));
    }
    return out;
}

// Without the closest rule, what passes is multiplied: two squares of 0.5 and 0.2 give 1 - 0.5 *
// 0.5 = 0.75 and 1 - 0.8 * 0.8 = 0.36. With it, one polygon supplies both values: the strongest
// direct occlusion wins with its own reverb, 0.6 and 0.1 even beside a reverb of 0.9, and equal
// direct values are settled by the reverb. A segment that merely touches a plane with an endpoint
// does not cross it. The names become part of the test names, so they must be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Table, GeometryEdgeCases,
    ::testing::Values(
        EdgeCase{"NoGeometry", {}, vec(0, 0, -5), vec(0, 0, 5), false, 0, 0},
        EdgeCase{"SingleSidedFromNegativeSide", {squareAt(0, 0.7f, 0.4f, false)}, vec(0.2f, 0.3f, -5),
                 vec(0.1f, -0.2f, 5), false, 0.7f, 0.4f},
        EdgeCase{"SingleSidedFromPositiveSide", {squareAt(0, 0.7f, 0.4f, false)}, vec(0.2f, 0.3f, 5),
                 vec(0.1f, -0.2f, -5), false, 0, 0},
        EdgeCase{"DoubleSidedForward", {squareAt(0, 0.7f, 0.4f, true)}, vec(0, 0, -5), vec(0, 0, 5), false, 0.7f,
                 0.4f},
        EdgeCase{"DoubleSidedBackward", {squareAt(0, 0.7f, 0.4f, true)}, vec(0, 0, 5), vec(0, 0, -5), false, 0.7f,
                 0.4f},
        EdgeCase{"EndingOnThePlane", {squareAt(0, 0.7f, 0.4f, true)}, vec(0, 0, -5), vec(0.5f, 0.5f, 0), false, 0,
                 0},
        EdgeCase{"StartingOnThePlane", {squareAt(0, 0.7f, 0.4f, true)}, vec(0.5f, 0.5f, 0), vec(0, 0, 5), false, 0,
                 0},
        EdgeCase{"CrossingBesideThePolygon", {squareAt(0, 0.7f, 0.4f, true)}, vec(1.5f, 0, -5), vec(1.5f, 0, 5),
                 false, 0, 0},
        EdgeCase{"SegmentShortOfThePolygon", {squareAt(0, 0.7f, 0.4f, true)}, vec(0, 0, -5), vec(0, 0, -1), false,
                 0, 0},
        EdgeCase{"TwoHalvesMultiply", {squareAt(0, 0.5f, 0.2f, false), squareAt(1, 0.5f, 0.2f, false)},
                 vec(0, 0, -5), vec(0, 0, 5), false, 0.75f, 0.36f},
        EdgeCase{"TwoHalvesClosestKeepsOne", {squareAt(0, 0.5f, 0.2f, false), squareAt(1, 0.5f, 0.2f, false)},
                 vec(0, 0, -5), vec(0, 0, 5), true, 0.5f, 0.2f},
        EdgeCase{"ClosestKeepsTheStrongest", {squareAt(0, 0.3f, 0.9f, false), squareAt(1, 0.6f, 0.1f, false)},
                 vec(0, 0, -5), vec(0, 0, 5), true, 0.6f, 0.1f},
        EdgeCase{"ClosestTieTakesStrongerReverb", {squareAt(0, 0.6f, 0.1f, false), squareAt(1, 0.6f, 0.8f, false)},
                 vec(0, 0, -5), vec(0, 0, 5), true, 0.6f, 0.8f},
        EdgeCase{"VerticesOnALine",
                 {{{vec(-1, -1, 0), vec(0, 0, 0), vec(1, 1, 0), vec(2, 2, 0)}, 0.9f, 0.9f, true}},
                 vec(0, 0, -5), vec(0, 0, 5), false, 0, 0}),
    [](const ::testing::TestParamInfo<EdgeCase>& param) { return std::string(param.param.name); });

TEST(Geometry, WalkStopsOnceBothPathsAreAlmostClosed)
{
    zvontest::ScopedSystem system;
    ASSERT_EQ(system.handle()->init(8, 0, nullptr), ZVON_OK);
    ZVON::Geometry* g = nullptr;
    ASSERT_EQ(system.handle()->createGeometry(64, 256, &g), ZVON_OK);
    // Equal squares give the same product after five crossings whatever order the tree is walked
    // in, so the expected value does not depend on the tree's shape.
    for (const Poly& p : stack(40, 0.5f)) {
        ASSERT_EQ(g->addPolygon(p.direct, p.reverb, false, 4, p.v.data(), nullptr), ZVON_OK);
    }
    const ZVON_VECTOR a = vec(0, 0, -5);
    const ZVON_VECTOR b = vec(0, 0, 10);
    float direct = 0;
    float reverb = 0;
    ASSERT_EQ(system.handle()->getGeometryOcclusion(&a, &b, &direct, &reverb), ZVON_OK);
    // 0.5^5 is the first product below 0.05: the walk ends there, not at 0.5^40.
    EXPECT_NEAR(direct, 1 - std::pow(0.5, 5), 1e-6);
    // Four crossings leave 0.0625, still above 0.05, and the fifth leaves 0.03125, so the answer
    // is 0.96875. Going through the whole stack would give almost exactly 1, well outside the
    // tolerance.
    EXPECT_NEAR(reverb, 1 - std::pow(0.5, 5), 1e-6);
}

TEST(Geometry, DegeneratePolygonStaysOutOfTheTree)
{
    zvontest::ScopedSystem system;
    ZVON::Geometry* g = nullptr;
    ASSERT_EQ(system.handle()->createGeometry(4, 16, &g), ZVON_OK);
    // The points lie on one line, so the cross product of any two edges is exactly zero and the
    // polygon has no plane.
    const ZVON_VECTOR line[3] = {vec(0, 0, 0), vec(1, 1, 1), vec(3, 3, 3)};
    ASSERT_EQ(g->addPolygon(1, 1, true, 3, line, nullptr), ZVON_OK);
    // Flushing first makes the empty roots below meaningful: they are empty because the polygon
    // was left out, not because a change is still waiting.
    system->getGeometryMgr().flushAll();
    auto* gi = static_cast<GeometryI*>(g);
    EXPECT_EQ(gi->getTree().getRoot(), nullptr);
    // A geometry with nothing in its own tree takes no place in the main tree either;
    // GeometryScene::check counts by the same rule.
    EXPECT_EQ(system->getGeometryMgr().getMainTree()->getRoot(), nullptr);
}

TEST(Geometry, BadCallsAreRefused)
{
    zvontest::ScopedSystem system;
    ZVON::Geometry* g = nullptr;
    EXPECT_EQ(system.handle()->createGeometry(0, 16, &g), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(system.handle()->setGeometrySettings(-1), ZVON_ERR_INVALID_PARAM);
    // The settings are still open here because the createGeometry refused above made nothing.
    // After the successful one below, the same call is refused.
    EXPECT_EQ(system.handle()->setGeometrySettings(500), ZVON_OK);
    // Room for exactly one square: one polygon and its four vertices. The next adds depend on
    // this.
    ASSERT_EQ(system.handle()->createGeometry(1, 4, &g), ZVON_OK);
    EXPECT_EQ(system.handle()->setGeometrySettings(2000), ZVON_ERR_UNSUPPORTED) << "the trees exist already";
    const Poly sq = squareAt(0, 0.5f, 0.5f, false);
    EXPECT_EQ(g->addPolygon(1.5f, 0, false, 4, sq.v.data(), nullptr), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(g->addPolygon(0.5f, 0, false, 2, sq.v.data(), nullptr), ZVON_ERR_INVALID_PARAM);
    int index = -1;
    // The two refused polygons must not have used up the single reserved place, so this one still
    // fits and gets index 0.
    EXPECT_EQ(g->addPolygon(0.5f, 0, false, 4, sq.v.data(), &index), ZVON_OK);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(g->addPolygon(0.5f, 0, false, 4, sq.v.data(), nullptr), ZVON_ERR_MEMORY) << "one polygon reserved";
    // One polygon exists, so index 1 is the first beyond the end.
    EXPECT_EQ(g->setPolygonAttributes(1, 0, 0, false), ZVON_ERR_INVALID_PARAM);
    const ZVON_VECTOR zero = vec(0, 0, 0);
    const ZVON_VECTOR up = vec(0, 1, 0);
    // Parallel vectors have a zero cross product, so no right axis can be derived from them.
    EXPECT_EQ(g->setRotation(&up, &up), ZVON_ERR_INVALID_PARAM) << "parallel forward and up";
    EXPECT_EQ(g->setScale(&zero), ZVON_ERR_INVALID_PARAM);
    EXPECT_EQ(g->release(), ZVON_OK);
}

// Sizes no allocation could hold answer ZVON_ERR_MEMORY, as an allocation that fails does,
// and leave nothing behind: the system goes on making geometry. A null out pointer is refused.
TEST(Geometry, SizesBeyondAnyAllocationAnswerOutOfMemory)
{
    zvontest::ScopedSystem system;
    const struct {
        int polygons;
        int vertices;
    } sizes[] = {{0x7fffffff, 0x7fffffff}, {0x7fffffff, 3}, {1, 0x7fffffff}, {0x40000000, 0x40000000}};
    // The sizes also catch byte counts that wrap: 0x40000000 vertices of three floats are
    // 0x300000000 bytes, whose low 32 bits are zero, so a 32-bit product would ask for nothing and
    // seem to succeed.
    for (const auto& size : sizes) {
        ZVON::Geometry* g = nullptr;
        EXPECT_EQ(system.handle()->createGeometry(size.polygons, size.vertices, &g), ZVON_ERR_MEMORY)
            << size.polygons << " polygons, " << size.vertices << " vertices";
        EXPECT_EQ(g, nullptr);
    }
    EXPECT_EQ(system.handle()->createGeometry(4, 16, nullptr), ZVON_ERR_INVALID_PARAM);
    ZVON::Geometry* g = nullptr;
    // The same system must still serve an ordinary request after the failed ones, and the geometry
    // must accept a polygon.
    ASSERT_EQ(system.handle()->createGeometry(4, 16, &g), ZVON_OK);
    const Poly sq = squareAt(0, 0.5f, 0.5f, false);
    EXPECT_EQ(g->addPolygon(0.5f, 0, false, 4, sq.v.data(), nullptr), ZVON_OK);
}

// A geometry released, or gone with its system, is a handle like any other: refused with
// ZVON_ERR_INVALID_HANDLE and never read.
TEST(Geometry, AReleasedHandleIsRefused)
{
    const ZVON_VECTOR at = vec(1, 2, 3);
    // Declared outside the block so that the handle outlives the system that made it.
    ZVON::Geometry* kept = nullptr;
    {
        zvontest::ScopedSystem system;
        ZVON::Geometry* g = nullptr;
        ASSERT_EQ(system.handle()->createGeometry(4, 16, &g), ZVON_OK);
        ASSERT_EQ(g->release(), ZVON_OK);
        EXPECT_EQ(g->setPosition(&at), ZVON_ERR_INVALID_HANDLE);
        EXPECT_EQ(g->release(), ZVON_ERR_INVALID_HANDLE);
        // Left unreleased on purpose: the system's end at the closing brace is what invalidates
        // this one, where g was invalidated by its own release.
        ASSERT_EQ(system.handle()->createGeometry(4, 16, &kept), ZVON_OK);
    }
    EXPECT_EQ(kept->setPosition(&at), ZVON_ERR_INVALID_HANDLE);
    EXPECT_EQ(kept->release(), ZVON_ERR_INVALID_HANDLE);
}

// The manager, its trees and every geometry's reserved polygons and vertices count under the
// geometry category, once a pass; a released geometry no longer counts.
TEST(Geometry, MemoryCountsUnderTheGeometryCategoryOncePerPass)
{
    zvontest::ScopedSystem system;
    ZVON::GeometryMgr& manager = system->getGeometryMgr();
    // Measures one pass and checks it on the way; it is run on the manager alone, with a geometry,
    // and after the release.
    auto count = [&] {
        ZVON::MemoryTracker tracker;
        // The call without a tracker starts a new pass. Without it, a later run of this lambda
        // would find everything already counted in the pass before.
        manager.getMemoryUsed(nullptr);
        EXPECT_EQ(manager.getMemoryUsed(&tracker), ZVON_OK);
        const unsigned int bytes = tracker.get(ZVON::MemoryTracker::kGeometry);
        // Asking again in the same pass must add nothing to the tracker, so the total read next
        // stays as it was.
        EXPECT_EQ(manager.getMemoryUsed(&tracker), ZVON_OK);
        EXPECT_EQ(tracker.get(ZVON::MemoryTracker::kGeometry), bytes);
        // The sum over all categories equals the geometry figure, which shows that nothing was
        // booked under another one.
        EXPECT_EQ(tracker.getMemUsedFromBits(~0u, ~0u), bytes);
        return bytes;
    };
    const unsigned int empty = count();
    EXPECT_GE(empty, sizeof(ZVON::GeometryMgr));
    ZVON::Geometry* g = nullptr;
    ASSERT_EQ(system.handle()->createGeometry(100, 400, &g), ZVON_OK);
    const unsigned int one = count();
    // No polygon has been added yet: the reserved room counts from creation, filled or not.
    EXPECT_GE(one, empty + 100 * sizeof(GeometryI::Polygon) + 400 * sizeof(ZVON_VECTOR));
    ASSERT_EQ(g->release(), ZVON_OK);
    EXPECT_LT(count(), one - 100 * sizeof(GeometryI::Polygon));
}

TEST(Geometry, FarCoordinatesClampInsteadOfWrapping)
{
    zvontest::ScopedSystem system;
    ZVON::Geometry* g = nullptr;
    ASSERT_EQ(system.handle()->createGeometry(4, 16, &g), ZVON_OK);
    // At 1e7 neighbouring floats are 1 apart, so the square's corners at offsets of 1 and the
    // segment's ends at offsets of 4 are still exact, and a wrong result cannot be put down to
    // rounding.
    const ZVON_VECTOR far = vec(1e7f, -1e7f, 1e7f);
    ASSERT_EQ(g->setPosition(&far), ZVON_OK);
    const Poly sq = squareAt(0, 0.5f, 0.5f, true);
    ASSERT_EQ(g->addPolygon(0.5f, 0.5f, true, 4, sq.v.data(), nullptr), ZVON_OK);
    const ZVON_VECTOR a = vec(1e7f, -1e7f, 1e7f - 4);
    const ZVON_VECTOR b = vec(1e7f, -1e7f, 1e7f + 4);
    float direct = 0;
    float reverb = 0;
    ASSERT_EQ(system.handle()->getGeometryOcclusion(&a, &b, &direct, &reverb), ZVON_OK);
    EXPECT_NEAR(direct, 0.5f, 1e-6);
    const OctreeNode& item = static_cast<GeometryI*>(g)->getEntry().item;
    // A clamped centre stays within 31 bits. A negative coordinate converted without clamping
    // would wrap to a value with the top bit set, as -1 becomes 0xFFFFFFFF, and fail here.
    for (unsigned c : item.centre) {
        EXPECT_LE(c, 0x7FFFFFFFu);
    }
}

TEST(Geometry, UpdateClearsTheMovedFlagAndChangesSetIt)
{
    zvontest::ScopedSystem system;
    ASSERT_EQ(system.handle()->init(8, 0, nullptr), ZVON_OK);
    ZVON::GeometryMgr& mgr = system->getGeometryMgr();
    // The flag starts out set, before any geometry exists; the first update clears it.
    EXPECT_TRUE(mgr.getGeometryMoved());
    ASSERT_EQ(system.handle()->update(), ZVON_OK);
    EXPECT_FALSE(mgr.getGeometryMoved());
    ZVON::Geometry* g = nullptr;
    ASSERT_EQ(system.handle()->createGeometry(4, 16, &g), ZVON_OK);
    const ZVON_VECTOR p = vec(1, 2, 3);
    ASSERT_EQ(g->setPosition(&p), ZVON_OK);
    EXPECT_TRUE(mgr.getGeometryMoved());
}

// ---- Random scenes against a brute-force reference ----

struct TestGeometry {
    // Null once the geometry is released; worldPolygons and check then skip the entry.
    ZVON::Geometry* handle = nullptr;
    std::vector<Poly> polygons;  // local space
    // The placement and the active flag mirror what the handle was told, starting from the
    // identity. A test that changes the handle must change these too, or the reference describes
    // another scene.
    ZVON_VECTOR position = {0, 0, 0};
    ZVON_VECTOR forward = {0, 0, 1};
    ZVON_VECTOR up = {0, 1, 0};
    ZVON_VECTOR scale = {1, 1, 1};
    bool active = true;
};

struct D3 {
    double x, y, z;
};
D3 operator-(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 operator+(D3 a, D3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
D3 operator*(D3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double dotD(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3 crossD(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// The vector must not be zero, since its length is the divisor; randomPolygon and randomPlacement
// draw again until theirs are long enough.
D3 unit(D3 a) { return a * (1.0 / std::sqrt(dotD(a, a))); }
D3 d3(const ZVON_VECTOR& v) { return {v.x, v.y, v.z}; }

// A polygon in world space on the plane dot(normal, p) = d. The vertices keep the winding the
// normal was computed from, which the inside test in reference needs.
struct WorldPoly {
    std::vector<D3> v;
    D3 normal;
    double d;
    double direct, reverb;
    bool doubleSided;
};

// World polygons: x' = right * sx * x + up * sy * y + forward * sz * z + position, with the
// basis made orthonormal from forward and up as a caller would expect of a rotation.
std::vector<WorldPoly> worldPolygons(const std::vector<TestGeometry>& scene)
{
    std::vector<WorldPoly> out;
    for (const TestGeometry& g : scene) {
        if (!g.handle || !g.active) {
            continue;
        }
        // The default forward (0, 0, 1) and up (0, 1, 0) give right = (1, 0, 0) and the same up,
        // the identity. The given up need not be perpendicular to forward: it serves to find
        // right, and the up used is rebuilt from forward and right.
        const D3 f = unit(d3(g.forward));
        const D3 r = unit(crossD(d3(g.up), f));
        const D3 u = crossD(f, r);
        for (const Poly& p : g.polygons) {
            WorldPoly w;
            for (const ZVON_VECTOR& v : p.v) {
                w.v.push_back(r * (v.x * double(g.scale.x)) + u * (v.y * double(g.scale.y)) +
                              f * (v.z * double(g.scale.z)) + d3(g.position));
            }
            // Sums the cross products of the triangles fanned from the first vertex, so a single
            // thin triangle does not decide the direction. It works on world vertices because an
            // uneven scale tilts normals differently from points.
            D3 n = {0, 0, 0};
            for (size_t i = 0; i + 2 < w.v.size(); ++i) {
                n = n + crossD(w.v[i + 1] - w.v[0], w.v[i + 2] - w.v[0]);
            }
            w.normal = unit(n);
            w.d = dotD(w.normal, w.v[0]);
            w.direct = p.direct;
            w.reverb = p.reverb;
            w.doubleSided = p.doubleSided;
            out.push_back(std::move(w));
        }
    }
    return out;
}

// Transmission of both paths; ambiguous is set when a crossing lies too close to a plane or an
// edge for single precision to settle it the same way.
void reference(const std::vector<WorldPoly>& polys, D3 a, D3 b, double* direct, double* reverb, bool* ambiguous)
{
    *direct = 1;
    *reverb = 1;
    *ambiguous = false;
    const double len = std::sqrt(dotD(b - a, b - a));
    for (const WorldPoly& p : polys) {
        // Signed distances of the two ends from the plane: negative is the side the normal points
        // away from.
        const double s = dotD(p.normal, a) - p.d;
        const double e = dotD(p.normal, b) - p.d;
        // For a segment 200 long the tolerance is 1e-5 * 300 = 0.003.
        const double tol = 1e-5 * (100 + len);  // single precision on coordinates of a few hundred
        // An end exactly on the plane counts as no crossing, the rule the table's on-the-plane
        // cases state. A miss this close is still marked ambiguous, as rounding could turn it into
        // a hit.
        if ((s >= 0 && e >= 0) || (s <= 0 && e <= 0)) {
            if (std::fabs(s) < tol || std::fabs(e) < tol) {
                *ambiguous |= true;
            }
            continue;
        }
        if (std::fabs(s) < tol || std::fabs(e) < tol) {
            *ambiguous = true;
        }
        // Starting on the normal's side means meeting the back of the rule: a single-sided polygon
        // lets that direction through.
        if (s > 0 && !p.doubleSided) {
            continue;
        }
        // s and e have opposite signs here, so the divisor is not zero. With s = -2 and e = 6 the
        // fraction is -2 / -8 = 0.25, a quarter of the way from a to b.
        const D3 at = a + (b - a) * (s / (s - e));
        bool inside = true;
        bool nearEdge = false;
        for (size_t i = 0; i < p.v.size(); ++i) {
            const D3 edge = p.v[(i + 1) % p.v.size()] - p.v[i];
            // Edge cross normal points out of the polygon: (2, 0, 0) with normal (0, 0, 1) gives
            // (0, -2, 0), away from a square lying above that edge. A positive side is therefore
            // outside, and one such edge settles it because the polygon is convex.
            const double side = dotD(unit(crossD(edge, p.normal)), at - p.v[i]);
            // Measures the distance to the edge's whole line, so some clear misses are marked
            // ambiguous too; that costs a few segments and no correctness.
            if (std::fabs(side) < 2e-4) {
                nearEdge = true;
            }
            if (side > 0) {
                inside = false;
            }
        }
        *ambiguous |= nearEdge;
        if (inside) {
            *direct *= 1 - p.direct;
            *reverb *= 1 - p.reverb;
        }
    }
}

// A convex polygon of 3..7 vertices on a circle in a random plane, wound either way.
Poly randomPolygon(std::mt19937& rng)
{
    std::uniform_real_distribution<float> pos(-60, 60);
    std::uniform_real_distribution<float> unitD(-1, 1);
    std::uniform_real_distribution<float> radius(0.5f, 8);
    std::uniform_real_distribution<float> occ(0, 0.6f);
    std::uniform_int_distribution<int> count(3, 7);
    const D3 c = {pos(rng), pos(rng), pos(rng)};
    D3 n;
    // Draws again while the vector is shorter than 0.1, so that normalising it is well
    // conditioned.
    do {
        n = {unitD(rng), unitD(rng), unitD(rng)};
    } while (dotD(n, n) < 0.01);
    n = unit(n);
    // The helper axis must not be nearly parallel to n. The x axis serves unless |n.x| reaches
    // 0.9; then |n.y| is at most about 0.44 and the y axis is far enough away.
    const D3 t1 = unit(crossD(n, std::fabs(n.x) < 0.9 ? D3{1, 0, 0} : D3{0, 1, 0}));
    const D3 t2 = crossD(n, t1);
    const int k = count(rng);
    const double r = radius(rng);
    const double phase = unitD(rng) * 3.14159;
    Poly p;
    for (int i = 0; i < k; ++i) {
        const double angle = phase + 2 * 3.141592653589793 * i / k;
        const D3 v = c + t1 * (r * std::cos(angle)) + t2 * (r * std::sin(angle));
        p.v.push_back(vec(float(v.x), float(v.y), float(v.z)));
    }
    p.direct = occ(rng);
    p.reverb = occ(rng);
    p.doubleSided = (rng() & 1) != 0;
    return p;
}

void randomPlacement(std::mt19937& rng, TestGeometry& g)
{
    std::uniform_real_distribution<float> pos(-80, 80);
    std::uniform_real_distribution<float> unitD(-1, 1);
    std::uniform_real_distribution<float> scale(0.5f, 2);
    g.position = vec(pos(rng), pos(rng), pos(rng));
    D3 f, u;
    // Rejects a short forward and an up almost parallel to it, which setRotation would refuse or
    // which would magnify rounding. What remains is neither unit length nor perpendicular, so the
    // engine's own orthonormalising is tested as well.
    do {
        f = {unitD(rng), unitD(rng), unitD(rng)};
        u = {unitD(rng), unitD(rng), unitD(rng)};
    } while (dotD(crossD(u, f), crossD(u, f)) < 0.05 || dotD(f, f) < 0.05);
    g.forward = vec(float(f.x), float(f.y), float(f.z));
    g.up = vec(float(u.x), float(u.y), float(u.z));
    // Scales differ per axis and stay positive, so no geometry is mirrored and the winding keeps
    // its meaning.
    g.scale = vec(scale(rng), scale(rng), scale(rng));
    ASSERT_EQ(g.handle->setPosition(&g.position), ZVON_OK);
    ASSERT_EQ(g.handle->setRotation(&g.forward, &g.up), ZVON_OK);
    ASSERT_EQ(g.handle->setScale(&g.scale), ZVON_OK);
}

// Keeps a system's geometries and a plain model of them side by side, so check can compare the
// engine with the reference after any change. One seeded generator draws the scene, the later
// changes and the segments, so an extra draw anywhere shifts everything after it.
class GeometryScene {
public:
    GeometryScene(unsigned seed, int geometries, int polygons) : m_oRng(seed)
    {
        m_pSystem = std::make_unique<zvontest::ScopedSystem>();
        EXPECT_EQ(sys()->init(8, 0, nullptr), ZVON_OK);
        m_aScene.resize(static_cast<size_t>(geometries));
        for (TestGeometry& g : m_aScene) {
            // Any one geometry could receive all the polygons, so each reserves room for the full
            // number at seven vertices each, plus 64 to be added later: 40 polygons reserve 104
            // places and 728 vertices.
            EXPECT_EQ(sys()->createGeometry(polygons + 64, (polygons + 64) * 7, &g.handle), ZVON_OK);
            randomPlacement(m_oRng, g);
        }
        for (int i = 0; i < polygons; ++i) {
            addPolygon(m_aScene[static_cast<size_t>(m_oRng() % m_aScene.size())]);
        }
    }

    ZVON::System* sys() { return m_pSystem->handle(); }
    std::mt19937& rng() { return m_oRng; }
    std::vector<TestGeometry>& scene() { return m_aScene; }

    void addPolygon(TestGeometry& g)
    {
        Poly p = randomPolygon(m_oRng);
        ASSERT_EQ(g.handle->addPolygon(p.direct, p.reverb, p.doubleSided, static_cast<int>(p.v.size()),
                                       p.v.data(), nullptr),
                  ZVON_OK);
        // The model takes the polygon after the engine has accepted it; a failed assertion above
        // returns first and leaves the two in step.
        g.polygons.push_back(std::move(p));
    }

    // Compares segments with the reference and checks every tree afterwards.
    void check(int segments)
    {
        // Computed once per call, since nothing in the scene changes while the segments are
        // tested.
        const std::vector<WorldPoly> world = worldPolygons(m_aScene);
        std::uniform_real_distribution<float> pos(-120, 120);
        int ambiguous = 0;
        int occluded = 0;
        for (int i = 0; i < segments; ++i) {
            const ZVON_VECTOR a = vec(pos(m_oRng), pos(m_oRng), pos(m_oRng));
            const ZVON_VECTOR b = vec(pos(m_oRng), pos(m_oRng), pos(m_oRng));
            float direct = 0;
            float reverb = 0;
            ASSERT_EQ(sys()->getGeometryOcclusion(&a, &b, &direct, &reverb), ZVON_OK);
            double refDirect = 0;
            double refReverb = 0;
            bool unsure = false;
            reference(world, d3(a), d3(b), &refDirect, &refReverb, &unsure);
            if (unsure) {
                ++ambiguous;
                continue;
            }
            occluded += refDirect < 1;
            // Once both paths fall below 0.05 the engine may stop at any product under that limit.
            // With 0.02 left by the reference it may report 0.955 rather than 0.98, so the
            // comparison is against the limit alone.
            if (refDirect < 0.05 && refReverb < 0.05) {
                EXPECT_GT(direct, 0.95f);
                EXPECT_GT(reverb, 0.95f);
            } else {
                ASSERT_NEAR(direct, 1 - refDirect, 1e-4) << "segment " << i;
                ASSERT_NEAR(reverb, 1 - refReverb, 1e-4) << "segment " << i;
            }
        }
        // Of 1500 segments fewer than 300 may be skipped, so a tolerance grown too wide cannot
        // empty the test. The next line likewise rules out a scene in which nothing is hit.
        EXPECT_LT(ambiguous, segments / 5) << "too few segments settled";
        EXPECT_GT(occluded, 0) << "the scene should occlude some segments";

        // The queries above have brought the trees up to date, so no flush is asked for before
        // they are walked.
        auto& mgr = static_cast<ZVON::SystemI*>(sys())->getGeometryMgr();
        TreeCheck main;
        SCOPED_TRACE("main tree");
        main.run(*mgr.getMainTree());
        size_t active = 0;
        for (const TestGeometry& g : m_aScene) {
            if (!g.handle) {
                continue;
            }
            // Adds one for a geometry that belongs in the main tree: active and holding at least
            // one polygon.
            active += g.active && !g.polygons.empty();
            TreeCheck own;
            own.run(static_cast<GeometryI*>(g.handle)->getTree());
            // A geometry's own tree keeps its polygons while it is inactive; deactivating removes
            // it from the main tree alone.
            EXPECT_EQ(own.items.size(), g.polygons.size());
        }
        EXPECT_EQ(main.items.size(), active);
    }

private:
    std::mt19937 m_oRng;
    // Geometries not released by a test go with the system; the handles in m_aScene own nothing.
    std::unique_ptr<zvontest::ScopedSystem> m_pSystem;
    std::vector<TestGeometry> m_aScene;
};

int sceneCount()
{
    const char* env = std::getenv("ZVON_GEOMETRY_SCENES");
    // Three scenes by default, one for each polygon count. A value that is not a number reads as 0
    // and is raised to 1, so the test does not pass by running nothing.
    return env ? std::max(1, std::atoi(env)) : 3;
}

TEST(GeometryScenes, MatchBruteForceThroughChanges)
{
    const int polygonCounts[] = {40, 600, 2000};
    for (int n = 0; n < sceneCount(); ++n) {
        const int polygons = polygonCounts[n % 3];
        SCOPED_TRACE(testing::Message() << "scene " << n << " with " << polygons << " polygons");
        // Between two and six geometries, so the steps below can rely on scene[0] and scene[1]:
        // scene 0 has 2 with 40 polygons, scene 2 has 4 with 2000.
        GeometryScene s(1234u + static_cast<unsigned>(n), 2 + n % 5, polygons);
        const int segments = 1500;
        s.check(segments);

        auto& scene = s.scene();
        randomPlacement(s.rng(), scene[0]);
        s.check(segments);

        scene[1].active = false;
        ASSERT_EQ(scene[1].handle->setActive(false), ZVON_OK);
        s.check(segments);

        // Fifty polygons fit in the 64 spare places. They go in while scene[1] is still inactive,
        // so one check covers both the additions and its return.
        for (int i = 0; i < 50; ++i) {
            s.addPolygon(scene[0]);
        }
        scene[1].active = true;
        ASSERT_EQ(scene[1].handle->setActive(true), ZVON_OK);
        s.check(segments);

        ASSERT_EQ(scene[0].handle->release(), ZVON_OK);
        // Cleared at once, so that the model drops the polygons and check does not use the dead
        // handle.
        scene[0].handle = nullptr;
        s.check(segments);
    }
}

TEST(GeometryScenes, MovingAndQueryingAllocateNothing)
{
    GeometryScene s(99, 4, 400);
    // Building the trees for the first time may allocate; doing it here keeps that out of the
    // measured loop.
    s.check(300);  // flushed once
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> pos(-80, 80);
    const ZVON_VECTOR a = vec(-100, 0, 0);
    const ZVON_VECTOR b = vec(100, 3, 1);
    float direct = 0;
    float reverb = 0;
    const long before = g_nAllocations.load();
    for (int i = 0; i < 50; ++i) {
        const ZVON_VECTOR p = vec(pos(rng), pos(rng), pos(rng));
        ASSERT_EQ(s.scene()[static_cast<size_t>(i % 4)].handle->setPosition(&p), ZVON_OK);
        // Geometry 1 is active on even rounds. It is moved on rounds 1, 5, 9 and so on, just
        // before being switched off, and so comes back on the next round in its new place.
        ASSERT_EQ(s.scene()[1].handle->setActive(i % 2 == 0), ZVON_OK);
        // A query in each round makes the engine take in the changes each time, so the cost of
        // applying them is measured along with that of asking.
        ASSERT_EQ(s.sys()->getGeometryOcclusion(&a, &b, &direct, &reverb), ZVON_OK);
    }
    EXPECT_EQ(g_nAllocations.load(), before);
}

// ---- The tree on its own ----

struct Item {
    // The tree links this node in place, so the vector of items must not grow or move once the
    // tree has seen it.
    OctreeNode node;
    // Handed to the tree as storage for an internal node; the tree decides where it is used, not
    // necessarily beside this item.
    OctreeNode spare;
};

ZVON_AABB randomBox(std::mt19937& rng, float world)
{
    std::uniform_real_distribution<float> pos(-world, world);
    std::uniform_real_distribution<float> size(0, 1);
    const float x = pos(rng), y = pos(rng), z = pos(rng);
    // Sizes spread over several orders of magnitude, so chains and splits both occur.
    const float s = std::pow(10.0f, size(rng) * 4 - 2);
    // x and z share the side s, from 0.01 to 100, while y gets a random fraction of it, so flat
    // boxes occur as well as cubes.
    return {x, x + s, y, y + s * size(rng), z, z + s};
}

TEST(Octree, InsertDeleteUpdateKeepInvariantsWithoutAllocating)
{
    std::mt19937 rng(7);
    Octree tree(1000.0f);
    std::vector<Item> items(600);
    for (Item& it : items) {
        // One internal node per item is supplied before counting starts, enough for any shape the
        // tree can take, so inserting needs no memory of its own.
        tree.addInternalNode(&it.spare);
        it.node.box = randomBox(rng, 900);
    }
    std::vector<bool> in(items.size(), false);
    const long before = g_nAllocations.load();
    for (int step = 0; step < 6000; ++step) {
        const size_t k = rng() % items.size();
        // The operations are drawn without regard to membership: items already in the tree are
        // inserted again and absent ones deleted, and both must leave the tree sound.
        switch (rng() % 3) {
        case 0:
            tree.insertItem(&items[k].node);
            in[k] = true;
            break;
        case 1:
            tree.deleteItem(&items[k].node);
            in[k] = false;
            break;
        default:
            // One update in four throws the box anywhere; the others shift it by 0.01 along x, a
            // small move that may leave it where it is in the tree. The box changes while the item
            // may still be linked, and updateItem then puts the links right.
            items[k].node.box = (rng() % 4 == 0) ? randomBox(rng, 900) : [&] {
                ZVON_AABB b = items[k].node.box;
                b.xMin += 0.01f;
                b.xMax += 0.01f;
                return b;
            }();
            tree.updateItem(&items[k].node);
            // Updating an item that is not in the tree inserts it, so it is expected there
            // afterwards.
            in[k] = true;
            break;
        }
        if (step % 500 == 0 || step == 5999) {
            const long now = g_nAllocations.load();
            TreeCheck check;
            check.run(tree);
            size_t expected = 0;
            for (size_t i = 0; i < items.size(); ++i) {
                if (in[i]) {
                    ++expected;
                    EXPECT_EQ(check.items.count(&items[i].node), 1u);
                }
            }
            // Together with the single count of each expected item, the equal total shows that no
            // deleted item is still reachable.
            EXPECT_EQ(check.items.size(), expected);
            g_nAllocations = now;  // the check's own set does not count
        }
    }
    EXPECT_EQ(g_nAllocations.load(), before);
}

TEST(Octree, HelpersAndEmptyTree)
{
    EXPECT_EQ(ZVON::HighestBit(0), 0u);
    // The answer is the highest bit as a mask, not its position, and 0 when no bit is set.
    EXPECT_EQ(ZVON::HighestBit(1), 1u);
    EXPECT_EQ(ZVON::HighestBit(0x00F0F000u), 0x00800000u);
    EXPECT_EQ(ZVON::HighestBit(0xFFFFFFFFu), 0x80000000u);
    Octree tree(1000.0f);
    // Filled with non-zero values so that the zeros read below must have been written by getAABB.
    ZVON_AABB box = {1, 2, 3, 4, 5, 6};
    tree.getAABB(&box);
    EXPECT_EQ(box.xMin, 0);
    EXPECT_EQ(box.zMax, 0);
    // The callback would answer false, so the true result comes from a walk that met no item.
    EXPECT_TRUE(tree.testLine([](OctreeNode*, void*) { return false; }, nullptr, vec(0, 0, 0), vec(1, 1, 1)));
    // The rows pick y, z and x. The 9s in the last column would show up as 11 instead of 2 if the
    // translation were applied.
    const float m[3][4] = {{0, 1, 0, 9}, {0, 0, 1, 9}, {1, 0, 0, 9}};
    ZVON_VECTOR v = vec(1, 2, 3);
    // Input and output are the same vector. Writing x before z is computed would make z = 2, the
    // new x, instead of 1.
    ZVON::matrixMult(m, &v, &v);
    EXPECT_EQ(v.x, 2);
    EXPECT_EQ(v.y, 3);
    EXPECT_EQ(v.z, 1);
}

} // namespace
