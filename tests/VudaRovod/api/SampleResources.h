// Resource classes for the tests: a user (plain fields), an item with a nested owner and a list
// of tags (nested resources and arrays), and a tag. They read and write through the same data
// maps and actions every real resource class uses.
#pragma once

#include "Services/Bases/VRResource.h"
#include "Services/Bases/VRService.h"

#include <optional>
#include <string>

namespace vrtest {

class SampleUser final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    std::string getResourceName() const override { return "user"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override { return nullptr; }
    std::string getResourceDiscoveredNotification() const override { return "user_discovered"; }

    std::optional<std::string> m_sName;
    std::optional<std::string> m_sOnline;
    int m_nNameSetterCalls = 0;  // how often the name setter ran, with or without a value
};

class SampleTag final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    std::string getResourceName() const override { return "tag"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override { return nullptr; }
    std::string getResourceDiscoveredNotification() const override { return "tag_discovered"; }

    std::optional<std::string> m_sLabel;
};

class SampleItem final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    std::string getResourceName() const override { return "item"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override { return nullptr; }
    std::string getResourceDiscoveredNotification() const override { return "item_discovered"; }

    std::optional<std::string> m_sTitle;
    platform::Ref<SampleUser> m_pOwner;
    platform::Ref<platform::Array> m_pTags;
    bool m_bTagsSet = false;
};

// A resource class that overrides nothing.
class SampleBareResource final : public VRResource {
    PLATFORM_OBJECT_CLASS()
};

// A class that is not a resource.
class SampleNotAResource final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
};

// A service whose replies hold the three sample classes.
class SampleService final : public VRService {
    PLATFORM_OBJECT_CLASS()
public:
    void populateKnownResources(VRResourceNameMap& map) override;
};

// The name map of the three sample classes.
VRResourceNameMap& sampleNameMap();

} // namespace vrtest
