// Selectors read once, then matched right to left with each answer remembered, so a long chain
// of descendant combinators over a deep page costs each element and step once.
#include "ui/web/PageSelector.h"
#include "ui/web/AsciiCase.h"

#include "ui/web/PageDocument.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <unordered_map>

namespace platform::ui {

namespace {

// Turns selector text into chains of compounds joined by combinators, then walks a document
// subtree and collects the elements that fit. parse() hands the text to a Parser, which works by
// recursive descent and refuses the whole text at the first thing it cannot read. select() walks
// in document order and asks one Matcher about the elements it meets, starting from a chain's last
// compound and working back through parents and siblings. The Matcher lives for one search and
// keeps node pointers and answers, so the tree must stay unchanged until select() returns. When
// keepGoing ends a search early, the shared bStopped flag makes select() drop what it had found.
constexpr size_t kMaxText = 4096;      // characters of a selector
constexpr size_t kMaxCompounds = 32;   // in one complex selector
constexpr size_t kMaxComplex = 64;     // in one list
// Bounds the recursion of readCompound and compoundMatches. The outermost compound is read at
// nesting 0, so four :not() may stand inside one another and a fifth makes the selector
// unreadable.
constexpr int kMaxNesting = 4;         // :not() inside :not()

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The whitespace-separated words of the text.
std::vector<std::string_view> words(std::string_view text)
{
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isSpace(text[i]))
            ++i;
        const size_t start = i;
        while (i < text.size() && !isSpace(text[i]))
            ++i;
        if (i > start)
            out.push_back(text.substr(start, i - start));
    }
    return out;
}

struct AttributeTest {
    std::string name;
    char op = 0;  // 0: present; '=', '~', '|', '^', '$', '*': the operators of the same first character
    std::string value;
    bool bIgnoreCase = false;
};

} // namespace

// The tests one element must pass together, such as those of "li.on:first-child". Position tests
// and nested :not() sit beside the names because they are all checked against the same element.
struct PageSelector::Compound {
    enum class Position { First, Last, Only };
    std::string tag;  // empty: any
    std::vector<std::string> ids;
    std::vector<std::string> classes;
    std::vector<AttributeTest> attributes;
    std::vector<Position> positions;
    std::vector<Compound> nots;
};

// A chain such as "a > b c" is held as compounds a, b, c and combinators '>', ' '. There is one
// combinator fewer than compounds, so combinators[k - 1] joins compound k to the one on its left.
struct PageSelector::Complex {
    std::vector<Compound> compounds;
    std::vector<char> combinators;  // between compounds[i] and [i + 1]: ' ', '>', '+' or '~'
};

namespace {

// Reads the text once from left to right, with m_i at the next unread character. Names and values
// are copied into strings, so what it builds does not depend on the text afterwards. After a
// failure the output may be half filled and has to be thrown away, as parse() does.
class Parser {
public:
    explicit Parser(std::string_view text) : m_text(text) {}

    // Succeeds only at the end of the text. Empty text and a trailing comma, as in "a,", both
    // fail, because readComplex needs at least one compound.
    bool list(std::vector<PageSelector::Complex>& out)
    {
        for (;;) {
            skipSpace();
            PageSelector::Complex complex;
            if (!readComplex(complex) || out.size() == kMaxComplex)
                return false;
            out.push_back(std::move(complex));
            skipSpace();
            if (atEnd())
                return true;
            if (peek() != ',')
                return false;
            ++m_i;
        }
    }

private:
    bool atEnd() const { return m_i >= m_text.size(); }
    // Gives '\0' at the end, so callers can compare the next character without a bounds check of
    // their own.
    char peek() const { return atEnd() ? '\0' : m_text[m_i]; }
    bool skipSpace()
    {
        const size_t start = m_i;
        while (!atEnd() && isSpace(peek()))
            ++m_i;
        return m_i > start;
    }
    static bool isNameChar(char c)
    {
        const auto u = static_cast<unsigned char>(c);
        // The cast keeps isalnum defined for bytes that are negative as a plain char. Accepting
        // bytes from 0x80 up lets the UTF-8 bytes of a non-ASCII name through one at a time.
        return std::isalnum(u) || c == '-' || c == '_' || u >= 0x80;
    }
    // A name may not begin with a digit, nor with a hyphen that is last or is followed by a digit:
    // "-x" and "--x" pass, "-5" and "-" do not.
    bool startsIdent() const
    {
        if (atEnd())
            return false;
        const char c = peek();
        if (c == '\\')
            return true;
        if (std::isdigit(static_cast<unsigned char>(c)))
            return false;
        if (c == '-')
            return m_i + 1 < m_text.size() &&
                   !std::isdigit(static_cast<unsigned char>(m_text[m_i + 1])) &&
                   (isNameChar(m_text[m_i + 1]) || m_text[m_i + 1] == '\\');
        return isNameChar(c);
    }
    bool ident(std::string& out)
    {
        if (!startsIdent())
            return false;
        out.clear();
        while (!atEnd()) {
            const char c = peek();
            if (c == '\\') {
                if (m_i + 1 >= m_text.size())
                    return false;
                // The character after a backslash is taken as it stands, so "a\.b" reads as the
                // one name "a.b" and not as a tag with a class.
                out += m_text[m_i + 1];
                m_i += 2;
            } else if (isNameChar(c)) {
                out += c;
                ++m_i;
            } else {
                break;
            }
        }
        return !out.empty();
    }
    // Expects the opening quote to be next. Text that ends before the same quote comes again is
    // refused.
    bool quoted(std::string& out)
    {
        const char quote = peek();
        ++m_i;
        out.clear();
        while (!atEnd()) {
            const char c = peek();
            ++m_i;
            if (c == quote)
                return true;
            if (c == '\\') {
                if (atEnd())
                    return false;
                out += peek();
                ++m_i;
            } else {
                out += c;
            }
        }
        return false;
    }

    bool readComplex(PageSelector::Complex& complex)
    {
        PageSelector::Compound first;
        if (!readCompound(first, 0))
            return false;
        complex.compounds.push_back(std::move(first));
        for (;;) {
            // Whitespace is itself a combinator, but only if nothing stronger follows: "a b" is a
            // descendant step, while in "a > b" the spaces mean nothing. Without any space or
            // symbol between two compounds, as in "a*", the chain is refused.
            const bool bSpace = skipSpace();
            const char c = peek();
            // A ')' ends the chain here, but list() then finds no comma and refuses the text.
            if (atEnd() || c == ',' || c == ')')
                return true;
            char combinator = ' ';
            if (c == '>' || c == '+' || c == '~') {
                combinator = c;
                ++m_i;
                skipSpace();
            } else if (!bSpace) {
                return false;
            }
            PageSelector::Compound next;
            if (!readCompound(next, 0) || complex.compounds.size() == kMaxCompounds)
                return false;
            complex.combinators.push_back(combinator);
            complex.compounds.push_back(std::move(next));
        }
    }

    // Answers false when nothing was read, so a combinator with no compound after it, as in "a >",
    // fails. A '*' leaves the tag empty, which matches any element.
    bool readCompound(PageSelector::Compound& compound, int nesting)
    {
        bool bAny = false;
        std::string name;
        if (peek() == '*') {
            ++m_i;
            bAny = true;
        } else if (startsIdent()) {
            if (!ident(name))
                return false;
            compound.tag = asciiLowered(name);
            bAny = true;
        }
        for (;;) {
            const char c = peek();
            if (c == '#' || c == '.') {
                ++m_i;
                if (!ident(name))
                    return false;
                (c == '#' ? compound.ids : compound.classes).push_back(name);
            } else if (c == '[') {
                ++m_i;
                AttributeTest test;
                if (!readAttribute(test))
                    return false;
                compound.attributes.push_back(std::move(test));
            } else if (c == ':') {
                ++m_i;
                if (!readPseudo(compound, nesting))
                    return false;
            } else {
                return bAny;
            }
            bAny = true;
        }
    }

    bool readAttribute(AttributeTest& test)
    {
        skipSpace();
        std::string name;
        if (!ident(name))
            return false;
        test.name = asciiLowered(name);
        skipSpace();
        if (peek() == ']') {
            ++m_i;
            return true;
        }
        const char c = peek();
        if (c == '=') {
            test.op = '=';
            // An operator's first character counts only with '=' right after it, so "[a^b]" is
            // refused.
            ++m_i;
        } else if ((c == '~' || c == '|' || c == '^' || c == '$' || c == '*') && m_i + 1 < m_text.size() &&
                   m_text[m_i + 1] == '=') {
            test.op = c;
            m_i += 2;
        } else {
            return false;
        }
        skipSpace();
        if (peek() == '"' || peek() == '\'') {
            if (!quoted(test.value))
                return false;
        } else if (!ident(test.value)) {
            return false;
        }
        skipSpace();
        // The case flag follows the value. After an unquoted value it needs a space, since
        // "[a=bi]" has already been read as the value "bi".
        if (peek() == 'i' || peek() == 'I' || peek() == 's' || peek() == 'S') {
            test.bIgnoreCase = peek() == 'i' || peek() == 'I';
            ++m_i;
            skipSpace();
        }
        if (peek() != ']')
            return false;
        ++m_i;
        return true;
    }

    bool readPseudo(PageSelector::Compound& compound, int nesting)
    {
        std::string name;
        if (!ident(name))
            return false;
        name = asciiLowered(name);
        using Position = PageSelector::Compound::Position;
        if (name == "first-child")
            compound.positions.push_back(Position::First);
        else if (name == "last-child")
            compound.positions.push_back(Position::Last);
        else if (name == "only-child")
            compound.positions.push_back(Position::Only);
        else if (name == "not" && peek() == '(' && nesting < kMaxNesting) {
            ++m_i;
            skipSpace();
            PageSelector::Compound inner;
            if (!readCompound(inner, nesting + 1))
                return false;
            skipSpace();
            if (peek() != ')')
                return false;
            ++m_i;
            compound.nots.push_back(std::move(inner));
        } else {
            return false;
        }
        return true;
    }

    std::string_view m_text;
    size_t m_i = 0;
};

// One search: the answers so far, and the element siblings of the parents looked at.
class Matcher {
public:
    Matcher(const std::function<bool()>& keepGoing, bool& bStopped) : m_keepGoing(keepGoing), m_bStopped(bStopped) {}

    // Tells whether the node fits compound k with everything to its left satisfied as well. Each
    // recursive call lowers k by one, so the depth is bounded by kMaxCompounds however deep the
    // page is. Parents are followed past the search's scope, so in "div p" the div may lie above
    // it.
    bool matches(const PageNode& node, const PageSelector::Complex& complex, size_t nComplex, size_t k)
    {
        // Counted before the memo is consulted, so long walks that meet only remembered answers
        // still get to ask keepGoing.
        if (!tick())
            return false;
        // The key packs k into the low 8 bits, the chain's index into the next 12 and the node's
        // number above them: node 5, chain 2, k 1 gives 5242880 + 512 + 1 = 5243393. The limits of
        // 32 compounds and 64 chains must stay within those fields, or different questions would
        // share an answer.
        const uint64_t key = (static_cast<uint64_t>(node.number()) << 20) | (nComplex << 8) | k;
        if (const auto it = m_memo.find(key); it != m_memo.end())
            return it->second;
        bool bMatch = compoundMatches(node, complex.compounds[k]);
        if (bMatch && k > 0) {
            bMatch = false;
            switch (complex.combinators[k - 1]) {
            case '>':
                bMatch = node.parent() != nullptr && matches(*node.parent(), complex, nComplex, k - 1);
                break;
            case ' ':
                for (const PageNode* above = node.parent(); above != nullptr && !bMatch && !m_bStopped;
                     above = above->parent())
                    bMatch = matches(*above, complex, nComplex, k - 1);
                break;
            case '+': {
                const PageNode* before = sibling(node, -1);
                bMatch = before != nullptr && matches(*before, complex, nComplex, k - 1);
                break;
            }
            default:  // '~'
                for (const PageNode* before = sibling(node, -1); before != nullptr && !bMatch && !m_bStopped;
                     before = sibling(*before, -1))
                    bMatch = matches(*before, complex, nComplex, k - 1);
                break;
            }
        }
        // Once stopped, a false may only mean that the search was cut short, so it is not
        // remembered.
        if (!m_bStopped)
            m_memo[key] = bMatch;
        return bMatch;
    }

private:
    bool tick()
    {
        // keepGoing is first asked at step 1024, so a smaller search runs without asking. Once the
        // flag is set it stays set for this search.
        if (++m_nSteps % 1024 == 0 && !m_bStopped && !m_keepGoing())
            m_bStopped = true;
        return !m_bStopped;
    }

    // The element sibling before (-1) or after (+1) the node; null when none.
    const PageNode* sibling(const PageNode& node, int direction)
    {
        const PageNode* parent = node.parent();
        if (parent == nullptr)
            return nullptr;
        // The emplace succeeds only the first time a parent is seen, and that one pass links all
        // its element children. Scanning the children again for each question would make a test
        // such as :first-child quadratic in a long list. Text between elements is left out, so it
        // does not keep "a + b" from matching.
        if (m_indexed.emplace(parent, true).second) {
            const PageNode* previous = nullptr;
            for (const auto& child : parent->children()) {
                if (!child->isElement())
                    continue;
                m_siblings[child.get()].first = previous;
                if (previous != nullptr)
                    m_siblings[previous].second = child.get();
                previous = child.get();
            }
        }
        const auto it = m_siblings.find(&node);
        if (it == m_siblings.end())
            return nullptr;
        return direction < 0 ? it->second.first : it->second.second;
    }

    bool compoundMatches(const PageNode& node, const PageSelector::Compound& compound)
    {
        // Walks up the tree can reach nodes that are not elements; they fail here, even against
        // '*'.
        if (!node.isElement())
            return false;
        if (!compound.tag.empty() && node.tag() != compound.tag)
            return false;
        for (const std::string& id : compound.ids)
            if (node.attributeOr("id") != id)
                return false;
        if (!compound.classes.empty()) {
            const std::string* classes = node.attribute("class");
            if (classes == nullptr)
                return false;
            const std::vector<std::string_view> have = words(*classes);
            for (const std::string& wanted : compound.classes)
                if (std::find(have.begin(), have.end(), wanted) == have.end())
                    return false;
        }
        for (const AttributeTest& test : compound.attributes)
            if (!attributeMatches(node, test))
                return false;
        for (PageSelector::Compound::Position position : compound.positions) {
            // A node without a parent has no siblings, so it counts as first, last and only child.
            const bool bFirst = sibling(node, -1) == nullptr;
            const bool bLast = sibling(node, +1) == nullptr;
            using Position = PageSelector::Compound::Position;
            if ((position == Position::First && !bFirst) || (position == Position::Last && !bLast) ||
                (position == Position::Only && !(bFirst && bLast)))
                return false;
        }
        for (const PageSelector::Compound& inner : compound.nots)
            if (compoundMatches(node, inner))
                return false;
        return true;
    }

    static bool attributeMatches(const PageNode& node, const AttributeTest& test)
    {
        const std::string* present = node.attribute(test.name);
        if (present == nullptr)
            return false;
        if (test.op == 0)
            return true;
        const std::string value = test.bIgnoreCase ? asciiLowered(*present) : *present;
        const std::string wanted = test.bIgnoreCase ? asciiLowered(test.value) : test.value;
        switch (test.op) {
        case '=':
            return value == wanted;
        case '~': {
            // A value of several words can equal no single word, so [class~="a b"] matches
            // nothing.
            if (wanted.empty() || words(wanted).size() != 1)
                return false;
            const std::vector<std::string_view> have = words(value);
            return std::find(have.begin(), have.end(), wanted) != have.end();
        }
        case '|':
            // Takes the value itself or one that continues with a hyphen: "en" fits "en" and
            // "en-GB" but not "english".
            return value == wanted || value.rfind(wanted + "-", 0) == 0;
        case '^':
            // An empty wanted text would be found in any value, so '^', '$' and '*' refuse it.
            // rfind from position 0 tests the start alone and does not search on.
            return !wanted.empty() && value.rfind(wanted, 0) == 0;
        case '$':
            // The size test comes first because the subtraction below it would wrap around for a
            // value shorter than the wanted text.
            return !wanted.empty() && value.size() >= wanted.size() &&
                   value.compare(value.size() - wanted.size(), wanted.size(), wanted) == 0;
        default:  // '*'
            return !wanted.empty() && value.find(wanted) != std::string::npos;
        }
    }

    const std::function<bool()>& m_keepGoing;
    bool& m_bStopped;
    size_t m_nSteps = 0;
    std::unordered_map<uint64_t, bool> m_memo;
    std::unordered_map<const PageNode*, bool> m_indexed;
    std::unordered_map<const PageNode*, std::pair<const PageNode*, const PageNode*>> m_siblings;
};

} // namespace

// Defined here, where Complex is a complete type, because the list of chains cannot be built or
// destroyed without it.
PageSelector::PageSelector() = default;
PageSelector::~PageSelector() = default;

std::unique_ptr<PageSelector> PageSelector::parse(std::string_view text)
{
    if (text.size() > kMaxText)
        return nullptr;
    std::unique_ptr<PageSelector> selector(new PageSelector());
    if (!Parser(text).list(selector->m_list))
        return nullptr;
    return selector;
}

// With bFirstOnly the walk ends at the first match, which may be the scope itself. An empty result
// with bStopped set means the search was cut short, not that nothing matches.
std::vector<PageNode*> PageSelector::select(PageNode& scope, bool bIncludeScope, bool bFirstOnly,
                                            const std::function<bool()>& keepGoing, bool& bStopped) const
{
    bStopped = false;
    std::vector<PageNode*> found;
    Matcher matcher(keepGoing, bStopped);
    auto test = [&](PageNode& node) {
        // Returning at the first chain that fits keeps an element from being listed twice for a
        // selector such as "p, .x". The last index is valid because readComplex stores at least
        // one compound in each chain.
        for (size_t i = 0; i < m_list.size(); ++i)
            if (matcher.matches(node, m_list[i], i, m_list[i].compounds.size() - 1)) {
                found.push_back(&node);
                return;
            }
    };
    if (bIncludeScope)
        test(scope);
    // Document order without recursion: a stack of the children still to visit.
    std::vector<PageNode*> todo;
    // Children are pushed last to first, so the first is popped first. For A (holding a1) and B,
    // the stack yields A, then a1, then B.
    for (auto it = scope.children().rbegin(); it != scope.children().rend(); ++it)
        todo.push_back(it->get());
    while (!todo.empty() && !bStopped && !(bFirstOnly && !found.empty())) {
        PageNode* node = todo.back();
        todo.pop_back();
        if (!node->isElement())
            continue;
        test(*node);
        for (auto it = node->children().rbegin(); it != node->children().rend(); ++it)
            todo.push_back(it->get());
    }
    if (bStopped)
        found.clear();
    return found;
}

} // namespace platform::ui
