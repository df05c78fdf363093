// The web view's interface and the choice between the real view and a test's twin.
#include "ui/web/WebView.h"

#include "objects/ClassDefinition.h"
#include "ui/Properties.h"
#include "ui/web/HtmlWebView.h"

namespace platform::ui {

namespace {

// Keeps one factory for the whole process that decides what make() builds: install() swaps it, and
// while it is empty make() falls back to HtmlWebView.
WebView::Factory& installedFactory()
{
    static WebView::Factory s_factory;
    return s_factory;
}

} // namespace

const ClassInfo& WebView::staticClass()
{
    return platform::defineClassOnce<WebView, View>("WebView", [](ClassInfo& cls) {
        addSetter(cls, "setScalesPageToFit:", &WebView::setScalesPageToFit);
        addSetter(cls, "setDataDetectorTypes:", &WebView::setDataDetectorTypes);
    });
}

Ref<WebView> WebView::make(const Rect& frame)
{
    const Factory& factory = installedFactory();
    Ref<WebView> view = factory ? factory() : Ref<WebView>(makeRef<HtmlWebView>());
    view->setFrame(frame);
    return view;
}

WebView::Factory WebView::install(Factory factory)
{
    // The old factory is moved out before the new one takes its place, so a caller can later pass
    // it to install() again and restore it.
    Factory previous = std::move(installedFactory());
    installedFactory() = std::move(factory);
    return previous;
}

} // namespace platform::ui
