// The real web view: loading, history, the page's scripts and layout, taps, forms and pictures.
#include "ui/web/HtmlWebView.h"
#include "ui/web/AsciiCase.h"

#include "objects/ClassDefinition.h"
#include "runloop/RunLoop.h"
#include "ui/Font.h"
#include "ui/GraphicsContext.h"
#include "ui/Responder.h"
#include "ui/web/PageDocument.h"
#include "ui/web/PageLayout.h"
#include "ui/web/PageLayoutBudget.h"
#include "ui/web/PageLayoutRunner.h"
#include "ui/web/PageTask.h"
#include "ui/web/PageScript.h"
#include "ui/web/WebUrl.h"
#include "url/CookieStore.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>

namespace platform::ui {

namespace {

constexpr int kMaxRedirects = 16;
constexpr double kDefaultWidth = 320;
constexpr double kTapSlop = 10;                // points a tap may move

std::atomic<uint64_t> s_nMainThreadPictureBytes{0};
std::atomic<uint64_t> s_nDecodedPixels{0};  // of the pictures handed to decoders, as stated

// The picture's bytes decoded, reduced to at most kMaxPicturePixels; null when they are not a
// picture. Any thread.
Ref<Image> decodePicture(const std::string& bytes)
{
    if (RunLoop::isMainThread())
        s_nMainThreadPictureBytes += bytes.size();
    // Given up once the page no longer wants it (it was left).
    return Image::fromBytes(bytes, HtmlWebView::kMaxPicturePixels, PageTask::currentStop());
}

size_t decodedBytes(const Image& image)
{
    return static_cast<size_t>(image.width()) * static_cast<size_t>(image.height()) * 4;
}

uint32_t bigEndian(std::string_view bytes, size_t at, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

// The pixels a PNG or JPEG says it has, read from its header; 0 when they cannot be told.
uint64_t statedPixels(std::string_view bytes)
{
    if (bytes.size() >= 24 && bytes.substr(1, 3) == "PNG" && bytes.substr(12, 4) == "IHDR")
        return static_cast<uint64_t>(bigEndian(bytes, 16, 4)) * bigEndian(bytes, 20, 4);
    if (bytes.size() < 4 || static_cast<unsigned char>(bytes[0]) != 0xFF || static_cast<unsigned char>(bytes[1]) != 0xD8)
        return 0;
    // The JPEG's segments up to its frame header (a start-of-frame marker other than C4, C8, CC).
    size_t at = 2;
    while (at + 9 <= bytes.size() && static_cast<unsigned char>(bytes[at]) == 0xFF) {
        const unsigned char marker = static_cast<unsigned char>(bytes[at + 1]);
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return static_cast<uint64_t>(bigEndian(bytes, at + 5, 2)) * bigEndian(bytes, at + 7, 2);
        at += 2 + bigEndian(bytes, at + 2, 2);
    }
    return 0;
}

// The pixels a decoder goes through for a picture of those bytes: those its header states, a
// megapixel when it does not tell (the decoder then refuses it early).
uint64_t decodingPixels(std::string_view bytes)
{
    const uint64_t pixels = statedPixels(bytes);
    return pixels == 0 ? static_cast<uint64_t>(HtmlWebView::kMaxPicturePixels) : pixels;
}

// The bytes a picture of those bytes will hold once decoded (scaled down when huge); the most
// any picture holds when its header does not tell.
size_t expectedBytes(std::string_view bytes)
{
    const uint64_t pixels = statedPixels(bytes);
    const uint64_t most = static_cast<uint64_t>(HtmlWebView::kMaxPicturePixels);
    return static_cast<size_t>((pixels == 0 || pixels > most ? most : pixels) * 4);
}

bool isHttp(const std::string& url)
{
    const std::string scheme = urlScheme(url);
    return scheme == "http" || scheme == "https";
}

// A request with the shared store's cookies for its URL.
UrlRequest withCookies(UrlRequest request)
{
    const HeaderList cookies = CookieStore::requestHeaderFields(CookieStore::shared().cookiesForUrl(request.m_sUrl));
    for (const auto& [name, value] : cookies) {
        if (const std::string* existing = request.header(name))
            request.setHeader(name, *existing + "; " + value);
        else
            request.setHeader(name, value);
    }
    return request;
}

void removeHeader(UrlRequest& request, std::string_view name)
{
    auto& headers = request.m_headers;
    headers.erase(std::remove_if(headers.begin(), headers.end(),
                                 [&](const auto& header) { return equalsIgnoringCase(header.first, name); }),
                  headers.end());
}

// The text inputs a toolkit field stands for.
bool isTextInput(const PageNode& node)
{
    if (node.tag() != "input")
        return false;
    const std::string type = asciiLowered(node.attributeOr("type"));
    return type.empty() || type == "text" || type == "password" || type == "email" || type == "search" ||
           type == "tel" || type == "url" || type == "number";
}

void collectDescendants(PageNode& node, std::vector<PageNode*>& out)
{
    for (const auto& child : node.children())
        if (child->isElement()) {
            out.push_back(child.get());
            collectDescendants(*child, out);
        }
}

} // namespace

UrlError WebError::frameLoadInterrupted()
{
    return UrlError{kDomain, kFrameLoadInterrupted, "Frame load interrupted"};
}

// The page's surface: as large as the web view, moved with the scroll offset, drawing the part
// of the page it covers; its taps go to the web view.
// A frame draws the page within its share of drawing work (PageStages): into a drawing of the
// part shown, taken up again by the frames after until it is whole; meanwhile the last whole
// drawing shows, moved as the page scrolled since. The share is the frame's, a pass of the run
// loop (whichever loop it is: a loop made anew counts its passes from 0 again): every drawing of
// the page in it (the surface's, a snapshot's) takes from the same share. A snapshot stays as it
// was taken (a web screen pushed or popped shows it): one that would not show the page as it is
// now may take the shares of the frames after it too, PageStages::kSnapshotShares of them at most,
// which those frames go without; one does so only once what an earlier one took is paid.
class HtmlWebView::Canvas final : public View {
public:
    explicit Canvas(HtmlWebView& owner) : m_owner(owner) { setOpaque(true); }
    ~Canvas() override
    {
        if (m_shown.surface != nullptr)
            cairo_surface_destroy(m_shown.surface);
        if (m_drawing.surface != nullptr)
            cairo_surface_destroy(m_drawing.surface);
    }

    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& context, const Rect&) override
    {
        const Drawing wanted = advance();
        cairo_t* cr = context.cairo();
        cairo_save(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_rectangle(cr, 0, 0, wanted.w, wanted.h);
        cairo_fill(cr);
        // The last whole drawing; a snapshot of a view that has none yet (its first page, its
        // drawing past what the snapshot may take) shows what is drawn of the one under way.
        const Drawing& shown = m_shown.surface == nullptr && m_bSnapshot ? m_drawing : m_shown;
        if (shown.surface != nullptr) {
            cairo_set_source_surface(cr, shown.surface, shown.offset.x - wanted.offset.x, shown.offset.y - wanted.offset.y);
            cairo_paint(cr);
        }
        cairo_restore(cr);
        // What is left is drawn in the next frame.
        if (m_drawing.surface != nullptr || !m_shown.sameAs(wanted))
            setNeedsDisplay();
    }
    // The page's drawings in this frame take no more than its share: each a budget of work counted
    // and of the frame thread's processor time (0 for none).
    void setShare(int64_t work, int64_t micros)
    {
        m_nShareWork = work;
        m_nShareMicros = micros;
    }
    // What the page shows now, as the surface draws it, for a snapshot (owned by the caller).
    cairo_surface_t* renderSnapshot()
    {
        m_bSnapshot = true;
        cairo_surface_t* shown = renderContent();
        m_bSnapshot = false;
        return shown;
    }
    void touchesBegan(const TouchList& touches) override
    {
        if (!touches.empty())
            m_start = touches.front()->locationInView(&m_owner);
    }
    void touchesEnded(const TouchList& touches) override
    {
        if (touches.empty())
            return;
        const Point end = touches.front()->locationInView(&m_owner);
        if (std::hypot(end.x - m_start.x, end.y - m_start.y) <= kTapSlop)
            m_owner.tap(end);
    }

private:
    struct Drawing {
        cairo_surface_t* surface = nullptr;  // owned; white where nothing is drawn yet
        uint64_t layout = 0;                 // the serial of the layout drawn
        Point offset;                        // the part of the page drawn, in page coordinates
        int w = 0, h = 0;
        PageDrawPlace done;                  // what of it is drawn so far
        int64_t frames = 0;                  // the frames it has taken so far
        bool sameAs(const Drawing& other) const
        {
            return layout == other.layout && offset.x == other.offset.x && offset.y == other.offset.y && w == other.w &&
                   h == other.h;
        }
    };
    // Draws what is left of this frame's share of the drawing wanted now (the part shown, of the
    // layout shown), which shows once it is whole; the drawing wanted.
    Drawing advance()
    {
        const Point offset = frame().origin;
        const int w = std::max(1, static_cast<int>(std::ceil(bounds().size.width)));
        const int h = std::max(1, static_cast<int>(std::ceil(bounds().size.height)));
        const Drawing wanted{nullptr, m_owner.m_nLayoutSerial, offset, w, h};
        if (m_drawing.surface != nullptr && m_drawing.layout != wanted.layout) {
            // The layout it drew is gone.
            cairo_surface_destroy(m_drawing.surface);
            m_drawing = {};
        }
        const RunLoop& loop = RunLoop::current();
        const Frame frame{loop.id(), loop.passes()};
        if (frame != m_frame) {
            // A new frame, and its share, less what a snapshot took of it.
            m_frame = frame;
            m_nWorkLeft = m_nShareWork;
            m_nMicrosLeft = m_nShareMicros;
            for (auto [left, owed] : {std::pair{&m_nWorkLeft, &m_nWorkOwed}, {&m_nMicrosLeft, &m_nMicrosOwed}}) {
                const int64_t paid = std::min(*left, *owed);
                *left -= paid;
                *owed -= paid;
            }
            m_bCounted = false;
        }
        drawShare(wanted);
        if (m_bSnapshot && !m_shown.sameAs(wanted) && m_nWorkOwed == 0 && m_nMicrosOwed == 0 &&
            (m_nShareWork > 0 || m_nShareMicros > 0)) {
            // The frames after lend theirs; what is left of it is not owed.
            const int64_t work = m_nShareWork * PageStages::kSnapshotShares;
            const int64_t micros = m_nShareMicros * PageStages::kSnapshotShares;
            m_nWorkLeft += work;
            m_nMicrosLeft += micros;
            drawShare(wanted);
            const int64_t unusedWork = std::clamp<int64_t>(m_nWorkLeft, 0, work);
            const int64_t unusedMicros = std::clamp<int64_t>(m_nMicrosLeft, 0, micros);
            m_nWorkLeft -= unusedWork;
            m_nMicrosLeft -= unusedMicros;
            m_nWorkOwed = work - unusedWork;
            m_nMicrosOwed = micros - unusedMicros;
            // The frames it took are the drawing's, as those it drew in are: the page pays them
            // for its next layout.
            const auto framesOf = [](int64_t owed, int64_t share) { return share > 0 ? (owed + share - 1) / share : 0; };
            const int64_t frames = std::max(framesOf(m_nWorkOwed, m_nShareWork), framesOf(m_nMicrosOwed, m_nShareMicros));
            if (m_drawing.surface != nullptr)
                m_drawing.frames += frames;
            else if (m_shown.sameAs(wanted))
                m_owner.m_nDrawFrames += frames;
        }
        // A drawing not whole yet counts too, once a frame: a page that changes every frame would
        // otherwise be laid out again at each change, each new layout throwing away the drawing
        // under way, and no drawing of it would ever come whole.
        if (m_drawing.surface != nullptr && m_owedFrame != frame) {
            m_owedFrame = frame;
            ++m_owner.m_nDrawFramesOwed;
        }
        return wanted;
    }
    // Draws what is left of this frame's share of the drawing wanted.
    void drawShare(const Drawing& wanted)
    {
        const auto left = [this] {
            return (m_nShareWork <= 0 || m_nWorkLeft > 0) && (m_nShareMicros <= 0 || m_nMicrosLeft > 0);
        };
        for (int turn = 0; turn < 3 && left(); ++turn) {
            if (m_drawing.surface == nullptr) {
                if (m_shown.surface != nullptr && m_shown.sameAs(wanted))
                    break;
                begin(wanted);
                m_bCounted = false;
            }
            if (!m_bCounted) {
                ++m_drawing.frames;
                m_bCounted = true;
            }
            PageDrawShare part;
            part.from = m_drawing.done;
            part.share = m_nShareWork > 0 ? m_nWorkLeft : 0;
            part.micros = m_nShareMicros > 0 ? m_nMicrosLeft : 0;
            part.clock = m_owner.m_pClock;
            cairo_t* cr = cairo_create(m_drawing.surface);
            m_owner.m_layout->draw(cr, {-m_drawing.offset.x, -m_drawing.offset.y},
                                   {m_drawing.offset, {static_cast<double>(m_drawing.w), static_cast<double>(m_drawing.h)}},
                                   &part);
            cairo_destroy(cr);
            m_drawing.done = part.reached;
            m_nWorkLeft -= std::max<int64_t>(1, part.work);
            m_nMicrosLeft -= part.spentMicros;
            if (!part.complete)
                break;
            // Whole: it shows from now on, and the page pays for the frames it took.
            cairo_surface_flush(m_drawing.surface);
            if (m_shown.surface != nullptr)
                cairo_surface_destroy(m_shown.surface);
            m_owner.m_nDrawFrames = m_drawing.frames;
            m_owner.m_nDrawFramesOwed = 0;
            m_shown = std::exchange(m_drawing, Drawing{});
        }
    }
    void begin(const Drawing& wanted)
    {
        m_drawing = wanted;
        m_drawing.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, wanted.w, wanted.h);
        cairo_t* cr = cairo_create(m_drawing.surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
    }

    HtmlWebView& m_owner;
    Point m_start;
    Drawing m_shown;    // the last whole drawing
    Drawing m_drawing;  // the drawing under way; no surface when none
    int64_t m_nShareWork = PageStages::kDrawWorkPerFrame;     // a frame's share; 0 for no bound
    int64_t m_nShareMicros = PageStages::kDrawMicrosPerFrame;  // of processor time; 0 for no bound
    // A frame: a pass of a run loop, which its id tells from the loops before it.
    struct Frame {
        uint64_t loop = 0;
        uint64_t pass = ~uint64_t{0};
        bool operator!=(const Frame& other) const { return loop != other.loop || pass != other.pass; }
    };
    Frame m_frame;                    // of the share left
    int64_t m_nWorkLeft = 0;          // of this frame's share
    int64_t m_nMicrosLeft = 0;
    int64_t m_nWorkOwed = 0;          // of the next frames' shares, taken by a snapshot
    int64_t m_nMicrosOwed = 0;
    bool m_bSnapshot = false;         // drawn for a snapshot
    bool m_bCounted = false;          // this frame counted among those of the drawing under way
    Frame m_owedFrame;                // the frame last counted owed by a drawing not whole
};

// What the page's scripts reach of the web view.
class HtmlWebView::Host final : public PageScriptHost {
public:
    explicit Host(HtmlWebView& owner) : m_owner(owner) {}
    std::string scriptLocation() override { return m_owner.m_sPageUrl; }
    void scriptNavigate(const std::string& url) override { m_owner.scriptNavigation(url); }
    void scriptReload() override
    {
        const std::string source = m_owner.m_sPageUrl;
        m_owner.post([this, source] {
            if (m_owner.m_nCurrent >= 0)
                m_owner.navigate(m_owner.m_history[static_cast<size_t>(m_owner.m_nCurrent)], WebNavigationType::Reload,
                                 source, m_owner.m_nCurrent);
        });
    }
    void scriptHistoryBack() override
    {
        const uint64_t page = m_owner.m_nPageSerial;
        const std::string source = m_owner.m_sPageUrl;
        m_owner.post([this, page, source] {
            if (m_owner.m_nPageSerial == page && m_owner.canGoBack())
                m_owner.navigate(m_owner.m_history[static_cast<size_t>(m_owner.m_nCurrent - 1)],
                                 WebNavigationType::BackForward, source, m_owner.m_nCurrent - 1);
        });
    }
    void scriptClick(PageNode& element) override
    {
        if (m_owner.dispatch(&element, "click"))
            m_owner.activate(element);
    }
    void scriptSubmit(PageNode& form) override
    {
        if (form.tag() == "form")
            m_owner.submitForm(form, nullptr, false);
    }
    void scriptFocus(PageNode& element, bool bFocus) override
    {
        const auto it = m_owner.m_fields.find(element.number());
        if (it == m_owner.m_fields.end())
            return;
        if (bFocus)
            it->second->becomeFirstResponder();
        else if (it->second->isFirstResponder())
            it->second->resignFirstResponder();
    }
    uint64_t scriptFrame() override { return RunLoop::current().passes(); }
    void scriptScheduleTimer(int id, int64_t delayMicros, bool bRepeat) override { m_owner.addTimer(id, delayMicros, bRepeat); }
    void scriptCancelTimer(int id) override { m_owner.cancelTimer(id); }
    void scriptLog(const std::string& line) override
    {
        if (m_owner.m_log.size() < 1000)
            m_owner.m_log.push_back(line);
    }

private:
    HtmlWebView& m_owner;
};

// One picture being fetched for the page.
class HtmlWebView::ImageFetch final : public UrlConnectionDelegate {
public:
    ImageFetch(HtmlWebView& owner, std::string url) : m_owner(owner), m_sUrl(std::move(url))
    {
        UrlRequest request;
        request.m_sUrl = m_sUrl;
        m_connection = UrlLoader::forCurrentThread().start(withCookies(request), *this);
    }
    // Nothing more of the reply is read, nor told.
    void cancel() { m_connection->cancel(); }

private:
    void didReceiveResponse(UrlConnection&, const UrlResponse& response) override
    {
        CookieStore::shared().storeFromResponse(response.m_headers, response.m_sUrl.empty() ? m_sUrl : response.m_sUrl);
        m_nStatus = response.m_nStatus;
        m_sBody.clear();
        // Room for the length it states, as far as a picture may have: taken at once, not grown
        // (and copied) as the reply comes.
        if (const std::string* length = response.header("Content-Length"); length != nullptr && m_nStatus == 200) {
            char* end = nullptr;
            const unsigned long long stated = std::strtoull(length->c_str(), &end, 10);
            if (end != length->c_str() && *end == '\0')
                m_sBody.reserve(static_cast<size_t>(std::min<unsigned long long>(stated, kMaxPictureBytes)));
        }
    }
    void didReceiveData(UrlConnection& connection, std::string_view bytes) override
    {
        // Every byte that comes is the frame thread's work: past what a picture or the page's
        // pictures may bring, the reply is no longer read and the picture shows as failed.
        const bool bPageTakes = m_owner.pictureBytesCame(bytes.size());
        if (!bPageTakes || m_sBody.size() + bytes.size() > kMaxPictureBytes) {
            connection.cancel();
            if (bPageTakes)
                m_owner.imageFetched(m_sUrl, std::string());
            return;
        }
        m_sBody.append(bytes);
    }
    void didFinishLoading(UrlConnection&) override
    {
        m_owner.imageFetched(m_sUrl, m_nStatus == 200 ? std::move(m_sBody) : std::string());
    }
    void didFail(UrlConnection&, const UrlError&) override { m_owner.imageFetched(m_sUrl, std::string()); }

    HtmlWebView& m_owner;
    std::string m_sUrl;
    std::unique_ptr<UrlConnection> m_connection;
    int m_nStatus = 0;
    std::string m_sBody;
};

const ClassInfo& HtmlWebView::staticClass()
{
    return platform::defineClassOnce<HtmlWebView, WebView>("HtmlWebView");
}

HtmlWebView::HtmlWebView()
    : m_pClock(&ThreadTimeClock::instance()), m_host(std::make_unique<Host>(*this)), m_pRunner(PageLayoutRunner::shared())
{
    setClipsToBounds(true);
    m_layout = std::make_unique<PageLayout>([](const std::string&) { return Ref<Image>(); });
    m_pScroll = makeRef<ScrollView>();
    m_pScroll->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    m_pScroll->setDelegate(this);
    m_pCanvas = makeRef<Canvas>(*this);
    m_pScroll->addSubview(m_pCanvas.get());
    addSubview(m_pScroll.get());
    m_document = PageDocument::parse("");
    m_nRequestedGeneration = m_document->generation();
    m_script = std::make_unique<PageScript>(*m_document, *m_host, *m_pClock, m_nScriptBudgetMicros);
}

HtmlWebView::~HtmlWebView()
{
    // Work under way is not waited for: it ends on its thread and is thrown away there.
    m_parseTask.reset();
    m_layoutTask.reset();
    PageTask::discard(std::move(m_layout));
    RunLoop::current().cancelCalls(this);
    for (auto& [number, field] : m_fields)
        field->setDelegate(nullptr);
    m_pScroll->setDelegate(nullptr);
    m_connection.reset();
    m_images.clear();
    m_script.reset();
}

void HtmlWebView::post(std::function<void()> call)
{
    std::weak_ptr<int> alive = m_alive;
    RunLoop::current().post([alive, call = std::move(call)] {
        if (!alive.expired())
            call();
    });
}

// ---- Navigation ----

void HtmlWebView::loadRequest(const UrlRequest& request)
{
    navigate(Entry{request, std::nullopt, {}}, WebNavigationType::Other, {});
}

void HtmlWebView::loadHTMLString(const std::string& html, const std::string& baseUrl)
{
    UrlRequest request;
    request.m_sUrl = baseUrl.empty() ? "about:blank" : baseUrl;
    navigate(Entry{request, html, baseUrl}, WebNavigationType::Other, {});
}

void HtmlWebView::reload()
{
    if (m_nCurrent >= 0)
        navigate(m_history[static_cast<size_t>(m_nCurrent)], WebNavigationType::Reload, {}, m_nCurrent);
}

void HtmlWebView::goBack()
{
    if (!canGoBack())
        return;
    navigate(m_history[static_cast<size_t>(m_nCurrent - 1)], WebNavigationType::BackForward, {}, m_nCurrent - 1);
}

std::optional<UrlRequest> HtmlWebView::request() const
{
    if (m_load)
        return m_load->entry.request;
    if (m_nCurrent >= 0)
        return m_history[static_cast<size_t>(m_nCurrent)].request;
    return std::nullopt;
}

bool HtmlWebView::navigate(Entry entry, WebNavigationType type, const std::string& sourceUrl, int nHistoryIndex)
{
    Ref<HtmlWebView> keep(this);
    if (delegate() != nullptr && !delegate()->webViewShouldStartLoad(*this, entry.request, type, sourceUrl))
        return false;
    if (m_load)
        failLoad(UrlError::make(UrlErrorCode::Cancelled), false);
    m_load = Load{std::move(entry), type, nHistoryIndex, 0};
    const uint64_t serial = ++m_nLoadSerial;
    leavePage();
    if (delegate() != nullptr)
        delegate()->webViewDidStartLoad(*this);
    if (m_load && m_nLoadSerial == serial)
        begin();
    return true;
}

void HtmlWebView::leavePage()
{
    // Every stage of the page shown that runs or waits off this thread ends here, whichever way it
    // is left: its layout, and its pictures' fetches and decodes (a decode running is told to
    // stop; one waiting never starts), so that the next page's reading waits for none of them.
    // Until the next page shows, the page shown starts no more (it is still drawn and its
    // scripts still run); should it stay, its load failing, it is laid out again, its layout
    // asking again for the pictures dropped.
    m_bLeaving = true;
    if (m_layoutTask != nullptr) {
        m_layoutTask.reset();
        m_bLayoutWanted = true;
    }
    for (auto it = m_images.begin(); it != m_images.end();) {
        ImageEntry& entry = it->second;
        if (entry.fetch == nullptr && entry.decode == nullptr) {
            ++it;
            continue;
        }
        m_nPictureBytes -= std::exchange(entry.nReserved, 0);
        if (entry.fetch != nullptr) {
            // May be inside its own callback (a picture's reply ending in a navigation): it goes later.
            std::shared_ptr<ImageFetch> dropped(std::move(entry.fetch));
            post([dropped] {});
        }
        entry.decode.reset();
        m_bLayoutWanted = true;
        if (entry.image == nullptr)
            it = m_images.erase(it);
        else
            ++it;
    }
}

void HtmlWebView::begin()
{
    const uint64_t serial = m_nLoadSerial;
    const Entry& entry = m_load->entry;
    // A page at hand is handed to its reading at once (the load ends in a later pass, when the
    // reading comes back), so that a frame waiting for the layout threads waits for it too.
    if (entry.html) {
        finishDocument(*entry.html, entry.baseUrl.empty() ? "about:blank" : entry.baseUrl);
        return;
    }
    if (isHttp(entry.request.m_sUrl)) {
        startConnection();
        return;
    }
    if (entry.request.m_sUrl == "about:blank") {
        finishDocument("", "about:blank");
        return;
    }
    post([this, serial] {
        if (m_load && m_nLoadSerial == serial)
            failLoad(UrlError::make(UrlErrorCode::UnsupportedUrl));
    });
}

void HtmlWebView::startConnection()
{
    m_response = UrlResponse();
    m_sBody.clear();
    UrlRequest request = m_load->entry.request;
    m_connection = UrlLoader::forCurrentThread().start(withCookies(std::move(request)), *this);
}

void HtmlWebView::stopLoading()
{
    if (m_load)
        failLoad(UrlError::make(UrlErrorCode::Cancelled));
}

void HtmlWebView::failLoad(const UrlError& error, bool bPageStays)
{
    Ref<HtmlWebView> keep(this);
    m_load.reset();
    ++m_nLoadSerial;
    m_parseTask.reset();
    if (bPageStays)
        m_bLeaving = false;
    if (bPageStays && m_bLayoutWanted && !layoutUnderWay())
        startLayout();
    if (m_connection) {
        m_connection->cancel();
        // Destroyed later: this may run inside the connection's own callback.
        std::shared_ptr<UrlConnection> dying(std::move(m_connection));
        post([dying] {});
    }
    if (delegate() != nullptr)
        delegate()->webViewDidFailLoad(*this, error);
}

void HtmlWebView::didReceiveResponse(UrlConnection&, const UrlResponse& response)
{
    if (!m_load)
        return;
    const std::string& requested = m_load->entry.request.m_sUrl;
    const std::string answered = response.m_sUrl.empty() ? requested : response.m_sUrl;
    CookieStore::shared().storeFromResponse(response.m_headers, answered);
    const std::string* location = response.header("Location");
    if (response.m_nStatus >= 300 && response.m_nStatus < 400 && response.m_nStatus != 304 && location != nullptr) {
        Ref<HtmlWebView> keep(this);
        UrlRequest next = m_load->entry.request;
        next.m_sUrl = resolveUrl(answered, *location);
        removeHeader(next, "Cookie");
        const bool bPost = asciiLowered(next.m_sMethod) == "post";
        if (response.m_nStatus == 303 || ((response.m_nStatus == 301 || response.m_nStatus == 302) && bPost)) {
            next.m_sMethod = "GET";
            next.m_sBody.clear();
            removeHeader(next, "Content-Type");
            removeHeader(next, "Content-Length");
        }
        if (++m_load->nRedirects > kMaxRedirects) {
            failLoad(UrlError{UrlError::kDomain, -1007, "too many HTTP redirects"});
            return;
        }
        // The reply asks for the next address, whatever document is on screen meanwhile.
        if (!continueLoad(next, answered))
            return;
        m_load->entry.request = next;
        std::shared_ptr<UrlConnection> old(std::move(m_connection));
        old->cancel();
        post([old] {});
        if (isHttp(next.m_sUrl))
            startConnection();
        else
            begin();
        return;
    }
    m_response = response;
    m_sBody.clear();
}

bool HtmlWebView::continueLoad(const UrlRequest& next, const std::string& sourceUrl)
{
    const uint64_t serial = m_nLoadSerial;
    if (delegate() != nullptr && !delegate()->webViewShouldStartLoad(*this, next, WebNavigationType::Other, sourceUrl)) {
        if (m_load && m_nLoadSerial == serial)
            failLoad(WebError::frameLoadInterrupted());
        return false;
    }
    return m_load && m_nLoadSerial == serial;
}

void HtmlWebView::didReceiveData(UrlConnection&, std::string_view bytes)
{
    if (m_load && m_sBody.size() < kMaxPageBytes)
        m_sBody.append(bytes.substr(0, kMaxPageBytes - m_sBody.size()));
}

void HtmlWebView::didFinishLoading(UrlConnection&)
{
    if (!m_load)
        return;
    std::shared_ptr<UrlConnection> done(std::move(m_connection));
    post([done] {});
    const std::string url = m_response.m_sUrl.empty() ? m_load->entry.request.m_sUrl : m_response.m_sUrl;
    std::string body;
    body.swap(m_sBody);
    finishDocument(body, url);
}

void HtmlWebView::didFail(UrlConnection&, const UrlError& error)
{
    if (m_load)
        failLoad(error);
}

void HtmlWebView::finishDocument(const std::string& html, const std::string& url)
{
    // Read on the runner whatever its size: a few bytes may make the parser work for seconds
    // (each paragraph reopening hundreds of formatting elements) before its bound ends it.
    const std::string_view page = std::string_view(html).substr(0, kMaxPageBytes);
    const uint64_t serial = m_nLoadSerial;
    HtmlWebView* self = this;  // only ever used by the hand-over, on this thread
    m_parseTask = std::make_unique<PageTask>(m_pRunner, [self, serial, url, source = std::string(page),
                                                        limits = PageLayout::defaultLimits()] {
        // Read under the page's bound, which its first layout shares: the processor time the
        // reading spent is handed over with the document.
        auto document = std::make_shared<std::unique_ptr<PageDocument>>();
        int64_t spentMicros = 0;
        const PageLayoutEnd end = PageLayoutBudget::within(
            limits, PageTask::currentStop(), [&] { *document = PageDocument::parse(source); }, nullptr, &spentMicros);
        if (end != PageLayoutEnd::Finished)
            document->reset();
        return PageTask::HandOver([self, serial, url, document, spentMicros] {
            Ref<HtmlWebView> keep(self);
            const std::unique_ptr<PageTask> done = std::move(self->m_parseTask);
            if (!self->m_load || self->m_nLoadSerial != serial)
                return;
            if (*document == nullptr) {
                // The page took more memory or processor time to read than a page may: it
                // cannot be shown.
                self->failLoad(UrlError{WebError::kDomain, WebError::kCannotShowPage, "The page is too large to show."});
                return;
            }
            self->m_nLoadSpentMicros = spentMicros;
            self->showDocument(std::move(*document), url);
        });
    });
}

void HtmlWebView::showDocument(std::unique_ptr<PageDocument> document, const std::string& url)
{
    Ref<HtmlWebView> keep(this);
    const Load load = *m_load;
    const uint64_t serial = m_nLoadSerial;
    if (load.nHistoryIndex >= 0 && load.nHistoryIndex < static_cast<int>(m_history.size())) {
        m_nCurrent = load.nHistoryIndex;
    } else {
        m_history.resize(static_cast<size_t>(m_nCurrent + 1));
        m_history.push_back(load.entry);
        m_nCurrent = static_cast<int>(m_history.size()) - 1;
    }
    m_sPageUrl = url;
    m_pendingNavigation.reset();
    m_bInPageLoad = true;
    showPage(std::move(document));
    m_bInPageLoad = false;
    if (!m_load || m_nLoadSerial != serial)
        return;
    if (m_pendingNavigation) {
        // The page moved on while it loaded: the same load goes on there, when allowed.
        UrlRequest next;
        next.m_sUrl = resolveUrl(m_sPageUrl, *m_pendingNavigation);
        m_pendingNavigation.reset();
        if (!continueLoad(next, m_sPageUrl))
            return;
        m_load->entry = Entry{next, std::nullopt, {}};
        m_load->type = WebNavigationType::Other;
        m_load->nHistoryIndex = -1;
        leavePage();
        begin();
        return;
    }
    m_load.reset();
    if (delegate() != nullptr)
        delegate()->webViewDidFinishLoad(*this);
}

void HtmlWebView::scriptNavigation(const std::string& url)
{
    if (urlScheme(url) == "javascript")
        return;
    if (m_bInPageLoad) {
        m_pendingNavigation = url;
        return;
    }
    const uint64_t page = m_nPageSerial;
    post([this, page, url] {
        if (m_nPageSerial != page)
            return;
        UrlRequest next;
        next.m_sUrl = resolveUrl(m_sPageUrl, url);
        // Asked by the page that set the location, even when a load it started earlier runs.
        navigate(Entry{next, std::nullopt, {}}, WebNavigationType::Other, m_sPageUrl);
    });
}

// ---- The page ----

void HtmlWebView::showPage(std::unique_ptr<PageDocument> document)
{
    ++m_nPageSerial;
    m_bLeaving = false;
    m_nDrawFrames = 1;
    m_nDrawFramesOwed = 0;
    RunLoop::current().cancelCalls(this);
    for (auto& [number, field] : m_fields) {
        field->setDelegate(nullptr);
        field->removeFromSuperview();
    }
    m_fields.clear();
    m_fieldValues.clear();
    dropTimers();
    m_bBudgetedLayoutPosted = false;  // its call was cancelled above
    m_bRelayoutOverran = false;
    // The page before's pictures go with it (what its layout, shown until this one's comes, draws
    // stays with that layout); their fetches and decodes are dropped.
    m_images.clear();
    m_nPictureBytes = 0;
    m_nDecodedPixels = 0;
    m_nFetchedPictureBytes = 0;
    m_script.reset();
    PageTask::discard(std::move(m_document));
    m_document = std::move(document);
    m_script = std::make_unique<PageScript>(*m_document, *m_host, *m_pClock, m_nScriptBudgetMicros);
    m_pScroll->setContentOffset({0, 0});
    // The page before goes on showing until this one's layout comes (never answering taps).
    startLayout();
    m_script->exposeIds();
    const std::vector<std::string> scripts = m_document->inlineScripts();
    m_loadScripts.assign(scripts.begin(), scripts.end());
    m_bOnloadPending = true;
    runLoadScripts();
}

void HtmlWebView::runLoadScripts()
{
    Ref<HtmlWebView> keep(this);
    const uint64_t page = m_nPageSerial;
    while (!m_loadScripts.empty() && m_script->canRun()) {
        const std::string source = std::move(m_loadScripts.front());
        m_loadScripts.pop_front();
        m_script->evaluate(source);
        if (m_nPageSerial != page)
            return;
    }
    if (m_loadScripts.empty() && m_bOnloadPending && m_script->canRun()) {
        m_bOnloadPending = false;
        // The document is loaded: where onload sends the page is a navigation of its own, asked
        // after the load finished.
        m_bInPageLoad = false;
        m_script->runOnload();
        if (m_nPageSerial != page)
            return;
    }
    if (m_script->stopped()) {
        m_loadScripts.clear();
        m_bOnloadPending = false;
    }
    afterScripts();
    // A page whose scripts took this frame's time goes on loading in the next.
    if (!m_loadScripts.empty() || m_bOnloadPending)
        RunLoop::current().callAfter(0, [this] { runLoadScripts(); }, this);
}

int HtmlWebView::layoutWidth() const
{
    const double width = bounds().size.width;
    return static_cast<int>(std::lround(width >= 1 ? width : kDefaultWidth));
}

void HtmlWebView::setLayoutRunner(std::shared_ptr<PageLayoutRunner> runner)
{
    m_pRunner = runner != nullptr ? std::move(runner) : PageLayoutRunner::shared();
}

bool HtmlWebView::awaitLayouts(int64_t maxMicros)
{
    return PageTask::awaitAll(maxMicros);
}

bool HtmlWebView::layoutUnderWay() const
{
    return m_layoutTask != nullptr && !m_layoutTask->isLost();
}

bool HtmlWebView::isLayingOut() const
{
    return layoutUnderWay() || m_bLayoutWanted || m_bRelayoutPosted || m_document->generation() != m_nRequestedGeneration ||
           layoutWidth() != m_nRequestedWidth;
}

void HtmlWebView::relayoutWithinBudget()
{
    // A page being left is laid out again only should it stay.
    if (m_bLeaving) {
        m_bLayoutWanted = true;
        return;
    }
    // A change made while a layout is under way is looked at when that one comes.
    if ((m_document->generation() == m_nRequestedGeneration && !m_bLayoutWanted && layoutWidth() == m_nRequestedWidth) ||
        layoutUnderWay())
        return;
    const int64_t cost = layoutCredited();
    earnLayoutCredit(cost);
    // A page within one frame's budget is laid out as often as it changes.
    if (m_nLayoutCredit >= cost || cost <= m_nLayoutBudget) {
        startLayout();
        return;
    }
    if (m_bBudgetedLayoutPosted)
        return;
    m_bBudgetedLayoutPosted = true;
    RunLoop::current().callAfter(
        0,
        [this] {
            m_bBudgetedLayoutPosted = false;
            relayoutWithinBudget();
        },
        this);
}

int64_t HtmlWebView::layoutCredited() const
{
    // The page's nodes and words, and the frames its last drawing took beyond the first (or those
    // its drawings have taken since the last whole one, when more): a page that takes several
    // frames to draw is laid out again once they have paid for the drawing.
    const int64_t drawFrames = std::max(m_nDrawFrames, m_nDrawFramesOwed + 1);
    const auto cost = static_cast<int64_t>(m_document->layoutCost()) + (drawFrames - 1) * m_nLayoutBudget;
    // A layout that overran spent the bound's processor time, whatever the page's nodes say.
    return m_bRelayoutOverran ? std::max(cost, m_nLayoutBudget * kOverrunFrames) : cost;
}

void HtmlWebView::earnLayoutCredit(int64_t cost)
{
    const uint64_t pass = RunLoop::current().passes();
    if (pass == m_nCreditedPass)
        return;
    // Frames left idle pay for one layout at most.
    const int64_t frames = static_cast<int64_t>(std::min<uint64_t>(pass - m_nCreditedPass, 1'000));
    m_nLayoutCredit = std::min(m_nLayoutCredit + m_nLayoutBudget * frames, std::max(m_nLayoutBudget, cost));
    m_nCreditedPass = pass;
}

void HtmlWebView::requestLayout()
{
    if (layoutUnderWay() || m_bLeaving) {
        m_bLayoutWanted = true;
    } else if (m_bRelayoutOverran) {
        // Once the frames have paid for the layout that overran.
        m_bLayoutWanted = true;
        relayoutWithinBudget();
    } else {
        startLayout();
    }
}

void HtmlWebView::startLayout()
{
    if (m_nOverrunPage == m_nPageSerial) {
        // A page whose first layout overran shows nothing, however it changes: its load failed.
        m_nRequestedGeneration = m_document->generation();
        m_nRequestedWidth = layoutWidth();
        m_bLayoutWanted = false;
        return;
    }
    const int64_t cost = layoutCredited();
    earnLayoutCredit(cost);
    m_nLayoutCredit -= cost;
    m_nLayoutWork += m_document->layoutCost();
    PageLayoutRequest request;
    // The page's bound grows with the words of its long texts; its first layout has what its
    // reading left of it.
    request.limits = PageLayoutBudget::remaining(request.limits.forWords(static_cast<int64_t>(m_document->layoutWords())),
                                                 std::exchange(m_nLoadSpentMicros, 0));
    // Written out here, in time linear in the page: the document is this thread's.
    request.html = m_document->html(true);
    m_nLayoutBytes += request.html.size();
    request.baseUrl = m_sPageUrl;
    request.width = layoutWidth();
    request.viewportHeight = std::max(1, static_cast<int>(std::lround(bounds().size.height)));
    for (const auto& [url, entry] : m_images)
        request.images.emplace(url, entry.image);
    const uint64_t page = m_nPageSerial;
    const uint64_t generation = m_document->generation();
    const int width = request.width;
    m_nRequestedGeneration = generation;
    m_nRequestedWidth = width;
    m_bLayoutWanted = false;
    HtmlWebView* self = this;  // only ever used by the hand-over, on this thread
    m_layoutTask = std::make_unique<PageTask>(m_pRunner, [self, page, generation, width, request = std::move(request)]() mutable {
        auto result = std::make_shared<PageLayoutResult>(PageLayout::make(std::move(request)));
        return PageTask::HandOver([self, page, generation, width, result] {
            self->layoutArrived(std::move(*result), page, generation, width);
        });
    });
}

void HtmlWebView::layoutArrived(PageLayoutResult result, uint64_t page, uint64_t generation, int width)
{
    Ref<HtmlWebView> keep(this);
    // This call is the task's last: it goes at the end of it.
    const std::unique_ptr<PageTask> done = std::move(m_layoutTask);
    if (page != m_nPageSerial) {  // a dropped task hands nothing over: a guard only
        PageTask::discard(std::move(result.layout));
        requestLayout();
        return;
    }
    if (result.layout == nullptr && m_nLayoutPage == page) {
        // A layout again of a page shown took more memory or processor time than a page may
        // (it changed past the bound): the page goes on showing its last layout, and is laid
        // out again when it changes again, once the frames have paid for the time this one took.
        m_bRelayoutOverran = true;
        if (m_bLayoutWanted || layoutWidth() != width || m_document->generation() != generation)
            relayoutWithinBudget();
        return;
    }
    PageTask::discard(std::move(m_layout));
    if (result.layout == nullptr) {
        // The page's first layout took more memory or processor time than a page may: it shows
        // nothing, is not laid out again, and its load is told failed, as it cannot be shown.
        m_nOverrunPage = page;
        m_layout = std::make_unique<PageLayout>([](const std::string&) { return Ref<Image>(); });
        ++m_nLayoutSerial;
        m_nLayoutPage = page;
        m_pScroll->setContentSize({static_cast<double>(width), 0});
        syncControls();
        if (delegate() != nullptr)
            delegate()->webViewDidFailLoad(*this, UrlError{WebError::kDomain, WebError::kCannotShowPage,
                                                           "The page is too large to show."});
        return;
    }
    m_bRelayoutOverran = false;
    m_layout = std::move(result.layout);
    ++m_nLayoutSerial;
    m_nLayoutPage = page;
    // Pictures met for the first time are asked for now; each one that comes lays the page out again.
    for (const std::string& url : result.missingImages)
        image(url);
    const Size content = m_layout->contentSize();
    m_pScroll->setContentSize({std::max<double>(width, content.width), content.height});
    syncControls();
    scrollViewDidScroll(*m_pScroll);
    if (layoutWidth() != width)
        startLayout();
    else if (m_bLayoutWanted || m_document->generation() != generation)
        relayoutWithinBudget();
}

// ---- Timers ----

void HtmlWebView::addTimer(int id, int64_t delayMicros, bool bRepeat)
{
    const int64_t due = RunLoop::current().clock().monotonicMicros() + delayMicros;
    m_timers[id] = Timer{due, delayMicros, bRepeat};
    m_timerQueue.emplace(due, id);
    armTimers();
}

void HtmlWebView::cancelTimer(int id)
{
    const auto it = m_timers.find(id);
    if (it == m_timers.end())
        return;
    m_timerQueue.erase({it->second.nDue, id});
    m_timers.erase(it);
}

void HtmlWebView::dropTimers()
{
    m_timers.clear();
    m_timerQueue.clear();
    if (m_nTimerCall != 0)
        RunLoop::current().cancelTimer(m_nTimerCall);
    m_nTimerCall = 0;
}

void HtmlWebView::armTimers()
{
    if (m_timerQueue.empty())
        return;
    const int64_t due = m_timerQueue.begin()->first;
    RunLoop& loop = RunLoop::current();
    if (m_nTimerCall != 0 && loop.isTimerActive(m_nTimerCall)) {
        if (m_nTimerCallDue <= due)
            return;
        loop.cancelTimer(m_nTimerCall);
    }
    m_nTimerCallDue = due;
    const int64_t delay = std::max<int64_t>(0, due - loop.clock().monotonicMicros());
    m_nTimerCall = loop.callAfter(
        delay,
        [this] {
            m_nTimerCall = 0;
            runTimers();
        },
        this);
}

void HtmlWebView::runTimers()
{
    Ref<HtmlWebView> keep(this);
    const int64_t now = RunLoop::current().clock().monotonicMicros();
    // The timers due when the frame began: one set again for now waits for the next frame.
    std::vector<int> due;
    for (const auto& [when, id] : m_timerQueue) {
        if (when > now)
            break;
        due.push_back(id);
    }
    if (!due.empty() && m_script != nullptr && m_script->canRun()) {
        const uint64_t page = m_nPageSerial;
        pullFieldValues();
        for (int id : due) {
            if (!m_script->canRun())
                break;
            const auto it = m_timers.find(id);
            if (it == m_timers.end())
                continue;  // cleared by an earlier one
            m_timerQueue.erase({it->second.nDue, id});
            if (it->second.bRepeat) {
                it->second.nDue = std::max(it->second.nDue + it->second.nRepeat, now);
                m_timerQueue.emplace(it->second.nDue, id);
            } else {
                m_timers.erase(it);
            }
            m_script->runTimer(id);
            if (m_nPageSerial != page)
                return;
        }
        afterScripts();
    }
    if (m_script == nullptr || m_script->stopped())
        dropTimers();
    else
        armTimers();
}

void HtmlWebView::afterScripts()
{
    if (m_script != nullptr && m_script->stopped() && !m_timers.empty())
        dropTimers();
    if (m_document->generation() != m_nRequestedGeneration)
        relayoutWithinBudget();
    else
        syncControls();
    m_pCanvas->setNeedsDisplay();
}

void HtmlWebView::syncControls()
{
    std::map<int, Ref<TextField>> kept;
    // Only a layout of this page places its fields: another numbers other elements.
    const bool bCurrent = m_nLayoutPage == m_nPageSerial;
    for (PageNode* node : m_document->elementsByTag("input")) {
        if (!isTextInput(*node))
            continue;
        const std::optional<Rect> box = bCurrent ? m_layout->boxOf(node->number()) : std::nullopt;
        if (!box || box->size.width <= 0 || box->size.height <= 0)
            continue;
        Ref<TextField> field;
        if (const auto it = m_fields.find(node->number()); it != m_fields.end()) {
            field = it->second;
        } else {
            field = makeRef<TextField>();
            field->setBorderStyle(BorderStyle::None);
            field->setFont(Font::systemFont(13));
            field->setSecureTextEntry(asciiLowered(node->attributeOr("type")) == "password");
            field->setPlaceholder(node->attributeOr("placeholder"));
            field->setDelegate(this);
            m_pScroll->addSubview(field.get());
        }
        // Inside the input's border and padding.
        field->setFrame({{box->origin.x + 3, box->origin.y + 1}, {box->size.width - 6, box->size.height - 2}});
        std::string& given = m_fieldValues[node->number()];
        if (given != node->value() || field->text() != node->value()) {
            if (given != node->value())
                field->setText(node->value());
            given = node->value();
        }
        kept[node->number()] = field;
    }
    for (auto& [number, field] : m_fields)
        if (kept.find(number) == kept.end()) {
            field->setDelegate(nullptr);
            field->removeFromSuperview();
            m_fieldValues.erase(number);
        }
    m_fields = std::move(kept);
}

void HtmlWebView::pullFieldValues()
{
    for (auto& [number, field] : m_fields)
        if (PageNode* node = m_document->node(number)) {
            m_document->setValue(*node, field->text());
            m_fieldValues[number] = field->text();
        }
}

bool HtmlWebView::dispatch(PageNode* element, const std::string& event)
{
    return m_script == nullptr || m_script->dispatch(element, event);
}

std::string HtmlWebView::title() const
{
    return m_document->title();
}

TextField* HtmlWebView::textFieldForElement(const std::string& id) const
{
    PageNode* node = m_document->elementById(id);
    if (node == nullptr)
        return nullptr;
    const auto it = m_fields.find(node->number());
    return it == m_fields.end() ? nullptr : it->second.get();
}

std::string HtmlWebView::stringByEvaluatingJavaScript(const std::string& script)
{
    Ref<HtmlWebView> keep(this);
    pullFieldValues();
    std::string result = m_script->evaluate(script);
    afterScripts();
    return result;
}

void HtmlWebView::tap(Point point)
{
    Ref<HtmlWebView> keep(this);
    // Against what is shown; nothing of the page before answers for this one.
    if (m_nLayoutPage != m_nPageSerial)
        return;
    const Point offset = m_pScroll->contentOffset();
    const std::vector<int> numbers = m_layout->elementsAt({point.x + offset.x, point.y + offset.y});
    if (numbers.empty())
        return;
    pullFieldValues();
    const uint64_t page = m_nPageSerial;
    // The click starts at the innermost element and bubbles up to the window.
    PageNode* target = m_document->node(numbers.front());
    const bool bProceed = target == nullptr || dispatch(target, "click");
    if (m_nPageSerial != page)
        return;
    afterScripts();
    if (!bProceed)
        return;
    if (PageNode* node = m_document->node(numbers.front()))
        activate(*node);
}

void HtmlWebView::activate(PageNode& element)
{
    for (PageNode* node = &element; node != nullptr; node = node->parent()) {
        if (!node->isElement())
            continue;
        if (node->tag() == "a" && node->hasAttribute("href")) {
            followLink(*node->attribute("href"));
            return;
        }
        const std::string type = asciiLowered(node->attributeOr("type"));
        const bool bSubmitter = (node->tag() == "button" && (type.empty() || type == "submit")) ||
                                (node->tag() == "input" && type == "submit");
        if (bSubmitter) {
            if (PageNode* form = node->closest("form"))
                submitForm(*form, node, true);
            return;
        }
        if (node->tag() == "input" && (type == "checkbox" || type == "radio")) {
            if (node->hasAttribute("checked"))
                m_document->removeAttribute(*node, "checked");
            else
                m_document->setAttribute(*node, "checked", "checked");
            afterScripts();
            return;
        }
        if (node->tag() == "input" || node->tag() == "button")
            return;
    }
}

void HtmlWebView::followLink(const std::string& href)
{
    const std::string url = resolveUrl(m_sPageUrl, href);
    if (urlScheme(url) == "javascript") {
        stringByEvaluatingJavaScript(url.substr(url.find(':') + 1));
        return;
    }
    if (href.empty() || href[0] == '#')
        return;  // the same page
    UrlRequest request;
    request.m_sUrl = url;
    navigate(Entry{request, std::nullopt, {}}, WebNavigationType::LinkClicked, m_sPageUrl);
}

void HtmlWebView::submitForm(PageNode& form, PageNode* submitter, bool bFireSubmit)
{
    pullFieldValues();
    const uint64_t page = m_nPageSerial;
    if (bFireSubmit && !dispatch(&form, "submit"))
        return;
    if (m_nPageSerial != page || m_document->node(form.number()) != &form)
        return;
    std::vector<PageNode*> elements;
    collectDescendants(form, elements);
    std::vector<std::pair<std::string, std::string>> fields;
    for (PageNode* node : elements) {
        const std::string* name = node->attribute("name");
        if (name == nullptr || name->empty() || node->hasAttribute("disabled"))
            continue;
        const std::string type = asciiLowered(node->attributeOr("type"));
        if (node->tag() == "input") {
            if (type == "checkbox" || type == "radio") {
                if (node->hasAttribute("checked"))
                    fields.emplace_back(*name, node->attributeOr("value", "on"));
            } else if (type == "submit" || type == "button" || type == "reset" || type == "image") {
                if (node == submitter && type == "submit")
                    fields.emplace_back(*name, node->attributeOr("value", "Submit"));
            } else {
                fields.emplace_back(*name, node->value());
            }
        } else if (node->tag() == "textarea") {
            fields.emplace_back(*name, node->textContent());
        } else if (node->tag() == "button") {
            if (node == submitter)
                fields.emplace_back(*name, node->attributeOr("value"));
        } else if (node->tag() == "select") {
            std::vector<PageNode*> options;
            collectDescendants(*node, options);
            PageNode* chosen = nullptr;
            for (PageNode* option : options)
                if (option->tag() == "option" && (chosen == nullptr || option->hasAttribute("selected"))) {
                    const bool bSelected = option->hasAttribute("selected");
                    chosen = option;
                    if (bSelected)
                        break;
                }
            if (chosen != nullptr)
                fields.emplace_back(*name, chosen->attributeOr("value", chosen->textContent()));
        }
    }
    const std::string encoded = formEncode(fields);
    const std::string action = resolveUrl(m_sPageUrl, form.attributeOr("action"));
    UrlRequest request;
    if (asciiLowered(form.attributeOr("method")) == "post") {
        request.m_sMethod = "POST";
        request.m_sUrl = action;
        request.m_sBody = encoded;
        request.setHeader("Content-Type", "application/x-www-form-urlencoded");
    } else {
        const std::string_view base = withoutFragment(action);
        request.m_sUrl = std::string(base.substr(0, base.find('?'))) + "?" + encoded;
    }
    navigate(Entry{request, std::nullopt, {}}, WebNavigationType::FormSubmitted, m_sPageUrl);
}

bool HtmlWebView::textFieldShouldReturn(TextField& field)
{
    for (auto& [number, candidate] : m_fields)
        if (candidate.get() == &field) {
            PageNode* node = m_document->node(number);
            PageNode* form = node != nullptr ? node->closest("form") : nullptr;
            if (form != nullptr) {
                field.resignFirstResponder();
                submitForm(*form, nullptr, true);
            }
            break;
        }
    return true;
}

// ---- Pictures ----

size_t HtmlWebView::pendingImages() const
{
    return static_cast<size_t>(std::count_if(m_images.begin(), m_images.end(),
                                             [](const auto& entry) {
                                                 return entry.second.fetch != nullptr || entry.second.decode != nullptr;
                                             })) +
           (m_bRelayoutPosted ? 1 : 0);
}

size_t HtmlWebView::pictureBytes() const
{
    size_t bytes = 0;
    for (const auto& [url, entry] : m_images)
        if (entry.image != nullptr)
            bytes += decodedBytes(*entry.image);
    return bytes;
}

uint64_t HtmlWebView::mainThreadPictureBytes()
{
    return s_nMainThreadPictureBytes.load();
}

uint64_t HtmlWebView::decodedPixels()
{
    return s_nDecodedPixels.load();
}

Ref<Image> HtmlWebView::image(const std::string& url)
{
    if (const auto it = m_images.find(url); it != m_images.end())
        return it->second.image;
    if (m_bLeaving)
        return nullptr;  // asked again by its layout, should the page stay
    if (m_images.size() >= kMaxPagePictures || m_nFetchedPictureBytes > kMaxPageFetchedPictureBytes)
        return nullptr;
    ImageEntry& entry = m_images[url];
    if (isHttp(url))
        entry.fetch = std::make_unique<ImageFetch>(*this, url);
    return nullptr;
}

void HtmlWebView::imageFetched(const std::string& url, std::string bytes)
{
    const auto it = m_images.find(url);
    if (it == m_images.end())
        return;
    // The fetch is inside its own callback: it goes later.
    std::shared_ptr<ImageFetch> done(std::move(it->second.fetch));
    post([done] {});
    // A picture that would not fit in what the page may hold is not decoded; one that may holds
    // its place in the total while it is decoded.
    const size_t expected = expectedBytes(bytes);
    const uint64_t pixels = decodingPixels(bytes);
    if (bytes.empty() || m_nPictureBytes + expected > kMaxPagePictureBytes ||
        m_nDecodedPixels + pixels > kMaxPageDecodedPixels) {
        imageArrived(url, nullptr);
        return;
    }
    m_nPictureBytes += expected;
    m_nDecodedPixels += pixels;
    it->second.nReserved = expected;
    HtmlWebView* self = this;  // only ever used by the hand-over, on this thread
    it->second.decode = std::make_unique<PageTask>(m_pRunner, [self, url, bytes = std::move(bytes)] {
        s_nDecodedPixels += statedPixels(bytes);
        Ref<Image> picture = decodePicture(bytes);
        return PageTask::HandOver([self, url, picture] { self->imageArrived(url, picture); });
    });
}

bool HtmlWebView::pictureBytesCame(size_t bytes)
{
    if (m_nFetchedPictureBytes > kMaxPageFetchedPictureBytes)
        return false;
    m_nFetchedPictureBytes += bytes;
    if (m_nFetchedPictureBytes <= kMaxPageFetchedPictureBytes)
        return true;
    // Every fetch under way is given up at once (this one inside its own callback: each goes
    // later); the pictures show as failed.
    for (auto& [url, entry] : m_images) {
        if (entry.fetch == nullptr)
            continue;
        entry.fetch->cancel();
        std::shared_ptr<ImageFetch> dropped(std::move(entry.fetch));
        post([dropped] {});
    }
    return false;
}

void HtmlWebView::imageArrived(const std::string& url, Ref<Image> picture)
{
    const auto it = m_images.find(url);
    if (it == m_images.end())
        return;
    // Called by the decoding's hand-over, its last call: the task goes at the end of it.
    const std::unique_ptr<PageTask> decoded = std::move(it->second.decode);
    m_nPictureBytes -= std::exchange(it->second.nReserved, 0);
    if (picture != nullptr) {
        const size_t bytes = decodedBytes(*picture);
        if (m_nPictureBytes + bytes > kMaxPagePictureBytes)
            picture = nullptr;
        else
            m_nPictureBytes += bytes;
    }
    it->second.image = std::move(picture);
    if (it->second.image == nullptr || m_bRelayoutPosted)
        return;
    m_bRelayoutPosted = true;
    post([this] {
        m_bRelayoutPosted = false;
        // Paid for by the frames, as a change is: pictures that keep coming (a script changing
        // their addresses every frame) would otherwise lay a large page out once a picture.
        m_bLayoutWanted = true;
        relayoutWithinBudget();
    });
}

// ---- Drawing and geometry ----

void HtmlWebView::setDrawShare(int64_t work, int64_t micros)
{
    m_pCanvas->setShare(std::max<int64_t>(0, work), std::max<int64_t>(0, micros));
}

void HtmlWebView::layoutSubviews()
{
    m_pScroll->setFrame(bounds());
    if (layoutWidth() != m_nRequestedWidth)
        requestLayout();
    scrollViewDidScroll(*m_pScroll);
}

void HtmlWebView::scrollViewDidScroll(ScrollView& scrollView)
{
    m_pCanvas->setFrame({scrollView.contentOffset(), scrollView.bounds().size});
    m_pCanvas->setNeedsDisplay();
}

Ref<Image> HtmlWebView::snapshot()
{
    layoutIfNeeded();
    const int width = std::max(1, static_cast<int>(std::lround(bounds().size.width)));
    const int height = std::max(1, static_cast<int>(std::lround(bounds().size.height)));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    const Point offset = m_pScroll->contentOffset();
    // The page as its surface shows it, drawn within the frame's share and the next frames' the
    // surface may take for a snapshot (a page whose drawing takes more shows its last whole
    // drawing). The surface still needs the compositor's drawing when it did.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    const bool bNeeded = m_pCanvas->needsDisplay();
    if (cairo_surface_t* shown = m_pCanvas->renderSnapshot()) {
        cairo_set_source_surface(cr, shown, m_pCanvas->frame().origin.x - offset.x, m_pCanvas->frame().origin.y - offset.y);
        cairo_paint(cr);
        cairo_surface_destroy(shown);
    }
    if (bNeeded)
        m_pCanvas->setNeedsDisplay();
    for (auto& [number, field] : m_fields) {
        if (field->isHidden())
            continue;
        cairo_surface_t* drawn = field->renderContent();
        if (drawn == nullptr)
            continue;
        const Rect frame = field->frame();
        cairo_set_source_surface(cr, drawn, frame.origin.x - offset.x, frame.origin.y - offset.y);
        cairo_paint(cr);
        cairo_surface_destroy(drawn);
        field->setNeedsDisplay();
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    // Premultiplied ARGB to straight RGBA.
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t v = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride)[x];
            const uint32_t a = v >> 24;
            uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            p[3] = static_cast<uint8_t>(a);
            for (int i = 0; i < 3; ++i) {
                const uint32_t c = (v >> (16 - 8 * i)) & 0xFF;
                p[i] = a == 0 ? 0 : static_cast<uint8_t>(std::min<uint32_t>(255, (c * 255 + a / 2) / a));
            }
        }
    cairo_surface_destroy(surface);
    return Image::fromRgba(width, height, rgba.data());
}

} // namespace platform::ui

