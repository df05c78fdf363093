// A page laid out and drawn by litehtml: the document model's HTML (its elements numbered) is
// laid out at a width with the web view's default styles, drawn through Cairo with the toolkit's
// fonts and pictures, and asked where an element's box is and which elements lie under a point.
#pragma once

#include "ui/Font.h"
#include "ui/Geometry.h"
#include "ui/Image.h"
#include "ui/web/PageLayoutBudget.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_pattern cairo_pattern_t;

namespace platform {
class Clock;
}

namespace platform::ui {

class PageLayout;

PageLayoutLimits defaultPageLayoutLimits();

// What a page's layout on another thread needs: the page and what it asks of the web view.
struct PageLayoutRequest {
    std::string html;     // the page as serialised, its elements numbered
    std::string baseUrl;  // relative picture addresses are read against it
    int width = 1;        // points
    int viewportHeight = 1;
    // The pictures the page had asked for so far, by absolute URL (null: failed, or still on
    // its way); the layout asks nothing else, so it may run on any thread.
    std::map<std::string, Ref<Image>> images;
    // What the layout may take (PageLayout::defaultLimits() unless set).
    PageLayoutLimits limits = defaultPageLayoutLimits();
};

struct PageLayoutResult {
    std::unique_ptr<PageLayout> layout;  // finished; drawn and asked on one thread at a time
    // Finished, or why the layout ended early (then there is none): it overran its limits, or
    // its task was dropped or the process ends.
    PageLayoutEnd end = PageLayoutEnd::Finished;
    int64_t peakBytes = 0;  // the most the layout held at once
    // The pictures the page asked for that were not among those known, in the order it asked.
    std::vector<std::string> missingImages;
};

// Of a text a frame left within a run of one face drawn in several pieces: the coverage of the
// run's glyphs drawn so far, laid together as Cairo lays the glyphs of one call (their edges
// added, not laid over each other), to be composited in the text's colour once the run ends.
struct PageTextMask {
    std::shared_ptr<cairo_pattern_t> coverage;  // an alpha group as it was popped; null for none
};

// Where a drawing of a page that takes several frames stopped: the drawing operations done
// whole, in the page's order, and within the next, a text, how far it was drawn.
struct PageDrawPlace {
    uint64_t ops = 0;       // operations drawn whole
    size_t textBytes = 0;   // of the next operation, a text, its bytes drawn; 0 when none
    Font::Pen textPen;      // where it goes on, in the drawing's coordinates
    PageTextMask textMask;  // of its run under way, what is drawn of it
};

// A drawing of a page that may take several frames: each frame draws its share of the work, in
// the page's order, and the next takes up where it stopped (PageStages: the drawing stage). Work
// is counted as it is drawn: every operation replayed (a clip and its end too, in every stacking
// level's pass) by a fixed cost, each box, border or picture besides by the pixels it covers
// within the area drawn, a text by its pixels, its runs of faces and its glyphs; and the drawing
// thread's processor time is read before each operation and piece of text. The share is spent
// when either is, the work counted or the processor time, and the frame stops there, no more
// than one operation or piece past it.
struct PageDrawShare {
    PageDrawPlace from;   // what earlier frames drew, passed over
    int64_t share = 0;    // the work this frame may do; 0 for no bound
    int64_t micros = 0;   // the processor time this frame may spend drawing; 0 for no bound
    // Read for the drawing thread's processor time (threadMicros()), borrowed; null: work alone.
    const Clock* clock = nullptr;
    PageDrawPlace reached;     // out: what is drawn so far, these frames' and the earlier
    int64_t work = 0;          // out: the work this frame did, counted
    int64_t spentMicros = 0;   // out: the processor time this frame spent drawing
    bool complete = true;      // out: whether nothing was left for a later frame
};

class PageLayout {
public:
    // The picture at an absolute URL: null while it is not there (asked for once, then the
    // page is laid out again when it arrives).
    using ImageSource = std::function<Ref<Image>(const std::string& url)>;

    explicit PageLayout(ImageSource images);
    // The page laid out with the pictures known, on the calling thread (any thread), within the
    // request's limits; when its task (PageTask) is dropped or the process ends, it ends early.
    static PageLayoutResult make(PageLayoutRequest request);
    // The limits of the layouts requested from now on, the process's (tests set smaller ones).
    static void setDefaultLimits(const PageLayoutLimits& limits);
    static PageLayoutLimits defaultLimits();
    // The layouts make() is running now, on every thread.
    static int running();
    ~PageLayout();
    PageLayout(const PageLayout&) = delete;
    PageLayout& operator=(const PageLayout&) = delete;

    // Lays the HTML out at the width (points); the viewport's height answers media queries.
    // Relative picture addresses are read against baseUrl.
    void layout(const std::string& html, const std::string& baseUrl, int width, int viewportHeight);
    // Lays the same page out again (after a picture arrived or the width changed).
    void relayout(int width, int viewportHeight);
    Size contentSize() const;

    // Draws the part of the page in clip (page coordinates) with the page's origin at origin;
    // within share, when given, going on from where it says.
    void draw(cairo_t* cr, Point origin, const Rect& clip, PageDrawShare* share = nullptr);
    // The copies of its pictures the layout scaled, at the sizes it draws them, and their bytes.
    size_t scaledPictures() const;
    size_t scaledBytes() const;

    // The border box of the element with that number, page coordinates; null when it has none.
    std::optional<Rect> boxOf(int number) const;
    // The numbers of the elements under the point, the innermost first.
    std::vector<int> elementsAt(Point point) const;

    // The elements laid out so far on the process's main thread (the frames' thread), all
    // layouts counted: a web view lays out on threads of its own.
    static uint64_t mainThreadElements();

private:
    class Container;
    std::unique_ptr<Container> m_container;
};

// The default styles of HTML elements, before a page's own.
const char* defaultPageStyles();

} // namespace platform::ui
