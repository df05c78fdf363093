// The frame loop allocates nothing: updates, draws, touches and transitions run on what the
// forms already hold. Counted by replacing the global allocation functions of this test binary.
#include "StandIn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// The replacements below pair malloc with free on purpose; the compiler sees only the
// default operator new at the inlined call sites and would warn of a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<bool> g_bCounting{false};
std::atomic<long> g_nAllocations{0};
} // namespace

void* operator new(std::size_t nSize)
{
    if (g_bCounting.load(std::memory_order_relaxed))
        g_nAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(nSize == 0 ? 1 : nSize))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

class QuietObject : public BXObject {
public:
    explicit QuietObject(BXForm* pForm) : BXObject(pForm) {}
    void onDraw(BXGraphics*, int, int, int) override { m_nDraws++; }
    bool onUpdate(int) override
    {
        m_nUpdates++;
        return true;
    }
    int onMouseDown(int, int, bool) override { return -1; }
    int m_nDraws = 0;
    int m_nUpdates = 0;
};

TEST(BXAppAllocationTest, FramesAllocateNothing)
{
    standin::Fixture fixture;
    auto* pA = new BXForm(BXRect(0, 0, 480, 320), 3);
    auto* pB = new BXForm(BXRect(0, 0, 480, 320), 3);
    auto* pDialog = new BXDialog(BXRect(90, 60, 300, 200));
    for (int i = 0; i < 50; i++) {
        new QuietObject(pA);
        new QuietObject(pB);
    }
    auto* pProbe = new QuietObject(pA);
    fixture.m_pApp->add(pA);
    fixture.m_pApp->add(pB);
    fixture.m_pApp->add(pDialog);
    fixture.m_pApp->onInit();
    fixture.m_pApp->setUpdateTimeMS(33);
    // Everything loaded once before counting: later showings only swap.
    pB->loadResources();
    pDialog->loadResources();

    const int touches[4] = {1, 2, 3, 4};
    g_nAllocations = 0;
    g_bCounting = true;
    for (int nFrame = 0; nFrame < 3000; nFrame++) {
        fixture.m_pApp->onUpdate(nFrame % 7 == 0 ? 100 : 33);
        fixture.m_pApp->onMouseDown(10, 10);
        fixture.m_pApp->onMouseDrag(touches, 1);
        fixture.m_pApp->onMouseUp(10, 10);
        fixture.m_pApp->onDraw();
        if (nFrame % 400 == 100)
            fixture.m_pApp->show(fixture.m_pApp->getCurrentForm() == pA ? pB : pA, BXApp::TRANSITION_SLIDE_UP);
        if (nFrame % 500 == 250)
            fixture.m_pApp->showDialog(pDialog);
        if (nFrame % 500 == 300)
            pDialog->close();
    }
    g_bCounting = false;
    EXPECT_EQ(g_nAllocations.load(), 0);
    EXPECT_GT(pProbe->m_nUpdates, 100);
    EXPECT_GT(pProbe->m_nDraws, 100);
}

} // namespace
