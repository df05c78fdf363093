// What the web view's tests share: the stand-in service with a page session opened by a signed
// first load, a web view of 320 x 480 on this thread's run loop, a delegate writing down what it
// is asked and told, waits on the run loop (for a load, for the page's layouts off the thread),
// and pictures read back by pixel (and written out for a person to look at).
#pragma once

#include "../../support/WaitUntil.h"
#include "HttpTestClient.h"
#include "ServiceFixture.h"

#include "Kernel/Settings/VRSettings.h"
#include "clock/Clock.h"
#include "runloop/RunLoop.h"
#include "ui/web/HtmlWebView.h"
#include "ui/web/PageLayout.h"
#include "url/CookieStore.h"
#include "zroauthconnection/ZROAuthConnection.h"
#include "zroauthconnection/ZROAuthCredentialConcreteStore.h"
#include "zroauthconnection/ZROAuthURLRequest.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace webtest {

using platform::UrlError;
using platform::UrlRequest;
using platform::ui::HtmlWebView;
using platform::ui::WebNavigationType;
using platform::ui::WebView;

// Writes down, one line each: "ask URL TYPE", "start", "finish", "fail DOMAIN CODE"; and apart,
// who asked for each navigation.
class Recorder final : public platform::ui::WebViewDelegate {
public:
    std::function<bool(const UrlRequest&, WebNavigationType)> m_decide;
    std::vector<std::string> m_events;
    // Who asked for each navigation ("URL from SOURCE"), in the order asked.
    std::vector<std::string> m_asked;
    int m_nFinished = 0;
    int m_nFailed = 0;
    UrlError m_lastError;

    bool webViewShouldStartLoad(WebView&, const UrlRequest& request, WebNavigationType type,
                                const std::string& sourceUrl) override
    {
        m_events.push_back("ask " + request.m_sUrl + " " + std::to_string(static_cast<int>(type)));
        m_asked.push_back(request.m_sUrl + " from " + sourceUrl);
        return m_decide ? m_decide(request, type) : true;
    }
    void webViewDidStartLoad(WebView&) override { m_events.push_back("start"); }
    void webViewDidFinishLoad(WebView&) override
    {
        ++m_nFinished;
        m_events.push_back("finish");
    }
    void webViewDidFailLoad(WebView&, const UrlError& error) override
    {
        ++m_nFailed;
        m_lastError = error;
        m_events.push_back("fail " + error.m_sDomain + " " + std::to_string(error.m_nCode));
    }
    bool ended() const { return m_nFinished + m_nFailed > 0; }
    void clear()
    {
        m_events.clear();
        m_asked.clear();
        m_nFinished = m_nFailed = 0;
    }
};

// Whether the web tests run their exhaustive variants (RAVELMOOR_WEB_EXHAUSTIVE=1): by hand, not
// in CI.
inline bool exhaustive()
{
    const char* value = std::getenv("RAVELMOOR_WEB_EXHAUSTIVE");
    return value != nullptr && *value != 0 && std::string(value) != "0";
}

// The processor time the process's threads other than the calling one have spent, microseconds.
inline int64_t otherThreadsMicros()
{
    timespec process{}, thread{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &process);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &thread);
    return (process.tv_sec - thread.tv_sec) * 1'000'000 + (process.tv_nsec - thread.tv_nsec) / 1'000;
}

// Waits until the layouts under way in every web view have come back to their run loops, for as
// long as the process's other threads (the layout threads among them) go on working: it fails
// only when ten seconds in a row pass with them doing next to nothing, as a layout that will
// never come (a fault), never because a loaded machine or a slow build takes long.
inline bool awaitLayouts()
{
    for (int idle = 0; idle < 10;) {
        const int64_t before = otherThreadsMicros();
        if (HtmlWebView::awaitLayouts(1'000'000))
            return true;
        idle = otherThreadsMicros() - before >= 1'000 ? 0 : idle + 1;
    }
    return HtmlWebView::awaitLayouts(0);
}

// Writes a picture a test took as webview-NAME.png to the test folder, or to the folder named by
// RAVELMOOR_TEST_PICTURES (kept there for a person to look at).
inline void keepPicture(const platform::ui::Image& image, const std::string& name)
{
    const char* keep = std::getenv("RAVELMOOR_TEST_PICTURES");
    const std::string folder = keep != nullptr && *keep != 0 ? std::string(keep) + "/" : ::testing::TempDir();
    const std::string path = folder + "webview-" + name + ".png";
    cairo_surface_write_to_png(image.surface(), path.c_str());
}

// The main loop on a virtual clock for one test: frames move it by a thirtieth of a second.
class FrameLoop {
public:
    FrameLoop() : m_pPrevious(platform::RunLoop::installMain(&m_loop)) {}
    ~FrameLoop() { platform::RunLoop::installMain(m_pPrevious); }
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;
    // As the game's frame on its virtual clock: the layouts under way come back first.
    void frame()
    {
        EXPECT_TRUE(awaitLayouts());
        frameAsItComes();
    }
    // A frame that takes only what has come back by then.
    void frameAsItComes()
    {
        m_clock.advanceMicros(1'000'000 / 30);
        m_loop.pump();
    }

private:
    platform::FakeClock m_clock;
    platform::RunLoop m_loop{m_clock};
    platform::RunLoop* m_pPrevious;
};

struct Rgba {
    int r, g, b, a;
};

// count divs of one line each, "Row 0" to "Row count-1": a page of many nodes.
inline std::string numberedRows(int count)
{
    std::string rows;
    for (int i = 0; i < count; ++i)
        rows += "<div>Row " + std::to_string(i) + "</div>";
    return rows;
}

inline Rgba pixel(const platform::ui::Image& image, int x, int y)
{
    uint8_t p[4];
    image.pixel(x, y, p);
    return {p[0], p[1], p[2], p[3]};
}

inline Rgba kRedPixel()
{
    return {255, 0, 0, 255};
}

inline bool near(const Rgba& a, const Rgba& b, int tolerance = 8)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// The limits the web view's tests lay pages out within: the process's, with four times its
// processor time, since the largest test pages (256 KB of paragraphs, a page nested 5,000 deep)
// take up to a second of it on a machine loaded with tests run side by side, whose threads share
// the processors' caches (the bound's own tests set theirs, and the starved pages' the process's
// own).
inline platform::ui::PageLayoutLimits testLayoutLimits()
{
    platform::ui::PageLayoutLimits limits;
    limits.maxMicros *= 4;
    return limits;
}

class WebViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::ui::PageLayout::setDefaultLimits(testLayoutLimits());
        VRSettings::Initialize();
        ASSERT_TRUE(m_service.isRunning()) << "the stand-in service did not start (is python3-oauthlib installed?)";
        m_service.reset();
        m_service.addConsumer("ck", "cs");
        platform::CookieStore::shared().removeAll();
        m_view = platform::makeRef<HtmlWebView>();
        m_view->setFrame({{0, 0}, {320, 480}});
        m_view->layoutIfNeeded();
        m_view->setDelegate(&m_recorder);
    }
    void TearDown() override
    {
        m_view->setDelegate(nullptr);
        m_view = nullptr;
        platform::CookieStore::shared().removeAll();
        VRSettings::Shutdown();
        platform::ui::PageLayout::setDefaultLimits(platform::ui::PageLayoutLimits());
    }

    std::string url(const std::string& path) const { return m_service.url(path); }

    // The page family's signed first load: the page, and the cookie that opens /web/.
    UrlRequest signedRequest(const std::string& path)
    {
        ZROAuthCredentialConcreteStore credentials(
            {{kZROAuthCredentialConsumerKey, "ck"}, {kZROAuthCredentialConsumerSecret, "cs"}});
        credentials.setSignatureMethod(std::string("HMAC-SHA1"));
        ZROAuthURLRequest request(url(path));
        return ZROAuthConnection::configuredRequest(request, credentials);
    }
    void openSession()
    {
        loadAndWait(signedRequest("/pages/intro"));
        ASSERT_EQ(m_recorder.m_nFinished, 1) << events();
        m_recorder.clear();
    }

    // Serves the HTML at /web/NAME (behind the page session).
    void page(const std::string& name, const std::string& html, double delay = 0, bool bOpen = false)
    {
        vrtest::httpPost(url("/_fixture/page"), "{\"path\": " + vrtest::jsonString("/web/" + name) +
                                                    ", \"body\": " + vrtest::jsonString(html) +
                                                    ", \"delay\": " + std::to_string(delay) +
                                                    (bOpen ? ", \"open\": true" : "") + "}");
    }

    void pump() { platform::RunLoop::current().runFor(5'000); }
    // One pass of the loop: a frame, after which the page's scripts have time again.
    void nextFrame() { platform::RunLoop::current().pump(); }
    bool waitFor(const std::function<bool()>& done)
    {
        return testing_support::waitUntil(done, [this] { pump(); });
    }
    // Whether the view shows its page as it is: laid out, and every picture it asked for in.
    static bool settled(const HtmlWebView& view) { return !view.isLayingOut() && view.pendingImages() == 0; }
    // Waits until the view shows the page as it is now.
    bool settle() { return waitFor([&] { return settled(*m_view); }); }
    // Loads and waits for the end of the load, of its layout and of the pictures it asked for.
    void loadAndWait(const UrlRequest& request)
    {
        const int ended = m_recorder.m_nFinished + m_recorder.m_nFailed;
        m_view->loadRequest(request);
        ASSERT_TRUE(waitFor([&] { return m_recorder.m_nFinished + m_recorder.m_nFailed > ended; })) << events();
        ASSERT_TRUE(settle());
    }
    void loadAndWait(const std::string& path)
    {
        UrlRequest request;
        request.m_sUrl = url(path);
        loadAndWait(request);
    }
    // Waits until a load ends after the recorder was cleared.
    bool waitForEnd() { return waitFor([&] { return m_recorder.ended() && settled(*m_view); }); }

    std::string events() const
    {
        std::string out;
        for (const auto& e : m_recorder.m_events)
            out += e + "\n";
        return out;
    }
    // The snapshot once the page is shown as it is, also written out as keptPicture() writes it.
    platform::Ref<platform::ui::Image> picture(const std::string& name)
    {
        EXPECT_TRUE(settle()) << name;
        platform::Ref<platform::ui::Image> image = m_view->snapshot();
        keepPicture(*image, name);
        return image;
    }

    vrtest::ServiceFixture& m_service = vrtest::ServiceFixture::shared();
    platform::Ref<HtmlWebView> m_view;
    Recorder m_recorder;
};

} // namespace webtest
