// The tutorial's arrow as the generated bundle draws it, turned by the tutorial on the headless
// screen: inside the view and at the view's edges its tip lies towards the target. The arrow is
// found as the lit pixels over a black screen; its tip is the end of its long axis where the shape
// narrows to a point (the other end is the shaft's flat end). Inside the view the arrow stands a
// little above and left of the target, pointing down at it; at an edge it points from the edge
// towards the target. Either way the tip's direction from the arrow's centre is within 45 degrees
// of the target's (a quarter turn off, as a picture drawn pointing down gives, is 90).
#include "DrawTestSupport.h"
#include "HudTestSupport.h"

#include "BXApp.h"
#include "SharedImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace battletest;

namespace {

constexpr double kPi = 3.14159265358979;

struct Arrow {
    bool bFound = false;
    double cx = 0, cy = 0;   // the centroid
    double tipX = 0, tipY = 0; // the tip end of the long axis
};

// The turn at a view's edge comes from the application's angle tables: a system object of the
// test's own stands as the one system object while the arrows are drawn, holding an application
// whose tables are filled.
class AngleSystem : public FakeSystem {
public:
    AngleSystem()
    {
        m_pApp = std::make_unique<BXApp>();
        m_pApp->onInit();
    }
};

class TutorialArrowPicture : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        m_pGui = std::make_unique<GLImage>(SharedImages::FILES[SharedImages::IMAGE_INGAME_GUI], 0, 0, BXImage::PF_AUTO);
        ASSERT_TRUE(m_pGui->load()) << "the generated bundle's battle interface";
        m_pBattleSystem = BXSystem::m_pInstance;
        m_pAngles = std::make_unique<AngleSystem>();
        b.app.m_pGui = m_pGui.get();
        b.form.m_pGuiImage = m_pGui.get();
        b.form.enableTutorial();
        b.start();
    }
    void TearDown() override
    {
        m_pAngles.reset();
        BXSystem::m_pInstance = m_pBattleSystem;
        DrawTest::TearDown();
    }
    // Draws the arrow for the view and finds it on the screen.
    Arrow draw(const BXRect& view)
    {
        b.form.m_ViewRect = view;
        m_pGraphics->clearScreen(0, 0, 0);
        m_pGraphics->setViewRect(view);
        b.form.drawTutorialArrow(m_pGraphics.get());
        m_pGraphics->setViewRect(0, 0, 480, 320);
        capture();
        std::vector<std::pair<int, int>> lit;
        for (int y = 0; y < 320; ++y)
            for (int x = 0; x < 480; ++x) {
                const Colour c = at(x, y);
                if (c.r + c.g + c.b > 120)
                    lit.emplace_back(x, y);
            }
        Arrow a;
        if (lit.size() < 200)
            return a;
        a.bFound = true;
        double sxx = 0, syy = 0, sxy = 0;
        for (auto [x, y] : lit) {
            a.cx += x;
            a.cy += y;
        }
        a.cx /= lit.size();
        a.cy /= lit.size();
        for (auto [x, y] : lit) {
            sxx += (x - a.cx) * (x - a.cx);
            syy += (y - a.cy) * (y - a.cy);
            sxy += (x - a.cx) * (y - a.cy);
        }
        const double angle = 0.5 * std::atan2(2 * sxy, sxx - syy); // the long axis
        const double ux = std::cos(angle), uy = std::sin(angle);
        double lo = 1e9, hi = -1e9;
        for (auto [x, y] : lit) {
            const double t = (x - a.cx) * ux + (y - a.cy) * uy;
            lo = std::min(lo, t);
            hi = std::max(hi, t);
        }
        // the pixels within 6 of each end: the narrow end holds fewer
        int nLo = 0, nHi = 0;
        for (auto [x, y] : lit) {
            const double t = (x - a.cx) * ux + (y - a.cy) * uy;
            nLo += t < lo + 6;
            nHi += t > hi - 6;
        }
        const double tip = nLo < nHi ? lo : hi;
        a.tipX = a.cx + tip * ux;
        a.tipY = a.cy + tip * uy;
        return a;
    }
    // Degrees between the arrow's centroid-to-tip direction and the centroid-to-target one.
    static double offTarget(const Arrow& a, double tx, double ty)
    {
        const double d = std::atan2(a.tipY - a.cy, a.tipX - a.cx) - std::atan2(ty - a.cy, tx - a.cx);
        return std::fabs(std::remainder(d, 2 * kPi)) * 180 / kPi;
    }

    std::unique_ptr<GLImage> m_pGui;
    FirstMap b;
    BXSystem* m_pBattleSystem = nullptr;
    std::unique_ptr<AngleSystem> m_pAngles;
};

} // namespace

TEST_F(TutorialArrowPicture, TheTipLiesTowardsTheTargetInsideTheViewAndAtEachEdge)
{
    ASSERT_TRUE(b.loaded);
    b.form.setTutorial(1);
    const int tx = b.form.m_TutorialArrow.m_nX, ty = b.form.m_TutorialArrow.m_nY;
    ASSERT_NE(tx, -1);
    struct Case {
        const char* pWhere;
        BXRect view;
    };
    const Case cases[] = {
        {"inside the view", BXRect(tx - 140, ty - 150, 480, 320)},
        {"beyond the left edge", BXRect(tx + 40, ty - 150, 480, 320)},
        {"beyond the right edge", BXRect(tx - 520, ty - 150, 480, 320)},
        {"above the top edge", BXRect(tx - 240, ty + 10, 480, 320)},
        {"below the bottom edge", BXRect(tx - 240, ty - 340, 480, 320)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhere);
        const Arrow a = draw(c.view);
        ASSERT_TRUE(a.bFound);
        const double sx = tx - c.view.m_nX, sy = ty - c.view.m_nY; // the target on the screen
        EXPECT_LT(offTarget(a, sx, sy), 45.0) << "tip (" << a.tipX << ", " << a.tipY << "), centre (" << a.cx << ", "
                                               << a.cy << "), target (" << sx << ", " << sy << ")";
    }
}
