// The page's document model over gumbo's parse tree.
#include "ui/web/PageDocument.h"

#include <gumbo.h>

#include <algorithm>
#include <cctype>

namespace platform::ui {

namespace {

std::string lowered(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string tagName(const GumboElement& element)
{
    if (element.tag != GUMBO_TAG_UNKNOWN)
        return gumbo_normalized_tagname(element.tag);
    GumboStringPiece piece = element.original_tag;
    gumbo_tag_from_original_text(&piece);
    return lowered(std::string_view(piece.data, piece.length));
}

bool isVoid(const std::string& tag)
{
    static const char* const kVoid[] = {"area", "base", "br", "col", "embed", "hr", "img", "input",
                                        "link", "meta", "param", "source", "track", "wbr"};
    return std::any_of(std::begin(kVoid), std::end(kVoid), [&](const char* name) { return tag == name; });
}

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

void textInto(const PageNode& node, std::string& out)
{
    if (!node.isElement()) {
        out += node.text();
        return;
    }
    for (const auto& child : node.children())
        textInto(*child, out);
}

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

} // namespace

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

std::string PageNode::textContent() const
{
    std::string out;
    textInto(*this, out);
    return out;
}

PageNode* PageNode::closest(std::string_view tag)
{
    for (PageNode* node = this; node != nullptr; node = node->m_pParent)
        if (node->isElement() && node->m_sTag == tag)
            return node;
    return nullptr;
}

PageNode* PageDocument::adopt(std::unique_ptr<PageNode> node, PageNode* parent)
{
    node->m_nNumber = m_nNextNumber++;
    node->m_pParent = parent;
    PageNode* raw = node.get();
    m_nodes[raw->m_nNumber] = raw;
    if (parent != nullptr)
        parent->m_children.push_back(std::move(node));
    else
        m_root = std::move(node);
    return raw;
}

void PageDocument::forget(PageNode& node)
{
    m_nodes.erase(node.m_nNumber);
    for (const auto& child : node.m_children)
        forget(*child);
}

std::unique_ptr<PageDocument> PageDocument::parse(std::string_view html)
{
    auto document = std::make_unique<PageDocument>();
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    GumboOutput* output = gumbo_parse_with_options(&options, html.data(), html.size());

    struct Builder {
        PageDocument& doc;
        void element(const GumboNode* source, PageNode* parent)
        {
            const GumboElement& element = source->v.element;
            auto node = std::make_unique<PageNode>();
            node->m_sTag = tagName(element);
            for (unsigned i = 0; i < element.attributes.length; ++i) {
                const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
                node->m_attributes.emplace_back(lowered(attribute->name), attribute->value);
            }
            if (node->m_sTag == "input")
                node->m_sValue = node->attributeOr("value");
            PageNode* added = doc.adopt(std::move(node), parent);
            for (unsigned i = 0; i < element.children.length; ++i)
                child(static_cast<const GumboNode*>(element.children.data[i]), added);
        }
        void child(const GumboNode* source, PageNode* parent)
        {
            switch (source->type) {
            case GUMBO_NODE_ELEMENT:
            case GUMBO_NODE_TEMPLATE:
                element(source, parent);
                break;
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_CDATA:
            case GUMBO_NODE_WHITESPACE: {
                auto node = std::make_unique<PageNode>();
                node->m_kind = PageNode::Kind::Text;
                node->m_sText = source->v.text.text;
                doc.adopt(std::move(node), parent);
                break;
            }
            default:
                break;  // comments and the document node
            }
        }
    };
    Builder builder{*document};
    if (output->root != nullptr && output->root->type == GUMBO_NODE_ELEMENT)
        builder.element(output->root, nullptr);
    gumbo_destroy_output(&options, output);
    if (document->m_root == nullptr) {
        auto root = std::make_unique<PageNode>();
        root->m_sTag = "html";
        document->adopt(std::move(root), nullptr);
    }
    return document;
}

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

PageNode* PageDocument::node(int number) const
{
    const auto it = m_nodes.find(number);
    return it == m_nodes.end() ? nullptr : it->second;
}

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
    const std::string wanted = lowered(tag);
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

void PageDocument::setTitle(std::string_view title)
{
    std::vector<PageNode*> titles = elementsByTag("title");
    if (titles.empty()) {
        PageNode* parent = head();
        if (parent == nullptr)
            parent = m_root.get();
        auto node = std::make_unique<PageNode>();
        node->m_sTag = "title";
        titles.push_back(adopt(std::move(node), parent));
    }
    setTextContent(*titles.front(), title);
}

void PageDocument::setAttribute(PageNode& element, std::string_view name, std::string_view value)
{
    const std::string key = lowered(name);
    ++m_nGeneration;
    for (auto& [k, v] : element.m_attributes)
        if (k == key) {
            v = value;
            return;
        }
    element.m_attributes.emplace_back(key, std::string(value));
}

bool PageDocument::removeAttribute(PageNode& element, std::string_view name)
{
    const std::string key = lowered(name);
    auto& attributes = element.m_attributes;
    const auto it = std::find_if(attributes.begin(), attributes.end(), [&](const auto& a) { return a.first == key; });
    if (it == attributes.end())
        return false;
    attributes.erase(it);
    ++m_nGeneration;
    return true;
}

void PageDocument::setTextContent(PageNode& element, std::string_view text)
{
    if (!element.isElement()) {
        element.m_sText = text;
        ++m_nGeneration;
        return;
    }
    for (const auto& child : element.m_children)
        forget(*child);
    element.m_children.clear();
    auto node = std::make_unique<PageNode>();
    node->m_kind = PageNode::Kind::Text;
    node->m_sText = text;
    adopt(std::move(node), &element);
    ++m_nGeneration;
}

void PageDocument::setValue(PageNode& input, std::string value)
{
    input.m_sValue = std::move(value);
}

std::string PageDocument::html(bool bNumbered) const
{
    std::string out;
    struct Writer {
        std::string& out;
        bool bNumbered;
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
                const std::string type = lowered(node.attributeOr("type"));
                if (type == "submit" || type == "button" || type == "reset") {
                    out += "<button data-vr-node=\"" + std::to_string(node.number()) + "\"";
                    if (const std::string* style = node.attribute("style")) {
                        out += " style=\"";
                        escapeInto(out, *style, true);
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
                if (!isWritableName(name) || name == PageDocument::kNumberAttribute)
                    continue;
                // The root's own style could outrank the layout's rule that keeps it a block.
                if (bNumbered && node.parent() == nullptr && name == "style")
                    continue;
                out += ' ';
                out += name;
                out += "=\"";
                escapeInto(out, value, true);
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
                    // A raw text may not hold its own end tag; the parser ended it there.
                    std::string text = child->text();
                    for (size_t at = 0; (at = lowered(text).find("</" + node.tag(), at)) != std::string::npos;)
                        text.replace(at, 1, "&lt;");
                    out += text;
                } else {
                    write(*child, bRawChildren);
                }
            }
            out += "</";
            out += node.tag();
            out += '>';
        }
    };
    out += "<!DOCTYPE html>";
    Writer{out, bNumbered}.write(*m_root, false);
    return out;
}

std::vector<std::string> PageDocument::inlineScripts() const
{
    std::vector<std::string> scripts;
    for (PageNode* node : elementsByTag("script")) {
        if (node->hasAttribute("src"))
            continue;
        const std::string type = lowered(node->attributeOr("type"));
        if (!type.empty() && type != "text/javascript" && type != "application/javascript")
            continue;
        scripts.push_back(node->textContent());
    }
    return scripts;
}

} // namespace platform::ui
