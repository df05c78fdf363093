// Arbitrary bytes as a page: HTML, CSS and script are parsed, laid out, drawn, scripted and tapped
// by the web view, which must neither crash nor hang (scripts run under a short time limit).
// Every request goes to a scripted loader: one picture, 404 for everything else.
#include "runloop/RunLoop.h"
#include "ui/web/HtmlWebView.h"
#include "url/FakeUrlLoader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// A 2 x 2 opaque red picture (JPEG, as our encoder writes it).
const std::string& picture()
{
    static const std::string s_jpeg = [] {
        const uint8_t red[16] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
        const std::vector<uint8_t> bytes = platform::ui::Image::fromRgba(2, 2, red)->jpegData(0.9);
        return std::string(bytes.begin(), bytes.end());
    }();
    return s_jpeg;
}

platform::FakeUrlLoader& loader()
{
    static platform::FakeUrlLoader* s_loader = [] {
        auto* fake = new platform::FakeUrlLoader(platform::RunLoop::current());
        fake->setReply("http://page.test/p.png", {200, {{"Content-Type", "image/jpeg"}}, picture(), {}, {}});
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
    view->setScriptBudget(20'000);
    view->loadHTMLString(page, "http://page.test/dir/index.html");
    platform::RunLoop& loop = platform::RunLoop::current();
    // A frame as the game makes it on its virtual clock: the layouts under way come back first,
    // so that each input is laid out, drawn and tapped the same way every run.
    const auto frame = [&loop] {
        platform::ui::HtmlWebView::awaitLayouts(60'000'000);
        loop.pump();
    };
    for (int i = 0; i < 8; ++i)
        frame();
    view->snapshot();
    // Taps where the input's first bytes say, then whatever they started.
    for (size_t i = 0; i + 1 < size && i < 6; i += 2) {
        view->tap({static_cast<double>(data[i] % 160), static_cast<double>(data[i + 1] % 240)});
        for (int j = 0; j < 4; ++j)
            frame();
    }
    view->stringByEvaluatingJavaScript("document.title + document.body");
    frame();
    view->scrollView().setContentOffset({0, 200});
    view->snapshot();
    view->stopLoading();
    view->goBack();
    frame();
    return 0;
}
