// Benchmarks of the framework's per-update work: random draws, angle lookups, saved-record
// encoding and decoding, and one frame of the fixed-step loop over a busy form.
#include "BXApp.h"
#include "BXBuffer.h"
#include "BXForm.h"
#include "BXMath.h"
#include "BXObject.h"
#include "BXRandom.h"
#include "BXString.h"

#include <benchmark/benchmark.h>

namespace {

void BM_RandomGenerate(benchmark::State& state)
{
    BXRandom random;
    random.seed(1);
    int nSum = 0;
    for (auto _ : state)
        nSum += random.generate(0, 999);
    benchmark::DoNotOptimize(nSum);
}
BENCHMARK(BM_RandomGenerate);

void BM_CalcAngle(benchmark::State& state)
{
    BXMath math;
    math.init();
    int dx = -300, dy = 170, nSum = 0;
    for (auto _ : state) {
        nSum += math.calcAngle(dx, dy);
        dx = dx >= 300 ? -300 : dx + 7;
        dy = dy <= -200 ? 200 : dy - 3;
    }
    benchmark::DoNotOptimize(nSum);
}
BENCHMARK(BM_CalcAngle);

// A record of the size of a profile: a few hundred ints, rectangles and names.
void BM_BufferRecordRoundTrip(benchmark::State& state)
{
    BXString name("Sir Percival of the Marsh");
    for (auto _ : state) {
        BXBuffer writer;
        for (int i = 0; i < 300; i++) {
            int n = i * 7;
            writer.persist(n, false);
        }
        for (int i = 0; i < 20; i++) {
            BXRect rect(i, i, 10, 10);
            writer.persist(rect, false);
            writer.persist(name, false);
        }
        BXBuffer reader = BXBuffer::copyOf(writer.getData(), writer.getSize());
        int nSum = 0;
        for (int i = 0; i < 300; i++) {
            int n = 0;
            reader.persist(n, true);
            nSum += n;
        }
        BXString text;
        for (int i = 0; i < 20; i++) {
            BXRect rect;
            reader.persist(rect, true);
            reader.persist(text, true);
        }
        benchmark::DoNotOptimize(nSum);
    }
}
BENCHMARK(BM_BufferRecordRoundTrip);

class BusyObject : public BXObject {
public:
    explicit BusyObject(BXForm* pForm) : BXObject(pForm) {}
    void onDraw(BXGraphics*, int x, int, int) override { m_nPos += x; }
    bool onUpdate(int nElapsed) override
    {
        m_nPos += nElapsed;
        return true;
    }
    int m_nPos = 0;
};

// One frame: the loop's steps over a form of N objects, then its draw, without a renderer.
void BM_FrameLoop(benchmark::State& state)
{
    BXApp app;
    auto* pForm = new BXForm(BXRect(0, 0, 480, 320), 4);
    for (int i = 0; i < state.range(0); i++)
        new BusyObject(pForm);
    app.add(pForm);
    app.onInit();
    app.setUpdateTimeMS(33);
    for (auto _ : state) {
        app.onUpdate(33);
        app.onDraw();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameLoop)->Arg(50)->Arg(500);

} // namespace
