// Geometry objects: polygon records, their flush into the geometry's tree, placement in the world,
// and the per-polygon crossing test.
#include "geometry/GeometryI.h"

#include "VectorMath.h"
#include "geometry/GeometryMgr.h"
#include "MemPool.h"
#include "SystemI.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace ZVON {

namespace {
// Keeps polygons in local space and works out how much of a segment they block. Setters validate,
// store and queue the geometry on the manager; flush later turns pending polygons into planes and
// tree items and refits the geometry's box in the main tree. A line test comes from the manager's
// walk, moves the segment into local space, and the polygon callback folds each hit into the
// shared LineTestData. allocStores has to succeed before a polygon can be added. The public handle
// calls check ownership and forward here.
ZVON_VECTOR sub(const ZVON_VECTOR& a, const ZVON_VECTOR& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
bool finiteVector(const ZVON_VECTOR& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool unitRange(float v) { return v >= 0.0f && v <= 1.0f; }
} // namespace

GeometryI::GeometryI(GeometryMgr* manager) : m_pManager(manager), m_oTree(manager->getWorldSize())
{
    m_oEntry.geometry = this;
}

GeometryI::~GeometryI()
{
    if (m_pPolygons) {
        std::destroy_n(m_pPolygons, m_nMaxPolygons);
    }
    ZVON_Memory_Free(m_pPolygons);
    ZVON_Memory_Free(m_pVertices);
}

// Polygon records are constructed only once both blocks exist, so a half-failed call leaves
// m_pPolygons null and the destructor has no records to destroy. A vertex block already obtained
// stays in m_pVertices for the destructor to free.
ZVON_RESULT GeometryI::allocStores(int maxPolygons, int maxVertices)
{
    const size_t polygonBytes = size_t(maxPolygons) * sizeof(Polygon);
    const size_t vertexBytes = size_t(maxVertices) * sizeof(ZVON_VECTOR);
    if (maxPolygons <= 0 || maxVertices <= 0 || polygonBytes > size_t(INT_MAX) || vertexBytes > size_t(INT_MAX)) {
        return ZVON_ERR_MEMORY;
    }
    void* polygons = ZVON_Memory_Alloc(int(polygonBytes));
    m_pVertices = static_cast<ZVON_VECTOR*>(ZVON_Memory_Calloc(int(vertexBytes)));
    if (!polygons || !m_pVertices) {
        ZVON_Memory_Free(polygons);
        return ZVON_ERR_MEMORY;
    }
    m_pPolygons = static_cast<Polygon*>(polygons);
    std::uninitialized_value_construct_n(m_pPolygons, maxPolygons);
    m_nMaxPolygons = maxPolygons;
    m_nMaxVertices = maxVertices;
    return ZVON_OK;
}

void GeometryI::queue()
{
    m_pManager->queueFlush(this);
}

ZVON_RESULT GeometryI::addPolygonImpl(float directOcclusion, float reverbOcclusion, bool doubleSided,
                                      int numVertices, const ZVON_VECTOR* vertices, int* index)
{
    // The count has to fit bits 0-15 of the polygon word, hence the 0xFFFF limit. unitRange also
    // turns away NaN, as its comparisons are then false.
    if (!vertices || numVertices < 3 || numVertices > 0xFFFF || !unitRange(directOcclusion) ||
        !unitRange(reverbOcclusion)) {
        return ZVON_ERR_INVALID_PARAM;
    }
    for (int i = 0; i < numVertices; ++i) {
        if (!finiteVector(vertices[i])) {
            return ZVON_ERR_INVALID_PARAM;
        }
    }
    if (m_nNumPolygons >= m_nMaxPolygons || numVertices > m_nMaxVertices - m_nNumVertices) {
        return ZVON_ERR_MEMORY;
    }
    Polygon& p = m_pPolygons[m_nNumPolygons];
    p.directOcclusion = directOcclusion;
    p.reverbOcclusion = reverbOcclusion;
    p.word = static_cast<unsigned>(numVertices) | (doubleSided ? kDoubleSided : 0u);
    p.firstVertex = m_nNumVertices;
    std::copy(vertices, vertices + numVertices, m_pVertices + m_nNumVertices);
    m_nNumVertices += numVertices;
    p.pending = true;
    m_bPolygonsPending = true;
    if (index) {
        *index = m_nNumPolygons;
    }
    ++m_nNumPolygons;
    queue();
    return ZVON_OK;
}

// Neither the plane nor the box depends on these values, so the polygon is not marked pending and
// its tree item stays put; the callback reads the record directly. Queueing still raises the
// manager's moved flag.
ZVON_RESULT GeometryI::setPolygonAttributesImpl(int index, float directOcclusion, float reverbOcclusion,
                                                bool doubleSided)
{
    if (index < 0 || index >= m_nNumPolygons || !unitRange(directOcclusion) || !unitRange(reverbOcclusion)) {
        return ZVON_ERR_INVALID_PARAM;
    }
    Polygon& p = m_pPolygons[index];
    p.directOcclusion = directOcclusion;
    p.reverbOcclusion = reverbOcclusion;
    p.word = (p.word & ~kDoubleSided) | (doubleSided ? kDoubleSided : 0u);
    queue();
    return ZVON_OK;
}

ZVON_RESULT GeometryI::setActiveImpl(bool active)
{
    m_bActive = active;
    queue();
    return ZVON_OK;
}

// Position is kept out of the matrices: lineTest subtracts it and updateSpacialData adds it, so no
// rebuild is needed.
ZVON_RESULT GeometryI::setPositionImpl(const ZVON_VECTOR* position)
{
    if (!position || !finiteVector(*position)) {
        return ZVON_ERR_INVALID_PARAM;
    }
    m_oPosition = *position;
    queue();
    return ZVON_OK;
}

ZVON_RESULT GeometryI::setRotationImpl(const ZVON_VECTOR* forward, const ZVON_VECTOR* up)
{
    if (!forward || !up || !finiteVector(*forward) || !finiteVector(*up)) {
        return ZVON_ERR_INVALID_PARAM;
    }
    const ZVON_VECTOR side = cross(*up, *forward);
    if (dot(*forward, *forward) < 1e-12f || dot(side, side) < 1e-12f) {
        return ZVON_ERR_INVALID_PARAM;  // zero or parallel vectors give no orientation
    }
    m_oForward = *forward;
    m_oUp = *up;
    rebuildMatrices();
    queue();
    return ZVON_OK;
}

ZVON_RESULT GeometryI::setScaleImpl(const ZVON_VECTOR* scale)
{
    if (!scale || !finiteVector(*scale) || scale->x == 0.0f || scale->y == 0.0f || scale->z == 0.0f) {
        return ZVON_ERR_INVALID_PARAM;
    }
    m_oScale = *scale;
    rebuildMatrices();
    queue();
    return ZVON_OK;
}

// Local x = up x forward, local y = up, local z = forward, all made orthonormal; local-to-world
// is that rotation times the scale, world-to-local its inverse.
void GeometryI::rebuildMatrices()
{
    auto normalise = [](ZVON_VECTOR v) {
        const float len = std::sqrt(dot(v, v));
        return ZVON_VECTOR{v.x / len, v.y / len, v.z / len};
    };
    const ZVON_VECTOR f = normalise(m_oForward);
    const ZVON_VECTOR r = normalise(cross(m_oUp, f));
    const ZVON_VECTOR u = cross(f, r);
    const ZVON_VECTOR axes[3] = {r, u, f};
    const float scale[3] = {m_oScale.x, m_oScale.y, m_oScale.z};
    for (int col = 0; col < 3; ++col) {
        const float c[3] = {axes[col].x, axes[col].y, axes[col].z};
        for (int row = 0; row < 3; ++row) {
            // The inverse is the transposed rotation with each row divided by its scale: an axis
            // scaled by 2 fills a column here with 2c and the matching row below with c / 2.
            m_aLocalToWorld[row][col] = c[row] * scale[col];
            m_aWorldToLocal[col][row] = c[row] / scale[col];
        }
    }
}

// Polygon work runs only when something is pending, but the box refit runs each time, because a
// move, a rotation or an activity change needs just that.
void GeometryI::flush()
{
    if (m_bPolygonsPending) {
        for (int n = 0; n < m_nNumPolygons; ++n) {
            Polygon& p = m_pPolygons[n];
            if (!p.pending) {
                continue;
            }
            p.pending = false;
            const int count = static_cast<int>(p.word & 0xFFFF);
            const ZVON_VECTOR* v = m_pVertices + p.firstVertex;
            double nx = 0, ny = 0, nz = 0;
            // Sums the cross products of the triangle fan around v[0], so collinear leading
            // vertices do not spoil the normal. For the square (0,0,0), (1,0,0), (1,1,0), (0,1,0)
            // both triangles add (0,0,1); the sum (0,0,2) becomes the normal (0,0,1).
            for (int i = 0; i + 2 < count; ++i) {
                const ZVON_VECTOR a = sub(v[i + 1], v[0]);
                const ZVON_VECTOR b = sub(v[i + 2], v[0]);
                nx += static_cast<double>(a.y) * b.z - static_cast<double>(a.z) * b.y;
                ny += static_cast<double>(a.z) * b.x - static_cast<double>(a.x) * b.z;
                nz += static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x;
            }
            const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
            if (len == 0.0) {
                p.word |= kDegenerate;
                p.normal[0] = p.normal[1] = p.normal[2] = 0.0f;
            } else {
                p.word &= ~kDegenerate;
                p.normal[0] = static_cast<float>(nx / len);
                p.normal[1] = static_cast<float>(ny / len);
                p.normal[2] = static_cast<float>(nz / len);
            }
            p.d = p.normal[0] * v[0].x + p.normal[1] * v[0].y + p.normal[2] * v[0].z;
            // The spare is lent before the insertion, which may need an internal node for a split.
            // Degenerate polygons lend theirs too, though their item is not inserted.
            m_oTree.addInternalNode(&p.spare);
            ZVON_AABB box = {v[0].x, v[0].x, v[0].y, v[0].y, v[0].z, v[0].z};
            for (int i = 1; i < count; ++i) {
                const ZVON_AABB point = {v[i].x, v[i].x, v[i].y, v[i].y, v[i].z, v[i].z};
                aabbAdd(box, point, &box);
            }
            // A wall lying in an axis plane has a box with no thickness. Padding by 1% of the
            // longest side makes the box of a 10 x 10 wall 0.2 thick, which leaves room for
            // rounding when the walk clips to it.
            const float widen =
                0.01f * std::max({box.xMax - box.xMin, box.yMax - box.yMin, box.zMax - box.zMin});
            box = {box.xMin - widen, box.xMax + widen, box.yMin - widen,
                   box.yMax + widen, box.zMin - widen, box.zMax + widen};
            p.item.box = box;
            if (!(p.word & kDegenerate)) {
                m_oTree.insertItem(&p.item);
            }
        }
        m_bPolygonsPending = false;
    }
    m_oTree.getAABB(&m_oLocalBox);
    updateSpacialData();
}

// Fits a world box around the transformed local box: each half extent is the sum of the absolute
// matrix entries times the local halves. With no rotation and a scale of 2, halves (1, 2, 3)
// become (2, 4, 6). The box is written before updateItem, which quantises from it.
void GeometryI::updateSpacialData()
{
    const ZVON_AABB& b = m_oLocalBox;
    const ZVON_VECTOR localCentre = {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2, (b.zMin + b.zMax) / 2};
    const float half[3] = {(b.xMax - b.xMin) / 2, (b.yMax - b.yMin) / 2, (b.zMax - b.zMin) / 2};
    ZVON_VECTOR c;
    matrixMult(m_aLocalToWorld, &localCentre, &c);
    c = {c.x + m_oPosition.x, c.y + m_oPosition.y, c.z + m_oPosition.z};
    float h[3];
    for (int i = 0; i < 3; ++i) {
        h[i] = std::fabs(m_aLocalToWorld[i][0]) * half[0] + std::fabs(m_aLocalToWorld[i][1]) * half[1] +
               std::fabs(m_aLocalToWorld[i][2]) * half[2];
    }
    m_oEntry.item.box = {c.x - h[0], c.x + h[0], c.y - h[1], c.y + h[1], c.z - h[2], c.z + h[2]};
    Octree* main = m_pManager->getMainTree();
    main->addInternalNode(&m_oEntry.spare);
    // An inactive geometry, or one whose tree is empty, is taken out so the main walk does not
    // reach it.
    if (m_bActive && m_oTree.getRoot()) {
        main->updateItem(&m_oEntry.item);
    } else {
        main->deleteItem(&m_oEntry.item);
    }
}

// data is shared by the whole main-tree walk, so the world segment is put back for the next
// geometry, while the transmissions carry on accumulating. The caller sets data->geometry first,
// because the polygon callback finds its vertices through it.
bool GeometryI::lineTest(LineTestData* data)
{
    const ZVON_VECTOR worldStart = data->start;
    const ZVON_VECTOR worldEnd = data->end;
    const ZVON_VECTOR s = sub(worldStart, m_oPosition);
    const ZVON_VECTOR e = sub(worldEnd, m_oPosition);
    matrixMult(m_aWorldToLocal, &s, &data->start);
    matrixMult(m_aWorldToLocal, &e, &data->end);
    const bool ran = m_oTree.testLine(&GeometryI::octreeLineTestCallback, data, data->start, data->end);
    data->geometry = nullptr;
    data->start = worldStart;
    data->end = worldEnd;
    return ran;
}

bool GeometryI::octreeLineTestCallback(OctreeNode* node, void* userData)
{
    auto* data = static_cast<LineTestData*>(userData);
    const Polygon& p = *reinterpret_cast<const Polygon*>(node);
    const ZVON_VECTOR n = {p.normal[0], p.normal[1], p.normal[2]};
    const float s = dot(n, data->start) - p.d;
    const float e = dot(n, data->end) - p.d;
    // s and e are signed distances from the plane. An end that only touches the plane is no
    // crossing, which also keeps s - e below from being zero.
    if ((s >= 0.0f && e >= 0.0f) || (s <= 0.0f && e <= 0.0f)) {
        return true;
    }
    // A one-sided polygon blocks a segment that starts behind it and leaves along the normal; one
    // coming from the normal's side passes.
    if (s > 0.0f && !(p.word & kDoubleSided)) {
        return true;
    }
    // With s = -1 and e = 3, t = -1 / -4 = 0.25, a quarter of the way along.
    const float t = s / (s - e);
    const ZVON_VECTOR at = {data->start.x + (data->end.x - data->start.x) * t,
                            data->start.y + (data->end.y - data->start.y) * t,
                            data->start.z + (data->end.z - data->start.z) * t};
    const GeometryI* g = data->geometry;
    const int count = static_cast<int>(p.word & 0xFFFF);
    const ZVON_VECTOR* v = g->m_pVertices + p.firstVertex;
    for (int i = 0; i < count; ++i) {
        const ZVON_VECTOR edge = sub(v[(i + 1) % count], v[i]);
        // edge x n points out of the polygon because the normal follows the vertex order, so a
        // positive dot puts the point beyond this edge. Points on an edge count as hits. Checking
        // edge by edge this way describes a convex outline.
        if (dot(cross(edge, n), sub(at, v[i])) > 0.0f) {
            return true;
        }
    }
    const float direct = 1.0f - p.directOcclusion;
    const float reverb = 1.0f - p.reverbOcclusion;
    if (data->useClosest) {
        if (direct < data->direct || (direct == data->direct && data->reverb > reverb)) {
            data->direct = direct;
            data->reverb = reverb;
        }
    } else {
        data->direct *= direct;
        data->reverb *= reverb;
    }
    // False ends the main walk as well as this one. Two polygons of occlusion 0.8 multiply to 0.2
    // x 0.2 = 0.04 on each path, under the limit, so later polygons are not visited.
    return !(data->direct < 0.05f && data->reverb < 0.05f);
}

} // namespace ZVON

namespace ZVON {

// The public handle's calls. A handle no live system's manager holds (null, released, or gone
// with its system) answers ZVON_ERR_INVALID_HANDLE and is never read.
namespace {
template <class F>
ZVON_RESULT withGeometry(Geometry* handle, F f)
{
    // owns compares addresses only, so the downcast and the first read through the handle wait
    // until a manager has claimed it.
    if (!SystemI::anySystem([&](SystemI& system) { return system.getGeometryMgr().owns(handle); })) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    return f(*static_cast<GeometryI*>(handle));
}
} // namespace

ZVON_RESULT Geometry::release()
{
    return withGeometry(this, [](GeometryI& g) { return g.releaseImpl(); });
}

ZVON_RESULT Geometry::addPolygon(float directOcclusion, float reverbOcclusion, bool doubleSided, int numVertices,
                                 const ZVON_VECTOR* vertices, int* index)
{
    return withGeometry(this, [&](GeometryI& g) {
        return g.addPolygonImpl(directOcclusion, reverbOcclusion, doubleSided, numVertices, vertices, index);
    });
}

ZVON_RESULT Geometry::setPolygonAttributes(int index, float directOcclusion, float reverbOcclusion, bool doubleSided)
{
    return withGeometry(this, [&](GeometryI& g) {
        return g.setPolygonAttributesImpl(index, directOcclusion, reverbOcclusion, doubleSided);
    });
}

ZVON_RESULT Geometry::setActive(bool active)
{
    return withGeometry(this, [&](GeometryI& g) { return g.setActiveImpl(active); });
}

ZVON_RESULT Geometry::setPosition(const ZVON_VECTOR* position)
{
    return withGeometry(this, [&](GeometryI& g) { return g.setPositionImpl(position); });
}

ZVON_RESULT Geometry::setRotation(const ZVON_VECTOR* forward, const ZVON_VECTOR* up)
{
    return withGeometry(this, [&](GeometryI& g) { return g.setRotationImpl(forward, up); });
}

ZVON_RESULT Geometry::setScale(const ZVON_VECTOR* scale)
{
    return withGeometry(this, [&](GeometryI& g) { return g.setScaleImpl(scale); });
}

// The object is destroyed before this returns, so callers may use only the result afterwards.
ZVON_RESULT GeometryI::releaseImpl()
{
    return m_pManager->releaseGeometry(this);
}

} // namespace ZVON
