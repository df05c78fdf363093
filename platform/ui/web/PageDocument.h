// The document model a page's scripts change: the tree of elements and text that the HTML
// parser (gumbo, the parser the layout engine itself uses) made of the page, with attributes,
// the live values of input fields, lookups by id, name and tag, and the page written back out as
// HTML, each element numbered, for the layout engine to lay out again after a change. Scripts may
// make elements, move and remove them and replace an element's content with parsed HTML, within
// limits (nodes, bytes, nesting) that keep a hostile page's document bounded.
#pragma once

#include "ui/web/PageLayoutBudget.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::ui {

class PageDocument;

class PageNode {
public:
    enum class Kind { Element, Text };

    Kind kind() const { return m_kind; }
    bool isElement() const { return m_kind == Kind::Element; }
    // Lower case ("div"); empty for text.
    const std::string& tag() const { return m_sTag; }
    // The node's number in its document, unique for the document's life; 0 for none.
    int number() const { return m_nNumber; }
    PageNode* parent() const { return m_pParent; }
    const std::vector<std::unique_ptr<PageNode>>& children() const { return m_children; }

    // Attributes keep their order; names are lower case.
    const std::vector<std::pair<std::string, std::string>>& attributes() const { return m_attributes; }
    const std::string* attribute(std::string_view name) const;
    std::string attributeOr(std::string_view name, std::string fallback = {}) const;
    bool hasAttribute(std::string_view name) const { return attribute(name) != nullptr; }

    // A text node's own text; an element's: its text content (all text below, in order).
    const std::string& text() const { return m_sText; }
    std::string textContent() const;

    // The live value of an input field (starts as its "value" attribute).
    const std::string& value() const { return m_sValue; }

    // The nearest element above (or this one) with the tag; null when none.
    PageNode* closest(std::string_view tag);
    // The element child before this node; null when none (or no parent).
    PageNode* previousElementSibling() const;
    // The node after this one among its parent's children; null when none (or no parent).
    PageNode* nextSibling() const;

private:
    friend class PageDocument;

    Kind m_kind = Kind::Element;
    std::string m_sTag;
    std::string m_sText;
    std::string m_sValue;
    int m_nNumber = 0;
    PageNode* m_pParent = nullptr;
    std::vector<std::pair<std::string, std::string>> m_attributes;
    std::vector<std::unique_ptr<PageNode>> m_children;
};

class PageDocument {
public:
    // The HTML parsed as a browser parses it (missing html, head and body made up, stray tags
    // mended), in time and memory linear in its size: elements that would nest deeper than
    // kMaxDepth are placed beside the innermost open one instead, so that the parser holds at most
    // that many elements open or waiting to be reopened, and each tag costs it a few hundred steps
    // at most; the elements it makes (a tag may reopen all those waiting) are counted as they are
    // made, its tree holding at most its share of the page (HtmlParse). A page whose reading
    // passes that share, or the page's budget on the thread (PageLayoutBudget), against which the
    // parser and the document's own nodes count, ends there with the overrun thrown
    // (PageLayoutOverrun, a bad_alloc; the C parser is never thrown through, and what it made is
    // freed). Any other bytes give a document.
    static std::unique_ptr<PageDocument> parse(std::string_view html);
    // The bytes of pages read so far on the process's main thread (the frames' thread), all pages
    // counted; none are meant to be: a web view reads every page on a thread of its own.
    static uint64_t mainThreadBytes();
    // The bytes of script and style texts that pages written out on this thread looked through
    // for their end tags, for tests counting the writer's work.
    static uint64_t rawTextBytesScanned();
    // How deep the parser's own tree of the page nested (the root at 1): what each of its steps
    // may have looked through.
    int parsedDepth() const { return m_nParsedDepth; }

    PageNode* root() const { return m_root.get(); }  // the html element
    PageNode* head() const;
    PageNode* body() const;

    // The node of that number, null when it is gone.
    PageNode* node(int number) const;
    // The first element in document order with that id; null when none.
    PageNode* elementById(std::string_view id) const;
    std::vector<PageNode*> elementsByName(std::string_view name) const;
    std::vector<PageNode*> elementsByTag(std::string_view tag) const;  // "*" for all

    // The text of the first title element, spaces collapsed.
    std::string title() const;
    // As setTextContent on the first title element (made in the head when there is none).
    bool setTitle(std::string_view title);

    // Changes that need the page laid out again.
    void setAttribute(PageNode& element, std::string_view name, std::string_view value);
    bool removeAttribute(PageNode& element, std::string_view name);
    // Replaces the element's children with one text node (with none for the empty text), or a
    // text node's text. False, changing nothing, when that would grow the document past a limit.
    bool setTextContent(PageNode& element, std::string_view text);
    void setValue(PageNode& input, std::string value);

    // What a document may grow to by scripts: a change that would pass a limit is refused. The
    // page as loaded may be larger; only growth beyond a limit is refused, so a page loaded
    // larger still takes changes that leave a measure as it is or make it smaller. Elements
    // nested deeper than kMaxDepth are parsed as siblings at that depth (as browsers' parsers do)
    // and never made by a move. A script's call that reads or writes the whole document (its text,
    // its markup) copies up to kMaxBytes in one go, and a fragment given to innerHTML is bounded
    // in bytes and tags before it is read: both so that one call stays well within a frame's
    // script time (at 16 MB a document's textContent took 100 ms, a fragment of 2 MB was parsed
    // in 150 ms); what the parser makes of a fragment beyond its tags (elements it reopens) is
    // counted as it is made, against the nodes the document has room for and the script's time.
    // A fragment may be as large as a page the web view reads.
    static constexpr size_t kMaxNodes = 20'000;
    static constexpr size_t kMaxBytes = 4u << 20;
    static constexpr size_t kMaxFragmentBytes = 256u << 10;
    static constexpr int kMaxDepth = 512;
    // True when nNodes more nodes and nBytes more bytes fit; a measure that does not grow (0)
    // fits however large the document is.
    bool canGrow(size_t nNodes, size_t nBytes) const;
    size_t nodeCount() const { return m_nNodes; }
    // What laying the page out costs, in nodes: each node in the tree one, and the words and spaces
    // of a long text (the layout engine makes an element of each) one each beyond the first
    // kWordsInANode, which an ordinary text's node stands for. Counted once a generation.
    size_t layoutCost() const;
    static constexpr size_t kWordsInANode = 32;

    // A new element outside the tree (kept until the page goes); null when the name is not one
    // an element may have, or the document is full.
    PageNode* createElement(std::string_view tag);
    // A new text node outside the tree, as createElement; null when the document is full.
    PageNode* createText(std::string_view text);
    // Moves the node to the end of the parent's children (from wherever it was). False, changing
    // nothing, when the parent is not an element, the node is the root, the parent itself or
    // one of its ancestors, or the tree would nest deeper than kMaxDepth.
    bool appendChild(PageNode& parent, PageNode& child);
    // Moves the node in front of before, a child of the parent (at the end when before is null),
    // as appendChild; false also when before is not the parent's child.
    bool insertBefore(PageNode& parent, PageNode& child, PageNode* before);
    // Takes the node out of the tree, keeping it for a later append. False when the node is not
    // the parent's child.
    bool removeChild(PageNode& parent, PageNode& child);
    // The element's children as HTML.
    std::string innerHtml(const PageNode& element) const;
    // Replaces the element's children with the HTML parsed as its content (scripts in it do not
    // run). False, changing nothing, for the root or a text node, for HTML of more than
    // kMaxFragmentBytes, or when the result would not fit: the nodes are counted as the parser
    // and the document make them, and the reading stops at the first that does not fit, at the
    // parser's share of the fragment (HtmlParse), or where the bound ends (a script's time: the
    // reading's steps and the parser's allocations count against it).
    bool setInnerHtml(PageNode& element, std::string_view html,
                      const PageLayoutLimits& bound = PageLayoutLimits::unbounded());
    // The numbers of the nodes gone since the last call (their scripts' handles can go too).
    std::vector<int> takeForgotten();
    // Counts changes; the page is laid out again when it moved.
    uint64_t generation() const { return m_nGeneration; }

    // The page as HTML; with bNumbered every element carries its number in the attribute
    // kNumberAttribute.
    static constexpr const char* kNumberAttribute = "data-vr-node";
    std::string html(bool bNumbered) const;

    // The scripts written in the page (no src), in document order.
    std::vector<std::string> inlineScripts() const;

private:
    struct Builder;
    PageNode* adopt(std::unique_ptr<PageNode> node, PageNode* parent);
    void forget(PageNode& node);
    void forgetChildren(PageNode& node);
    // Keeps a node made by a script outside the tree; null when the document is full.
    PageNode* keepDetached(std::unique_ptr<PageNode> node);
    // Parses the HTML as the content of an element with the tag into the children of holder,
    // making maxNodes nodes at most; false when it stopped there or its parse was abandoned (what
    // it made is then still below holder). The budget of the thread may end its reading before
    // it makes any node, by the overrun thrown.
    bool build(std::string_view html, const std::string& contextTag, PageNode& holder, size_t maxNodes);
    static size_t bytesOf(const PageNode& node);
    static std::unique_ptr<PageNode> makeText(std::string_view text);
    // The nodes below the node (not itself) and their bytes.
    struct SubtreeSize {
        size_t nodes = 0;
        size_t bytes = 0;
    };
    static SubtreeSize sizeBelow(const PageNode& node);
    // True when replacing what is below the element (its size below) with nodes of that size
    // keeps every measure that grows within its limit.
    bool canReplace(const SubtreeSize& old, const SubtreeSize& made) const;
    void resized(size_t before, size_t after) { m_nBytes = m_nBytes - before + after; }

    std::unique_ptr<PageNode> m_root;
    std::map<int, PageNode*> m_nodes;
    std::map<int, std::unique_ptr<PageNode>> m_detached;  // made or removed by scripts, by number
    std::vector<int> m_forgotten;
    int m_nNextNumber = 1;
    uint64_t m_nGeneration = 0;
    size_t m_nNodes = 0;  // nodes alive, in the tree or detached
    size_t m_nBytes = 0;  // their text, names and values, and a share for each node
    int m_nParsedDepth = 0;
    mutable uint64_t m_nCostGeneration = ~uint64_t{0};  // the generation m_nCost was counted at
    mutable size_t m_nCost = 0;
};

} // namespace platform::ui
