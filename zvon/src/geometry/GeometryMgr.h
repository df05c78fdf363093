// The system's geometry: the main tree of geometry objects, their pending changes, and the one
// question the engine asks of them, how much of a segment's direct and reverb paths gets through.
#pragma once

#include "geometry/GeometryI.h"
#include "geometry/Octree.h"

#include <memory>
#include <vector>

namespace ZVON {

class MemoryTracker;

class GeometryMgr {
public:
    GeometryMgr() = default;
    ~GeometryMgr();
    GeometryMgr(const GeometryMgr&) = delete;
    GeometryMgr& operator=(const GeometryMgr&) = delete;

    // The first geometry makes the main tree.
    ZVON_RESULT createGeometry(int maxPolygons, int maxVertices, GeometryI** out);
    ZVON_RESULT releaseGeometry(GeometryI* geometry);
    bool owns(const Geometry* geometry) const;

    // Occlusion factors 0..1 (0 unobstructed) of the segment; always ZVON_OK.
    ZVON_RESULT lineTestAll(const ZVON_VECTOR* start, const ZVON_VECTOR* end, float* directOcclusion,
                            float* reverbOcclusion);
    void flushAll();
    void queueFlush(GeometryI* geometry);

    // World units from the origin the trees quantise without clamping; only before the first
    // geometry exists (ZVON_ERR_INVALID_PARAM for values <= 0, ZVON_ERR_UNSUPPORTED afterwards).
    ZVON_RESULT setWorldSize(float worldSize);
    float getWorldSize() const { return m_fWorldSize; }
    Octree* getMainTree() { return m_pMainTree.get(); }

    void setUseClosest(bool useClosest) { m_bUseClosest = useClosest; }
    bool getGeometryMoved() const { return m_bGeometryMoved; }
    void clearGeometryMoved() { m_bGeometryMoved = false; }

    static bool mainOctreeLineTestCallback(OctreeNode* node, void* userData);

    // Memory accounting under the geometry category: the manager, its main tree and every
    // geometry, counted once per tracking pass (a pass without a tracker clears the mark).
    ZVON_RESULT getMemoryUsed(MemoryTracker* tracker);
    ZVON_RESULT getMemoryUsedImpl(MemoryTracker* tracker);

private:
    bool m_bCounted = false;        // counted by the running tracking pass
    bool m_bGeometryMoved = true;   // a geometry changed since the system's last update
    bool m_bUseClosest = false;     // keep the single strongest polygon instead of multiplying
    std::unique_ptr<Octree> m_pMainTree;             // made with the first geometry
    std::vector<std::unique_ptr<GeometryI>> m_aGeometries;  // owned
    std::vector<GeometryI*> m_aFlushList;            // borrowed; reserved so queueing rarely allocates
    float m_fWorldSize = 1000.0f;
};

} // namespace ZVON
