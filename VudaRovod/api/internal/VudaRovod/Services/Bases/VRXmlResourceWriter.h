// Resources back to XML, in the layout the reply reader takes: a "resources" element holding one
// element per resource, each with its "id" and the fields its data map writes.
#pragma once

#include "Services/Bases/VRResource.h"

#include <optional>
#include <string>
#include <vector>

class VRXmlResourceNode final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    VRXmlResourceNode() = default;
    static platform::Ref<VRXmlResourceNode> nodeWithKey(std::string key, std::optional<std::string> value);
    static platform::Ref<VRXmlResourceNode> nodeWithKey(std::string key, std::vector<platform::Ref<VRXmlResourceNode>> children);

    const std::string& key() const { return m_sKey; }
    const std::optional<std::string>& value() const { return m_value; }
    const std::vector<platform::Ref<VRXmlResourceNode>>& children() const { return m_children; }

    std::string toXmlString() const;
    void appendXmlToString(std::string& out) const;
    void openScope(std::string& out) const;
    void writeContent(std::string& out) const;
    void closeScope(std::string& out) const;

private:
    std::string m_sKey;                                       // element name
    std::optional<std::string> m_value;                       // text, or none
    std::vector<platform::Ref<VRXmlResourceNode>> m_children; // written when there is no value
};

class VRXmlResourceWriter final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    VRXmlResourceWriter() = default;
    explicit VRXmlResourceWriter(const VRResource::Objects& resources);

    // The XML declaration, then the root; no whitespace. Objects that are not resources are left out.
    static std::string xmlStringFromResources(const VRResource::Objects& resources);
    static platform::Ref<VRXmlResourceWriter> xmlWriterWithResources(const VRResource::Objects& resources);

    std::string createXmlAsString() const;
    static std::vector<platform::Ref<VRXmlResourceNode>> buildNodesFromResources(const VRResource::Objects& resources);
    static platform::Ref<VRXmlResourceNode> buildNodeFromResource(const VRResource& resource, const std::string& key);

    // Text with "&", "<" and ">" written as entities, so that any value reads back as it was.
    static std::string escape(const std::string& text);

private:
    platform::Ref<VRXmlResourceNode> m_pRootNode;  // "resources"
};
