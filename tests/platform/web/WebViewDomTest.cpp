// What a page's scripts get back from the document, and what they leave drawn, where a browser
// would answer otherwise: emptying by null, errors of the page's own toString, dataset keys, the
// document's text.
#include "WebViewTestSupport.h"

#include <gtest/gtest.h>

namespace webtest {
namespace {

// A page with a red box of red text "keep" (an inline block as wide as its text: emptied, nothing
// of it is drawn) holding data-a-b, and a global whose toString throws.
constexpr const char* kPage = R"(<html><head><title>Page</title></head><body style="margin:0">
<span id="box" data-a-b="1" style="display:inline-block;height:40px;font-size:30px;color:#ff0000;background:#ff0000">keep</span>
<script>var bad = { toString: function () { throw new Error('boom'); } };</script></body></html>)";

struct DomCase {
    const char* name;
    const char* script;  // run in the page once it is shown
    const char* expected;
    bool bBoxDrawn;  // the box still shows some red
};

// Assigning null empties (textContent takes undefined as null too); a value whose toString
// throws ends the assignment with that error and the element as it was; dataset keys are the
// attributes' camel-case names only; the document's text is null.
TEST(WebViewDomTest, AssignmentsAndReadsAnswerAsABrowserDoes)
{
    // Runs the assignment: its error's message, and whether the box is as it was.
    constexpr const char* kKept = "(function (set) { function state() { return [box.textContent, box.getAttribute('style'),"
                                  " box.getAttribute('class'), box.getAttribute('data-x')].join('|'); }"
                                  " var before = state(); try { set(); return 'no error'; } catch (e) {"
                                  " return e.message + '|' + (state() === before ? 'kept' : state()); } })";
    const DomCase cases[] = {
        {"textContent null", "box.textContent = null; box.childNodes.length + '|' + box.textContent", "0|", false},
        {"textContent undefined", "box.textContent = undefined; box.childNodes.length + '|' + box.textContent", "0|", false},
        {"innerHTML null", "box.innerHTML = null; box.childNodes.length + '|' + box.innerHTML", "0|", false},
        {"innerText null", "box.innerText = null; box.childNodes.length + '|' + box.textContent", "0|", false},
        {"innerHTML undefined is text", "box.innerHTML = undefined; box.textContent", "undefined", true},
        {"textContent of a throwing toString", "KEPT(function () { box.textContent = bad; })", "boom|kept", true},
        {"innerHTML of a throwing toString", "KEPT(function () { box.innerHTML = bad; })", "boom|kept", true},
        {"innerText of a throwing toString", "KEPT(function () { box.innerText = bad; })", "boom|kept", true},
        {"setAttribute of a throwing toString", "KEPT(function () { box.setAttribute('style', bad); })", "boom|kept", true},
        {"style of a throwing toString", "KEPT(function () { box.style.background = bad; })", "boom|kept", true},
        {"className of a throwing toString", "KEPT(function () { box.className = bad; }) + '|' + box.hasAttribute('class')",
         "boom|kept|false", true},
        {"dataset of a throwing toString", "KEPT(function () { box.dataset.x = bad; }) + '|' + box.hasAttribute('data-x')",
         "boom|kept|false", true},
        {"title of a throwing toString", "KEPT(function () { document.title = bad; }) + '|' + document.title",
         "boom|kept|Page", true},
        {"dataset dashed key", "typeof box.dataset['a-b'] + '|' + ('a-b' in box.dataset) + '|' + box.dataset.aB",
         "undefined|false|1", true},
        {"dataset dashed key set", "try { box.dataset['a-b'] = 'x'; 'set' } catch (e) { e.name + '|' + box.dataset.aB }",
         "SyntaxError|1", true},
        {"document textContent", "document.textContent === null", "true", true},
        {"document textContent set", "document.textContent = 'x'; box.textContent + '|' + document.textContent",
         "keep|null", true},
    };
    for (const DomCase& c : cases) {
        SCOPED_TRACE(c.name);
        FrameLoop frames;
        platform::Ref<HtmlWebView> view = platform::makeRef<HtmlWebView>();
        view->setFrame({{0, 0}, {320, 480}});
        view->layoutIfNeeded();
        view->loadHTMLString(kPage, "http://127.0.0.1:9/dom");
        frames.frame();
        ASSERT_EQ(view->title(), "Page");
        std::string script = c.script;
        if (const size_t at = script.find("KEPT"); at != std::string::npos)
            script.replace(at, 4, kKept);
        EXPECT_EQ(view->stringByEvaluatingJavaScript(script), c.expected);
        for (int i = 0; i < 10 && view->isLayingOut(); ++i)
            frames.frame();
        EXPECT_EQ(near(pixel(*view->snapshot(), 2, 20), kRedPixel()), c.bBoxDrawn);
        EXPECT_EQ(view->scriptLog(), std::vector<std::string>{});
    }
}

} // namespace
} // namespace webtest
