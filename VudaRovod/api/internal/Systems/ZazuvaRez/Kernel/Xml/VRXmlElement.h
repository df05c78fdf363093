// One node of a parsed reply: name, text, attributes, children and a read flag that lets
// readers take repeated children one after the other.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Common/VRPointer.h"

class VRXmlElement : public VRSmartObject {
public:
    explicit VRXmlElement(std::string name) : m_sName(std::move(name)) {}
    // Takes the subtree apart without recursion, so that a deeply nested reply cannot exhaust the stack.
    ~VRXmlElement() override;

    const std::string& getName() const { return m_sName; }
    // The concatenated text of the element; "" for an element without text once it has ended.
    const std::string& getValue() const;
    bool hasValue() const { return m_sValue.has_value(); }
    void appendValue(std::string_view text);
    void endValue();

    const std::map<std::string, std::string>& getAttributes() const { return m_attributes; }
    // The attribute's value, or null.
    const std::string* getAttribute(const std::string& name) const;
    void setAttribute(std::string name, std::string value) { m_attributes[std::move(name)] = std::move(value); }

    bool isRead() const { return m_bRead; }
    void markRead() { m_bRead = true; }

    // The first child of that name (skipping read ones when asked); read flags stay as they are.
    VRPointer<VRXmlElement> getChildWithName(std::string_view name, bool skipRead) const;
    // Finds the child as above; when found stores its value, marks it read when skipRead, and answers true.
    bool getValueWithName(std::string_view name, std::string& value, bool skipRead) const;
    // The first unread child (of that name), marked read; null when none.
    VRPointer<VRXmlElement> dequeueNextUnreadChild();
    VRPointer<VRXmlElement> dequeueNextUnreadChild(std::string_view name);
    size_t countUnreadChildren() const;
    // How many children the searches for the first unread child (of a name) have looked at on
    // this thread so far: the work of taking children one after the other, which the tests count.
    static uint64_t childrenLookedAt();

    // The bytes this element and everything below it hold on the heap (the nodes, their texts,
    // attributes and child lists, with the allocator's share of each block), counted without
    // recursion: what keeping the tree costs.
    size_t heldBytes() const;

    size_t getChildCount() const { return m_children.size(); }
    // Callers check the count first: an index outside the children is a programming error.
    VRXmlElement* getChildAt(unsigned int index) const;
    void addChild(VRXmlElement* child) { m_children.emplace_back(child); }

private:
    // Beyond this many children left to look at, the search for an unread child of a name starts
    // where the last one of that name was found.
    static constexpr size_t kPlainSearchChildren = 16;

    // The index of the first unread child (the count when all are read).
    size_t firstUnread() const;
    // The index of the first unread child of that name, or the count when there is none.
    size_t findUnreadChild(std::string_view name) const;

    std::optional<std::string> m_sValue;           // none until text arrives
    std::string m_sName;                           // qualified name as written
    std::vector<VRPointer<VRXmlElement>> m_children; // document order
    std::map<std::string, std::string> m_attributes; // qualified name -> value
    bool m_bRead = false;
    // Where searches for unread children may begin: every child before m_nFirstUnread is read,
    // and every child of a cursor's name before its index is read. Read flags only ever turn on
    // and children are only appended, so both only move forward, and taking N siblings one after
    // the other costs N steps, not N * N.
    mutable size_t m_nFirstUnread = 0;
    mutable std::unique_ptr<std::vector<std::pair<std::string, size_t>>> m_pNameCursors;  // made for long lists only
};
