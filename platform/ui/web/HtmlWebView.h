// The real web view: pages fetched through the platform's URL loader with the shared cookie
// store, parsed into the page's document model, laid out and drawn by litehtml, scripted by
// duktape. The page scrolls inside a scroll view; its text inputs are toolkit text fields placed
// where the layout puts them; taps follow links and send forms.
#pragma once

#include "clock/Clock.h"
#include "runloop/RunLoop.h"
#include "ui/ScrollView.h"
#include "ui/TextField.h"
#include "ui/web/PageLayoutBudget.h"
#include "ui/web/PageStages.h"
#include "ui/web/WebView.h"
#include "url/UrlLoader.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;

namespace platform::ui {

class PageDocument;
class PageLayout;
class PageLayoutRunner;
class PageTask;
struct PageLayoutResult;
class PageNode;
class PageScript;

class HtmlWebView final : public WebView, private UrlConnectionDelegate, private ScrollViewDelegate,
                          private TextFieldDelegate {
    PLATFORM_OBJECT_CLASS()
public:
    HtmlWebView();
    ~HtmlWebView() override;

    // WebView
    void loadRequest(const UrlRequest& request) override;
    void loadHTMLString(const std::string& html, const std::string& baseUrl) override;
    void stopLoading() override;
    void reload() override;
    bool isLoading() const override { return m_load.has_value(); }
    bool canGoBack() const override { return m_nCurrent > 0; }
    void goBack() override;
    std::optional<UrlRequest> request() const override;
    std::string stringByEvaluatingJavaScript(const std::string& script) override;
    Ref<Image> snapshot() override;

    // Scripts are timed on this clock (borrowed; by default the processor time of the thread),
    // and the page's drawing on its threadMicros().
    // A page's scripts, handlers and timers may start while its budget of a frame (30 ms by
    // default, a frame being a pass of the thread's run loop) lasts, and none may run longer:
    // a frame holds at most twice the budget of the page's scripts. Timers and the page's own
    // scripts that find it used up run in the next frame (a page's scripts that do not fit in
    // the frame it loads in go on after its load was reported finished). Both are taken by the
    // next page.
    void setScriptClock(Clock& clock) { m_pClock = &clock; }
    void setScriptBudget(int64_t microsPerFrame) { m_nScriptBudgetMicros = microsPerFrame; }
    static constexpr int64_t kDefaultScriptBudget = PageStages::kScriptMicrosPerFrame;

    // The page is laid out off this thread, by the layout runner (the process's layout threads
    // unless a test gives its own): the view goes on drawing, and answering taps from, the last
    // layout that came back for the page shown (a new page shows the one before until its own
    // comes), and takes a new one in the first pass of its run loop after it came. Changes made
    // while a layout is under way wait for it and are laid out together once it comes. Every page
    // is read by the runner too, however small (a few kilobytes may make the parser reopen
    // hundreds of elements in each paragraph), its load ending in the pass after it was read. The
    // reading and the page's first layout share one bound (the layout's limits): a page read past
    // it fails its load as too large to show, and its layout has what the reading left.
    void setLayoutRunner(std::shared_ptr<PageLayoutRunner> runner);
    // The page's drawing in a frame (a pass of the thread's run loop) takes at most a share of
    // work counted as it draws (PageStages: the drawing stage) and of the frame thread's processor
    // time, on the script clock, whichever is spent first; what is left is drawn in the frames
    // after, the last whole drawing showing meanwhile. Every drawing of the page takes from the
    // frame's one share: its surface's, and a snapshot's, which shows the page as its surface does;
    // a snapshot that would not show the page whole as it is may take the next frames' shares too
    // (PageStages::kSnapshotShares), which they go without. A frame is a pass of the thread's run
    // loop, whichever loop. 0 for no bound (a test's whole drawing of a page).
    void setDrawShare(int64_t work, int64_t micros);
    static constexpr int64_t kDefaultDrawWork = PageStages::kDrawWorkPerFrame;
    static constexpr int64_t kDefaultDrawMicros = PageStages::kDrawMicrosPerFrame;

    // Whether the page shown is being laid out or waits to be (a change, a picture or a width not
    // laid out yet).
    bool isLayingOut() const;
    // Waits in real time (maxMicros at most) until the layouts under way in every web view have
    // come back to their run loops, whose next pass takes them; true when none is left. For a
    // host whose clock stands still between frames, so that a run repeats frame for frame.
    static bool awaitLayouts(int64_t maxMicros);

    // Laying the page out again after its scripts changed it counts into a budget of the page's
    // layout cost (PageDocument::layoutCost(): its nodes, and the words of its long texts) per
    // frame (a frame being a pass of the thread's run loop, as the game pumps its loop once a
    // frame; a loop left to run on its own passes at once while a layout is owed, and pays its
    // budget off in no time): a page larger
    // than that is laid out again once the frames since its last layout have paid for it, so a
    // page changing in every frame costs the layout threads its budget on average. The page's
    // load and a change of width start a layout at once (and are paid for by the frames after);
    // a picture arriving is paid for as a change is, so that a page whose pictures keep coming
    // (one a frame, a script changing their addresses) is laid out no more often than one that
    // changes.
    //
    // A page whose first layout overruns its limits (PageLayoutLimits) fails its load as too
    // large to show, shows nothing and is not laid out again. A page shown whose layout again
    // overruns (it changed past the bound) goes on showing its last layout: it is laid out again
    // when it changes, a picture comes or the width changes, once the frames have paid for
    // kOverrunFrames frames' budget (at 30 frames a second, twice the processor time the bound
    // gives every page): a page that stays past the bound is tried once in so many frames.
    void setLayoutBudget(int64_t nodesPerFrame) { m_nLayoutBudget = std::max<int64_t>(1, nodesPerFrame); }
    static constexpr int64_t kDefaultLayoutBudget = PageStages::kLayoutUnitsPerFrame;
    static constexpr int64_t kOverrunFrames = 2 * PageLayoutLimits::kDefaultMaxMicros * 30 / 1'000'000;
    // The layout cost of the pages handed to layouts so far, all layouts counted.
    uint64_t layoutWork() const { return m_nLayoutWork; }
    // The bytes of HTML written out for layouts so far: the page's own cost to this thread.
    uint64_t layoutBytes() const { return m_nLayoutBytes; }

    // More of a page is not read: its layout takes about a hundred times its bytes of memory
    // and, on a layout thread, up to a millisecond for each kilobyte (some seconds for a page
    // nested hundreds deep), so a page at this size is laid out in some 40 MB.
    static constexpr size_t kMaxPageBytes = PageStages::kPageBytes;

    // The page's address ("about:blank" for an HTML string without a base), its title.
    const std::string& pageUrl() const { return m_sPageUrl; }
    std::string title() const;
    ScrollView& scrollView() const { return *m_pScroll; }
    // The text field standing for the input element with that id; null when none shows.
    TextField* textFieldForElement(const std::string& id) const;
    // A tap at the point (this view's coordinates), as a finger's.
    void tap(Point point);
    // Pictures of the page still being fetched or decoded.
    size_t pendingImages() const;
    // A page's pictures are fetched as its layout asks for them, decoded on the layout runner
    // (never on this thread), and let go when the page is left. A picture of more than
    // kMaxPicturePixels is reduced by a whole factor to at most that many, keeping its shape
    // (the page lays it out at the smaller size unless it sizes it itself); a picture that would
    // take the page's decoded pictures past kMaxPagePictureBytes (told from its header before it
    // is decoded) is refused, shown as one that failed.
    static constexpr int64_t kMaxPicturePixels = PageStages::kMaxPicturePixels;
    static constexpr size_t kMaxPagePictureBytes = PageStages::kMaxPagePictureBytes;
    // A page fetches its first kMaxPagePictures distinct pictures; one past them is not fetched
    // and shows as one that failed (each fetch is the frame thread's work, and the loader's
    // work for each grows with those under way).
    static constexpr size_t kMaxPagePictures = PageStages::kMaxPagePictures;
    // The bytes a page's pictures bring to this thread as they come, counted whether kept or
    // not: a picture's reply past kMaxPictureBytes is no longer read, and once the page's have
    // brought kMaxPageFetchedPictureBytes the fetches under way are given up and no more start;
    // those pictures show as failed.
    static constexpr size_t kMaxPictureBytes = PageStages::kMaxPictureBytes;
    static constexpr size_t kMaxPageFetchedPictureBytes = PageStages::kMaxPageFetchedPictureBytes;
    size_t fetchedPictureBytes() const { return m_nFetchedPictureBytes; }
    // The pixels a page's pictures may have decoded, as their headers state them (decoding takes
    // time with the pixels a picture has, not those it keeps: a picture of 8192 x 2048 takes half
    // a second of a layout thread and is kept as a megapixel, so the page's total of bytes let
    // eight of them, four seconds, be decoded). A picture that would take the page past it is
    // refused before it is decoded, as one past the total of bytes is: eight pictures of four
    // megapixels fit, as they fit in that total.
    static constexpr uint64_t kMaxPageDecodedPixels = PageStages::kMaxPageDecodedPixels;
    // The pixels, as their headers state them, of the pictures handed to decoders so far by the
    // process's web views, for tests counting the decoders' work.
    static uint64_t decodedPixels();
    // The bytes of the decoded pictures the view holds now, four a pixel.
    size_t pictureBytes() const;
    // The bytes of pictures decoded on the process's main thread so far (none are meant to be).
    static uint64_t mainThreadPictureBytes();
    // What the page's scripts logged (errors, alert and console.log), oldest first.
    const std::vector<std::string>& scriptLog() const { return m_log; }

    void layoutSubviews() override;

private:
    class Canvas;
    class Host;
    class ImageFetch;
    struct Entry {
        UrlRequest request;
        std::optional<std::string> html;  // a literal page
        std::string baseUrl;
    };
    struct Load {
        Entry entry;
        WebNavigationType type = WebNavigationType::Other;
        int nHistoryIndex = -1;  // the entry a back navigation returns to
        int nRedirects = 0;
    };

    // Navigation.
    // sourceUrl: who asks (WebViewDelegate::webViewShouldStartLoad).
    bool navigate(Entry entry, WebNavigationType type, const std::string& sourceUrl, int nHistoryIndex = -1);
    void begin();
    // The page shown is being left: its work off this thread is dropped, and none is started
    // for it until the next page shows or it stays.
    void leavePage();
    void startConnection();
    // The page came: it is read (here, or on the layout runner for a large page) and shown.
    void finishDocument(const std::string& html, const std::string& url);
    void showDocument(std::unique_ptr<PageDocument> document, const std::string& url);
    // The load under way ends, told failed; unless bPageStays is false (a new load replaces it),
    // the page shown is laid out again when it is owed a layout.
    void failLoad(const UrlError& error, bool bPageStays = true);
    // Asks the delegate whether the load under way may go on to the request (a redirect, a
    // location its page set), asked by sourceUrl (the redirecting reply, the page): refused, the
    // load fails with code 102. True when it goes on.
    bool continueLoad(const UrlRequest& next, const std::string& sourceUrl);
    void post(std::function<void()> call);
    void scriptNavigation(const std::string& url);

    // The page's timers.
    void addTimer(int id, int64_t delayMicros, bool bRepeat);
    void cancelTimer(int id);
    void dropTimers();
    // Asks the run loop to run the due timers when the earliest is due.
    void armTimers();
    // Runs the timers due now, in order, while the page's scripts may run; the others wait for
    // the next frame.
    void runTimers();

    // The page.
    void showPage(std::unique_ptr<PageDocument> document);
    // Runs the page's inline scripts, then its load events, while this frame's script time lasts.
    void runLoadScripts();
    // Hands the page as it is now to a layout (a layout under way is dropped).
    void startLayout();
    // A layout as soon as may be: now, or once the one under way came.
    void requestLayout();
    bool layoutUnderWay() const;
    // Lays the page out again when it changed, now if the frames have paid for it, else once
    // they have; after the layout under way when there is one.
    void relayoutWithinBudget();
    // A layout came back: for the page of that serial, as it was at that generation and width.
    void layoutArrived(PageLayoutResult result, uint64_t page, uint64_t generation, int width);
    // What the page's next layout costs the frames' budget: its layout cost, or after a layout
    // of it overran, at least what the frames of kOverrunFrames pay.
    int64_t layoutCredited() const;
    // Adds what the frames since the last call paid for; cost: the layout waiting for it.
    void earnLayoutCredit(int64_t cost);
    void afterScripts();
    void syncControls();
    void pullFieldValues();
    void activate(PageNode& element);
    void followLink(const std::string& href);
    void submitForm(PageNode& form, PageNode* submitter, bool bFireSubmit);
    bool dispatch(PageNode* element, const std::string& event);
    int layoutWidth() const;
    Ref<Image> image(const std::string& url);
    // The picture's bytes came (empty: it failed) and go to be decoded; the picture decoded
    // comes back (null: it could not be had).
    void imageFetched(const std::string& url, std::string bytes);
    void imageArrived(const std::string& url, Ref<Image> image);
    // A picture's reply brought so many bytes more: false once the page's pictures have brought
    // more than they may, every fetch under way then given up.
    bool pictureBytesCame(size_t bytes);

    // UrlConnectionDelegate
    void didReceiveResponse(UrlConnection& connection, const UrlResponse& response) override;
    void didReceiveData(UrlConnection& connection, std::string_view bytes) override;
    void didFinishLoading(UrlConnection& connection) override;
    void didFail(UrlConnection& connection, const UrlError& error) override;
    // ScrollViewDelegate
    void scrollViewDidScroll(ScrollView& scrollView) override;
    // TextFieldDelegate
    bool textFieldShouldReturn(TextField& field) override;

    Clock* m_pClock;
    int64_t m_nScriptBudgetMicros = kDefaultScriptBudget;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);  // posted calls hold it weakly

    std::vector<Entry> m_history;
    int m_nCurrent = -1;
    std::optional<Load> m_load;
    uint64_t m_nLoadSerial = 0;
    std::unique_ptr<UrlConnection> m_connection;
    UrlResponse m_response;
    std::string m_sBody;

    std::string m_sPageUrl = "about:blank";
    std::unique_ptr<Host> m_host;
    std::unique_ptr<PageDocument> m_document;
    std::unique_ptr<PageScript> m_script;
    std::unique_ptr<PageLayout> m_layout;  // the last layout that came: drawn, tapped
    uint64_t m_nPageSerial = 0;        // a new page makes calls for the old one stale
    uint64_t m_nLayoutPage = 0;        // the page m_layout is of
    uint64_t m_nLayoutSerial = 0;      // counts the layouts m_layout has been: tells a drawing's layout
    int64_t m_nDrawFrames = 1;         // the frames the last whole drawing of the page took, 1 at least
    int64_t m_nDrawFramesOwed = 0;     // the frames that ended with a drawing of the page not whole, since the last whole one
    uint64_t m_nOverrunPage = ~uint64_t{0};  // the page whose first layout overran: not laid out again
    bool m_bRelayoutOverran = false;  // the last layout of the page shown overran; it shows the one before
    std::shared_ptr<PageLayoutRunner> m_pRunner;
    std::unique_ptr<PageTask> m_layoutTask;  // the layout under way, null when none
    std::unique_ptr<PageTask> m_parseTask;   // the loading page being read, null when none
    int64_t m_nLoadSpentMicros = 0;  // of the page's bound, the processor time its reading spent
    uint64_t m_nRequestedGeneration = 0;  // the document's generation handed to the last layout
    int m_nRequestedWidth = 0;            // points, the width of the last layout asked for
    bool m_bLayoutWanted = false;         // a layout to start once the one under way came
    bool m_bLeaving = false;              // a load under way leaves the page shown
    bool m_bInPageLoad = false;
    std::optional<std::string> m_pendingNavigation;  // set by a script while its page loads
    std::deque<std::string> m_loadScripts;           // the page's inline scripts not run yet
    bool m_bOnloadPending = false;                   // its load events not fired yet
    struct Timer {
        int64_t nDue;     // on the run loop's clock, microseconds
        int64_t nRepeat;  // microseconds between an interval's runs
        bool bRepeat;
    };
    std::map<int, Timer> m_timers;                  // the page's timers by id
    std::set<std::pair<int64_t, int>> m_timerQueue;  // (due, id), earliest first
    RunLoop::TimerId m_nTimerCall = 0;             // the loop's call of runTimers, 0 for none
    int64_t m_nTimerCallDue = 0;                   // when it is due, on the loop's clock
    std::vector<std::string> m_log;

    Ref<ScrollView> m_pScroll;
    Ref<Canvas> m_pCanvas;
    std::map<int, Ref<TextField>> m_fields;        // by element number
    std::map<int, std::string> m_fieldValues;      // what each field was last given

    struct ImageEntry {
        Ref<Image> image;
        std::unique_ptr<ImageFetch> fetch;
        std::unique_ptr<PageTask> decode;  // its decoding under way, null when none
        size_t nReserved = 0;              // bytes of the page's total it holds while decoded
    };
    std::map<std::string, ImageEntry> m_images;  // the page's pictures by URL
    size_t m_nPictureBytes = 0;  // decoded bytes of those held or being decoded, 0..kMaxPagePictureBytes
    uint64_t m_nDecodedPixels = 0;  // pixels of the page's pictures handed to decoders, 0..kMaxPageDecodedPixels
    size_t m_nFetchedPictureBytes = 0;  // bytes the page's pictures' replies brought, kept or not
    bool m_bRelayoutPosted = false;

    int64_t m_nLayoutBudget = kDefaultLayoutBudget;
    int64_t m_nLayoutCredit = 0;      // nodes the frames have paid for, negative while in debt
    uint64_t m_nCreditedPass = 0;     // the run loop's pass credited last
    uint64_t m_nLayoutWork = 0;
    uint64_t m_nLayoutBytes = 0;
    bool m_bBudgetedLayoutPosted = false;
};

} // namespace platform::ui
