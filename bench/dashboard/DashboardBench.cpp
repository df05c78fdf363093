// Scrolling the dashboard's 1,000-row table (26 sections, cells with two labels and a picture)
// on the headless llvmpipe context, in the landscape interface. Each iteration is one frame:
// the table moves 25 points and the toolkit draws it over a cleared frame, finished with
// glFinish. Reports frame_budget (the frame's share of the 33 ms a frame may take at 30 frames
// a second), cells_made (cells the data source had to make: the rest were reused), and
// vs_still_frame, the frame time against the peer measured in the same run: a frame of the same
// table standing still (its views' textures kept, nothing laid out again).
#include "RowPictures.h"

#include "clock/Clock.h"
#include "gl/Surface.h"
#include "ui/Compositor.h"
#include "ui/TableView.h"
#include "ui/UiClock.h"
#include "ui/Window.h"

#include <GLES/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace platform;
using namespace platform::ui;

constexpr double FRAME_MS = 1000.0 / 30.0;

class Alphabet : public TableViewDataSource {
public:
    Alphabet() : m_pictures(dashboardbench::rowPictures()) {}
    int nMade = 0;
    int numberOfSections(TableView&) override { return 26; }
    int numberOfRowsInSection(TableView&, int s) override { return s < 12 ? 39 : 38; }
    std::string titleForHeaderInSection(TableView&, int s) override { return std::string(1, static_cast<char>('A' + s)); }
    std::vector<std::string> sectionIndexTitles(TableView&) override
    {
        std::vector<std::string> titles;
        for (char c = 'A'; c <= 'Z'; ++c)
            titles.emplace_back(1, c);
        return titles;
    }
    Ref<TableViewCell> cellForRow(TableView& table, IndexPath ip) override
    {
        Ref<TableViewCell> cell = table.dequeueReusableCell("row");
        if (!cell) {
            cell = TableViewCell::make(TableViewCellStyle::Subtitle, "row");
            ++nMade;
        }
        const std::string letter(1, static_cast<char>('A' + ip.section));
        cell->textLabel().setText(letter + "-player " + std::to_string(ip.row + 1));
        cell->detailTextLabel()->setText("Section " + letter + ", row " + std::to_string(ip.row + 1));
        cell->imageView().setImage(m_pictures[static_cast<size_t>(ip.section)]);
        cell->setNeedsLayout();
        return cell;
    }

private:
    std::vector<Ref<Image>> m_pictures;
};

void BM_ScrollTable(benchmark::State& state)
{
    std::string error;
    std::unique_ptr<gl::Surface> surface = gl::createHeadlessSurface(320, 480, gl::ColourFormat::Rgba8888, &error);
    if (!surface) {
        state.SkipWithError(("no headless surface: " + error).c_str());
        return;
    }
    FakeClock clock(1'000'000);
    setUiClock(&clock);
    {
        Alphabet rows;
        auto window = makeRef<Window>();
        window->setOrientation(InterfaceOrientation::Landscape);
        auto table = TableView::make(window->bounds(), TableViewStyle::Plain);
        table->setDataSource(&rows);
        window->addSubview(table.get());
        table->reloadData();
        Compositor compositor(surface->width(), surface->height());
        auto frame = [&] {
            surface->bindFramebuffer();
            glClearColor(0.1f, 0.15f, 0.2f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            compositor.draw(*window);
            glFinish();
            clock.advanceMicros(33'333);
        };
        // The peer: frames of the table standing still.
        frame();
        constexpr int STILL_FRAMES = 30;
        const auto s0 = std::chrono::steady_clock::now();
        for (int i = 0; i < STILL_FRAMES; ++i)
            frame();
        const double stillMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - s0).count() / STILL_FRAMES;

        const double end = table->maximumOffset().y;
        double y = 0;
        double totalMs = 0;
        for (auto _ : state) {
            const auto t0 = std::chrono::steady_clock::now();
            y = y + 25 > end ? 0 : y + 25;
            table->setContentOffset({0, y});
            frame();
            totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        }
        const double frameMs = totalMs / static_cast<double>(state.iterations());
        state.counters["frame_budget"] = frameMs / FRAME_MS;
        state.counters["cells_made"] = rows.nMade;
        state.counters["vs_still_frame"] = stillMs > 0 ? frameMs / stillMs : 0.0;
        table->removeFromSuperview();
    }
    setUiClock(nullptr);
}
BENCHMARK(BM_ScrollTable)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
