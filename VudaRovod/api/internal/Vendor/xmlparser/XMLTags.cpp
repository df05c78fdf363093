// Start and end tags: attributes, namespace declarations and prefixes, duplicate checks.
#include "XMLParserState.h"

#include <new>

using namespace XMLParserDetail;

// Turns start and end tags into handler calls and keeps the stack of open elements in step with
// the namespace bindings. parseStartTag() collects the name and attributes in reusable slots, has
// resolveNamespaces() bind declarations and fill in URIs, then passes out pointers to the slots'
// strings. Each element records the size of m_bindings before its own declarations, and
// popElement() cuts back to that mark. parseEndTag() checks the name against the top of the stack
// before popping it.
bool XMLParserState::parseAttributeValue(int quote, std::string& out)
{
    const bool keepWhitespace = (m_pParser->flags & XMLFLAG_PRESERVE_WS_ATTRIBUTES) != 0;
    for (;;) {
        size_t available = m_in.available();
        if (available == 0) {
            if (!m_in.more())
                return unexpectedEnd("String");
            available = m_in.available();
        }
        const char* data = m_in.data();
        size_t i = 0;
        // Collects a run of ordinary characters to append in one go. A run that reaches the end of
        // the buffer is appended too, and the loop then fetches more.
        while (i < available) {
            const char c = data[i];
            if (c == quote || c == '<' || c == '&' || c == '\t' || c == '\n')
                break;
            ++i;
        }
        out.append(data, i);
        m_in.consume(i);
        if (i == available)
            continue;
        const char c = data[i];
        if (c == quote) {
            m_in.consume(1);
            return true;
        }
        if (c == '<')
            return error(XMLERR_INVALIDTOKEN);
        // parseReference() appends to `out` itself, so what it adds is not seen by this loop's '<'
        // test or whitespace replacement.
        if (c == '&') {
            if (!parseReference(out))
                return false;
            continue;
        }
        out += keepWhitespace ? c : ' ';
        m_in.consume(1);
    }
}

// Expects '<' to be consumed. Until m_nDepth is raised near the end, the element does not count as
// open, so a failure before that leaves nothing for popElement() to undo.
bool XMLParserState::parseStartTag()
{
    tagXMLPARSER* p = m_pParser;
    if (isWhitespace(m_in.peek()))
        return error(XMLERR_WHITESPACE);
    // Slots above the current depth are reused, so their old strings must be cleared or
    // overwritten before use.
    if (m_nDepth == m_stack.size())
        m_stack.emplace_back();
    OpenElement& element = m_stack[m_nDepth];
    element.m_sQName.clear();
    NameEnd end = readName(element.m_sQName, "/>");
    if (end == NameEnd::Invalid)
        return false;
    if (end == NameEnd::Input)
        return unexpectedEnd(">");
    if (element.m_sQName.empty())
        return error(XMLERR_INVALIDNAME);
    if (m_nDepth == 0 && m_bRootSeen)
        return error(XMLERR_MULTIPLEROOTS);
    if (!m_bRootSeen) {
        m_bRootSeen = true;
        // Allocated with new[] to match the delete[] in parse() and XMLParser_Free(); the extra
        // byte holds the terminating zero.
        p->documentElement = new (std::nothrow) char[element.m_sQName.size() + 1];
        if (!p->documentElement)
            return error(XMLERR_NOMEMORY);
        std::memcpy(p->documentElement, element.m_sQName.c_str(), element.m_sQName.size() + 1);
    }

    m_nAttributes = 0;
    bool empty = false;
    for (;;) {
        // Whitespace is required before an attribute but not before '>' or '/': `<a b="1"c="2">`
        // fails at c, while `<a b="1"/>` passes.
        const bool separated = skipWhitespace();
        const int c = m_in.peek();
        if (c < 0)
            return unexpectedEnd(">");
        if (c == '>') {
            m_in.consume(1);
            break;
        }
        if (c == '/') {
            m_in.consume(1);
            if (m_in.peek() != '>')
                return m_in.peek() < 0 ? unexpectedEnd(">") : error(XMLERR_EXPECTEDSTR, ">");
            m_in.consume(1);
            empty = true;
            break;
        }
        if (!separated)
            return error(XMLERR_WHITESPACEREQUIRED);
        if (m_nAttributes == m_attributes.size())
            m_attributes.emplace_back();
        Attribute& attribute = m_attributes[m_nAttributes];
        attribute.m_sQName.clear();
        attribute.m_sValue.clear();
        attribute.m_bDeclaration = false;
        end = readName(attribute.m_sQName, "=");
        if (end == NameEnd::Invalid)
            return false;
        if (end == NameEnd::Input)
            return unexpectedEnd("=");
        if (attribute.m_sQName.empty())
            return error(XMLERR_INVALIDNAME);
        skipWhitespace();
        if (m_in.peek() != '=')
            return m_in.peek() < 0 ? unexpectedEnd("=") : error(XMLERR_EXPECTEDSTR, "=");
        m_in.consume(1);
        skipWhitespace();
        const int quote = m_in.peek();
        if (quote != '"' && quote != '\'')
            return quote < 0 ? unexpectedEnd("\"") : error(XMLERR_EXPECTEDSTR, "\"");
        m_in.consume(1);
        if (!parseAttributeValue(quote, attribute.m_sValue))
            return false;
        // Compares names as written, prefix included; different prefixes for one namespace are
        // caught later in resolveNamespaces(). The count so far serves as index, so the first
        // attribute starts a fresh list.
        if (isDuplicate(m_nAttributes, attribute.m_sQName))
            return error(XMLERR_DUPLICATEATT, attribute.m_sQName.c_str());
        ++m_nAttributes;
    }

    // Must be taken before resolveNamespaces() adds this element's declarations. If that fails,
    // the element is not on the stack yet, so the bindings are cut back by hand.
    element.m_nBindingMark = m_bindings.size();
    if (p->flags & XMLFLAG_NAMESPACES) {
        if (!resolveNamespaces(element)) {
            m_bindings.resize(element.m_nBindingMark);
            return false;
        }
    } else {
        element.m_sLocal = element.m_sQName;
        element.m_sUri.clear();
        element.m_sPrefix.clear();
        for (size_t k = 0; k < m_nAttributes; ++k) {
            m_attributes[k].m_sUri.clear();
            m_attributes[k].m_sPrefix.clear();
            m_attributes[k].m_sLocal = m_attributes[k].m_sQName;
        }
    }

    // Built only once the attribute strings are final, because it holds their c_str() pointers,
    // which a later change could invalidate.
    m_attributeView.clear();
    for (size_t k = 0; k < m_nAttributes; ++k) {
        const Attribute& a = m_attributes[k];
        if (a.m_bDeclaration && !(p->flags & XMLFLAG_PRESERVE_NAMESPACE_ATTRIBUTES))
            continue;
        m_attributeView.push_back({a.m_sQName.c_str(), a.m_sValue.c_str(), a.m_sUri.c_str(), a.m_sLocal.c_str(),
            a.m_sPrefix.c_str()});
    }
    XMLVECTOR attributes{static_cast<int>(m_attributeView.size()), m_attributeView.data()};
    // Raised before the handler runs, so that after an abort parse() finds the element on the
    // stack and pops it with its bindings.
    ++m_nDepth;
    const OpenElement& open = element;
    if (p->onStartElement &&
        !handled(p->onStartElement(p->userData, open.m_sUri.c_str(), open.m_sLocal.c_str(), open.m_sQName.c_str(), &attributes)))
        return false;
    m_attributeView.clear();
    m_nAttributes = 0;
    // An empty tag gets both handler calls and is popped even when the end handler aborts.
    if (empty) {
        const bool ok = !p->onEndElement ||
            handled(p->onEndElement(p->userData, open.m_sUri.c_str(), open.m_sLocal.c_str(), open.m_sQName.c_str()));
        popElement();
        return ok;
    }
    return true;
}

// Works in three passes: bind the declarations, resolve the element and attribute names, then look
// for attributes equal after resolution. It may fail with some bindings already added; the caller
// removes them.
bool XMLParserState::resolveNamespaces(OpenElement& element)
{
    // Declarations first: they apply to the element's own name and attributes.
    for (size_t k = 0; k < m_nAttributes; ++k) {
        Attribute& a = m_attributes[k];
        if (a.m_sQName == "xmlns") {
            a.m_bDeclaration = true;
            a.m_sPrefix.clear();
            a.m_sLocal = "xmlns";
            a.m_sUri = kXmlnsNamespace;
            // The default namespace may be neither of the two reserved names.
            if (a.m_sValue == kXmlNamespace || a.m_sValue == kXmlnsNamespace)
                return error(XMLERR_INVALIDATTVALUE, a.m_sQName.c_str());
            m_bindings.push_back({std::string(), a.m_sValue});
        } else if (a.m_sQName.compare(0, 6, "xmlns:") == 0) {
            a.m_bDeclaration = true;
            a.m_sPrefix = "xmlns";
            a.m_sLocal = a.m_sQName.substr(6);
            a.m_sUri = kXmlnsNamespace;
            // An empty URI can only undo the default namespace, not a prefix.
            if (a.m_sValue.empty())
                return error(XMLERR_INVALIDATTVALUE, a.m_sQName.c_str());
            if (a.m_sLocal.empty() || a.m_sLocal.find(':') != std::string::npos)
                return error(XMLERR_INVALIDNAME);
            // "xml" may only be bound to its own namespace, "xmlns" not at all, and no other
            // prefix to either reserved name.
            const bool xmlPrefix = a.m_sLocal == "xml";
            if (a.m_sLocal == "xmlns" || (xmlPrefix && a.m_sValue != kXmlNamespace) ||
                (!xmlPrefix && (a.m_sValue == kXmlNamespace || a.m_sValue == kXmlnsNamespace)))
                return error(XMLERR_INVALIDATTVALUE, a.m_sQName.c_str());
            m_bindings.push_back({a.m_sLocal, a.m_sValue});
        } else if (a.m_sQName == "xml:space" && a.m_sValue != "default" && a.m_sValue != "preserve") {
            return error(XMLERR_INVALIDATTVALUE, a.m_sQName.c_str());
        }
    }

    // Splits qName at its first colon; false for names that do not split well.
    auto split = [](const std::string& qName, std::string& prefix, std::string& local) {
        const size_t colon = qName.find(':');
        if (colon == std::string::npos) {
            prefix.clear();
            local = qName;
            return true;
        }
        // "a:b" gives "a" and "b"; ":b", "a:" and "a:b:c" are refused.
        prefix.assign(qName, 0, colon);
        local.assign(qName, colon + 1);
        return !prefix.empty() && !local.empty() && local.find(':') == std::string::npos;
    };

    if (!split(element.m_sQName, element.m_sPrefix, element.m_sLocal))
        return error(XMLERR_INVALIDNAME);
    // Only "xmlns" is reserved as an element prefix; "xml" names the XML namespace.
    if (element.m_sPrefix == "xmlns")
        return error(XMLERR_INVALIDNAME);
    // "xml" needs no declaration, so it is tested before the lookup. An empty prefix looks up the
    // default namespace, and finding none is no error.
    if (element.m_sPrefix == "xml")
        element.m_sUri = kXmlNamespace;
    else if (const std::string* uri = lookupPrefix(element.m_sPrefix))
        element.m_sUri = *uri;
    else if (!element.m_sPrefix.empty())
        return error(XMLERR_UNDEFINEDPREFIX, element.m_sPrefix.c_str());
    else
        element.m_sUri.clear();

    for (size_t k = 0; k < m_nAttributes; ++k) {
        Attribute& a = m_attributes[k];
        if (a.m_bDeclaration)
            continue;
        if (!split(a.m_sQName, a.m_sPrefix, a.m_sLocal))
            return error(XMLERR_INVALIDNAME);
        // Unlike elements, unprefixed attributes do not take the default namespace, so no lookup
        // is made.
        if (a.m_sPrefix.empty())
            a.m_sUri.clear();
        else if (a.m_sPrefix == "xml")
            a.m_sUri = kXmlNamespace;
        else if (const std::string* uri = lookupPrefix(a.m_sPrefix); uri && !uri->empty())
            a.m_sUri = *uri;
        else
            return error(XMLERR_UNDEFINEDPREFIX, a.m_sPrefix.c_str());
    }
    // Two prefixes bound to one namespace must not name the same attribute twice (which takes
    // two attributes in namespaces).
    size_t qualified = 0;
    for (size_t k = 0; k < m_nAttributes; ++k)
        qualified += !m_attributes[k].m_bDeclaration && !m_attributes[k].m_sUri.empty();
    if (qualified < 2)
        return true;
    size_t expanded = 0;
    for (size_t k = 0; k < m_nAttributes; ++k) {
        const Attribute& a = m_attributes[k];
        if (a.m_bDeclaration || a.m_sUri.empty())
            continue;
        // With p and q bound to one URI, p:x and q:x give the same key. The separator cannot occur
        // in XML 1.0 text, so different pairs cannot run together into one key. Starting from 0
        // discards the written names left by parseStartTag().
        if (isDuplicate(expanded++, a.m_sUri + '\x01' + a.m_sLocal))
            return error(XMLERR_DUPLICATEATT, a.m_sQName.c_str());
    }
    return true;
}

// Within a tag, index must go up by one per call. Indexes 0 to 15 search the vector; at 16 its
// sixteen names are copied into the set, which alone is used from then on. Skipping index 16 would
// leave those names out of the set.
bool XMLParserState::isDuplicate(size_t index, const std::string& name)
{
    constexpr size_t kLinearLimit = 16;
    if (index == 0) {
        m_seenNames.clear();
        m_seenNameSet.clear();
    }
    if (index < kLinearLimit) {
        for (const std::string& seen : m_seenNames)
            if (seen == name)
                return true;
        m_seenNames.push_back(name);
        return false;
    }
    if (index == kLinearLimit)
        m_seenNameSet.insert(m_seenNames.begin(), m_seenNames.end());
    // insert() reports false in `second` when the name was already present.
    return !m_seenNameSet.insert(name).second;
}

// Needs at least one open element. If the mark is 2 and the element added two bindings, the list
// shrinks from 4 to 2; the stack slot itself stays for reuse.
void XMLParserState::popElement()
{
    m_bindings.resize(m_stack[m_nDepth - 1].m_nBindingMark);
    --m_nDepth;
}

bool XMLParserState::parseEndTag()
{
    m_in.consume(1); // '/'
    m_name.clear();
    const NameEnd end = readName(m_name, ">");
    if (end == NameEnd::Invalid)
        return false;
    if (end == NameEnd::Input)
        return unexpectedEnd(">");
    if (m_name.empty())
        return error(XMLERR_INVALIDNAME);
    skipWhitespace();
    if (m_in.peek() != '>')
        return m_in.peek() < 0 ? unexpectedEnd(">") : error(XMLERR_EXPECTEDSTR, ">");
    m_in.consume(1);
    // An end tag with nothing open and one with the wrong name get different errors, as only the
    // latter has an expected name to show.
    if (m_nDepth == 0)
        return error(XMLERR_ENDTAGMISMATCH, m_name.c_str());
    const OpenElement& open = m_stack[m_nDepth - 1];
    // Compares names as written, so `</q:x>` does not close `<p:x>` even when both prefixes share
    // a URI.
    if (open.m_sQName != m_name)
        return error(XMLERR_EXPECTED, open.m_sQName.c_str(), m_name.c_str());
    const bool ok = !m_pParser->onEndElement ||
        handled(m_pParser->onEndElement(m_pParser->userData, open.m_sUri.c_str(), open.m_sLocal.c_str(), open.m_sQName.c_str()));
    popElement();
    return ok;
}


// Searches from the newest binding back, so inner declarations hide outer ones. Null means
// unbound, while a pointer to an empty string means the default namespace was removed. The pointer
// refers into m_bindings and may dangle once that changes, so callers copy the string at once.
const std::string* XMLParserState::lookupPrefix(const std::string& prefix) const
{
    for (size_t i = m_bindings.size(); i-- > 0;)
        if (m_bindings[i].m_sPrefix == prefix)
            return &m_bindings[i].m_sUri;
    return nullptr;
}
