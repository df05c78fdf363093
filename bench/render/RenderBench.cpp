// One battle-sized frame on the headless llvmpipe context: 500 sprites (plain, mirrored,
// turned, faded, tinted) and 300 glyphs of text, finished with glFinish. Reports the time
// per frame, the draw calls and all OpenGL ES calls per frame.
#include "BXFont.h"
#include "GLCallCounter.h"
#include "GLBundle.h"
#include "GLGraphics.h"
#include "GLImage.h"
#include "gl/Surface.h"

#include <GLES/gl.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// Holds all that one frame needs: build() makes the surface, renderer and textures once, and
// frame() then draws the same picture on each call. build() must have returned true before frame()
// is called, since frame() uses the pointers unchecked. Members are destroyed in reverse order, so
// the images and the renderer go before the surface whose context they were made on.
struct Scene {
    std::unique_ptr<platform::gl::Surface> pSurface;
    std::unique_ptr<GLGraphics> pGraphics;
    std::unique_ptr<GLImage> pSheet;  // a 256 x 256 sprite sheet with alpha
    std::unique_ptr<GLImage> pGround; // an opaque 512 x 512 background
    struct Sprite {
        // nFrame is 0 to 15, a cell in the sheet's 4 x 4 grid. nKind is 0 to 4 and picks the draw
        // call in frame(); nAngle is used by kind 2 alone.
        int x, y, nFrame, nAngle, nKind;
    };
    std::vector<Sprite> sprites;

    bool build()
    {
        // The surface comes first because the renderer and textures need its context. It is
        // portrait, while the renderer below is given the landscape size 480 x 320.
        pSurface = platform::gl::createHeadlessSurface(320, 480);
        if (!pSurface)
            return false;
        GLBundle::setDirectories({RAVELMOOR_BUNDLE_DIR});
        pGraphics = std::make_unique<GLGraphics>(480, 320);
        pGraphics->setup();
        pGraphics->setViewRect(0, 0, 480, 320);
        pGraphics->loadFonts();
        // A fixed seed gives the same texels and sprite positions on every run, so timings of
        // different builds compare the same work.
        std::mt19937 random(20261212);
        std::vector<uint8_t> texels(256 * 256 * 4);
        for (size_t i = 0; i < texels.size(); i += 4) {
            const uint8_t a = static_cast<uint8_t>(random() % 2 ? 255 : random() % 256);
            // Colour is scaled by alpha, so no channel exceeds it: colour 200 at alpha 128 is
            // stored as 200 * 128 / 255 = 100.
            for (int c = 0; c < 3; ++c)
                texels[i + c] = static_cast<uint8_t>((random() % 256) * a / 255);
            texels[i + 3] = a;
        }
        pSheet = std::make_unique<GLImage>();
        pSheet->init(256, 256, true, BXImage::PF_RGBA8888, texels.data());
        std::vector<uint16_t> ground(512 * 512);
        for (uint16_t& t : ground)
            t = static_cast<uint16_t>(random());
        pGround = std::make_unique<GLImage>();
        pGround->init(480, 320, false, BXImage::PF_RGB565, ground.data());
        // i % 5 gives 100 sprites of each kind and interleaves them, so neighbouring sprites go
        // through different draw calls.
        for (int i = 0; i < 500; ++i)
            sprites.push_back({static_cast<int>(random() % 480), static_cast<int>(random() % 320),
                               static_cast<int>(random() % 16), static_cast<int>(random() % 360), i % 5});
        return true;
    }

    void frame()
    {
        GLGraphics& g = *pGraphics;
        g.drawImage(pGround.get(), 0, 0);
        for (const Sprite& s : sprites) {
            // Cells are 64 texels apart: frame 6 starts at (128, 64). The 32 x 32 source area
            // stays inside the sheet, as the last cell starts at (192, 192).
            const int tx = (s.nFrame % 4) * 64;
            const int ty = (s.nFrame / 4) * 64;
            switch (s.nKind) {
            case 0:
                g.drawImage(pSheet.get(), s.x, s.y, tx, ty, 32, 32);
                break;
            case 1:
                g.drawImageMirror(pSheet.get(), s.x, s.y, tx, ty, 32, 32);
                break;
            case 2:
                g.drawImageCenter(pSheet.get(), s.x, s.y, tx, ty, 32, 32, s.nAngle);
                break;
            case 3:
                g.drawAlpha(pSheet.get(), s.x, s.y, 32, 32, tx, ty, 32, 32, 160);
                break;
            default:
                g.drawImageBlend(pSheet.get(), s.x, s.y, 32, 32, tx, ty, 32, 32, 0x0040C0FF, 0);
                break;
            }
        }
        // 300 glyphs: six lines of 50 characters across the three fonts.
        static const char* const kLine = "Wave 12 of 30: gold 1250, lives 18, score 0098765.";
        const char* const fonts[3] = {"ComicSansMS9", "ErinGoBragh19", "BookAntiqua19"};
        for (int i = 0; i < 6; ++i)
            g.drawText(4, 10 + i * 20, kLine, 0x00FFFFFF, g.getFont(fonts[i % 3]), BXGraphics::ALIGN_LEFT);
        // Waits until the drawing is complete, so the measured time includes the rasterizing and
        // not just the issuing of calls.
        glFinish();
    }
};

void BM_BattleFrame(benchmark::State& state)
{
    Scene scene;
    if (!scene.build()) {
        state.SkipWithError("no headless OpenGL ES context");
        return;
    }
    scene.frame(); // warm up: first use of each state compiles llvmpipe shaders
    int nDrawCalls = 0;
    long nGLCalls = 0;
    for (auto _ : state) {
        // Both counters restart before each frame. The values reported after the loop are
        // therefore those of the last frame, not a sum.
        scene.pGraphics->resetDrawCallCount();
        GLCallCounter::reset();
        scene.frame();
        nDrawCalls = scene.pGraphics->getDrawCallCount();
        nGLCalls = GLCallCounter::calls();
    }
    state.counters["draw_calls_per_frame"] = nDrawCalls;
    state.counters["gl_calls_per_frame"] = static_cast<double>(nGLCalls);
    state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                             benchmark::Counter::kIsRate);
}
// Wall-clock time is used because llvmpipe rasterizes on worker threads, whose work the main
// thread's CPU time would not show.
BENCHMARK(BM_BattleFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
