// Element tree nodes.
#include "VRXmlElement.h"

#include "Common/VRAssert.h"

VRXmlElement::~VRXmlElement()
{
    std::vector<VRPointer<VRXmlElement>> pending = std::move(m_children);
    while (!pending.empty()) {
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

void VRXmlElement::endValue()
{
    if (!m_sValue)
        m_sValue.emplace();
}

const std::string* VRXmlElement::getAttribute(const std::string& name) const
{
    const auto it = m_attributes.find(name);
    return it == m_attributes.end() ? nullptr : &it->second;
}

VRPointer<VRXmlElement> VRXmlElement::getChildWithName(std::string_view name, bool skipRead) const
{
    for (const auto& child : m_children)
        if (child->m_sName == name && !(skipRead && child->m_bRead))
            return child;
    return nullptr;
}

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
    for (const auto& child : m_children) {
        if (!child->m_bRead) {
            child->m_bRead = true;
            return child;
        }
    }
    return nullptr;
}

VRPointer<VRXmlElement> VRXmlElement::dequeueNextUnreadChild(std::string_view name)
{
    VRPointer<VRXmlElement> child = getChildWithName(name, true);
    if (child)
        child->m_bRead = true;
    return child;
}

size_t VRXmlElement::countUnreadChildren() const
{
    size_t count = 0;
    for (const auto& child : m_children)
        count += child->m_bRead ? 0 : 1;
    return count;
}

VRXmlElement* VRXmlElement::getChildAt(unsigned int index) const
{
    VR_ASSERT(index < m_children.size());
    return m_children[index].get();
}
