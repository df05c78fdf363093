// Scrolling a 1,000-row list page of the dashboard (a sequence helper whose rows are cells loaded
// by name from an interface file, with the default cell backgrounds) beside the toolkit's bare
// 1,000-row table (its own subtitle cells with the same texts and picture), both on the headless
// llvmpipe context in the landscape interface, frame by frame in the same run: each iteration
// moves each table 25 points and draws it over a cleared frame, finished with glFinish.
// Reports frame_budget (the page's frame as a share of the 33 ms a frame may take at 30 frames a
// second) and vs_bare_table (the page's frame time over the bare table's).
#include "RowPictures.h"

#include "ControllerHelpers/VRTableCellHelper.h"
#include "ControllerHelpers/VRTableSequenceControllerHelper.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "ImageManagement/VRImageCache.h"
#include "Services/Bases/VRResource.h"
#include "clock/Clock.h"
#include "gl/Surface.h"
#include "objects/ClassDefinition.h"
#include "ui/Compositor.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableView.h"
#include "ui/UiClock.h"
#include "ui/Window.h"

#include <GLES/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

using namespace platform;
using namespace platform::ui;

constexpr double FRAME_MS = 1000.0 / 30.0;
constexpr int ROWS = 1000;

// One entry of the list: a player and a score.
class BenchEntry final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    std::string getResourceName() const override { return "bench_entry"; }
    std::string m_sName;
    std::string m_sDetail;
    int m_nPicture = 0;
};

const ClassInfo& BenchEntry::staticClass()
{
    return defineClassOnce<BenchEntry, VRResource>("BenchEntry");
}

std::vector<Ref<Image>>& pictures()
{
    static std::vector<Ref<Image>> s_pictures = dashboardbench::rowPictures();
    return s_pictures;
}

// The row of the interface file "BenchRow": a picture (tag 3) and two labels (tags 1 and 2).
class BenchRowCell final : public VRTableCellHelper {
    PLATFORM_OBJECT_CLASS()
public:
    bool hasConstantHeight() const override { return true; }
    void onResourceChanged(Object* resource) override
    {
        auto* entry = dynamic_cast<BenchEntry*>(resource);
        if (entry == nullptr)
            return;
        if (auto* name = dynamic_cast<Label*>(viewWithTag(1)))
            name->setText(entry->m_sName);
        if (auto* detail = dynamic_cast<Label*>(viewWithTag(2)))
            detail->setText(entry->m_sDetail);
        if (auto* picture = dynamic_cast<ImageView*>(viewWithTag(3)))
            picture->setImage(pictures()[static_cast<size_t>(entry->m_nPicture)]);
    }
};

const ClassInfo& BenchRowCell::staticClass()
{
    return defineClassOnce<BenchRowCell, VRTableCellHelper>("VRBenchRowCell");
}

const char* const kRowInterface = R"(# A benchmark row: picture, name and detail.
VRBenchRowCell frame="0 0 480 44" reuseIdentifier=BenchRow
  ImageView tag=3 frame="6 7 29 29"
  Label tag=1 frame="44 3 400 22" font="bold 17" backgroundColor=clear opaque=NO
  Label tag=2 frame="44 24 400 16" font="13" textColor=#808080 backgroundColor=clear opaque=NO
end
)";

class BenchPage final : public VRTableSequenceControllerHelper {
public:
    void populateResourceMap(VRResourceControllerMap& map) override { map.addResource(BenchEntry::staticClass(), "BenchRow"); }
    std::string getNoDataFoundMessage() override { return "No players"; }
    void doIndexActionOnSuccess(const VRDelegate&, const VRDelegate&) override {}
};

std::string nameOf(int row)
{
    return std::string(1, static_cast<char>('A' + row % 26)) + "-player " + std::to_string(row + 1);
}

std::string detailOf(int row)
{
    return "Score " + std::to_string((ROWS - row) * 37);
}

// The bare table's rows: the toolkit's subtitle cells with the same content.
class BareRows : public TableViewDataSource {
public:
    int numberOfRowsInSection(TableView&, int) override { return ROWS; }
    Ref<TableViewCell> cellForRow(TableView& table, IndexPath ip) override
    {
        Ref<TableViewCell> cell = table.dequeueReusableCell("row");
        if (!cell)
            cell = TableViewCell::make(TableViewCellStyle::Subtitle, "row");
        cell->textLabel().setText(nameOf(ip.row));
        cell->detailTextLabel()->setText(detailOf(ip.row));
        cell->imageView().setImage(pictures()[static_cast<size_t>(ip.row % 26)]);
        cell->setNeedsLayout();
        return cell;
    }
};

void BM_ScrollSequencePage(benchmark::State& state)
{
    std::string error;
    std::unique_ptr<gl::Surface> surface = gl::createHeadlessSurface(320, 480, gl::ColourFormat::Rgba8888, &error);
    if (!surface) {
        state.SkipWithError(("no headless surface: " + error).c_str());
        return;
    }
    // The row's interface file in a folder of its own, found by the loader like the bundle's.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("table-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "BenchRowCellVr.nib") << kRowInterface;
    VRControllerLoader::setBundleLookup([&](const std::string& name, const std::string& type) {
        const std::filesystem::path path = folder / (name + "." + type);
        return std::filesystem::exists(path) ? path.string() : std::string();
    });
    BenchEntry::staticClass();
    BenchRowCell::staticClass();
    VRImageCache::initializeCache();
    FakeClock clock(1'000'000);
    setUiClock(&clock);
    {
        auto window = makeRef<Window>();
        window->setOrientation(InterfaceOrientation::Landscape);
        auto page = makeRef<BenchPage>();
        page->view()->setFrame(window->bounds());
        window->addSubview(page->view());
        Ref<VRPaginatedSeries> entries = VRPaginatedSeries::paginatedSeries();
        for (int row = 0; row < ROWS; ++row) {
            Ref<BenchEntry> entry = makeRef<BenchEntry>();
            entry->setResourceId(std::to_string(ROWS - row));
            entry->m_sName = nameOf(row);
            entry->m_sDetail = detailOf(row);
            entry->m_nPicture = row % 26;
            entries->addObject(entry);
        }
        page->_onDataLoadedWrapper(entries.get(), false);
        TableView& pageTable = *page->tableView();

        BareRows rows;
        auto bareWindow = makeRef<Window>();
        bareWindow->setOrientation(InterfaceOrientation::Landscape);
        auto bare = TableView::make(bareWindow->bounds(), TableViewStyle::Plain);
        bare->setDataSource(&rows);
        bareWindow->addSubview(bare.get());
        bare->reloadData();

        Compositor compositor(surface->width(), surface->height());
        auto frame = [&](Window& shown) {
            surface->bindFramebuffer();
            glClearColor(0.1f, 0.15f, 0.2f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            compositor.draw(shown);
            glFinish();
        };
        frame(*window);
        frame(*bareWindow);
        const double pageEnd = pageTable.maximumOffset().y;
        const double bareEnd = bare->maximumOffset().y;
        double y = 0;
        double pageMs = 0;
        double bareMs = 0;
        for (auto _ : state) {
            y += 25;
            auto t0 = std::chrono::steady_clock::now();
            pageTable.setContentOffset({0, y > pageEnd ? 0 : y});
            frame(*window);
            auto t1 = std::chrono::steady_clock::now();
            bare->setContentOffset({0, y > bareEnd ? 0 : y});
            frame(*bareWindow);
            auto t2 = std::chrono::steady_clock::now();
            if (y > pageEnd && y > bareEnd)
                y = 0;
            pageMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
            bareMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
            clock.advanceMicros(33'333);
        }
        const double frames = static_cast<double>(state.iterations());
        state.counters["frame_budget"] = pageMs / frames / FRAME_MS;
        state.counters["vs_bare_table"] = bareMs > 0 ? pageMs / bareMs : 0.0;
        state.counters["page_cells_held"] = static_cast<double>(pageTable.cellsHeld());
        bare->setDataSource(nullptr);
        page->view()->removeFromSuperview();
    }
    setUiClock(nullptr);
    VRImageCache::shutdownCache();
    VRControllerLoader::setBundleLookup(nullptr);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ScrollSequencePage)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
