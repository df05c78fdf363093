// Element tree nodes.
#include "VRXmlElement.h"

#include "Common/VRAssert.h"

#include <algorithm>

// Keeps a parsed reply as a tree and hands out its children in document order, remembering which
// were already taken. Text arrives in pieces through appendValue, and endValue closes it. Reading
// then goes through the lookups, and the ones that take a child set its read flag, so the next
// call moves on to the following sibling. The unread searches share two kinds of remembered
// positions, a common one for the first unread child and one for each searched name in long lists.
// Teardown and size counting walk the tree with their own pending list instead of recursion.
VRXmlElement::~VRXmlElement()
{
    std::vector<VRPointer<VRXmlElement>> pending = std::move(m_children);
    while (!pending.empty()) {
        // Moved out before the pop, so that the pending list holds no reference of its own and a
        // count of 1 means this local is the last holder.
        VRPointer<VRXmlElement> child = std::move(pending.back());
        pending.pop_back();
        // When this is the last holder, the child's children are taken over before it goes,
        // so that its own destructor has nothing left to recurse into.
        if (child->GetRefCount() == 1) {
            for (auto& grandchild : child->m_children)
                pending.push_back(std::move(grandchild));
            child->m_children.clear();
        }
    }
}

namespace {

// What the allocator takes for a block beyond the bytes asked for: its header and rounding.
constexpr size_t kBlockOverhead = 16;

// The heap bytes of a text: none while it fits inside the string itself.
size_t heapBytesOf(const std::string& text)
{
    // An empty string's capacity is the room inside the string object. With 15 in place, a text of
    // capacity 31 counts 31 + 1 for the terminator + 16 = 48 bytes, and one of capacity 15 counts
    // none.
    static const size_t s_inPlace = std::string().capacity();
    return text.capacity() > s_inPlace ? text.capacity() + 1 + kBlockOverhead : 0;
}

} // namespace

size_t VRXmlElement::heldBytes() const
{
    size_t bytes = 0;
    std::vector<const VRXmlElement*> pending{this};
    while (!pending.empty()) {
        const VRXmlElement& element = *pending.back();
        pending.pop_back();
        // sizeof already covers the string objects and the map and vector headers inside the node,
        // so only the blocks they point to are added below.
        bytes += sizeof(VRXmlElement) + kBlockOverhead + heapBytesOf(element.m_sName);
        if (element.m_sValue)
            bytes += heapBytesOf(*element.m_sValue);
        // Capacity counts rather than size, because reserved slots take memory too. A list that
        // never allocated has no block and so no overhead.
        if (element.m_children.capacity() > 0)
            bytes += element.m_children.capacity() * sizeof(VRPointer<VRXmlElement>) + kBlockOverhead;
        // A map node: the pair and the tree's links (three pointers and a colour).
        for (const auto& [name, value] : element.m_attributes)
            bytes += sizeof(std::pair<const std::string, std::string>) + 4 * sizeof(void*) + kBlockOverhead +
                     heapBytesOf(name) + heapBytesOf(value);
        if (element.m_pNameCursors) {
            bytes += sizeof(*element.m_pNameCursors) + kBlockOverhead +
                     element.m_pNameCursors->capacity() * sizeof(std::pair<std::string, size_t>) + kBlockOverhead;
            for (const auto& [name, index] : *element.m_pNameCursors)
                bytes += heapBytesOf(name);
        }
        for (const VRPointer<VRXmlElement>& child : element.m_children)
            pending.push_back(child.get());
    }
    return bytes;
}

// An element without text answers a shared empty string, so the reference is valid either way. Use
// hasValue to tell no text yet from empty text.
const std::string& VRXmlElement::getValue() const
{
    static const std::string kEmpty;
    return m_sValue ? *m_sValue : kEmpty;
}

void VRXmlElement::appendValue(std::string_view text)
{
    if (!m_sValue)
        m_sValue.emplace();
    m_sValue->append(text);
}

// Turns "no text yet" into an empty text at the element's end, and leaves text that already
// arrived as it is.
void VRXmlElement::endValue()
{
    if (!m_sValue)
        m_sValue.emplace();
}

// The pointer leads into the map's own string, so a later setAttribute of the same name changes
// what it shows.
const std::string* VRXmlElement::getAttribute(const std::string& name) const
{
    const auto it = m_attributes.find(name);
    return it == m_attributes.end() ? nullptr : &it->second;
}

namespace {

// Children the searches for unread children looked at on this thread (each document is read on
// one thread at a time).
thread_local uint64_t t_nChildrenLookedAt = 0;

} // namespace

uint64_t VRXmlElement::childrenLookedAt()
{
    return t_nChildrenLookedAt;
}

// Resumes where the last search stopped and steps over children read since then, which is why a
// const method moves a mutable index.
size_t VRXmlElement::firstUnread() const
{
    const size_t start = m_nFirstUnread;
    while (m_nFirstUnread < m_children.size() && m_children[m_nFirstUnread]->m_bRead)
        ++m_nFirstUnread;
    // The child it stopped at counts as well: starting at 0 with two read children before an
    // unread one adds 2 - 0 + 1 = 3.
    t_nChildrenLookedAt += m_nFirstUnread - start + 1;
    return m_nFirstUnread;
}

size_t VRXmlElement::findUnreadChild(std::string_view name) const
{
    size_t from = firstUnread();
    size_t* cursor = nullptr;
    // firstUnread never passes the size, so this subtraction cannot wrap around.
    if (m_children.size() - from > kPlainSearchChildren) {
        if (!m_pNameCursors)
            m_pNameCursors = std::make_unique<std::vector<std::pair<std::string, size_t>>>();
        auto it = std::find_if(m_pNameCursors->begin(), m_pNameCursors->end(),
                               [name](const auto& entry) { return entry.first == name; });
        if (it == m_pNameCursors->end())
            it = m_pNameCursors->emplace(m_pNameCursors->end(), std::string(name), from);
        cursor = &it->second;
        // Other reads may have carried the common position past this name's cursor, so the later
        // of the two is the start.
        from = std::max(from, *cursor);
    }
    size_t index = from;
    while (index < m_children.size() && (m_children[index]->m_bRead || m_children[index]->m_sName != name))
        ++index;
    t_nChildrenLookedAt += index - from + 1;
    // The child found is not marked here, so the cursor stays on it until a caller reads it. A
    // failed search stores the child count, which is the index the next appended child will get,
    // so that child is still found.
    if (cursor != nullptr)
        *cursor = index;
    return index;
}

VRPointer<VRXmlElement> VRXmlElement::getChildWithName(std::string_view name, bool skipRead) const
{
    if (skipRead) {
        const size_t index = findUnreadChild(name);
        return index < m_children.size() ? m_children[index] : nullptr;
    }
    for (const auto& child : m_children)
        if (child->m_sName == name)
            return child;
    return nullptr;
}

// On false the caller's value is untouched. Without skipRead nothing is marked, so repeated calls
// keep answering the first child of that name.
bool VRXmlElement::getValueWithName(std::string_view name, std::string& value, bool skipRead) const
{
    VRPointer<VRXmlElement> child = getChildWithName(name, skipRead);
    if (!child)
        return false;
    if (skipRead)
        child->m_bRead = true;
    value = child->getValue();
    return true;
}

VRPointer<VRXmlElement> VRXmlElement::dequeueNextUnreadChild()
{
    const size_t index = firstUnread();
    if (index == m_children.size())
        return nullptr;
    m_children[index]->m_bRead = true;
    return m_children[index];
}

VRPointer<VRXmlElement> VRXmlElement::dequeueNextUnreadChild(std::string_view name)
{
    VRPointer<VRXmlElement> child = getChildWithName(name, true);
    if (child)
        child->m_bRead = true;
    return child;
}

// Everything before firstUnread is read, so counting may start there; read children further on are
// still left out.
size_t VRXmlElement::countUnreadChildren() const
{
    size_t count = 0;
    for (size_t i = firstUnread(); i < m_children.size(); ++i)
        count += m_children[i]->m_bRead ? 0 : 1;
    return count;
}

VRXmlElement* VRXmlElement::getChildAt(unsigned int index) const
{
    VR_ASSERT(index < m_children.size());
    return m_children[index].get();
}
