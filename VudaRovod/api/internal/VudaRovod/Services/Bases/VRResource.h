// Base of every resource of the service's replies: an id, the per-class tables that map reply
// elements to fields, and the reading of whole replies into result lists (also sectioned ones).
#pragma once

#include "VRPaginatedSeries.h"
#include "VRResourceDataMap.h"
#include "VRResourceNameMap.h"

#include "objects/Values.h"

#include <optional>
#include <string>

class VRTableSectionDescription;
class VRXmlDocument;
class VRXmlElement;

class VRResource : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    using Objects = VRPaginatedSeries::Objects;

    VRResource() = default;
    explicit VRResource(std::string resourceId) : m_sResourceId(std::move(resourceId)) {}

    // What each resource class answers (asked of any instance, the same for all of a class). The
    // base versions report the missing override and answer "", an empty map or null.
    virtual std::string getResourceName() const;
    virtual const VRResourceDataMap& getDataMap() const;
    virtual const platform::ClassInfo* getService() const;
    virtual std::string getResourceDiscoveredNotification() const;

    // The same of a class, through a fresh instance: "" (or null) for a class that cannot be made
    // or is not a resource.
    static bool isResourceClass(const platform::ClassInfo& cls);
    static std::string resourceNameOfClass(const platform::ClassInfo& cls);
    static std::string discoveredNotificationOfClass(const platform::ClassInfo& cls);

    const std::string& resourceId() const { return m_sResourceId; }
    void setResourceId(std::string resourceId) { m_sResourceId = std::move(resourceId); }

    // A reply as a series: with "resource_sections" each "resource_section" becomes a section of
    // the series, else the elements of "resources" become its resources. Names that no table
    // knows are skipped; server notifications are shown at once and not added.
    static platform::Ref<VRPaginatedSeries> resourcesFromXml(VRXmlDocument& document, const VRResourceNameMap& map);
    static platform::Ref<VRPaginatedSeries> pagintedSeriesFromXmlDocument(VRXmlDocument& document, const VRResourceNameMap& map);
    // One element of a "resources" list into the series, as the reading of the whole list takes
    // it: table meta data, the pagination header or a resource; a server notification is shown
    // at once and not added.
    static void readSeriesElement(VRXmlElement& element, const VRResourceNameMap& map, VRPaginatedSeries& series);
    // The section whose scope is current.
    static platform::Ref<VRTableSectionDescription> parseSection(VRXmlDocument& document, const VRResourceNameMap& map);
    // The element as a resource of the class its name maps to, or null.
    static platform::Ref<VRResource> parseResource(VRXmlElement& element, const VRResourceNameMap& map);
    // The element as a resource of that class, or null when the class makes no resource.
    static platform::Ref<VRResource> buildIdentifiedResource(VRXmlElement& element, const platform::ClassInfo& cls,
                                                             const VRResourceNameMap& map);
    // Fills the id and every field the class's data map names; nested lists look their elements
    // up in the map.
    virtual void populateFromXml(VRXmlElement& element, const VRResourceNameMap& map);
    static Objects parseNestedResourceArrayFromElement(VRXmlElement& element, const VRResourceNameMap& map);
    static Objects parseNestedResourceArrayFromDocument(VRXmlDocument& document, const VRResourceNameMap& map);

    std::string toResourceArrayXml() const;
    static std::string resourcesToXml(const Objects& resources);

    // Nesting deeper than this many resources inside each other is not read (the rest of the
    // element is skipped), so that a hostile reply cannot exhaust the stack.
    static constexpr int kMaxNestingDepth = 64;

protected:
    // "Controller '<class>' forgot to override '<operation>'".
    void reportMissingOverride(const char* operation) const;

private:
    std::string m_sResourceId;  // the element's "id"; "" when it had none
};
