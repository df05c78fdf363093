// Links read against a page's address, and form encoding, as browsers do them.
#include "ui/web/WebUrl.h"

#include <gtest/gtest.h>

namespace platform::ui {
namespace {

struct Resolution {
    const char* base;
    const char* reference;
    const char* expected;
};

TEST(WebUrlTest, ReferencesResolveAgainstThePageAddress)
{
    // A relative path replaces what follows the base's last slash: "./d/../e" on /a/b/c goes
    // through /a/b/d/../e to /a/b/e, and ".." beyond the root stops there. A query-only link keeps
    // the path, a fragment-only one the query too.
    const Resolution cases[] = {
        {"http://h:8/a/b/c?q=1#f", "d", "http://h:8/a/b/d"},
        {"http://h:8/a/b/c", "./d/../e", "http://h:8/a/b/e"},
        {"http://h:8/a/b/c", "../../../x", "http://h:8/x"},
        {"http://h:8/a/b/c", "/root?x=1", "http://h:8/root?x=1"},
        {"http://h:8/a/b/c?q=1", "?other", "http://h:8/a/b/c?other"},
        {"http://h:8/a/b/c?q=1#f", "#g", "http://h:8/a/b/c?q=1#g"},
        {"http://h:8/a/b/c", "//other/p", "http://other/p"},
        {"http://h:8/a/", "", "http://h:8/a/"},
        {"http://h:8", "x", "http://h:8/x"},
        {"http://h:8/a", "  spaced  ", "http://h:8/spaced"},
        {"http://h:8/a", "vudarovod:approve", "vudarovod:approve"},
        {"http://h:8/a", "VudaRovod://action/alert?title=Hi%20there", "VudaRovod://action/alert?title=Hi%20there"},
        {"http://h:8/a", "javascript:go()", "javascript:go()"},
        {"about:blank", "x", "x"},
        {"", "relative", "relative"},
    };
    for (const Resolution& c : cases)
        EXPECT_EQ(resolveUrl(c.base, c.reference), c.expected) << c.base << " + " << c.reference;
    // The scheme comes back in lower case, though resolveUrl leaves the link's own spelling as
    // written.
    EXPECT_EQ(urlScheme("VudaRovod:x"), "vudarovod");
    // A space or slash before the colon means there is no scheme.
    EXPECT_EQ(urlScheme("no scheme:x"), "");
    EXPECT_EQ(urlScheme("/path:x"), "");
}

TEST(WebUrlTest, FormFieldsAreEncodedAsFormsEncodeThem)
{
    // Space becomes "+", so a literal plus must be %2B; ü is escaped as its two UTF-8 bytes, and
    // "~" is escaped while "*-._" stay.
    EXPECT_EQ(formEncode({{"q", "hello world & more"}, {"a+b", "c=d"}, {"u", "\xC3\xBC*-._~"}}),
              "q=hello+world+%26+more&a%2Bb=c%3Dd&u=%C3%BC*-._%7E");
    EXPECT_EQ(formEncode({}), "");
    // An empty value still keeps its name and equals sign.
    EXPECT_EQ(formEncode({{"empty", ""}}), "empty=");
}

} // namespace
} // namespace platform::ui
