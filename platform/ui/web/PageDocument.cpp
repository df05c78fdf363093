// The page's document model over gumbo's parse tree.
#include "ui/web/PageDocument.h"
#include "ui/web/AsciiCase.h"
#include "ui/web/CssNumbers.h"
#include "ui/web/HtmlParse.h"
#include "ui/web/NestingGuard.h"
#include "ui/web/PageLayoutBudget.h"

#include "runloop/RunLoop.h"

#include <gumbo.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <limits>

namespace platform::ui {

namespace {

thread_local uint64_t t_nRawTextScanned = 0;  // bytes of raw texts this thread wrote out, looked through

// Gumbo gives a tag it knows from its own table. For an unknown one the name is cut out of the tag
// as written: gumbo_tag_from_original_text narrows the piece to the bare name, and as piece is a
// copy, gumbo's tree stays untouched. My-Widget with attributes gives "my-widget".
std::string tagName(const GumboElement& element)
{
    if (element.tag != GUMBO_TAG_UNKNOWN)
        return gumbo_normalized_tagname(element.tag);
    GumboStringPiece piece = element.original_tag;
    gumbo_tag_from_original_text(&piece);
    return asciiLowered(std::string_view(piece.data, piece.length));
}

// An element of these names is written without children and without an end tag.
bool isVoid(const std::string& tag)
{
    static const char* const kVoid[] = {"area", "base", "br", "col", "embed", "hr", "img", "input",
                                        "link", "meta", "param", "source", "track", "wbr"};
    return std::any_of(std::begin(kVoid), std::end(kVoid), [&](const char* name) { return tag == name; });
}

// Text directly inside these goes out unescaped, since an HTML parser does not decode character
// references there: an escaped "a < b" in a script would come back as "a &lt; b".
bool isRawText(const std::string& tag)
{
    return tag == "script" || tag == "style";
}

// A name the writer can put in a tag: letters, digits and a few marks (the parser keeps others).
bool isWritableName(std::string_view name)
{
    if (name.empty())
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':' || c == '.';
    });
}

// One pass over the characters, so an entity just written is not escaped again. A text that itself
// reads "&lt;" becomes "&amp;lt;" and parses back to the same text. Quotes matter only inside an
// attribute's value, which Writer puts between double quotes; in text they stay as they are.
void escapeInto(std::string& out, std::string_view text, bool bAttribute)
{
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"':
            if (bAttribute) {
                out += "&quot;";
                break;
            }
            [[fallthrough]];
        default: out += c;
        }
    }
}

// Appends the texts in document order. The recursion follows the tree's depth, which Builder and
// insertBefore limit with kMaxDepth.
void textInto(const PageNode& node, std::string& out)
{
    if (!node.isElement()) {
        out += node.text();
        return;
    }
    for (const auto& child : node.children())
        textInto(*child, out);
}

// Visits a node before its children, so matches come out in document order, which elementById
// relies on when it takes the first. The starting node is tested too; text nodes are never handed
// to match.
template <class Match>
void collect(PageNode* node, std::vector<PageNode*>& out, const Match& match)
{
    if (node == nullptr || !node->isElement())
        return;
    if (match(*node))
        out.push_back(node);
    for (const auto& child : node->children())
        collect(child.get(), out, match);
}

// Writes nodes as HTML; numbered, every element carries its number for the layout.
struct Writer {
    std::string& out;
    // Numbered output is for the layout alone: besides the numbers, styles pass through layoutCss
    // and input buttons become button elements. Unnumbered output keeps the page's own text.
    bool bNumbered;
    // bRaw concerns a text node only: it tells whether the text stands directly in a script or
    // style and goes out as it is. An element decides afresh for its own children.
    void write(const PageNode& node, bool bRaw)
    {
        if (!node.isElement()) {
            if (bRaw)
                out += node.text();
            else
                escapeInto(out, node.text(), false);
            return;
        }
        if (!isWritableName(node.tag())) {
            // A tag the writer cannot spell goes out as its children alone.
            for (const auto& child : node.children())
                write(*child, false);
            return;
        }
        if (bNumbered && node.tag() == "input") {
            // A button made of an input is laid out as a button showing its value.
            const std::string type = asciiLowered(node.attributeOr("type"));
            // These inputs are written here completely and skip the general path below, so of
            // their attributes only style and value have any effect on the layout.
            if (type == "submit" || type == "button" || type == "reset") {
                out += "<button data-vr-node=\"" + std::to_string(node.number()) + "\"";
                if (const std::string* style = node.attribute("style")) {
                    out += " style=\"";
                    escapeInto(out, layoutCss(*style), true);
                    out += '"';
                }
                out += '>';
                escapeInto(out, node.attributeOr("value", type == "reset" ? "Reset" : "Submit"), false);
                out += "</button>";
                return;
            }
        }
        out += '<';
        out += node.tag();
        for (const auto& [name, value] : node.attributes()) {
            // A page may carry an attribute of the numbering's name itself. It is dropped, so that
            // a number found in the output is one written below and leads back to the right node.
            if (!isWritableName(name) || name == PageDocument::kNumberAttribute)
                continue;
            // The root's own style could outrank the layout's rule that keeps it a block.
            if (bNumbered && node.parent() == nullptr && name == "style")
                continue;
            out += ' ';
            out += name;
            out += "=\"";
            // The layout is given CSS it can read (the page keeps its own text).
            escapeInto(out, bNumbered && name == "style" ? layoutCss(value) : value, true);
            out += '"';
        }
        if (bNumbered) {
            out += ' ';
            out += PageDocument::kNumberAttribute;
            out += "=\"" + std::to_string(node.number()) + '"';
        }
        out += '>';
        if (isVoid(node.tag()))
            return;
        const bool bRawChildren = isRawText(node.tag());
        for (const auto& child : node.children()) {
            if (bRawChildren && !child->isElement()) {
                // A raw text may not hold its own end tag; the parser ended it there. One pass: the
                // "&lt;" written makes no new end tag.
                const std::string text = bNumbered && node.tag() == "style" ? layoutCss(child->text()) : child->text();
                // The search runs on the lowered copy but cuts are made in text at the same
                // offsets, so lowering must keep each byte in its place.
                const std::string lowered = asciiLowered(text);
                const std::string endTag = "</" + node.tag();
                t_nRawTextScanned += lowered.size();
                size_t from = 0;
                // Each "<" that begins an end tag of this element is replaced, the rest copied. In
                // a style holding "a</styleb" the match is at 1: "a" is copied, "&lt;" written,
                // and from = 2 lets "/styleb" follow. Searching on from at + 1 keeps the work
                // linear in the text.
                for (size_t at = lowered.find(endTag); at != std::string::npos; at = lowered.find(endTag, at + 1)) {
                    out.append(text, from, at - from);
                    out += "&lt;";
                    from = at + 1;
                }
                out.append(text, from);
            } else {
                write(*child, bRawChildren);
            }
        }
        out += "</";
        out += node.tag();
        out += '>';
    }
};

} // namespace

// The comparison is exact and names are stored in lower case, so the caller must pass a lower case
// name. The pointer reaches into the node's attribute list and holds only until that list changes.
const std::string* PageNode::attribute(std::string_view name) const
{
    for (const auto& [key, value] : m_attributes)
        if (key == name)
            return &value;
    return nullptr;
}

std::string PageNode::attributeOr(std::string_view name, std::string fallback) const
{
    const std::string* value = attribute(name);
    return value != nullptr ? *value : std::move(fallback);
}

// A text node gives its own text; an element gives the texts of its whole subtree joined, with
// nothing put between them.
std::string PageNode::textContent() const
{
    std::string out;
    textInto(*this, out);
    return out;
}

// The search begins with the node itself, so an element of that tag is its own closest. The tag
// must be given in lower case, as tags are stored.
PageNode* PageNode::closest(std::string_view tag)
{
    for (PageNode* node = this; node != nullptr; node = node->m_pParent)
        if (node->isElement() && node->m_sTag == tag)
            return node;
    return nullptr;
}

// Walks the parent's children from the front, remembering the last element met, until it reaches
// this node. Among text, b, text, this, the answer is b; a first element gets null.
PageNode* PageNode::previousElementSibling() const
{
    if (m_pParent == nullptr)
        return nullptr;
    PageNode* previous = nullptr;
    for (const auto& sibling : m_pParent->m_children) {
        if (sibling.get() == this)
            return previous;
        if (sibling->isElement())
            previous = sibling.get();
    }
    return nullptr;
}

// Text nodes count as siblings here. Writing the bound as i + 1 < size avoids subtracting from an
// unsigned size, and leaves null for the last child.
PageNode* PageNode::nextSibling() const
{
    if (m_pParent == nullptr)
        return nullptr;
    const auto& siblings = m_pParent->m_children;
    for (size_t i = 0; i + 1 < siblings.size(); ++i)
        if (siblings[i].get() == this)
            return siblings[i + 1].get();
    return nullptr;
}

// An estimate of one node's memory, without its children. A div with id "a" counts 96 + 3 for the
// tag and 32 + 2 + 1 for the attribute, 134 in all. m_nBytes is the sum of these, so whatever
// changes a node's strings must measure it before and after and report both to resized.
size_t PageDocument::bytesOf(const PageNode& node)
{
    constexpr size_t kNodeShare = 96;       // the node itself, its number and its place
    constexpr size_t kAttributeShare = 32;
    size_t bytes = kNodeShare + node.m_sTag.size() + node.m_sText.size() + node.m_sValue.size();
    for (const auto& [name, value] : node.m_attributes)
        bytes += kAttributeShare + name.size() + value.size();
    return bytes;
}

// A count that does not grow passes even when the document already stands above the limit. A page
// loaded larger than the limits can therefore still be changed, as long as it gets no larger.
bool PageDocument::canGrow(size_t nNodes, size_t nBytes) const
{
    return (nNodes == 0 || m_nNodes + nNodes <= kMaxNodes) && (nBytes == 0 || m_nBytes + nBytes <= kMaxBytes);
}

// Counts what lies below the node, not the node itself, since replacing an element's content
// leaves the element in place.
PageDocument::SubtreeSize PageDocument::sizeBelow(const PageNode& node)
{
    SubtreeSize size;
    for (const auto& child : node.m_children) {
        const SubtreeSize below = sizeBelow(*child);
        size.nodes += 1 + below.nodes;
        size.bytes += bytesOf(*child) + below.bytes;
    }
    return size;
}

// Only the net growth is tested. Replacing 5 nodes by 3 asks for 0 more and passes; 5 by 8 asks
// for 3. The comparisons also keep the unsigned subtractions from wrapping round.
bool PageDocument::canReplace(const SubtreeSize& old, const SubtreeSize& made) const
{
    return canGrow(made.nodes > old.nodes ? made.nodes - old.nodes : 0, made.bytes > old.bytes ? made.bytes - old.bytes : 0);
}

// Takes ownership, numbers the node, enters it in the map and adds it to the totals. Tag, text,
// value and attributes must be set before, because its bytes are counted here, and it counts
// itself alone, not children. Limits and m_nGeneration are the caller's business. Without a parent
// the node becomes the root.
PageNode* PageDocument::adopt(std::unique_ptr<PageNode> node, PageNode* parent)
{
    node->m_nNumber = m_nNextNumber++;
    node->m_pParent = parent;
    // The node itself does not move when its owner changes, so this pointer stays good after node
    // is moved away below.
    PageNode* raw = node.get();
    m_nodes[raw->m_nNumber] = raw;
    ++m_nNodes;
    m_nBytes += bytesOf(*raw);
    if (parent != nullptr)
        parent->m_children.push_back(std::move(node));
    else
        m_root = std::move(node);
    return raw;
}

// Takes the node and its subtree out of the number map and the totals, and notes their numbers for
// takeForgotten. It destroys nothing: the caller drops the owning pointers afterwards.
void PageDocument::forget(PageNode& node)
{
    m_nodes.erase(node.m_nNumber);
    m_forgotten.push_back(node.m_nNumber);
    --m_nNodes;
    m_nBytes -= bytesOf(node);
    for (const auto& child : node.m_children)
        forget(*child);
}

void PageDocument::forgetChildren(PageNode& node)
{
    // The nodes are read while being forgotten, so this has to come before clear(), which destroys
    // them. Pointers to them are dead from then on.
    for (const auto& child : node.m_children)
        forget(*child);
    node.m_children.clear();
}

std::vector<int> PageDocument::takeForgotten()
{
    // The list is left empty, so each number is handed over once.
    return std::exchange(m_forgotten, {});
}

// Turns gumbo's tree into nodes, without recursion (a page may nest as deep as it likes): an
// element deeper than kMaxDepth is added beside its parent instead of inside it. It makes at most
// nMaxNodes nodes: the one past them is not made, and the building stops (full).
struct PageDocument::Builder {
    PageDocument& doc;
    // Without a value given, as in parse, the count is in practice unlimited.
    size_t nMaxNodes = std::numeric_limits<size_t>::max();
    // Nodes made by this builder alone; what the document held before does not count.
    size_t nMade = 0;
    bool bFull = false;

    // Whether one more node may be made.
    bool room()
    {
        if (nMade < nMaxNodes)
            return true;
        bFull = true;
        return false;
    }

    // Adds the source and everything below it to parent (null: as the root), the source standing
    // at depth (the root is at 1).
    void add(const GumboNode* top, PageNode* parent, int depth)
    {
        struct Step {
            const GumboNode* source;
            PageNode* parent;
            // The depth in the document's tree, which stops growing at kMaxDepth, while
            // sourceDepth goes on counting.
            int depth;
            int sourceDepth;  // in the parser's tree
        };
        std::vector<Step> todo{{top, parent, depth, depth}};
        while (!todo.empty() && !bFull) {
            const Step step = todo.back();
            todo.pop_back();
            // Noted before the node's kind is looked at, so texts and comments count towards the
            // parsed depth too.
            doc.m_nParsedDepth = std::max(doc.m_nParsedDepth, step.sourceDepth);
            switch (step.source->type) {
            case GUMBO_NODE_ELEMENT:
            case GUMBO_NODE_TEMPLATE: {
                if (!room())
                    break;
                // Gumbo keeps a template's data in the same union member as an ordinary element's.
                const GumboElement& element = step.source->v.element;
                auto node = std::make_unique<PageNode>();
                node->m_sTag = tagName(element);
                for (unsigned i = 0; i < element.attributes.length; ++i) {
                    const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
                    node->m_attributes.emplace_back(asciiLowered(attribute->name), attribute->value);
                }
                // An input's current value starts as its attribute and then goes its own way:
                // setValue changes this field and leaves the attribute alone.
                if (node->m_sTag == "input")
                    node->m_sValue = node->attributeOr("value");
                PageNode* added = doc.adopt(std::move(node), step.parent);
                ++nMade;
                // At the depth limit an element's children go to its own parent, at the same
                // depth, so the tree gets wider instead of deeper. The root has no parent to take
                // them and always keeps its children inside.
                const bool bInside = step.depth < kMaxDepth || step.parent == nullptr;
                // Pushed last to first because the stack hands back the newest entry: the first
                // child is then made first, and numbers rise in document order. Children moved out
                // beside a too deep element also land right after it, before its next sibling.
                for (unsigned i = element.children.length; i-- > 0;)
                    todo.push_back({static_cast<const GumboNode*>(element.children.data[i]),
                                    bInside ? added : step.parent, bInside ? step.depth + 1 : step.depth,
                                    step.sourceDepth + 1});
                break;
            }
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_CDATA:
            case GUMBO_NODE_WHITESPACE: {
                // A text cannot be the root, so one without a parent is skipped.
                if (step.parent == nullptr || !room())
                    break;
                auto node = std::make_unique<PageNode>();
                node->m_kind = PageNode::Kind::Text;
                node->m_sText = step.source->v.text.text;
                doc.adopt(std::move(node), step.parent);
                ++nMade;
                break;
            }
            default:
                break;  // comments and the document node
            }
        }
    }
};

// Parses html as the content of a contextTag element and adds the nodes under holder, whose chain
// of parents tells how deep they will stand. False means no parse result, or more than maxNodes
// nodes; in the second case the nodes made so far remain under holder, numbered and counted, and
// the caller has to forget them.
bool PageDocument::build(std::string_view html, const std::string& contextTag, PageNode& holder, size_t maxNodes)
{
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    GumboTag context = gumbo_tag_enum(contextTag.c_str());
    // The context decides which tags the parser accepts, such as table rows only within a table. A
    // name gumbo does not know, and html, are read as a div's content.
    if (context == GUMBO_TAG_UNKNOWN || context == GUMBO_TAG_HTML)
        context = GUMBO_TAG_DIV;
    options.fragment_context = context;
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    int depth = 1;
    for (const PageNode* above = &holder; above->m_pParent != nullptr; above = above->m_pParent)
        ++depth;
    // The levels already above the fragment are taken off its allowance: at depth 10 it may nest
    // kMaxDepth - 13 deep. The outer max keeps at least one level for an element near the limit.
    const std::optional<std::string> bounded = boundNesting(html, std::max(1, kMaxDepth - depth - 3));
    // Gumbo's tree points into the text it was given, and tagName reads unknown names from there,
    // so bounded has to live until the nodes are built.
    const std::string_view source = bounded ? std::string_view(*bounded) : html;
    const HtmlParse parse(options, source);
    const GumboOutput* output = parse.output();
    if (output == nullptr)
        return false;
    // The nodes are counted against maxNodes, not the budget: nothing is thrown while the
    // document is half changed.
    const PageLayoutBudget::Pause unthrown;
    Builder builder{*this, maxNodes};
    // A fragment's nodes are the children of the html element gumbo makes around them.
    if (output->root != nullptr && output->root->type == GUMBO_NODE_ELEMENT) {
        const GumboVector& children = output->root->v.element.children;
        // For an element already at kMaxDepth the children are counted as standing at the limit,
        // so whatever they contain is added beside them.
        for (unsigned i = 0; i < children.length && !builder.bFull; ++i)
            builder.add(static_cast<const GumboNode*>(children.data[i]), &holder, std::min(depth + 1, kMaxDepth));
    }
    return !builder.bFull;
}

namespace {
// Grows in parse on the main thread and may be read from another, hence atomic. Fragments read by
// setInnerHtml are not counted.
std::atomic<uint64_t> s_nMainThreadBytes{0};
}

uint64_t PageDocument::mainThreadBytes()
{
    return s_nMainThreadBytes.load();
}

uint64_t PageDocument::rawTextBytesScanned()
{
    return t_nRawTextScanned;
}

// Builds a whole document or throws PageLayoutOverrun. Unlike build it does not pause the budget,
// because a half made document is simply destroyed as the exception leaves.
std::unique_ptr<PageDocument> PageDocument::parse(std::string_view html)
{
    if (RunLoop::isMainThread())
        s_nMainThreadBytes += html.size();
    auto document = std::make_unique<PageDocument>();
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    // Below html and body, and room for the parts a table adds: the parser's time stays linear
    // in the page however deep it nests.
    const std::optional<std::string> bounded = boundNesting(html, kMaxDepth - 5);
    const std::string_view source = bounded ? std::string_view(*bounded) : html;
    {
        const HtmlParse parse(options, source);
        if (parse.output() == nullptr)
            throw PageLayoutOverrun(parse.end());
        const GumboOutput* output = parse.output();
        // An overrun of the budget while the nodes are made ends here too, the document dropped.
        if (output->root != nullptr && output->root->type == GUMBO_NODE_ELEMENT)
            Builder{*document}.add(output->root, nullptr, 1);
    }
    // A document handed out here always has a root, which head, body and the searches use without
    // checking.
    if (document->m_root == nullptr) {
        auto root = std::make_unique<PageNode>();
        root->m_sTag = "html";
        document->adopt(std::move(root), nullptr);
    }
    return document;
}

// One for each node, and for a long text one more for each word or space beyond kWordsInANode. The
// sum is kept until m_nGeneration moves, so a change to the tree, its texts or attributes must
// raise the generation or an old cost is returned.
size_t PageDocument::layoutCost() const
{
    if (m_nCostGeneration == m_nGeneration)
        return m_nCost;
    size_t cost = 0;
    // An explicit stack in place of recursion; the order of the visit does not matter to a sum.
    std::vector<const PageNode*> todo{m_root.get()};
    while (!todo.empty()) {
        const PageNode* node = todo.back();
        todo.pop_back();
        ++cost;
        if (node->isElement()) {
            for (const auto& child : node->children())
                todo.push_back(child.get());
            continue;
        }
        size_t words = 0;
        bool bInWord = false;
        for (const char c : node->text()) {
            const bool bSpace = c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f';
            // The first character of a word counts one and each white space character counts one.
            // "ab", two spaces and "cd" make 4: a, both spaces and c.
            words += bSpace || !bInWord ? 1 : 0;
            bInWord = !bSpace;
        }
        cost += words > kWordsInANode ? words - kWordsInANode : 0;
    }
    m_nCostGeneration = m_nGeneration;
    m_nCost = cost;
    return cost;
}

// Looks only at the root's direct children; null when the page has no head there.
PageNode* PageDocument::head() const
{
    for (const auto& child : m_root->children())
        if (child->isElement() && child->tag() == "head")
            return child.get();
    return nullptr;
}

PageNode* PageDocument::body() const
{
    for (const auto& child : m_root->children())
        if (child->isElement() && child->tag() == "body")
            return child.get();
    return nullptr;
}

// Finds detached nodes as well as those in the tree. A number that was forgotten gives null, and
// since numbers are not used again it cannot lead to another node.
PageNode* PageDocument::node(int number) const
{
    const auto it = m_nodes.find(number);
    return it == m_nodes.end() ? nullptr : it->second;
}

// Searches the tree from the root, so a detached element is not found. Where several share the id,
// the first in document order is returned.
PageNode* PageDocument::elementById(std::string_view id) const
{
    std::vector<PageNode*> found;
    collect(m_root.get(), found, [&](const PageNode& node) {
        const std::string* value = node.attribute("id");
        return value != nullptr && *value == id;
    });
    return found.empty() ? nullptr : found.front();
}

std::vector<PageNode*> PageDocument::elementsByName(std::string_view name) const
{
    std::vector<PageNode*> found;
    collect(m_root.get(), found, [&](const PageNode& node) {
        const std::string* value = node.attribute("name");
        return value != nullptr && *value == name;
    });
    return found;
}

std::vector<PageNode*> PageDocument::elementsByTag(std::string_view tag) const
{
    // Tags are stored in lower case, so the wanted one is lowered as well; "*" matches any
    // element.
    const std::string wanted = asciiLowered(tag);
    std::vector<PageNode*> found;
    collect(m_root.get(), found, [&](const PageNode& node) { return wanted == "*" || node.tag() == wanted; });
    return found;
}

std::string PageDocument::title() const
{
    const std::vector<PageNode*> titles = elementsByTag("title");
    if (titles.empty())
        return {};
    std::string out;
    bool bSpace = false;
    for (char c : titles.front()->textContent()) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            // A space is only noted here and written when another character follows. Leading space
            // is dropped as out is still empty, trailing space as nothing comes after it, and "  a
            // \n b " gives "a b".
            bSpace = !out.empty();
            continue;
        }
        if (bSpace)
            out += ' ';
        bSpace = false;
        out += c;
    }
    return out;
}

// Without a title element one is made, in the head or else under the root; otherwise the first
// one's text is replaced. False means there was no room, and the document is then unchanged.
bool PageDocument::setTitle(std::string_view title)
{
    std::vector<PageNode*> titles = elementsByTag("title");
    if (titles.empty()) {
        PageNode* parent = head();
        if (parent == nullptr)
            parent = m_root.get();
        auto node = std::make_unique<PageNode>();
        node->m_sTag = "title";
        std::unique_ptr<PageNode> text = title.empty() ? nullptr : makeText(title);
        // Element and text are checked together before either is adopted, so a refusal cannot
        // leave an empty title behind.
        if (!canGrow(text != nullptr ? 2 : 1, bytesOf(*node) + (text != nullptr ? bytesOf(*text) : 0)))
            return false;
        PageNode* added = adopt(std::move(node), parent);
        // The text comes second, since its parent has to be in the tree first.
        if (text != nullptr)
            adopt(std::move(text), added);
        ++m_nGeneration;
        return true;
    }
    return setTextContent(*titles.front(), title);
}

// An attribute already set keeps its place and a new one goes to the end, so the written order
// stays stable. Setting "value" on an input does not touch its current value.
void PageDocument::setAttribute(PageNode& element, std::string_view name, std::string_view value)
{
    const std::string key = asciiLowered(name);
    ++m_nGeneration;
    const size_t before = bytesOf(element);
    auto& attributes = element.m_attributes;
    const auto it = std::find_if(attributes.begin(), attributes.end(), [&](const auto& a) { return a.first == key; });
    if (it != attributes.end())
        it->second = value;
    else
        attributes.emplace_back(key, std::string(value));
    resized(before, bytesOf(element));
}

bool PageDocument::removeAttribute(PageNode& element, std::string_view name)
{
    const std::string key = asciiLowered(name);
    auto& attributes = element.m_attributes;
    const auto it = std::find_if(attributes.begin(), attributes.end(), [&](const auto& a) { return a.first == key; });
    // Nothing changed, so the generation stays and the cached layout cost remains valid.
    if (it == attributes.end())
        return false;
    const size_t before = bytesOf(element);
    attributes.erase(it);
    resized(before, bytesOf(element));
    ++m_nGeneration;
    return true;
}

// A text node is changed in place and keeps its number. An element loses its whole content for a
// single new text node, or for nothing when the text is empty.
bool PageDocument::setTextContent(PageNode& element, std::string_view text)
{
    if (!element.isElement()) {
        const size_t before = bytesOf(element);
        if (text.size() > element.m_sText.size() && !canGrow(0, text.size() - element.m_sText.size()))
            return false;
        element.m_sText = text;
        resized(before, bytesOf(element));
        ++m_nGeneration;
        return true;
    }
    // The text is copied into its node before the old children go, so it may be a view into one of
    // them. Room is checked before anything is dropped, so a refusal leaves the element as it was.
    std::unique_ptr<PageNode> node = text.empty() ? nullptr : makeText(text);
    const SubtreeSize made = node != nullptr ? SubtreeSize{1, bytesOf(*node)} : SubtreeSize{};
    if (!canReplace(sizeBelow(element), made))
        return false;
    forgetChildren(element);
    if (node != nullptr)
        adopt(std::move(node), &element);
    ++m_nGeneration;
    return true;
}

// Does not raise the generation, as the tree and its attributes stay the same. html() writes
// attributes, so the new value does not show in it.
void PageDocument::setValue(PageNode& input, std::string value)
{
    const size_t before = bytesOf(input);
    input.m_sValue = std::move(value);
    resized(before, bytesOf(input));
}

PageNode* PageDocument::createElement(std::string_view tag)
{
    // The empty name is refused by isWritableName first, which is what makes front() valid. A
    // digit or mark may follow but not begin a name.
    if (!isWritableName(tag) || !std::isalpha(static_cast<unsigned char>(tag.front())))
        return nullptr;
    auto node = std::make_unique<PageNode>();
    node->m_sTag = asciiLowered(tag);
    return keepDetached(std::move(node));
}

PageNode* PageDocument::createText(std::string_view text)
{
    return keepDetached(makeText(text));
}

// The node has no number and is in no total until adopt or keepDetached takes it.
std::unique_ptr<PageNode> PageDocument::makeText(std::string_view text)
{
    auto node = std::make_unique<PageNode>();
    node->m_kind = PageNode::Kind::Text;
    node->m_sText = text;
    return node;
}

// The same bookkeeping as adopt, but the node is owned by m_detached until insertBefore puts it in
// the tree. Detached nodes count against the limits, so a script that creates nodes without ever
// inserting them is stopped too. Null when there is no room.
PageNode* PageDocument::keepDetached(std::unique_ptr<PageNode> node)
{
    if (!canGrow(1, bytesOf(*node)))
        return nullptr;
    node->m_nNumber = m_nNextNumber++;
    PageNode* raw = node.get();
    m_nodes[raw->m_nNumber] = raw;
    ++m_nNodes;
    m_nBytes += bytesOf(*raw);
    m_detached[raw->m_nNumber] = std::move(node);
    return raw;
}

namespace {

// How many levels the node's subtree spans (1 for a leaf).
int heightOf(const PageNode& node)
{
    int height = 0;
    for (const auto& child : node.children())
        height = std::max(height, heightOf(*child));
    return height + 1;
}

// The root is at 1, and so is the top of a detached subtree.
int depthOf(const PageNode& node)
{
    int depth = 1;
    for (const PageNode* above = node.parent(); above != nullptr; above = above->parent())
        ++depth;
    return depth;
}

} // namespace

bool PageDocument::appendChild(PageNode& parent, PageNode& child)
{
    return insertBefore(parent, child, nullptr);
}

// Moves the child from wherever it is, the tree or m_detached, to its place under parent. The
// refusals come before the move, so a false leaves everything in place. Number and totals do not
// change, as the child was already counted.
bool PageDocument::insertBefore(PageNode& parent, PageNode& child, PageNode* before)
{
    if (!parent.isElement() || &child == m_root.get())
        return false;
    if (before != nullptr && before->m_pParent != &parent)
        return false;
    // The walk begins at parent itself: a child put into itself or into something below it would
    // close a ring and cut the subtree off from the root.
    for (const PageNode* above = &parent; above != nullptr; above = above->m_pParent)
        if (above == &child)
            return false;
    // The deepest node will stand at the sum of the two: under a parent at depth 3, a child of
    // height 2 reaches depth 5.
    if (depthOf(parent) + heightOf(child) > kMaxDepth)
        return false;
    // In front of itself is where it is already.
    if (before == &child)
        before = child.nextSibling();
    std::unique_ptr<PageNode> owned;
    if (PageNode* from = child.m_pParent) {
        auto& siblings = from->m_children;
        const auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& c) { return c.get() == &child; });
        if (it == siblings.end())
            return false;
        owned = std::move(*it);
        siblings.erase(it);
    } else {
        const auto it = m_detached.find(child.m_nNumber);
        if (it == m_detached.end())
            return false;
        owned = std::move(it->second);
        m_detached.erase(it);
    }
    owned->m_pParent = &parent;
    auto& children = parent.m_children;
    // Looked up only after the child was taken out, since both may be in the same list and the
    // erase above would invalidate the position. A null before matches no child, so the search
    // ends at end() and the child is appended.
    const auto at = std::find_if(children.begin(), children.end(), [&](const auto& c) { return c.get() == before; });
    children.insert(at, std::move(owned));
    ++m_nGeneration;
    return true;
}

// The child is kept, not forgotten: it moves to m_detached with its subtree, number and share of
// the totals, so a script can still hold it and insert it again.
bool PageDocument::removeChild(PageNode& parent, PageNode& child)
{
    if (child.m_pParent != &parent)
        return false;
    auto& siblings = parent.m_children;
    const auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& c) { return c.get() == &child; });
    if (it == siblings.end())
        return false;
    std::unique_ptr<PageNode> owned = std::move(*it);
    siblings.erase(it);
    owned->m_pParent = nullptr;
    // std::move is only a cast here; the number is read before the assignment takes the pointer
    // out of owned.
    m_detached[owned->m_nNumber] = std::move(owned);
    ++m_nGeneration;
    return true;
}

// The new content is built aside under holder and changes places with the old only once it has
// been read completely and fits. On false the element still has its former children.
bool PageDocument::setInnerHtml(PageNode& element, std::string_view html, const PageLayoutLimits& bound)
{
    constexpr size_t kMaxFragmentTags = 20'000;
    if (!element.isElement() || &element == m_root.get())
        return false;
    const SubtreeSize old = sizeBelow(element);
    // The nodes the fragment may make: as many as the document has room for beside the rest of
    // it (a page loaded larger may still put as many back as it takes out).
    const size_t others = m_nNodes - old.nodes;
    // With a limit of 100, a document of 50 nodes replacing 30 has 20 others and room for 80. One
    // loaded with 120 has 90 others and room for 30, just what it takes out.
    const size_t room = std::max(kMaxNodes, m_nNodes) - others;
    // A fragment of more tags than that, or than one change may bring, is refused before it is
    // read; the nodes the parser makes of the others (it may make many of one tag) are counted
    // as they are made, and the reading stops at the first past the room.
    const size_t tags = static_cast<size_t>(std::count(html.begin(), html.end(), '<'));
    if (tags > std::min(room, kMaxFragmentTags) || html.size() > kMaxFragmentBytes)
        return false;
    const size_t nodesBefore = m_nNodes;
    const size_t bytesBefore = m_nBytes;
    PageNode holder;
    holder.m_pParent = element.m_pParent;
    holder.m_sTag = element.m_sTag;
    bool bRead = false;
    {
        // The reading's steps and the parser's allocations count against the bound.
        const PageLayoutBudget budget(bound, nullptr);
        try {
            bRead = build(html, element.m_sTag, holder, room);
        } catch (const PageLayoutOverrun&) {
            bRead = false;  // in the guard's reading, before any node was made
        }
    }
    // Old and new content are both counted at this moment, so the difference from the earlier
    // totals is exactly what the fragment made.
    const SubtreeSize made{m_nNodes - nodesBefore, m_nBytes - bytesBefore};
    // Only growth past a limit is refused (a page loaded larger may still shrink); what was made
    // is counted once, against the document as it was before.
    const bool bFits = (made.nodes <= old.nodes || nodesBefore + (made.nodes - old.nodes) <= kMaxNodes) &&
                       (made.bytes <= old.bytes || bytesBefore + (made.bytes - old.bytes) <= kMaxBytes);
    if (!bRead || !bFits) {
        // Brings the totals back to what they were. The numbers given to these nodes are used up
        // and appear among the forgotten ones.
        forgetChildren(holder);
        return false;
    }
    forgetChildren(element);
    element.m_children = std::move(holder.m_children);
    // The top nodes still point at holder, which ends with this call. Nodes further down keep
    // their parents, as only the owning pointers moved.
    for (const auto& child : element.m_children)
        child->m_pParent = &element;
    ++m_nGeneration;
    return true;
}

std::string PageDocument::innerHtml(const PageNode& element) const
{
    std::string out;
    Writer writer{out, false};
    // A script's or style's text is returned as it stands, not escaped.
    const bool bRaw = isRawText(element.tag());
    for (const auto& child : element.children())
        writer.write(*child, bRaw);
    return out;
}

std::string PageDocument::html(bool bNumbered) const
{
    std::string out;
    // Written whatever the page itself began with, so that a parser reading the result does not
    // fall into quirks mode.
    out += "<!DOCTYPE html>";
    Writer{out, bNumbered}.write(*m_root, false);
    return out;
}

// The sources in document order, as copies, so running one that changes the tree does not disturb
// the rest. A script with src is left out, as is one whose type is neither empty nor one of the
// two names; "module" is therefore skipped.
std::vector<std::string> PageDocument::inlineScripts() const
{
    std::vector<std::string> scripts;
    for (PageNode* node : elementsByTag("script")) {
        if (node->hasAttribute("src"))
            continue;
        const std::string type = asciiLowered(node->attributeOr("type"));
        if (!type.empty() && type != "text/javascript" && type != "application/javascript")
            continue;
        scripts.push_back(node->textContent());
    }
    return scripts;
}

} // namespace platform::ui
