// The web screens' texts: the local error page (its two messages, the description escaped, the
// declared encoding), escaping for HTML and for a quoted script string, the orientation parameter.
#include "Web/VRWebPageTexts.h"

#include <gtest/gtest.h>

namespace {

using namespace VRWebPageTexts;
using platform::UrlError;
using platform::UrlErrorCode;

// Checks the text functions by value: error pages are built from UrlError objects and searched for
// exact fragments, while the two escapers and the orientation parameter are compared with whole
// expected strings. The page checks look for fragments rather than the full page, so markup around
// them may change without failing a test. The tests share no state and can run in any order.
TEST(WebPageTextsTest, TheLocalErrorPageSaysWhatWentWrongAndEscapesTheDescription)
{
    const std::string offline = localErrorPage(UrlError::make(UrlErrorCode::NotConnectedToInternet));
    EXPECT_NE(offline.find("You must be connected to the Internet.<br/><br/><i style=\"color: gray\">Try again once you're online.</i>"),
              std::string::npos);
    EXPECT_EQ(offline.find("Oops!"), std::string::npos);

    // The description is replaced after make(), so the expected text is known exactly. It holds
    // the five characters that HTML escaping changes: <, >, &, ' and ".
    UrlError failed = UrlError::make(UrlErrorCode::CannotConnectToHost);
    failed.m_sDescription = "<script>alert('x')</script> & \"more\"";
    const std::string page = localErrorPage(failed);
    EXPECT_NE(page.find("Oops! An Error Occurred. Press the Back button to return to the previous screen.<br/><br/>"
                        "<i style=\"color: gray\">&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;more&quot;</i>"),
              std::string::npos)
        << page;
    EXPECT_EQ(page.find("<script>"), std::string::npos);

    // -1009 of another domain is not "not connected".
    UrlError other{"WebKitErrorDomain", -1009, "odd"};
    EXPECT_NE(localErrorPage(other).find("Oops!"), std::string::npos);

    for (const std::string& html : {offline, page}) {
        EXPECT_NE(html.find("content=\"text/html; charset=utf-8\""), std::string::npos);
        EXPECT_NE(html.find("content=\"width=device-width, user-scalable=no\""), std::string::npos);
        EXPECT_NE(html.find("style=\"width:320px;height:480px;margin:0px;padding:0px; color: white; font-family: Helvetica\""),
                  std::string::npos);
        EXPECT_NE(html.find("#000000"), std::string::npos);
        EXPECT_NE(html.find("<table width=\"320\" height=\"480\"><tr><td valign=\"middle\" align=\"center\">"), std::string::npos);
    }
}

TEST(WebPageTextsTest, EscapesForHtmlAndForAQuotedScriptString)
{
    struct Case {
        const char* text;
        const char* html;
        const char* script;
    };
    // A slash is escaped for script only after <, so </script> cannot end the enclosing element,
    // while plain/path stays as it is. The bytes E2 80 A8 and E2 80 A9 are U+2028 and U+2029,
    // which older JavaScript treats as line ends inside a string. Their literals are split before
    // b because a hex escape would take that letter as another digit.
    const Case cases[] = {
        {"plain/path?a=1", "plain/path?a=1", "plain/path?a=1"},
        {"it's", "it&#39;s", "it\\'s"},
        {"a\"b", "a&quot;b", "a\\\"b"},
        {"x');alert(1);('", "x&#39;);alert(1);(&#39;", "x\\');alert(1);(\\'"},
        {"back\\slash", "back\\slash", "back\\\\slash"},
        {"line\nend\r", "line\nend\r", "line\\nend\\r"},
        {"tab\t", "tab\t", "tab\\x09"},
        {"</script><b>", "&lt;/script&gt;&lt;b&gt;", "<\\/script><b>"},
        {"a\xe2\x80\xa8" "b\xe2\x80\xa9", "a\xe2\x80\xa8" "b\xe2\x80\xa9", "a\\u2028b\\u2029"},
        {"caf\xc3\xa9", "caf\xc3\xa9", "caf\xc3\xa9"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(htmlEscaped(c.text), c.html) << c.text;
        EXPECT_EQ(javaScriptEscaped(c.text), c.script) << c.text;
    }
}

TEST(WebPageTextsTest, TheOrientationParameterFollowsScreenAndRotation)
{
    EXPECT_EQ(orientationParameter(false, false), "Portrait");
    EXPECT_EQ(orientationParameter(false, true), "landscape");
    // With the first argument true, the second makes no difference.
    EXPECT_EQ(orientationParameter(true, false), "ipad");
    EXPECT_EQ(orientationParameter(true, true), "ipad");
}

} // namespace
