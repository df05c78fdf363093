// Line tests per second through the occlusion trees beside a brute-force test of every polygon
// on the same segments; the counter "ratio" is tree speed over brute-force speed.
#include "zvon.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace {

struct Tri {
    ZVON_VECTOR v[3];
};

ZVON_VECTOR sub(ZVON_VECTOR a, ZVON_VECTOR b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
ZVON_VECTOR cross(ZVON_VECTOR a, ZVON_VECTOR b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float dot(ZVON_VECTOR a, ZVON_VECTOR b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Direct transmission of a segment through every triangle (double-sided, occlusion 0.3 each).
float bruteForce(const std::vector<Tri>& tris, ZVON_VECTOR a, ZVON_VECTOR b)
{
    // Starts at full transmission and is multiplied down by each triangle hit, so the order of the
    // triangles does not matter beyond rounding.
    float direct = 1;
    for (const Tri& t : tris) {
        // The normal is left unnormalised. Below, only the signs of the distances and their ratio
        // are used, and its length cancels out of both.
        const ZVON_VECTOR n = cross(sub(t.v[1], t.v[0]), sub(t.v[2], t.v[0]));
        const float d = dot(n, t.v[0]);
        const float s = dot(n, a) - d;
        const float e = dot(n, b) - d;
        // Skips triangles whose plane has both ends on one side, an end lying on the plane
        // included. What passes has s and e of strictly opposite sign, so s - e below cannot be
        // zero.
        if ((s >= 0 && e >= 0) || (s <= 0 && e <= 0)) {
            continue;
        }
        // The fraction of the way from a to b at which the plane is crossed: s = 3 and e = -1 give
        // 0.75.
        const float k = s / (s - e);
        const ZVON_VECTOR p = {a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k, a.z + (b.z - a.z) * k};
        bool inside = true;
        for (int i = 0; i < 3 && inside; ++i) {
            // Edge cross normal points out of the triangle, so a positive dot product puts p
            // outside that edge. Since n comes from the same vertex order, either winding works,
            // and a point exactly on an edge counts as inside.
            inside = dot(cross(sub(t.v[(i + 1) % 3], t.v[i]), n), sub(p, t.v[i])) <= 0;
        }
        if (inside) {
            // 1 - 0.3 occlusion, matching the value given to addPolygon below; two triangles
            // crossed leave 0.49. Change both together.
            direct *= 0.7f;
        }
    }
    return direct;
}

void BM_LineTests(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    // The fixed seed makes the triangles and segments the same from run to run.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(-400, 400);
    std::uniform_real_distribution<float> off(-4, 4);
    ZVON::System* system = nullptr;
    ZVON_System_Create(&system);
    system->setOutput(ZVON_OUTPUTTYPE_NOSOUND_NRT);
    system->init(8, 0, nullptr);
    ZVON::Geometry* geometry = nullptr;
    system->createGeometry(count, count * 3, &geometry);
    std::vector<Tri> tris;
    for (int i = 0; i < count; ++i) {
        const ZVON_VECTOR c = {pos(rng), pos(rng), pos(rng)};
        Tri t;
        // Vertices lie within 4 units of the centre on each axis, in a space 800 units wide, so
        // the triangles are small and scattered.
        for (ZVON_VECTOR& v : t.v) {
            v = {c.x + off(rng), c.y + off(rng), c.z + off(rng)};
        }
        // The same vertices go to the engine and to the brute-force list, so both sides test
        // identical geometry.
        geometry->addPolygon(0.3f, 0.3f, true, 3, t.v, nullptr);
        tris.push_back(t);
    }
    std::vector<ZVON_VECTOR> ends;
    // Consecutive points pair up as the two ends of a segment, giving 256 segments per pass.
    for (int i = 0; i < 512; ++i) {
        ends.push_back({pos(rng), pos(rng), pos(rng)});
    }
    float direct = 0, reverb = 0;
    system->getGeometryOcclusion(&ends[0], &ends[1], &direct, &reverb);  // flushes the polygons

    double treeSeconds = 0, bruteSeconds = 0, sink = 0;
    long tests = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (size_t i = 0; i + 1 < ends.size(); i += 2) {
            system->getGeometryOcclusion(&ends[i], &ends[i + 1], &direct, &reverb);
            // Both methods add to sink, which is handed to DoNotOptimize at the end, so that the
            // brute-force work cannot be dropped as unused.
            sink += direct;
        }
        auto t1 = std::chrono::steady_clock::now();
        for (size_t i = 0; i + 1 < ends.size(); i += 2) {
            sink += bruteForce(tris, ends[i], ends[i + 1]);
        }
        auto t2 = std::chrono::steady_clock::now();
        treeSeconds += std::chrono::duration<double>(t1 - t0).count();
        bruteSeconds += std::chrono::duration<double>(t2 - t1).count();
        tests += static_cast<long>(ends.size() / 2);
    }
    benchmark::DoNotOptimize(sink);
    state.counters["tree_per_s"] = static_cast<double>(tests) / treeSeconds;
    state.counters["brute_per_s"] = static_cast<double>(tests) / bruteSeconds;
    // Both sides run the same number of tests, so the speed ratio is the inverse ratio of the
    // times: 2 s brute force against 0.1 s for the tree gives 20.
    state.counters["ratio"] = bruteSeconds / treeSeconds;
    system->release();
}

BENCHMARK(BM_LineTests)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
