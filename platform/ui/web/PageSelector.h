// CSS selectors over the page's document model, for querySelector and querySelectorAll: type,
// universal, #id, .class and attribute selectors ([a], [a=v], ~=, |=, ^=, $=, *=, with an "i"
// flag), :first-child, :last-child, :only-child and :not() of a compound, the four combinators
// and selector lists. A selector the parser does not know is an error, as in browsers.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace platform::ui {

class PageNode;

class PageSelector {
public:
    // Null when the text is not a selector this parser reads (or is longer than it takes).
    static std::unique_ptr<PageSelector> parse(std::string_view text);
    ~PageSelector();

    // The elements below scope (and scope itself when bIncludeScope) that match, in document
    // order; only the first with bFirstOnly. keepGoing is asked now and then: when it answers
    // false the search stops, bStopped is set and nothing is answered.
    std::vector<PageNode*> select(PageNode& scope, bool bIncludeScope, bool bFirstOnly,
                                  const std::function<bool()>& keepGoing, bool& bStopped) const;

    struct Compound;
    struct Complex;

private:
    PageSelector();
    std::vector<Complex> m_list;
};

} // namespace platform::ui
