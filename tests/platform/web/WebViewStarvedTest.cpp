// A page is judged by its own work, never by the time it waited for a processor: every ordinary
// page of a corpus shows as on a quiet machine while the threads that read and lay it out are
// starved, by a clock on which real time runs far ahead of their processor time and by busy
// processes pinned to the one processor they run on. Waiting shows a page later, never refuses it.
#include "WebViewTestSupport.h"

#include "../../support/OrdinaryPages.h"
#include "../../support/ProcessorTime.h"

#include "ui/web/PageLayout.h"
#include "ui/web/PageLayoutBudget.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace webtest {
namespace {

using platform::ui::PageLayout;
using platform::ui::PageLayoutLimits;

// What a page showed: what its delegate was told (the addresses without their queries), the size
// of its content, and the pixels of the screen at its top, its middle and its end.
struct Shown {
    std::vector<std::string> events;
    double width = 0;
    double height = 0;
    std::vector<std::vector<unsigned char>> screens;

    bool operator==(const Shown&) const = default;
};

std::vector<unsigned char> bytesOf(const platform::ui::Image& image)
{
    cairo_surface_t* surface = image.surface();
    cairo_surface_flush(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<unsigned char> bytes;
    for (int y = 0; y < image.height(); ++y)
        bytes.insert(bytes.end(), data + y * stride, data + y * stride + image.width() * 4);
    return bytes;
}

class WebViewStarvedTest : public WebViewTest {
protected:
    // The corpus: the stand-in service's own pages (the intro, the dashboard's first web page,
    // and the two pages of its navigation), the web view's test pages, the 200 KB article, and
    // the documentation pages the machine has. Each is served at /web/NAME, the service's own at
    // their signed addresses.
    void SetUp() override
    {
        WebViewTest::SetUp();
        // The web view's test pages, laid out under the process's limits by the other tests, by
        // hand only (RAVELMOOR_WEB_EXHAUSTIVE=1); a sanitizer's build, some times slower, takes
        // the documentation pages by hand only, and never the test pages.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        const bool bSanitized = true;
#else
        const bool bSanitized = false;
#endif
        if (exhaustive() && !bSanitized)
            m_pages = testing_support::webTestPages();
        m_nLarge = m_pages.size();
        m_pages.emplace_back("article-200k", testing_support::articlePage());
        if (exhaustive() || !bSanitized) {
            const testing_support::NamedPages docs = testing_support::documentationPages();
            m_pages.insert(m_pages.end(), docs.begin(), docs.end());
        }
        for (const auto& [name, html] : m_pages)
            page(name, html);
    }

    Shown show(const std::function<void()>& load)
    {
        m_recorder.clear();
        load();
        Shown shown;
        // A signed address differs from load to load in its signature: its path is what is asked.
        for (const std::string& event : m_recorder.m_events)
            shown.events.push_back(event.substr(0, event.find('?')));
        const platform::ui::Size content = m_view->scrollView().contentSize();
        shown.width = content.width;
        shown.height = content.height;
        const double end = std::max(0.0, content.height - 480);
        for (const double y : {0.0, std::floor(end / 2), end}) {
            m_view->scrollView().setContentOffset({0, y});
            shown.screens.push_back(bytesOf(*m_view->snapshot()));
        }
        return shown;
    }

    // The pages of the corpus from the first'th on (up to the last'th), shown in order under the
    // limits, by name.
    std::map<std::string, Shown> showAll(const PageLayoutLimits& limits, size_t first = 0, size_t last = SIZE_MAX)
    {
        PageLayout::setDefaultLimits(limits);
        std::map<std::string, Shown> shown;
        // The intro opens the page session the others are served in.
        for (const char* own : {"intro", "webnav", "webnav/2"})
            shown[own] = show([this, own] { loadAndWait(signedRequest(std::string("/pages/") + own)); });
        for (size_t i = first; i < m_pages.size() && i <= last; ++i)
            shown[m_pages[i].first] = show([this, name = m_pages[i].first] { loadAndWait("/web/" + name); });
        return shown;
    }

    static void expectAsQuiet(const std::map<std::string, Shown>& quiet, const std::map<std::string, Shown>& starved)
    {
        for (const auto& [name, shown] : starved) {
            SCOPED_TRACE(name);
            const Shown& expected = quiet.at(name);
            EXPECT_EQ(shown.events, expected.events);
            EXPECT_EQ(shown.width, expected.width);
            EXPECT_EQ(shown.height, expected.height);
            EXPECT_TRUE(shown.screens == expected.screens) << "drawn otherwise";
        }
    }

    testing_support::NamedPages m_pages;
    size_t m_nLarge = 0;  // the first of the large pages (the article and the documentation)
};

// Every page of the corpus, read and laid out within the process's limits while its threads are
// starved, shows what it shows with no limits on a quiet machine: its load finishes (not one "too
// large to show"), its content has the same size and its screens the same pixels. Starved by a
// clock that counts a second of real time for every reading of it (every page), and by a busy
// process pinned to the one processor the whole test runs on (the service's pages and the
// article, whose reading and layout the threads doing them then do with half the processor at
// most, the frame's thread taking its share too; with RAVELMOOR_WEB_EXHAUSTIVE=1 every large
// page, beside two busy processes: a third of the processor at most).
TEST_F(WebViewStarvedTest, OrdinaryPagesShowAsOnAQuietMachineWhileTheirLayoutIsStarved)
{
    if (testing_support::documentationPages().empty())
        std::printf("no documentation pages installed: the corpus goes without them\n");
    const std::map<std::string, Shown> quiet = showAll(PageLayoutLimits::unbounded());
    // (The service's navigation pages go on to ask the dashboard for its actions, which a plain
    // web view cannot load.)
    for (const auto& [name, shown] : quiet)
        ASSERT_NE(std::find(shown.events.begin(), shown.events.end(), "finish"), shown.events.end()) << name;
    {
        SCOPED_TRACE("a clock running far ahead of the processor time");
        const testing_support::StarvedClock clock;
        PageLayoutLimits limits;
        limits.clock = &clock;
        expectAsQuiet(quiet, showAll(limits));
    }
    {
        SCOPED_TRACE("busy processes on the same processor");
        const int nLoops = exhaustive() ? 2 : 1;
        const testing_support::BusyLoops loops(nLoops);
        ASSERT_TRUE(loops.ready(nLoops));
        expectAsQuiet(quiet, showAll(PageLayoutLimits(), m_nLarge, exhaustive() ? SIZE_MAX : m_nLarge));
    }
}

} // namespace
} // namespace webtest
