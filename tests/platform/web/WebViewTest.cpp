// The web view's loading, navigation decisions, scripts, taps, forms, scrolling and history,
// against pages of the stand-in service over real HTTP.
#include "WebViewTestSupport.h"

#include "../../support/HostilePages.h"

#include "clock/Clock.h"
#include "ui/web/PageDocument.h"
#include "url/FakeUrlLoader.h"

#include <algorithm>
#include <atomic>
#include <initializer_list>

namespace webtest {
namespace {

constexpr int kOther = static_cast<int>(WebNavigationType::Other);
constexpr int kLink = static_cast<int>(WebNavigationType::LinkClicked);
constexpr int kForm = static_cast<int>(WebNavigationType::FormSubmitted);
constexpr int kBack = static_cast<int>(WebNavigationType::BackForward);

std::string ask(const std::string& url, int type)
{
    return "ask " + url + " " + std::to_string(type);
}

// A pixel of a picture that shows what a change did, and its colour.
struct Spot {
    const char* what;
    int x, y;
    Rgba colour;
};

void expectSpots(const platform::ui::Image& image, std::initializer_list<Spot> spots)
{
    for (const Spot& spot : spots) {
        const Rgba seen = pixel(image, spot.x, spot.y);
        EXPECT_TRUE(near(seen, spot.colour)) << spot.what << ": " << seen.r << "," << seen.g << "," << seen.b;
    }
}

TEST_F(WebViewTest, SignedFirstLoadSetsTheCookieThatOpensThePageFamily)
{
    // Without the session the family's pages are refused.
    loadAndWait("/web/intro");
    EXPECT_EQ(m_view->stringByEvaluatingJavaScript("document.body.textContent"), "no page session");
    m_recorder.clear();

    const UrlRequest signedLoad = signedRequest("/pages/intro");
    loadAndWait(signedLoad);
    EXPECT_EQ(m_recorder.m_events, (std::vector<std::string>{ask(signedLoad.m_sUrl, kOther), "start", "finish"}));
    EXPECT_EQ(m_view->title(), "Welcome");
    EXPECT_TRUE(platform::CookieStore::shared().hasCookies(url("/web/intro")));
    const auto requests = m_service.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().m_sPath, "/pages/intro");
    EXPECT_EQ(requests.back().m_sVerdict, "ok") << "the prepared request went out as it was, signed";

    m_recorder.clear();
    loadAndWait("/web/intro");
    EXPECT_EQ(m_recorder.m_nFinished, 1);
    EXPECT_EQ(m_view->stringByEvaluatingJavaScript("document.getElementById('approve').href"), "vudarovod:approve");
    EXPECT_EQ(m_service.requests().back().m_sVerdict, "unsigned");
    picture("intro");
}

TEST_F(WebViewTest, LiteralHtmlLoadsWithItsBaseAndAsksFirst)
{
    m_view->loadHTMLString("<title>Local</title><p>Hello</p>", "");
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(m_recorder.m_events, (std::vector<std::string>{ask("about:blank", kOther), "start", "finish"}));
    EXPECT_EQ(m_view->title(), "Local");
    EXPECT_EQ(m_view->pageUrl(), "about:blank");

    // Refused, nothing happens at all.
    m_recorder.clear();
    m_recorder.m_decide = [](const UrlRequest&, WebNavigationType) { return false; };
    m_view->loadHTMLString("<title>Other</title>", url("/web/"));
    pump();
    EXPECT_EQ(m_recorder.m_events, (std::vector<std::string>{ask(url("/web/"), kOther)}));
    EXPECT_EQ(m_view->title(), "Local");
}

TEST_F(WebViewTest, ScriptsChangeTheTitleAnAttributeAndTheLocation)
{
    openSession();
    page("scripts", R"(<html><head><title>Old</title><script>document.title = 'New ' + (1 + 2);</script></head>
        <body style="margin:0"><div id="box" style="width:50px;height:50px;background:#ff0000"></div>
        <div id="label" name="label">before</div></body></html>)");
    loadAndWait("/web/scripts");
    EXPECT_EQ(m_view->title(), "New 3");
    EXPECT_EQ(m_view->stringByEvaluatingJavaScript("document.title"), "New 3");
    EXPECT_TRUE(near(pixel(*picture("script-before"), 25, 25), kRedPixel()));

    // setAttribute and removeAttribute draw the page again.
    m_view->stringByEvaluatingJavaScript(
        "document.getElementById('box').setAttribute('style', 'width:50px;height:50px;background:#0000ff')");
    EXPECT_TRUE(near(pixel(*picture("script-attribute"), 25, 25), Rgba{0, 0, 255, 255}));
    EXPECT_EQ(m_view->stringByEvaluatingJavaScript("box.getAttribute('style').indexOf('#0000ff') > 0"), "true");
    m_view->stringByEvaluatingJavaScript("document.getElementById('box').removeAttribute('style')");
    EXPECT_TRUE(near(pixel(*picture("script-removed"), 25, 25), Rgba{255, 255, 255, 255}));
    EXPECT_EQ(m_view->stringByEvaluatingJavaScript("document.getElementsByName('label')[0].textContent"), "before");

    // Results as strings; nothing for undefined, null and errors.
    EXPECT_EQ(m_view->stringByEvaluatingJavaScript("6 * 7"), "42");
    EXPECT_EQ(m_view->stringByEvaluatingJavaScript("undefined"), "");
    EXPECT_EQ(m_view->stringByEvaluatingJavaScript("null"), "");
    EXPECT_EQ(m_view->stringByEvaluatingJavaScript("throw new Error('no')"), "");
    EXPECT_EQ(m_view->stringByEvaluatingJavaScript("nosuchname.x"), "");

    // A location set by a script is a navigation of type Other.
    m_recorder.clear();
    m_view->stringByEvaluatingJavaScript("location.href = '/web/echo?from=script'");
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(m_recorder.m_events, (std::vector<std::string>{ask(url("/web/echo?from=script"), kOther), "start", "finish"}));
    EXPECT_EQ(m_view->stringByEvaluatingJavaScript("document.getElementById('field-from').textContent"), "from=script");
}

TEST_F(WebViewTest, OnloadAndOnclickRunAndAFalseOnclickKeepsTheLink)
{
    openSession();
    page("events", R"(<body style="margin:0" onload="document.title = 'loaded'">
        <div id="tap" onclick="document.title = 'tapped ' + this.id" style="height:100px;background:#ff0000"></div>
        <a id="kept" href="/web/echo?kept=1" onclick="return false;" style="display:block;height:100px">kept</a>
        <a id="go" href="/web/echo?went=1" style="display:block;height:100px">go</a></body>)");
    loadAndWait("/web/events");
    EXPECT_EQ(m_view->title(), "loaded");
    m_view->tap({50, 50});
    EXPECT_EQ(m_view->title(), "tapped tap");

    m_recorder.clear();
    m_view->tap({10, 150});
    pump();
    EXPECT_TRUE(m_recorder.m_events.empty()) << events();

    m_view->tap({10, 250});
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(m_recorder.m_events, (std::vector<std::string>{ask(url("/web/echo?went=1"), kLink), "start", "finish"}));
}

TEST_F(WebViewTest, RefusedRedirectFailsTheLoadWithFrameLoadInterrupted)
{
    openSession();
    m_recorder.m_decide = [](const UrlRequest& request, WebNavigationType) {
        return request.m_sUrl.find("/web/redirect") != std::string::npos;
    };
    loadAndWait("/web/redirect?to=/web/echo");
    EXPECT_EQ(m_recorder.m_events,
              (std::vector<std::string>{ask(url("/web/redirect?to=/web/echo"), kOther), "start",
                                        ask(url("/web/echo"), kOther), "fail WebKitErrorDomain 102"}));
    EXPECT_FALSE(m_view->isLoading());

    // Allowed, the redirect is followed within the same load.
    m_recorder.clear();
    m_recorder.m_decide = nullptr;
    loadAndWait("/web/redirect?to=/web/echo%3Fafter%3Dredirect");
    EXPECT_EQ(m_recorder.m_events,
              (std::vector<std::string>{ask(url("/web/redirect?to=/web/echo%3Fafter%3Dredirect"), kOther), "start",
                                        ask(url("/web/echo?after=redirect"), kOther), "finish"}));
    EXPECT_EQ(m_view->pageUrl(), url("/web/echo?after=redirect"));
}

TEST_F(WebViewTest, RefusedScriptLocationDuringTheLoadFailsItWithFrameLoadInterrupted)
{
    openSession();
    page("moves", "<script>location.href = 'vudarovod:approve';</script><p>moving</p>");
    m_recorder.m_decide = [](const UrlRequest& request, WebNavigationType) {
        return request.m_sUrl.rfind("vudarovod:", 0) != 0;
    };
    loadAndWait("/web/moves");
    EXPECT_EQ(m_recorder.m_events, (std::vector<std::string>{ask(url("/web/moves"), kOther), "start",
                                                             ask("vudarovod:approve", kOther),
                                                             "fail WebKitErrorDomain 102"}));

    // Allowed, a scheme the loader cannot load fails as the loader says: unsupported URL.
    m_recorder.clear();
    m_recorder.m_decide = nullptr;
    loadAndWait("/web/moves");
    EXPECT_EQ(m_recorder.m_events.back(), "fail URLErrorDomain -1002") << events();
}

TEST_F(WebViewTest, StopLoadingFailsTheLoadInProgressWithCancelled)
{
    openSession();
    page("slow", "<p>slow</p>", 5);
    UrlRequest request;
    request.m_sUrl = url("/web/slow");
    m_view->loadRequest(request);
    ASSERT_TRUE(m_view->isLoading());
    pump();
    m_view->stopLoading();
    EXPECT_FALSE(m_view->isLoading());
    EXPECT_EQ(m_recorder.m_events, (std::vector<std::string>{ask(url("/web/slow"), kOther), "start",
                                                             "fail URLErrorDomain -999"}));
    // Stopping again, with nothing under way, says nothing.
    m_view->stopLoading();
    pump();
    EXPECT_EQ(m_recorder.m_events.size(), 3u);

    // A new load while one runs ends the first as cancelled too.
    m_recorder.clear();
    m_view->loadRequest(request);
    m_view->loadHTMLString("<p>instead</p>", "");
    ASSERT_TRUE(waitFor([&] { return m_recorder.m_nFinished == 1; }));
    EXPECT_EQ(m_recorder.m_events,
              (std::vector<std::string>{ask(url("/web/slow"), kOther), "start", ask("about:blank", kOther),
                                        "fail URLErrorDomain -999", "start", "finish"}));
}

TEST_F(WebViewTest, LoaderErrorsComeThroughUnchanged)
{
    UrlRequest request;
    request.m_sUrl = "http://127.0.0.1:1/nothing-listens-here";
    loadAndWait(request);
    EXPECT_EQ(m_recorder.m_lastError.m_sDomain, "URLErrorDomain");
    EXPECT_EQ(m_recorder.m_lastError.m_nCode, static_cast<int>(platform::UrlErrorCode::CannotConnectToHost));
}

TEST_F(WebViewTest, NotConnectedAndCancelledFromTheLoaderComeThroughUnchanged)
{
    platform::FakeUrlLoader loader(platform::RunLoop::current());
    platform::UrlLoader* previous = platform::UrlLoader::install(&loader);
    loader.setReply("http://offline.test/", {0, {}, {}, UrlError::make(platform::UrlErrorCode::NotConnectedToInternet), {}});
    loader.setReply("http://cancelled.test/", {0, {}, {}, UrlError::make(platform::UrlErrorCode::Cancelled), {}});
    for (const char* address : {"http://offline.test/", "http://cancelled.test/"}) {
        UrlRequest request;
        request.m_sUrl = address;
        loadAndWait(request);
    }
    platform::UrlLoader::install(previous);
    EXPECT_EQ(m_recorder.m_events,
              (std::vector<std::string>{ask("http://offline.test/", kOther), "start", "fail URLErrorDomain -1009",
                                        ask("http://cancelled.test/", kOther), "start", "fail URLErrorDomain -999"}));
}

TEST_F(WebViewTest, ALongPageScrolls)
{
    openSession();
    page("long", R"(<body style="margin:0"><div style="height:6000px;background:#eeeeee">top</div>
        <div style="position:absolute;left:0;top:5500px;width:100px;height:50px;background:#ff0000"></div></body>)");
    loadAndWait("/web/long");
    platform::ui::ScrollView& scroll = m_view->scrollView();
    EXPECT_GE(scroll.contentSize().height, 6000);
    EXPECT_GE(scroll.maximumOffset().y, 5000);
    EXPECT_FALSE(near(pixel(*picture("long-top"), 50, 120), kRedPixel()));
    scroll.setContentOffset({0, 5400});
    const auto image = picture("long-scrolled");
    EXPECT_TRUE(near(pixel(*image, 50, 120), kRedPixel()));
    EXPECT_FALSE(near(pixel(*image, 50, 90), kRedPixel()));
    EXPECT_FALSE(near(pixel(*image, 50, 160), kRedPixel()));
}

TEST_F(WebViewTest, TypedTextIsSentByTheForm)
{
    openSession();
    page("form", R"(<body style="margin:0"><form action="/web/echo" method="post">
        <input type="hidden" name="kind" value="greeting">
        <input id="q" name="q" style="position:absolute;left:0;top:0;width:200px;height:30px">
        <input type="checkbox" name="unchecked" value="x">
        <input type="submit" name="go" value="Send" style="position:absolute;left:0;top:100px;width:100px;height:40px">
        </form></body>)");
    loadAndWait("/web/form");
    platform::ui::TextField* field = m_view->textFieldForElement("q");
    ASSERT_NE(field, nullptr);
    field->insertText("hello world & more ü");
    EXPECT_EQ(m_view->stringByEvaluatingJavaScript("document.getElementById('q').value"), "hello world & more ü");
    picture("form-typed");

    m_recorder.clear();
    m_view->tap({50, 120});
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(m_recorder.m_events, (std::vector<std::string>{ask(url("/web/echo"), kForm), "start", "finish"}));
    const auto sent = m_service.requests().back();
    EXPECT_EQ(sent.m_sMethod, "POST");
    EXPECT_EQ(sent.m_params, (std::vector<std::pair<std::string, std::string>>{
                                 {"kind", "greeting"}, {"q", "hello world & more ü"}, {"go", "Send"}}));
    EXPECT_EQ(m_view->stringByEvaluatingJavaScript("document.getElementById('field-q').textContent"),
              "q=hello world & more ü");
}

TEST_F(WebViewTest, ReturnInAFieldSendsAGetFormAndAScriptValueReachesTheField)
{
    openSession();
    page("search", R"(<form action="/web/echo?ignored=1#top"><input id="s" name="s"></form>
        <script>document.getElementById('s').value = 'from script';</script>)");
    loadAndWait("/web/search");
    platform::ui::TextField* field = m_view->textFieldForElement("s");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "from script");
    field->setText("a+b=c");
    m_recorder.clear();
    field->editingKey(platform::ui::EditingKey::Return);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(m_recorder.m_events.front(), ask(url("/web/echo?s=a%2Bb%3Dc"), kForm)) << events();
    EXPECT_EQ(m_view->stringByEvaluatingJavaScript("document.getElementById('field-s').textContent"), "s=a+b=c");
}

TEST_F(WebViewTest, HistoryBackReturnsToThePreviousPage)
{
    openSession();
    page("one", "<title>One</title><a id='next' href='/web/two' style='display:block;height:50px'>next</a>");
    page("two", "<title>Two</title><p>two</p>");
    loadAndWait("/web/one");
    EXPECT_EQ(m_view->title(), "One");
    m_view->tap({20, 20});
    ASSERT_TRUE(waitFor([&] { return m_view->title() == "Two" && !m_view->isLoading(); }));
    ASSERT_TRUE(m_view->canGoBack());
    m_recorder.clear();
    m_view->stringByEvaluatingJavaScript("history.back()");
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(m_recorder.m_events, (std::vector<std::string>{ask(url("/web/one"), kBack), "start", "finish"}));
    EXPECT_EQ(m_view->title(), "One");
    m_recorder.clear();
    m_view->goBack();  // the session's signed first load, sent again as it was
    ASSERT_TRUE(waitForEnd());
    ASSERT_FALSE(m_recorder.m_events.empty());
    EXPECT_EQ(m_recorder.m_events.front().rfind("ask " + url("/pages/intro?"), 0), 0u) << events();
    EXPECT_EQ(m_recorder.m_events.front().back(), '0' + kBack);
    EXPECT_FALSE(m_view->canGoBack());
}

using testing_support::SteppingClock;

// Pages that would keep every frame busy (a timer re-armed from an endless loop, a storm of
// intervals, an animation loop that spins, native work of the engine's: a regular expression that
// backtracks, a join of a sparse array, a sort as strings) are held to the page's time in each
// frame, so no frame takes 100 ms of script time; after the third frame in a row with a run
// stopped for running too long, a page's scripts never run again, while what it drew stays and
// its link still answers a tap. The storm, whose callbacks are short, goes on within its time.
TEST_F(WebViewTest, AHostilePageNeverHoldsAFrameAndItsScriptsStopForGood)
{
    for (const testing_support::HostileScript& hostile : testing_support::hostileScripts()) {
        SCOPED_TRACE(hostile.name);
        FrameLoop frames;
        SteppingClock clock(hostile.nClockStepMicros);
        platform::Ref<HtmlWebView> view = platform::makeRef<HtmlWebView>();
        view->setFrame({{0, 0}, {320, 480}});
        view->layoutIfNeeded();
        view->setScriptClock(clock);
        Recorder recorder;
        recorder.m_decide = [](const UrlRequest&, WebNavigationType type) { return type != WebNavigationType::LinkClicked; };
        view->setDelegate(&recorder);
        view->loadHTMLString(testing_support::hostilePage(hostile, "http://127.0.0.1:9/elsewhere"), "http://127.0.0.1:9/busy");
        constexpr int kFrames = 15;
        std::vector<int> busyFrames, overrunFrames;
        for (int frame = 0; frame < kFrames; ++frame) {
            const int64_t before = clock.peek();
            const size_t logged = view->scriptLog().size();
            frames.frame();
            const int64_t spent = clock.peek() - before;
            EXPECT_LT(spent, 100'000) << "frame " << frame;
            if (spent > 0)
                busyFrames.push_back(frame);
            const auto& log = view->scriptLog();
            if (std::any_of(log.begin() + static_cast<std::ptrdiff_t>(logged), log.end(),
                            [](const std::string& line) { return line.find("(time limit)") != std::string::npos; }))
                overrunFrames.push_back(frame);
        }
        EXPECT_EQ(recorder.m_nFinished, 1);
        if (hostile.bSpins) {
            ASSERT_EQ(overrunFrames.size(), 3u) << "a run was stopped in three frames";
            EXPECT_EQ(busyFrames.back(), overrunFrames.back()) << "and ran in none after";
            ASSERT_FALSE(view->scriptLog().empty());
            EXPECT_EQ(view->scriptLog().back(), "scripts stopped: the page ran too long in 3 frames in a row");
            EXPECT_EQ(view->stringByEvaluatingJavaScript("'still ' + document.title"), "");
        } else {
            EXPECT_EQ(busyFrames.size(), static_cast<size_t>(kFrames)) << "the page runs in every frame";
            EXPECT_EQ(overrunFrames, std::vector<int>{});
            EXPECT_EQ(view->scriptLog(), std::vector<std::string>{});
        }
        const auto image = view->snapshot();
        EXPECT_TRUE(near(pixel(*image, 30, 30), kRedPixel()));
        EXPECT_TRUE(near(pixel(*image, 30, 90), Rgba{0, 0, 255, 255}));
        recorder.clear();
        view->tap({30, 90});
        EXPECT_EQ(recorder.m_events, std::vector<std::string>{ask("http://127.0.0.1:9/elsewhere", kLink)});
        view->setDelegate(nullptr);
    }
}

// The engine's native work counts against the page's time as a script's does: the matcher's (a
// match that backtracks through 2^30 ways, a replace of two million short matches) and the
// built-ins' (each row about a million steps of a built-in, or a loop of calls that each work
// long natively). They look at the clock every few thousand of their steps, over all the thread's
// native work, so the frame the work runs in takes the budget and no more (it took none: the work
// ran natively to its end, for up to seconds, without the clock moving), its run is stopped for
// running too long, a catch around it does not set it going again, and the page's next script
// runs in the next frame.
TEST_F(WebViewTest, LongNativeWorkIsStoppedAtThePagesTime)
{
    struct NativeWork {
        const char* what;
        const char* setup;  // run first, in a script of its own
        const char* call;
    };
    // Inputs made by doubling, in few instructions and little native work.
    constexpr const char* kHay = "var hay = 'a'; while (hay.length < (1 << 20)) hay += hay;";
    constexpr const char* kNeedle = "var hay = 'a'; while (hay.length < (1 << 20)) hay += hay; var needle = hay.slice(0, 1023) + 'b';";
    constexpr const char* kAccented = "var accented = '\\u00e9'; while (accented.length < (1 << 19)) accented += accented;";
    constexpr const char* kNumbers = "var numbers = []; for (var i = 0; i < 20000; i++) numbers.push((i * 7919) % 20000);";
    const NativeWork works[] = {
        {"backtracking regular expression", "", "/^(a+)+$/.test('aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!')"},
        {"many short matches", "var many = 'a'; while (many.length < (1 << 21)) many += many;", "many.replace(/a/g, '')"},
        {"join of a sparse array", "", "new Array(1 << 19).join('a')"},
        {"concat of a sparse array", "", "[].concat(new Array(1 << 20))"},
        {"slice of a sparse array", "", "new Array(1 << 20).slice(0)"},
        {"indexOf in a sparse array", "", "new Array(1 << 20).indexOf(1)"},
        {"forEach over a sparse array", "", "new Array(1 << 20).forEach(function () {})"},
        {"sort as strings", kNumbers, "numbers.sort()"},
        {"sort with a comparator", kNumbers, "numbers.sort(function (a, b) { return a - b; })"},
        {"string indexOf of a long needle", kNeedle, "hay.indexOf(needle)"},
        {"string lastIndexOf of a long needle", kNeedle, "hay.lastIndexOf(needle)"},
        {"string includes of a long needle", kNeedle, "hay.includes(needle)"},
        {"split at a long needle", kNeedle, "hay.split(needle)"},
        {"replace of a long needle", kNeedle, "hay.replace(needle, 'x')"},
        {"split into characters", kHay, "hay.split('')"},
        {"repeat, again and again", "", "for (var j = 0; j < 256; j++) 'ab'.repeat(1 << 20)"},
        {"fromCharCode of half a million arguments", "", "String.fromCharCode.apply(null, {length: 500000})"},
        {"encodeURIComponent", kAccented, "encodeURIComponent(accented)"},
        {"case conversion", kHay, "hay.toUpperCase()"},
        {"JSON.stringify", "", "JSON.stringify(new Array(1 << 19))"},
        {"JSON.parse", "var text = '[' + '0,'.repeat(1 << 19) + '0]';", "JSON.parse(text)"},
        {"hex encoding, again and again", kHay, "for (var j = 0; j < 256; j++) Duktape.enc('hex', hay)"},
        {"typed array of an array-like", "", "new Uint8Array(new Array(1 << 20))"},
        {"keys of a typed array", "", "Object.keys(new Uint8Array(1 << 18))"},
        {"eval of a long program", "var program = 'x = 1;\\n'; while (program.length < (1 << 20)) program += program;", "eval(program)"},
        {"charCodeAt far into a long non-ASCII string", kAccented,
         "for (var j = 0; j < 20000; j++) accented.charCodeAt((j * 7919) % accented.length)"},
        {"concatenation of a long string", kHay, "for (var j = 0; j < 4096; j++) hay + j"},
    };
    for (const NativeWork& work : works) {
        SCOPED_TRACE(work.what);
        FrameLoop frames;
        SteppingClock clock(1'000);
        platform::Ref<HtmlWebView> view = platform::makeRef<HtmlWebView>();
        view->setFrame({{0, 0}, {320, 480}});
        view->setScriptClock(clock);
        view->loadHTMLString(std::string("<head><title>start</title></head><body><script>var caught = 0;") + work.setup +
                                 "</script><script>for (var i = 0; i < 3; i++) { try { " + work.call +
                                 "; } catch (e) { caught++; } }"
                                 "</script><script>document.title = 'next ' + caught;</script></body>",
                             "");
        const int64_t before = clock.peek();
        frames.frame();
        const int64_t spent = clock.peek() - before;
        EXPECT_GE(spent, HtmlWebView::kDefaultScriptBudget);
        EXPECT_LT(spent, 2 * HtmlWebView::kDefaultScriptBudget);
        EXPECT_EQ(view->title(), "start");
        const std::vector<std::string> log = view->scriptLog();
        EXPECT_EQ(log.size(), 1u);
        EXPECT_TRUE(!log.empty() && log.front().find("(time limit)") != std::string::npos) << (log.empty() ? "" : log.front());
        frames.frame();
        const std::string title = view->title();
        EXPECT_TRUE(title == "next 0" || title == "next 1") << title;
    }
}

// A page changing in every frame is laid out again within the frames' budget of layout: a page of
// 2,000 rows whose bar grows a pixel every 16 ms is laid out once every few frames, the frames
// together laying out no more nodes than their budget (and the one layout the load left them to
// pay for), and what is drawn follows the bar. (Read off the frame, as every page is: its load
// ends in its first frame, which waits for the reading, and its layout is laid out in the second.)
TEST_F(WebViewTest, APageChangingInEveryFrameIsLaidOutWithinTheFramesBudget)
{
    FrameLoop frames;
    const std::string rows = numberedRows(2'000);
    constexpr uint64_t kBudget = 2'000;
    m_view->setLayoutBudget(kBudget);
    m_view->loadHTMLString("<body style=\"margin:0\"><div id=\"bar\" style=\"height:20px;width:1px;background:#ff0000\"></div>" +
                               rows +
                               "<script>var n = 1; setInterval(function () { n++;"
                               " document.getElementById('bar').style.width = n + 'px'; }, 16);</script></body>",
                           "");
    const uint64_t before = m_view->layoutWork();
    frames.frame();
    const uint64_t page = m_view->layoutWork() - before;  // the load's layout: the page's nodes
    frames.frame();
    ASSERT_GT(page, 2 * kBudget);
    constexpr int kFrames = 40;
    int laidOut = 0;
    for (int i = 0; i < kFrames; ++i) {
        const uint64_t start = m_view->layoutWork();
        frames.frame();
        const uint64_t work = m_view->layoutWork() - start;
        EXPECT_TRUE(work == 0 || work == page) << "frame " << i << ": " << work;
        laidOut += work > 0 ? 1 : 0;
    }
    EXPECT_LE(static_cast<uint64_t>(laidOut) * page, kBudget * kFrames + page);
    const int framesPerLayout = static_cast<int>((page + kBudget - 1) / kBudget);
    EXPECT_GE(laidOut, kFrames / framesPerLayout - 1) << "and laid out as often as paid for";
    const int runs = std::stoi(m_view->stringByEvaluatingJavaScript("n"));
    EXPECT_GT(runs, kFrames);
    // The picture shows the bar as the page's scripts left it.
    const auto image = picture("growing-bar");
    EXPECT_TRUE(near(pixel(*image, runs - 2, 10), kRedPixel()));
    EXPECT_FALSE(near(pixel(*image, runs + 2, 10), kRedPixel()));
}

// A page whose few nodes hold long texts costs its layouts their words: a page whose timer
// appends a paragraph of a thousand words and spaces every frame (a node or two each, within any
// frame's budget of nodes, so it was laid out in every frame) is laid out again only as the frames
// pay for its words, its layouts together costing no more than the frames' budget and the largest
// one.
TEST_F(WebViewTest, APageGrowingLongTextsIsLaidOutAsItsWordsArePaidFor)
{
    FrameLoop frames;
    m_view->loadHTMLString("<body><p>growing</p><script>var t = 'a '.repeat(500); setInterval(function () {"
                           " var p = document.createElement('p'); p.textContent = t; document.body.appendChild(p); }, 16);"
                           "</script></body>",
                           "");
    frames.frame();
    const uint64_t start = m_view->layoutWork();
    uint64_t work = start;
    uint64_t largest = 0;
    int layouts = 0;
    constexpr int kFrames = 30;
    for (int frame = 0; frame < kFrames; ++frame) {
        frames.frame();
        if (m_view->layoutWork() != work) {
            ++layouts;
            largest = std::max(largest, m_view->layoutWork() - work);
        }
        work = m_view->layoutWork();
    }
    EXPECT_GT(std::stoi(m_view->stringByEvaluatingJavaScript("document.body.children.length")), kFrames);
    EXPECT_LE(work - start, static_cast<uint64_t>(HtmlWebView::kDefaultLayoutBudget) * kFrames + largest);
    EXPECT_GT(largest, static_cast<uint64_t>(HtmlWebView::kDefaultLayoutBudget)) << "its words counted";
    EXPECT_GE(layouts, 3) << "laid out as paid for";
    EXPECT_LE(layouts, kFrames / 2);
}

// A page larger than the web view reads is cut there: its document holds no more text than that,
// it is laid out once, and its start is drawn. (The script that measures its text has all the
// time it takes: a slow build takes more than a frame's script time to gather 256 KB.)
TEST_F(WebViewTest, APageIsReadUpToTheLimit)
{
    platform::FakeClock scripts;
    m_view->setScriptClock(scripts);
    openSession();
    std::string big = "<body style=\"margin:0\"><div style=\"height:40px;background:#ff0000\"></div>";
    while (big.size() < 3 * HtmlWebView::kMaxPageBytes)
        big += "<p>Words of a paragraph on a page far larger than any the dashboard shows.</p>\n";
    page("huge", big + "</body>");
    const uint64_t before = m_view->layoutWork();
    loadAndWait("/web/huge");
    EXPECT_EQ(m_recorder.m_nFinished, 1) << events();
    const size_t text = std::stoul(m_view->stringByEvaluatingJavaScript("document.body.textContent.length"));
    EXPECT_LE(text, HtmlWebView::kMaxPageBytes);
    EXPECT_GT(text, HtmlWebView::kMaxPageBytes / 2);
    // One layout of the nodes of that much (a paragraph of 80 bytes is two nodes, and a line's
    // end), no more than a few frames' budget.
    EXPECT_LE(m_view->layoutWork() - before, 4 * static_cast<uint64_t>(HtmlWebView::kDefaultLayoutBudget));
    EXPECT_TRUE(near(pixel(*picture("huge"), 100, 20), kRedPixel()));
}

// A page nested far deeper than the document's limit loads (read off the frame, in the frame that
// waits for its reading), is drawn (its innermost text at the top left, as its elements past the limit stand
// beside each other), and the page before it is back within a frame of asking.
TEST_F(WebViewTest, ADeeplyNestedPageLoadsAndBackLeavesItAtOnce)
{
    FrameLoop frames;
    m_view->loadHTMLString("<title>Before</title><p>before</p>", "http://127.0.0.1:9/before");
    frames.frame();
    std::string deep = "<title>Deep</title><body style=\"margin:0\">";
    for (int i = 0; i < 5'000; ++i)
        deep += "<div>";
    deep += "<span style=\"display:inline-block;width:60px;height:60px;background:#ff0000\"></span>";
    const uint64_t before = m_view->layoutWork();
    m_view->loadHTMLString(deep, "http://127.0.0.1:9/deep");
    EXPECT_EQ(m_view->title(), "Before");
    frames.frame();
    ASSERT_EQ(m_view->title(), "Deep");
    EXPECT_EQ(m_recorder.m_nFinished, 2) << events();
    EXPECT_LE(m_view->layoutWork() - before, 5'100u) << "the page's nodes, laid out once";
    EXPECT_TRUE(near(pixel(*picture("deep"), 30, 30), kRedPixel()));
    m_view->goBack();
    frames.frame();
    EXPECT_EQ(m_view->title(), "Before");
    EXPECT_EQ(m_recorder.m_nFinished, 3) << events();
}

// Timers that find the frame's time used up wait for the next frame and run then, in order; a
// page that only uses all its time is not stopped.
TEST_F(WebViewTest, TimersThatFindNoTimeLeftRunInTheNextFrame)
{
    FrameLoop frames;
    SteppingClock clock(1'000);  // a timer setting the title ten times takes 11 ms of the 30
    m_view->setScriptClock(clock);
    m_view->loadHTMLString("<head><title></title></head><body><script>var ran = [];"
                           "for (var i = 0; i < 10; i++) (function (n) { setTimeout(function () {"
                           "  ran.push(n); for (var k = 0; k < 10; k++) document.title = ran.join(','); }, 0); })(i);"
                           "</script></body>",
                           "");
    const std::string all = "0,1,2,3,4,5,6,7,8,9";
    frames.frame();
    const std::string first = m_view->title();
    EXPECT_EQ(all.rfind(first + ",", 0), 0u) << "the first timers, in order: " << first;
    frames.frame();
    const std::string second = m_view->title();
    EXPECT_EQ(all.rfind(second + ",", 0), 0u) << second;
    EXPECT_GT(second.size(), first.size());
    for (int i = 0; i < 4; ++i)
        frames.frame();
    EXPECT_EQ(m_view->title(), all);
    EXPECT_EQ(m_view->stringByEvaluatingJavaScript("ran.length"), "10");
    EXPECT_EQ(m_view->scriptLog(), std::vector<std::string>{});
}

// The document calls pages use beside the first ones, each in a script of its own so that one
// missing stops only its row, each seen in what is drawn: className read and written, a text
// node made, filled, moved in and its parent found, an element put before another, children
// and childNodes, firstChild and nextSibling, the dataset read and written and an attribute
// removed, and an interval that stops itself after three runs beside a cleared timer.
TEST_F(WebViewTest, PagesUseTheCommonDocumentCallsAndWhatTheyChangeIsDrawn)
{
    openSession();
    page("calls", R"(<html><head><style>
        body { margin: 0 }
        .row { height: 30px; white-space: nowrap }
        .cell { display: inline-block; width: 40px; height: 30px; vertical-align: top }
        .bad { background: #ff0000 } .good { background: #00ff00 } .blue { background: #0000ff }
        [data-state="on"] { background: #0000ff }
        </style></head><body>
        <div class="row"><div id="r0" class="cell bad"></div></div>
        <div class="row"><span id="r1" style="display:inline-block;height:30px;font-size:20px;color:#00ff00;background:#ff0000"></span></div>
        <div id="r2" class="row"><div id="r2b" class="cell good"></div></div>
        <div id="r3" class="row"><div class="cell bad"></div> <div class="cell bad"></div></div>
        <div id="r4" class="row"><div class="cell bad"></div><div class="cell bad"></div></div>
        <div class="row"><div id="r5a" class="cell bad" data-colour="#00ff00"></div><div id="r5b" class="cell" data-state="off"></div><div id="r5c" class="cell good" style="background:#ff0000"></div></div>
        <div id="r6" class="row"></div>
        <script>if (r0.className === 'cell bad') r0.className = 'cell good';</script>
        <script>var t = document.createTextNode('x'); r1.appendChild(t); t.textContent = 'MMMM'; t.parentNode.style.background = '#00ff00';</script>
        <script>var made = document.createElement('div'); made.className = 'cell blue'; r2.insertBefore(made, r2b);</script>
        <script>r3.children[0].className = 'cell blue'; r3.childNodes[2].className = 'cell good';</script>
        <script>r4.firstChild.className = 'cell good'; r4.firstChild.nextSibling.className = 'cell blue';</script>
        <script>r5a.style.background = r5a.dataset.colour; r5b.dataset.state = 'on'; r5c.removeAttribute('style');</script>
        <script>
        var runs = 0;
        var interval = setInterval(function () {
          var c = document.createElement('div'); c.className = 'cell good'; r6.appendChild(c);
          if (++runs === 3) clearInterval(interval);
        }, 0);
        clearTimeout(setTimeout(function () { r6.style.background = '#ff0000'; }, 0));
        </script></body></html>)");
    loadAndWait("/web/calls");
    for (int i = 0; i < 10; ++i)
        nextFrame();
    EXPECT_EQ(m_view->scriptLog(), std::vector<std::string>{});
    const auto image = picture("calls");
    const Rgba green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
    expectSpots(*image, {
        {"className", 20, 15, green},
        {"a text node's text", 10, 45, green},
        {"its text changed", 50, 45, green},
        {"inserted before", 20, 75, blue},
        {"the one it went before", 60, 75, green},
        {"children", 20, 105, blue},
        {"childNodes, the space between counted", 70, 105, green},
        {"firstChild", 20, 135, green},
        {"its nextSibling", 60, 135, blue},
        {"dataset read", 20, 165, green},
        {"dataset written", 60, 165, blue},
        {"attribute removed", 100, 165, green},
        {"the interval's first run", 20, 195, green},
        {"its third", 100, 195, green},
        {"no fourth, and no cleared timer", 140, 195, white},
    });
    EXPECT_EQ(m_view->stringByEvaluatingJavaScript("[r0.className, r5b.getAttribute('data-state'), 'colour' in r5a.dataset,"
                                                   " r3.childNodes[1].nodeType, r3.firstChild.parentNode === r3].join(' ')"),
              "cell good on true 3 true");
}

// What the document answers is what a browser answers: the document's own node type and name, the
// root's parent being the document, node names of elements and texts, the last child, the
// dataset's keys (a data attribute's dashes before small letters turned to capitals), an element
// emptied by its text leaving no node; and a timer given code as text runs it (seen in what it
// colours), one whose text does not compile logging the error.
TEST_F(WebViewTest, TheDocumentAnswersAsABrowserDoes)
{
    openSession();
    page("answers", R"(<html><head><title>Answers</title></head><body style="margin:0">
        <div id="box" data-colour="red" data-foo-bar="1" data-x="2" data-a-1="3" style="width:60px;height:60px;background:#ff0000">text</div>
        <ul id="list"><li>first</li><li id="last">last</li></ul></body></html>)");
    loadAndWait("/web/answers");
    struct Answer {
        const char* script;
        const char* expected;
    };
    const Answer answers[] = {
        {"document.nodeType", "9"},
        {"document.nodeName", "#document"},
        {"document.documentElement.parentNode === document", "true"},
        {"document.body.parentNode.parentNode === document", "true"},
        {"document.documentElement.nodeName + ' ' + box.nodeName + ' ' + box.firstChild.nodeName", "HTML DIV #text"},
        {"list.lastChild.id + ' ' + (box.lastChild === box.firstChild) + ' ' + box.lastChild.lastChild", "last true null"},
        {"Object.keys(box.dataset).join(',')", "colour,fooBar,x,a-1"},
        {"var keys = []; for (var key in box.dataset) keys.push(key); keys.join(',')", "colour,fooBar,x,a-1"},
        {"box.textContent = ''; [box.childNodes.length, box.firstChild, box.lastChild, box.textContent].join()", "0,,,"},
        {"typeof setTimeout(\"box.style.background = '#00ff00'\", 0)", "number"},
        {"setTimeout('(', 0) > 0", "true"},
    };
    for (const Answer& answer : answers)
        EXPECT_EQ(m_view->stringByEvaluatingJavaScript(answer.script), answer.expected) << answer.script;
    ASSERT_TRUE(waitFor([&] { return m_view->scriptLog().size() == 1; }));
    EXPECT_EQ(m_view->scriptLog().front().rfind("script error: SyntaxError", 0), 0u) << m_view->scriptLog().front();
    EXPECT_TRUE(near(pixel(*picture("answers"), 30, 30), Rgba{0, 255, 0, 255})) << "the timer's text ran";
}

// A page's scripts share one budget of time per frame: an endless script is stopped when it is
// used up, the page's later scripts run in the next frame, each frame gives time afresh, and a
// page with a script stopped so in three frames in a row has its scripts stopped for good while
// what it drew stays.
TEST_F(WebViewTest, AnEndlessScriptIsStoppedAndThePageStillDraws)
{
    SteppingClock clock;
    m_view->setScriptClock(clock);
    m_view->setScriptBudget(200'000);
    openSession();
    page("endless", R"(<body style="margin:0"><div style="width:80px;height:80px;background:#ff0000"></div>
        <script>while (true) { try { for (;;) {} } catch (e) {} }</script>
        <script>document.title = 'after';</script></body>)");
    loadAndWait("/web/endless");
    EXPECT_EQ(m_recorder.m_nFinished, 1) << events();
    nextFrame();
    EXPECT_EQ(m_view->title(), "after");
    ASSERT_FALSE(m_view->scriptLog().empty());
    EXPECT_NE(m_view->scriptLog().front().find("time limit"), std::string::npos) << m_view->scriptLog().front();
    EXPECT_TRUE(near(pixel(*picture("endless"), 40, 40), kRedPixel()));
    // Out of time again; the rest of that frame has none left.
    nextFrame();
    EXPECT_EQ(m_view->stringByEvaluatingJavaScript("var n = 0; while (true) n++;"), "");
    EXPECT_EQ(m_view->stringByEvaluatingJavaScript("'same frame'"), "");
    // The next frame's scripts have time again.
    nextFrame();
    EXPECT_EQ(m_view->stringByEvaluatingJavaScript("'still ' + document.title"), "still after");
    // Handlers run from inside a script share its time: clicking for ever stops too. Stopped so
    // three frames in a row, the page's scripts are stopped for good.
    nextFrame();
    EXPECT_EQ(m_view->stringByEvaluatingJavaScript(
                  "var box = document.body.firstChild || document.body; box.onclick = function () { n++; };"
                  "while (true) document.body.click();"),
              "");
    for (int i = 0; i < 2; ++i) {
        nextFrame();
        EXPECT_EQ(m_view->stringByEvaluatingJavaScript("while (true) n++;"), "");
    }
    EXPECT_EQ(m_view->scriptLog().back(), "scripts stopped: the page ran too long in 3 frames in a row");
    for (int i = 0; i < 3; ++i)
        nextFrame();
    EXPECT_EQ(m_view->stringByEvaluatingJavaScript("'still ' + document.title"), "");
    EXPECT_TRUE(near(pixel(*picture("endless-stopped"), 40, 40), kRedPixel()));
}

// A loop whose every step calls into the page is held to the script's time at each call, not
// only when the engine next looks at the clock (tens of thousands of steps later, a title grown
// a character at a time took seconds).
TEST_F(WebViewTest, AScriptCallingIntoThePageStopsAtItsTimeLimit)
{
    SteppingClock clock;
    m_view->setScriptClock(clock);
    m_view->setScriptBudget(200'000);
    openSession();
    page("growing", "<body><p>text</p></body>");
    loadAndWait("/web/growing");
    nextFrame();
    EXPECT_EQ(m_view->stringByEvaluatingJavaScript(
                  "document.title = ''; for (var i = 0; i < 20000; i++) document.title += 'x';"),
              "");
    EXPECT_LE(m_view->title().size(), 20u) << m_view->title().size();
    ASSERT_FALSE(m_view->scriptLog().empty());
    EXPECT_NE(m_view->scriptLog().back().find("time limit"), std::string::npos) << m_view->scriptLog().back();
    // The next frame's script has time again.
    nextFrame();
    EXPECT_EQ(m_view->stringByEvaluatingJavaScript("document.title = 'again'; document.title"), "again");
}

// A tap's click starts at the innermost element and bubbles: listeners see it in order, one may
// stop it going further up, and one calling preventDefault keeps the link from being followed.
TEST_F(WebViewTest, ATapBubblesToListenersThatMayStopItOrKeepTheLink)
{
    openSession();
    page("bubbles", R"(<body style="margin:0">
        <a id="link" href="/web/echo?went=1" style="display:block;height:100px">
          <span id="inner" style="display:block;width:50px;height:50px;background:#ff0000"></span></a>
        <div id="stopper" style="height:100px;background:#0000ff"></div>
        <div id="marks" style="position:absolute;left:200px;top:0"></div>
        <script>
        function mark(colour) {
          var m = document.createElement('div');
          m.setAttribute('style', 'width:20px;height:20px;background:' + colour);
          document.getElementById('marks').appendChild(m);
        }
        document.getElementById('inner').addEventListener('click', function (e) { e.target.style.background = '#00ff00'; });
        document.getElementById('link').addEventListener('click', function (e) { e.preventDefault(); });
        document.getElementById('stopper').addEventListener('click', function (e) { e.stopPropagation(); });
        document.body.addEventListener('click', function (e) { mark(e.target.id === 'inner' ? '#ffff00' : '#ff00ff'); });
        </script></body>)");
    loadAndWait("/web/bubbles");
    m_recorder.clear();
    m_view->tap({20, 20});
    m_view->tap({20, 150});
    pump();
    EXPECT_TRUE(m_recorder.m_events.empty()) << events();
    const auto image = picture("bubbles");
    EXPECT_TRUE(near(pixel(*image, 20, 20), Rgba{0, 255, 0, 255})) << "the inner element's listener";
    EXPECT_TRUE(near(pixel(*image, 210, 10), Rgba{255, 255, 0, 255})) << "the body heard the link's click";
    EXPECT_TRUE(near(pixel(*image, 210, 30), Rgba{255, 255, 255, 255})) << "and not the stopped one";
    EXPECT_EQ(m_view->scriptLog(), std::vector<std::string>{});
}

// innerHTML reads back what the document holds, escaped; scripts it brings in do not run.
TEST_F(WebViewTest, InnerHtmlReadsBackTheMarkupAndItsScriptsDoNotRun)
{
    openSession();
    page("markup", R"(<body style="margin:0"><div id="a"><b class="x">1 &amp; 2</b><br>&lt;</div></body>)");
    loadAndWait("/web/markup");
    EXPECT_EQ(m_view->stringByEvaluatingJavaScript("a.innerHTML"), R"(<b class="x">1 &amp; 2</b><br>&lt;)");
    m_view->stringByEvaluatingJavaScript(
        "a.innerHTML = '<div id=\"made\" style=\"width:30px;height:30px;background:#0000ff\"></div>"
        "<script>document.title = \"ran\";</script>'");
    EXPECT_NE(m_view->title(), "ran");
    EXPECT_EQ(m_view->stringByEvaluatingJavaScript("document.querySelector('#a > #made').style.width"), "30px");
    EXPECT_TRUE(near(pixel(*picture("markup"), 15, 15), Rgba{0, 0, 255, 255}));
}

// A page's scripts cannot grow its document without bound: elements made in a loop stop at the
// document's limit, nesting stops at its depth, attributes stop at its bytes, and a fragment of
// too many tags or bytes is refused before it is parsed; each refusal is an error the script can
// catch, and the page still draws.
TEST_F(WebViewTest, AHostilePageCannotGrowItsDocumentWithoutBound)
{
    SteppingClock clock(1); // a microsecond a read: the limits, not the time, stop the script
    m_view->setScriptClock(clock);
    m_view->setScriptBudget(60'000'000);
    openSession();
    page("grows", R"(<body style="margin:0"><div id="box" style="width:50px;height:50px;background:#ff0000"></div></body>)");
    loadAndWait("/web/grows");
    using platform::ui::PageDocument;
    const std::string made = m_view->stringByEvaluatingJavaScript(
        "var made = 0; try { for (;;) { document.body.appendChild(document.createElement('i')); made++; } }"
        "catch (e) { (e instanceof RangeError) + ' ' + document.getElementsByTagName('*').length + ' ' + made; }");
    EXPECT_EQ(made, "true " + std::to_string(PageDocument::kMaxNodes) + " " + std::to_string(PageDocument::kMaxNodes - 4))
        << "beside html, head, body and the box";
    // Replaced content is let go (removed elements are kept for the page's life, as scripts may
    // put them back).
    m_view->stringByEvaluatingJavaScript("document.body.innerHTML = '<div id=\"box\" "
                                         "style=\"width:50px;height:50px;background:#ff0000\"></div>'; box = document.getElementById('box');");
    const std::string deep = m_view->stringByEvaluatingJavaScript(
        "var at = box, depth = 0; try { for (;;) { var c = document.createElement('b'); at.appendChild(c); at = c; depth++; } }"
        "catch (e) { depth; }");
    EXPECT_GT(std::stoi(deep), 400);
    EXPECT_LT(std::stoi(deep), PageDocument::kMaxDepth);
    // A fragment is parsed up to the size of a page the view reads, and refused past it.
    const std::string fragment = std::to_string(PageDocument::kMaxFragmentBytes);
    EXPECT_EQ(m_view->stringByEvaluatingJavaScript("var text = 'y'.repeat(" + fragment + ");"
                                                   "try { box.innerHTML = text + 'y'; 'parsed' } catch (e) { e.name + ' ' + box.textContent.length; }"),
              "RangeError 0");
    EXPECT_EQ(m_view->stringByEvaluatingJavaScript("box.innerHTML = text; box.textContent.length"), fragment);
    m_view->stringByEvaluatingJavaScript("box.innerHTML = ''");
    // Attributes of 64 KB fit into what the document's bytes leave beside the nodes made above.
    const size_t most = PageDocument::kMaxBytes >> 16, least = ((PageDocument::kMaxBytes - PageDocument::kMaxNodes * 128) >> 16) - 1;
    EXPECT_EQ(m_view->stringByEvaluatingJavaScript(
                  "var big = 'x'; while (big.length < (1 << 16)) big += big; var n = 0;"
                  "try { for (; n < 1000; n++) box.setAttribute('data-' + n, big); } catch (e) {} n > " +
                  std::to_string(least) + " && n <= " + std::to_string(most) + " ? 'true' : n;"),
              "true");
    // So a call that reads the whole document copies no more than 4 MB (at 16 MB, 100 ms).
    EXPECT_LE(std::stoul(m_view->stringByEvaluatingJavaScript("document.documentElement.innerHTML.length")), 4u << 20);
    EXPECT_EQ(m_view->stringByEvaluatingJavaScript(
                  "try { box.innerHTML = new Array(100000).join('<div>'); 'parsed' } catch (e) { e instanceof RangeError; }"),
              "true");
    EXPECT_EQ(m_view->stringByEvaluatingJavaScript("try { document.querySelector('div[') } catch (e) { e.name; }"),
              "SyntaxError");
    EXPECT_TRUE(near(pixel(*picture("grows"), 25, 25), kRedPixel()));
}

// A page loaded with more nodes than scripts may grow a document to (15,000 rows, each a div, its
// text and the line break after it) still takes the changes that do not grow it, each seen in what
// is drawn: a class, an attribute, a text emptied (no text node left, as in a browser), content of
// as many nodes put in through innerHTML, and after a row is removed, another's class and the
// removed row put back. What would grow it is refused with a RangeError, the removed row being
// kept for the page to put back.
TEST_F(WebViewTest, APageLoadedPastTheNodeLimitTakesChangesThatDoNotGrowIt)
{
    SteppingClock clock(1);
    m_view->setScriptClock(clock);
    m_view->setScriptBudget(60'000'000);
    // More than 20,000 nodes within the bytes the view reads: the rows past the first few are short.
    std::string rows;
    for (int i = 0; i < 15'000; ++i)
        rows += i < 10 ? "<div id=\"r" + std::to_string(i) + "\">row " + std::to_string(i) + "</div>\n"
                       : "<div>" + std::to_string(i) + "</div>";
    ASSERT_LT(rows.size(), HtmlWebView::kMaxPageBytes - 1'000);
    openSession();
    page("rows", R"(<html><head><style>
        body { margin: 0 } div { height: 20px; font-size: 16px; color: #ff0000; background: #ffffff }
        .blue { background: #0000ff }
        </style></head><body><div id="r-first"><span style="background:#ff0000">MMMM</span></div>
        )" + rows + "</body></html>");
    loadAndWait("/web/rows");
    using platform::ui::PageDocument;
    ASSERT_GT(std::stoi(m_view->stringByEvaluatingJavaScript("document.getElementsByTagName('*').length") ), 15'000);
    const char* const changes[] = {
        "r0.className = 'blue'",
        "r1.setAttribute('style', 'background:#00ff00')",
        "r2.textContent = ''; r2.childNodes.length",
        "document.getElementById('r-first').innerHTML = '<span style=\"background:#0000ff;color:#0000ff\">MMMM</span>'",
        "document.body.removeChild(r5); r3.className = 'blue'",
        "document.body.insertBefore(r5, r6); r5.style.background = '#00ff00'",
        "r4.textContent = 'row 4'",
    };
    for (const char* change : changes) {
        const std::string result =
            m_view->stringByEvaluatingJavaScript(std::string("try { ") + change + " } catch (e) { e.name + ': ' + e.message; }");
        EXPECT_EQ(result.find("Error"), std::string::npos) << change << ": " << result;
    }
    EXPECT_EQ(m_view->stringByEvaluatingJavaScript("r2.childNodes.length + ' ' + r2.firstChild"), "0 null");
    // Growth stays refused.
    for (const char* growth : {"document.body.appendChild(document.createElement('p'))", "r7.innerHTML = '<b>row</b> 7'",
                               "r8.appendChild(document.createTextNode('more'))"})
        EXPECT_EQ(m_view->stringByEvaluatingJavaScript(std::string("try { ") + growth + "; 'grew' } catch (e) { e.name; }"),
                  "RangeError")
            << growth;
    const auto image = picture("rows-past-the-limit");
    const Rgba blue{0, 0, 255, 255}, green{0, 255, 0, 255}, white{255, 255, 255, 255};
    expectSpots(*image, {
        {"innerHTML", 5, 10, blue},        {"className", 200, 30, blue},     {"setAttribute", 200, 50, green},
        {"the emptied row", 5, 70, white}, {"after a removal", 200, 90, blue}, {"put back", 200, 130, green},
    });
    // The emptied row draws no text: no red in it.
    for (int x = 0; x < 100; ++x)
        EXPECT_FALSE(near(pixel(*image, x, 70), kRedPixel(), 60)) << x;
}

// Stopped at the time limit: a loop over the new calls, and listeners that click for ever (each
// on a page of its own, as a page is stopped for good the third time).
TEST_F(WebViewTest, ScriptsUsingTheDocumentCallsStopAtTheirTimeLimit)
{
    SteppingClock clock;
    m_view->setScriptClock(clock);
    m_view->setScriptBudget(200'000);
    openSession();
    page("busy", R"(<body style="margin:0"><div id="box" class="a" style="width:40px;height:40px;background:#0000ff"></div></body>)");
    for (const char* loop : {"for (;;) box.classList.toggle('b');", "for (;;) box.style.width = box.style.width;",
                             "for (;;) document.querySelectorAll('body > div.a, * *');",
                             "for (;;) box.innerHTML = box.innerHTML + 'x';",
                             "box.addEventListener('click', function () { box.click(); }); box.click();",
                             "for (;;) box.dataset.n = box.children.length + box.className;",
                             "for (;;) box.insertBefore(document.createTextNode('x'), box.firstChild);"}) {
        loadAndWait("/web/busy");
        nextFrame();
        EXPECT_EQ(m_view->stringByEvaluatingJavaScript(loop), "") << loop;
        ASSERT_FALSE(m_view->scriptLog().empty());
        EXPECT_NE(m_view->scriptLog().back().find("time limit"), std::string::npos) << loop << ": " << m_view->scriptLog().back();
        nextFrame();
        EXPECT_EQ(m_view->stringByEvaluatingJavaScript("'still ' + box.classList.contains('a')"), "still true") << loop;
        EXPECT_TRUE(near(pixel(*picture("busy"), 20, 20), Rgba{0, 0, 255, 255})) << loop;
    }
}

} // namespace
} // namespace webtest

namespace webtest {
namespace {

// The stand-in service's pages of the dashboard: the intro's two answers, and the web-navigation
// app firing its six actions as links the page's delegate takes (and so refuses to load).
class ServicePagesTest : public WebViewTest {
protected:
    void SetUp() override
    {
        WebViewTest::SetUp();
        m_recorder.m_decide = [this](const UrlRequest& request, WebNavigationType type) {
            if (request.m_sUrl.rfind("vudarovod:", 0) != 0)
                return true;
            m_actions.push_back(request.m_sUrl + " " + std::to_string(static_cast<int>(type)));
            return false;
        };
    }
    bool waitForAction(const std::string& action)
    {
        return waitFor([&] { return std::find(m_actions.begin(), m_actions.end(), action) != m_actions.end(); });
    }
    std::vector<std::string> m_actions;
};

TEST_F(ServicePagesTest, TheIntroAnswersWithApproveAndDecline)
{
    loadAndWait(signedRequest("/pages/intro"));
    ASSERT_EQ(m_recorder.m_nFinished, 1) << events();
    picture("service-intro");
    m_view->tap({60, 170});
    m_view->tap({200, 170});
    pump();
    EXPECT_EQ(m_actions, (std::vector<std::string>{"vudarovod:approve " + std::to_string(kLink),
                                                   "vudarovod:decline " + std::to_string(kLink)}));
    EXPECT_FALSE(m_view->isLoading());
}

TEST_F(ServicePagesTest, TheWebNavigationAppFiresItsSixActions)
{
    const std::string link = " " + std::to_string(kLink);
    const std::string other = " " + std::to_string(kOther);
    loadAndWait(signedRequest("/pages/webnav"));
    ASSERT_EQ(m_recorder.m_nFinished, 1) << events();
    ASSERT_TRUE(waitForAction("vudarovod://action/domLoaded?title=Page%201&barButton=Edit" + other))
        << events() << ::testing::PrintToString(m_view->scriptLog());
    picture("webnav-page1");
    EXPECT_EQ(m_view->stringByEvaluatingJavaScript("VR.flags.globalBarButton"), "");
    m_view->stringByEvaluatingJavaScript("VR.tappedBarButton()");
    EXPECT_EQ(m_view->stringByEvaluatingJavaScript("document.getElementById('status').textContent"),
              "Bar button tapped 1");

    for (const char* id : {"alert", "button", "close"})
        m_view->stringByEvaluatingJavaScript("document.getElementById('" + std::string(id) + "').click()");
    pump();

    // Page 2: the app announces the push, then goes there.
    m_view->stringByEvaluatingJavaScript("document.getElementById('page2').click()");
    ASSERT_TRUE(waitForAction("vudarovod://action/domLoaded?title=Page%202&barButton=Edit" + other)) << events();
    EXPECT_EQ(m_view->title(), "Page 2");
    picture("webnav-page2");
    m_view->stringByEvaluatingJavaScript("document.getElementById('back').click()");
    pump();

    // Back as the native side asks it.
    m_view->stringByEvaluatingJavaScript("VR.goBack()");
    ASSERT_TRUE(waitFor([&] {
        return std::count(m_actions.begin(), m_actions.end(),
                          "vudarovod://action/domLoaded?title=Page%201&barButton=Edit" + other) == 2;
    }));
    EXPECT_EQ(m_view->title(), "Page 1");
    EXPECT_EQ(m_actions, (std::vector<std::string>{
                             "vudarovod://action/domLoaded?title=Page%201&barButton=Edit" + other,
                             "vudarovod://action/alert?title=Hi%20there&message=Ok" + link,
                             "vudarovod://action/addBarButton?barButton=Edit" + link,
                             "vudarovod://action/dismissNavController" + link,
                             "vudarovod://action/startLoading?title=Page%202" + other,
                             "vudarovod://action/domLoaded?title=Page%202&barButton=Edit" + other,
                             "vudarovod://action/navPop" + link,
                             "vudarovod://action/domLoaded?title=Page%201&barButton=Edit" + other,
                         }));
    const auto requests = m_service.requests();
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests[0].m_sPath, "/pages/webnav");
    EXPECT_EQ(requests[1].m_sPath, "/web/webnav/2");
    EXPECT_EQ(requests[1].m_sVerdict, "unsigned");
}

} // namespace
} // namespace webtest
