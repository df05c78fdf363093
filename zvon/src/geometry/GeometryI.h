// A geometry object: polygons in its own space and tree, placed in the world by position,
// rotation and scale. Changes wait on the manager's flush list until the next line test.
#pragma once

#include "geometry/Octree.h"
#include "zvon.h"

#include <cstddef>

namespace ZVON {

class GeometryMgr;

class GeometryI : public Geometry {
public:
    // Polygon word bits.
    static constexpr unsigned kDoubleSided = 0x10000;
    static constexpr unsigned kDegenerate = 0x20000;

    // One polygon record; item must stay the first field (the tree hands items back).
    struct Polygon {
        OctreeNode item;
        OctreeNode spare;              // lent to the geometry's tree as an internal node
        float d = 0.0f;                // plane: normal . p == d
        float normal[3] = {0, 0, 0};   // unit length, or 0 when degenerate
        float directOcclusion = 0.0f;  // 0..1
        float reverbOcclusion = 0.0f;  // 0..1
        unsigned word = 0;             // vertex count in bits 0-15, kDoubleSided, kDegenerate
        int firstVertex = 0;           // index into m_pVertices
        bool pending = false;          // waiting for flush
    };

    struct LineTestData {
        ZVON_VECTOR start;
        ZVON_VECTOR end;
        float direct;    // transmission of the direct path, 1 = unobstructed
        float reverb;    // transmission of the reverb path
        GeometryI* geometry;
        bool useClosest;
    };

    // The main tree's record of a geometry; item must stay the first field.
    struct Entry {
        OctreeNode item;
        OctreeNode spare;
        GeometryI* geometry = nullptr;
    };

    explicit GeometryI(GeometryMgr* manager);
    ~GeometryI();
    GeometryI(const GeometryI&) = delete;
    GeometryI& operator=(const GeometryI&) = delete;

    // Room for maxPolygons polygons and maxVertices vertices in all, from the engine's pool (made
    // once, right after construction). ZVON_ERR_MEMORY when the pool cannot give that much, as
    // for a size no allocation could hold.
    ZVON_RESULT allocStores(int maxPolygons, int maxVertices);

    ZVON_RESULT addPolygonImpl(float directOcclusion, float reverbOcclusion, bool doubleSided,
                               int numVertices, const ZVON_VECTOR* vertices, int* index);
    ZVON_RESULT setPolygonAttributesImpl(int index, float directOcclusion, float reverbOcclusion,
                                         bool doubleSided);
    ZVON_RESULT setActiveImpl(bool active);
    ZVON_RESULT setPositionImpl(const ZVON_VECTOR* position);
    ZVON_RESULT setRotationImpl(const ZVON_VECTOR* forward, const ZVON_VECTOR* up);
    ZVON_RESULT setScaleImpl(const ZVON_VECTOR* scale);
    ZVON_RESULT releaseImpl();

    void flush();
    void updateSpacialData();
    // False when the walk stopped early.
    bool lineTest(LineTestData* data);
    static bool octreeLineTestCallback(OctreeNode* node, void* userData);

    Entry& getEntry() { return m_oEntry; }
    const Octree& getTree() const { return m_oTree; }
    bool isActive() const { return m_bActive; }
    // Bytes the geometry holds: itself and its polygon and vertex stores.
    size_t getMemoryBytes() const
    {
        return sizeof(*this) + size_t(m_nMaxPolygons) * sizeof(Polygon) + size_t(m_nMaxVertices) * sizeof(ZVON_VECTOR);
    }
    bool m_bWaitingFlush = false;   // set while in the manager's flush list

private:
    void queue();
    void rebuildMatrices();

    GeometryMgr* m_pManager;        // borrowed; owns this object
    Polygon* m_pPolygons = nullptr;       // m_nMaxPolygons records, pool memory; owned
    ZVON_VECTOR* m_pVertices = nullptr;   // m_nMaxVertices vertices, pool memory; owned
    int m_nMaxPolygons = 0;               // fixed at creation
    int m_nMaxVertices = 0;
    int m_nNumPolygons = 0;
    int m_nNumVertices = 0;
    bool m_bPolygonsPending = false;
    ZVON_AABB m_oLocalBox = {0, 0, 0, 0, 0, 0};
    bool m_bActive = true;
    ZVON_VECTOR m_oPosition = {0, 0, 0};
    ZVON_VECTOR m_oForward = {0, 0, 1};
    ZVON_VECTOR m_oUp = {0, 1, 0};
    ZVON_VECTOR m_oScale = {1, 1, 1};
    float m_aLocalToWorld[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};  // rotation x scale
    float m_aWorldToLocal[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    Entry m_oEntry;
    Octree m_oTree;
};

} // namespace ZVON
