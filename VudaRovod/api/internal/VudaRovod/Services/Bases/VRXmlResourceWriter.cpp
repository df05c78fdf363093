// Writing resources as XML.
#include "VRXmlResourceWriter.h"

#include "objects/ClassDefinition.h"

// Turns resources into an XML string in two passes. The writer's constructor first builds a tree
// of nodes, reading each resource through its data map and recursing into nested ones;
// createXmlAsString then has the tree append itself to a single string. Nodes hold raw text, which
// is escaped only as it is written. The recursion ends at resources without nested ones, so the
// resources passed in must not contain themselves.
const platform::ClassInfo& VRXmlResourceNode::staticClass()
{
    return platform::defineClassOnce<VRXmlResourceNode, platform::Object>("VRXmlResourceNode");
}

const platform::ClassInfo& VRXmlResourceWriter::staticClass()
{
    return platform::defineClassOnce<VRXmlResourceWriter, platform::Object>("VRXmlResourceWriter");
}

// A nullopt value leaves a node with neither text nor children, which writes a start and an end
// tag with nothing between, the same output as an empty string.
platform::Ref<VRXmlResourceNode> VRXmlResourceNode::nodeWithKey(std::string key, std::optional<std::string> value)
{
    platform::Ref<VRXmlResourceNode> node = platform::makeRef<VRXmlResourceNode>();
    node->m_sKey = std::move(key);
    node->m_value = std::move(value);
    return node;
}

platform::Ref<VRXmlResourceNode> VRXmlResourceNode::nodeWithKey(std::string key,
                                                                std::vector<platform::Ref<VRXmlResourceNode>> children)
{
    platform::Ref<VRXmlResourceNode> node = platform::makeRef<VRXmlResourceNode>();
    node->m_sKey = std::move(key);
    // m_value stays unset here, which is what sends writeContent on to the children.
    node->m_children = std::move(children);
    return node;
}

std::string VRXmlResourceNode::toXmlString() const
{
    std::string out;
    appendXmlToString(out);
    return out;
}

// The whole tree appends to the caller's string, so no intermediate string is built per level.
void VRXmlResourceNode::appendXmlToString(std::string& out) const
{
    openScope(out);
    writeContent(out);
    closeScope(out);
}

void VRXmlResourceNode::openScope(std::string& out) const
{
    out += '<';
    // The name is written unescaped, here and in closeScope, so a key must already be a valid
    // element name.
    out += m_sKey;
    out += '>';
}

void VRXmlResourceNode::writeContent(std::string& out) const
{
    // This tests for presence, not for emptiness: an empty string still counts as the content, and
    // children are not looked at.
    if (m_value) {
        out += VRXmlResourceWriter::escape(*m_value);
        return;
    }
    for (const platform::Ref<VRXmlResourceNode>& child : m_children)
        child->appendXmlToString(out);
}

void VRXmlResourceNode::closeScope(std::string& out) const
{
    out += "</";
    out += m_sKey;
    out += '>';
}

VRXmlResourceWriter::VRXmlResourceWriter(const VRResource::Objects& resources)
    : m_pRootNode(VRXmlResourceNode::nodeWithKey("resources", buildNodesFromResources(resources)))
{
}

std::string VRXmlResourceWriter::xmlStringFromResources(const VRResource::Objects& resources)
{
    return VRXmlResourceWriter(resources).createXmlAsString();
}

platform::Ref<VRXmlResourceWriter> VRXmlResourceWriter::xmlWriterWithResources(const VRResource::Objects& resources)
{
    return platform::makeRef<VRXmlResourceWriter>(resources);
}

std::string VRXmlResourceWriter::createXmlAsString() const
{
    // Text bytes are copied through without conversion, so the resources' strings must already be
    // UTF-8 for this declaration to hold.
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    // A default-constructed writer has no root and yields the declaration alone.
    if (m_pRootNode)
        m_pRootNode->appendXmlToString(out);
    return out;
}

std::vector<platform::Ref<VRXmlResourceNode>> VRXmlResourceWriter::buildNodesFromResources(const VRResource::Objects& resources)
{
    std::vector<platform::Ref<VRXmlResourceNode>> nodes;
    for (const platform::Ref<platform::Object>& object : resources) {
        if (const auto* resource = dynamic_cast<const VRResource*>(object.get()))
            nodes.push_back(buildNodeFromResource(*resource, resource->getResourceName()));
    }
    return nodes;
}

// The key is passed in because the element name depends on the place: a single nested resource
// takes its field's name, while list items and top-level resources take their own resource name.
platform::Ref<VRXmlResourceNode> VRXmlResourceWriter::buildNodeFromResource(const VRResource& resource, const std::string& key)
{
    std::vector<platform::Ref<VRXmlResourceNode>> children;
    children.push_back(VRXmlResourceNode::nodeWithKey("id", std::optional<std::string>(resource.resourceId())));
    for (const VRResourceDataMap::FieldDescription& field : resource.getDataMap().fields()) {
        // A field without a getter leaves no element at all, unlike a plain field whose value is
        // null, which leaves an empty one.
        if (!field.m_getter)
            continue;
        // Getters do not change the resource; the action interface just takes any object.
        const platform::Ref<platform::Object> value = const_cast<VRResource&>(resource).perform(field.m_getter);
        if (field.m_bIsArray) {
            std::vector<platform::Ref<VRXmlResourceNode>> items;
            if (const auto* list = dynamic_cast<const platform::Array*>(value.get())) {
                for (const platform::Ref<platform::Object>& item : *list) {
                    if (const auto* nested = dynamic_cast<const VRResource*>(item.get()))
                        items.push_back(buildNodeFromResource(*nested, nested->getResourceName()));
                }
            }
            // Added even when the value is null or not an Array, so a missing list and an empty
            // list are written alike. A field "tags" with two resources named "tag" gives one
            // "tags" element holding two "tag" elements.
            children.push_back(VRXmlResourceNode::nodeWithKey(field.m_sElementName, std::move(items)));
        } else if (field.m_pResourceClass != nullptr) {
            // A missing nested resource writes nothing and reads back as missing.
            if (const auto* nested = dynamic_cast<const VRResource*>(value.get()))
                children.push_back(buildNodeFromResource(*nested, field.m_sElementName));
        } else {
            children.push_back(VRXmlResourceNode::nodeWithKey(
                field.m_sElementName, value ? std::optional<std::string>(value->description()) : std::nullopt));
        }
    }
    return VRXmlResourceNode::nodeWithKey(key, std::move(children));
}

std::string VRXmlResourceWriter::escape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // One pass over the input means the "&" of an inserted entity is not escaped again: "a<b&c"
    // becomes "a&lt;b&amp;c". Quotes can stay as they are because values are written only between
    // tags, not in attributes.
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c; break;
        }
    }
    return out;
}
