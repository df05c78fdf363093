// Pages of pictures for the web view's tests: red pictures (PngPictures.h), a stand-in loader serving them
// (and pages) on the test's run loop, a view of the portrait screen's size, and frames until its
// pictures are in.
#pragma once

#include "../../support/PngPictures.h"
#include "WebViewTestSupport.h"

#include "url/FakeUrlLoader.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <string>

namespace webtest {

using testing_support::appendBytes;
using testing_support::redPng;

// The pictures of a page named prefix: count of them, each its own address, stacked 10 px apart
// at the left, each drawn 10 x 10.
inline std::string picturesPage(const std::string& prefix, int count)
{
    std::string html = "<title>" + prefix + "</title><body style=\"margin:0\">";
    for (int i = 0; i < count; ++i)
        html += "<img src=\"/" + prefix + "/" + std::to_string(i) +
                ".png\" style=\"display:block;width:10px;height:10px\">";
    return html + "</body>";
}

// The loader installed for one test: every picture of the pages is a red PNG of 2048 x 2048 (16 MB
// decoded, four times a reduced picture's bytes: past the pixels a picture keeps, so each is reduced,
// and at a quarter of the decoding of a larger one).
class PictureServer {
public:
    explicit PictureServer(platform::RunLoop& loop, int w = 2048, int h = 2048)
        : m_loader(loop), m_pPrevious(platform::UrlLoader::install(&m_loader))
    {
        platform::FakeUrlLoader::Reply reply;
        reply.m_headers = {{"Content-Type", "image/png"}};
        reply.m_sBody = redPng(w, h);
        m_loader.setDefaultReply(reply);
    }
    ~PictureServer() { platform::UrlLoader::install(m_pPrevious); }
    PictureServer(const PictureServer&) = delete;
    PictureServer& operator=(const PictureServer&) = delete;
    // The pictures asked for so far.
    size_t fetches() const { return m_loader.requests().size(); }
    // The bytes of replies handed to the web view so far.
    uint64_t deliveredBytes() const { return m_loader.deliveredBytes(); }
    // Serves these bytes, as a PNG, for every picture from now on.
    void pictures(const std::string& bytes)
    {
        platform::FakeUrlLoader::Reply reply;
        reply.m_headers = {{"Content-Type", "image/png"}};
        reply.m_sBody = bytes;
        m_loader.setDefaultReply(reply);
    }
    // Serves the HTML at that URL from now on.
    void page(const std::string& url, const std::string& html)
    {
        platform::FakeUrlLoader::Reply reply;
        reply.m_headers = {{"Content-Type", "text/html"}};
        reply.m_sBody = html;
        m_loader.setReply(url, reply);
    }

private:
    platform::FakeUrlLoader m_loader;
    platform::UrlLoader* m_pPrevious;
};

// A web view of the portrait screen's size, laid out.
inline platform::Ref<HtmlWebView> screenView()
{
    platform::Ref<HtmlWebView> view = platform::makeRef<HtmlWebView>();
    view->setFrame({{0, 0}, {320, 480}});
    view->layoutIfNeeded();
    return view;
}

// Frames until the view has laid its page out and has its pictures (100 at most; two at least,
// the page read in the first).
inline void settlePictures(FrameLoop& frames, HtmlWebView& view)
{
    for (int i = 0; i < 100 && (i < 2 || view.isLayingOut() || view.pendingImages() > 0); ++i)
        frames.frame();
}

} // namespace webtest
