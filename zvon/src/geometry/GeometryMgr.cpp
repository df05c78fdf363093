// The system's geometry manager and the public Geometry handle's calls.
#include "geometry/GeometryMgr.h"

#include "MemoryCount.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace ZVON {

// Owns the geometries and the main tree that indexes them by world box, and answers how much a
// segment is occluded. Changes arrive through queueFlush; lineTestAll first runs flushAll so that
// boxes and trees are current, then walks the main tree, whose callback hands each geometry it
// reaches to that geometry's own lineTest. Making the main tree also fixes the world size, and
// releasing a geometry rebuilds the tree from the entries that remain.
GeometryMgr::~GeometryMgr()
{
    m_aFlushList.clear();
    m_aGeometries.clear();
}

ZVON_RESULT GeometryMgr::createGeometry(int maxPolygons, int maxVertices, GeometryI** out)
{
    if (!out || maxPolygons <= 0 || maxVertices < 3) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // Nothing here may throw out of the call: a refused allocation answers ZVON_ERR_MEMORY.
    try {
        if (!m_pMainTree) {
            m_pMainTree = std::make_unique<Octree>(m_fWorldSize);
        }
        auto geometry = std::make_unique<GeometryI>(this);
        const ZVON_RESULT r = geometry->allocStores(maxPolygons, maxVertices);
        if (r != ZVON_OK) {
            return r;
        }
        // A geometry is listed at most once, so this room keeps queueFlush from allocating.
        // Reserving before push_back means a failure here leaves the geometry unadded.
        m_aFlushList.reserve(m_aGeometries.size() + 1);
        m_aGeometries.push_back(std::move(geometry));
    } catch (const std::bad_alloc&) {
        return ZVON_ERR_MEMORY;
    }
    *out = m_aGeometries.back().get();
    return ZVON_OK;
}

ZVON_RESULT GeometryMgr::getMemoryUsed(MemoryTracker* tracker)
{
    return countOnce(m_bCounted, tracker, [this](MemoryTracker* t) { return getMemoryUsedImpl(t); });
}

ZVON_RESULT GeometryMgr::getMemoryUsedImpl(MemoryTracker* tracker)
{
    // Tree nodes sit inside the polygon records and entries, which getMemoryBytes covers, so the
    // main tree adds only its own size.
    size_t bytes = sizeof(*this) + (m_pMainTree ? sizeof(Octree) : 0) +
                   m_aGeometries.capacity() * sizeof(m_aGeometries[0]) + m_aFlushList.capacity() * sizeof(GeometryI*);
    for (const auto& g : m_aGeometries) {
        bytes += g->getMemoryBytes();
    }
    trackerAdd(tracker, MemoryTracker::kGeometry, unsigned(std::min<size_t>(bytes, 0xFFFFFFFFu)));
    return ZVON_OK;
}

// Compares addresses without reading through the pointer, so a released handle can be asked about.
bool GeometryMgr::owns(const Geometry* geometry) const
{
    return geometry && std::any_of(m_aGeometries.begin(), m_aGeometries.end(),
                                   [&](const auto& g) { return g.get() == geometry; });
}

ZVON_RESULT GeometryMgr::releaseGeometry(GeometryI* geometry)
{
    auto it = std::find_if(m_aGeometries.begin(), m_aGeometries.end(),
                           [&](const auto& g) { return g.get() == geometry; });
    if (it == m_aGeometries.end()) {
        return ZVON_ERR_INVALID_HANDLE;
    }
    m_pMainTree->deleteItem(&geometry->getEntry().item);
    m_aFlushList.erase(std::remove(m_aFlushList.begin(), m_aFlushList.end(), geometry), m_aFlushList.end());
    // The entry's spare node may serve the main tree as an internal node: take one back so the
    // tree keeps no more internal nodes than items. Rebuilding the main tree from the remaining
    // entries is the simple sound way to hand the released node back.
    std::unique_ptr<GeometryI> owned = std::move(*it);
    m_aGeometries.erase(it);
    *m_pMainTree = Octree(m_fWorldSize);
    // The new tree holds no nodes, so each entry is reset to look never inserted and never lent;
    // the next flush then lends the spare and inserts the item again. The polygon trees stay as
    // they are.
    for (auto& g : m_aGeometries) {
        GeometryI::Entry& e = g->getEntry();
        e.item.nodeFlags = 0;
        e.spare.nodeFlags = 0;
        e.item.parent = e.item.high = e.item.low = e.item.next = nullptr;
        e.spare.parent = e.spare.high = e.spare.low = e.spare.next = nullptr;
        queueFlush(g.get());
    }
    m_bGeometryMoved = true;
    return ZVON_OK;
}

void GeometryMgr::queueFlush(GeometryI* geometry)
{
    // Set even when the geometry is already listed, so a change after clearGeometryMoved is still
    // noticed.
    m_bGeometryMoved = true;
    if (geometry->m_bWaitingFlush) {
        return;
    }
    geometry->m_bWaitingFlush = true;
    m_aFlushList.push_back(geometry);
}

void GeometryMgr::flushAll()
{
    // Take the list first: flushing never queues, but keep the order of events simple.
    for (size_t i = 0; i < m_aFlushList.size(); ++i) {
        GeometryI* g = m_aFlushList[i];
        g->m_bWaitingFlush = false;
        g->flush();
    }
    m_aFlushList.clear();
}

ZVON_RESULT GeometryMgr::setWorldSize(float worldSize)
{
    // The negated comparison also catches NaN.
    if (!(worldSize > 0.0f) || !std::isfinite(worldSize)) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // Existing trees keep the scale they were built with, so the size may not change under them.
    if (m_pMainTree) {
        return ZVON_ERR_UNSUPPORTED;
    }
    m_fWorldSize = worldSize;
    return ZVON_OK;
}

bool GeometryMgr::mainOctreeLineTestCallback(OctreeNode* node, void* userData)
{
    auto* data = static_cast<GeometryI::LineTestData*>(userData);
    GeometryI* g = reinterpret_cast<GeometryI::Entry*>(node)->geometry;
    data->geometry = g;
    return g->lineTest(data);
}

ZVON_RESULT GeometryMgr::lineTestAll(const ZVON_VECTOR* start, const ZVON_VECTOR* end, float* directOcclusion,
                                     float* reverbOcclusion)
{
    flushAll();
    // The two 1.0f values are transmissions, multiplied down by each hit unless m_bUseClosest is
    // set: two polygons of occlusion 0.5 leave 0.25, returned as occlusion 0.75.
    GeometryI::LineTestData data = {*start, *end, 1.0f, 1.0f, nullptr, m_bUseClosest};
    if (m_pMainTree) {
        m_pMainTree->testLine(&GeometryMgr::mainOctreeLineTestCallback, &data, *start, *end);
    }
    *directOcclusion = 1.0f - data.direct;
    *reverbOcclusion = 1.0f - data.reverb;
    return ZVON_OK;
}

} // namespace ZVON
