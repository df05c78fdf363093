// Arbitrary bytes as a page: HTML, CSS and script are parsed, laid out, drawn, scripted and tapped
// by the web view, which must neither crash nor hang (scripts run under a short time limit).
// Every request goes to a scripted loader: one picture, 404 for everything else.
#include "runloop/RunLoop.h"
#include "ui/web/HtmlWebView.h"
#include "url/FakeUrlLoader.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// A 2 x 2 opaque red PNG.
const std::string& picture()
{
    static const std::string s_png = [] {
        static const unsigned char bytes[] = {
            0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
            0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xB6, 0x0D,
            0x24, 0x00, 0x00, 0x00, 0x11, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0,
            0x1F, 0x84, 0x19, 0x60, 0x0C, 0x00, 0x47, 0xCA, 0x07, 0xF9, 0x67, 0x59, 0x6E, 0xB7, 0x00, 0x00,
            0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
        return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }();
    return s_png;
}

platform::FakeUrlLoader& loader()
{
    static platform::FakeUrlLoader* s_loader = [] {
        auto* fake = new platform::FakeUrlLoader(platform::RunLoop::current());
        fake->setReply("http://page.test/p.png", {200, {{"Content-Type", "image/png"}}, picture(), {}, {}});
        platform::UrlLoader::install(fake);
        return fake;
    }();
    return *s_loader;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    loader().clearRequests();
    const std::string page(reinterpret_cast<const char*>(data), size);
    auto view = platform::makeRef<platform::ui::HtmlWebView>();
    view->setFrame({{0, 0}, {160, 240}});
    view->setScriptTimeLimit(20'000);
    view->loadHTMLString(page, "http://page.test/dir/index.html");
    platform::RunLoop& loop = platform::RunLoop::current();
    for (int i = 0; i < 8; ++i)
        loop.pump();
    view->snapshot();
    // Taps where the input's first bytes say, then whatever they started.
    for (size_t i = 0; i + 1 < size && i < 6; i += 2) {
        view->tap({static_cast<double>(data[i] % 160), static_cast<double>(data[i + 1] % 240)});
        for (int j = 0; j < 4; ++j)
            loop.pump();
    }
    view->stringByEvaluatingJavaScript("document.title + document.body");
    view->scrollView().setContentOffset({0, 200});
    view->snapshot();
    view->stopLoading();
    view->goBack();
    loop.pump();
    return 0;
}
