// Reading replies into resources.
#include "VRResource.h"

#include "ControllerHelpers/VRTableSectionDescription.h"
#include "Notifications/VRNotification.h"
#include "Notifications/VRServerNotification.h"
#include "Services/Bases/VRXmlResourceWriter.h"

#include "Common/VRLog.h"
#include "Kernel/Xml/VRXmlDocument.h"

#include "objects/ClassDefinition.h"

// Turns XML replies into resource objects. Reading starts in resourcesFromXml, which yields one
// flat series or a series of sections; in both cases elements go through readSeriesElement, and
// those that are resources go on to parseResource, which picks a class by element name. The new
// object then fills itself in populateFromXml, which follows its class's data map and comes back
// to these same functions for nested resources and lists. A per-thread depth counter bounds that
// recursion. Elements are consumed as they are read, so a document or element can be read through
// just once.
const platform::ClassInfo& VRResource::staticClass()
{
    return platform::defineClassOnce<VRResource, platform::Object>("VRResource");
}

namespace {

// How many resources are being read inside each other on this thread.
thread_local int t_nDepth = 0;

// Holds one nesting level for the length of a scope, so the count also drops on an early return or
// an exception. Copying is barred because a copy would decrement without having incremented.
struct DepthGuard {
    DepthGuard() { ++t_nDepth; }
    ~DepthGuard() { --t_nDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

// The answers about a class are virtual methods, so an instance is needed to ask them. The class
// check comes before create() so that no object of an unrelated class is made.
platform::Ref<VRResource> prototypeOf(const platform::ClassInfo& cls)
{
    if (!VRResource::isResourceClass(cls))
        return nullptr;
    platform::Ref<platform::Object> object = cls.create();
    return platform::Ref<VRResource>(dynamic_cast<VRResource*>(object.get()));
}

} // namespace

void VRResource::reportMissingOverride(const char* operation) const
{
    // classInfo() gives the class of the actual object, so the log names the derived class that
    // lacks the override.
    VRLog("Controller '%s' forgot to override '%s'", classInfo().name().c_str(), operation);
}

std::string VRResource::getResourceName() const
{
    reportMissingOverride("getResourceName");
    return std::string();
}

const VRResourceDataMap& VRResource::getDataMap() const
{
    reportMissingOverride("getDataMap");
    // Built on the first call, once even with several threads. The extra reference keeps the count
    // above zero, so the returned reference stays valid.
    static const VRResourceDataMap* s_pEmpty = [] {
        auto* map = new VRResourceDataMap;  // kept for the life of the program
        map->AddRef();
        return map;
    }();
    return *s_pEmpty;
}

const platform::ClassInfo* VRResource::getService() const
{
    reportMissingOverride("getService");
    return nullptr;
}

std::string VRResource::getResourceDiscoveredNotification() const
{
    reportMissingOverride("getResourceDiscoveredNotification");
    return std::string();
}

bool VRResource::isResourceClass(const platform::ClassInfo& cls)
{
    return cls.isSubclassOf(VRResource::staticClass());
}

std::string VRResource::resourceNameOfClass(const platform::ClassInfo& cls)
{
    // A fresh object is made and dropped on each call, so callers that ask often should keep the
    // answer.
    platform::Ref<VRResource> prototype = prototypeOf(cls);
    return prototype ? prototype->getResourceName() : std::string();
}

std::string VRResource::discoveredNotificationOfClass(const platform::ClassInfo& cls)
{
    platform::Ref<VRResource> prototype = prototypeOf(cls);
    return prototype ? prototype->getResourceDiscoveredNotification() : std::string();
}

platform::Ref<VRPaginatedSeries> VRResource::resourcesFromXml(VRXmlDocument& document, const VRResourceNameMap& map)
{
    // When the scope is absent nothing has been pushed, so the flat reading starts from the same
    // position and there is no scope to pop. Below, each successful push is matched by one
    // popScope; a missed one would leave later reads in the wrong scope.
    if (!document.pushNextUnreadScopeWithNameIfAvailable("resource_sections"))
        return pagintedSeriesFromXmlDocument(document, map);

    platform::Ref<VRPaginatedSeries> series = VRPaginatedSeries::paginatedSeries();
    if (document.pushNextUnreadScopeWithNameIfAvailable("table_meta_data")) {
        series->setTableMetaDataObjects(parseNestedResourceArrayFromDocument(document, map));
        document.popScope();
    }
    while (document.pushNextUnreadScopeWithNameIfAvailable("resource_section")) {
        series->addObject(parseSection(document, map));
        document.popScope();
    }
    document.popScope();
    return series;
}

platform::Ref<VRTableSectionDescription> VRResource::parseSection(VRXmlDocument& document, const VRResourceNameMap& map)
{
    platform::Ref<VRTableSectionDescription> section = platform::makeRef<VRTableSectionDescription>();
    std::string text;
    if (document.nextValueAtCurrentScopeWithKey("name", text))
        section->setTitle(text);
    text.clear();
    if (document.nextValueAtCurrentScopeWithKey("identifier", text))
        section->setIdentifier(text);
    // Reads the "resources" list inside the current section, so a section's page can carry its own
    // pagination header and table meta data.
    section->setPage(pagintedSeriesFromXmlDocument(document, map));
    return section;
}

platform::Ref<VRPaginatedSeries> VRResource::pagintedSeriesFromXmlDocument(VRXmlDocument& document,
                                                                          const VRResourceNameMap& map)
{
    platform::Ref<VRPaginatedSeries> series = VRPaginatedSeries::paginatedSeries();
    document.pushNextScope("resources");
    while (VRPointer<VRXmlElement> element = document.readNextElement())
        readSeriesElement(*element, map, *series);
    document.popScope();
    return series;
}

// The fixed names are tested before the map, so a map entry under one of them has no effect here.
void VRResource::readSeriesElement(VRXmlElement& element, const VRResourceNameMap& map, VRPaginatedSeries& series)
{
    const std::string& name = element.getName();
    if (name == "table_meta_data") {
        series.setTableMetaDataObjects(parseNestedResourceArrayFromElement(element, map));
    } else if (name == VRPaginatedSeriesHeader::getElementName()) {
        series.setHeader(VRPaginatedSeriesHeader::paginationHeaderWithXmlElement(element));
    } else if (name == VRServerNotification::kResourceName) {
        // A map of its own lets notices be recognised even when the caller's map does not list
        // them. Resources in lists inside the notice are looked up in this one-entry map as well.
        VRResourceNameMap notices;
        notices.addResource(VRServerNotification::kResourceName, VRServerNotification::staticClass());
        platform::Ref<VRResource> notice = parseResource(element, notices);
        VRNotification::sharedInstance().showServerNotification(dynamic_cast<VRServerNotification*>(notice.get()));
    } else if (platform::Ref<VRResource> resource = parseResource(element, map)) {
        series.addObject(std::move(resource));
    }
}

platform::Ref<VRResource> VRResource::parseResource(VRXmlElement& element, const VRResourceNameMap& map)
{
    const platform::ClassInfo* cls = map.getTypeNamed(element.getName());
    return cls != nullptr ? buildIdentifiedResource(element, *cls, map) : nullptr;
}

platform::Ref<VRResource> VRResource::buildIdentifiedResource(VRXmlElement& element, const platform::ClassInfo& cls,
                                                              const VRResourceNameMap& map)
{
    platform::Ref<platform::Object> object = cls.create();
    platform::Ref<VRResource> resource(dynamic_cast<VRResource*>(object.get()));
    // A class that creates something other than a resource ends here, and the object is released
    // with its Ref.
    if (!resource)
        return nullptr;
    resource->populateFromXml(element, map);
    return resource;
}

void VRResource::populateFromXml(VRXmlElement& element, const VRResourceNameMap& map)
{
    std::string id;
    // The id is read before the depth check, so a resource at the limit still has its id, though
    // its other fields stay unset.
    if (element.getValueWithName("id", id, true))
        m_sResourceId = id;
    if (t_nDepth >= kMaxNestingDepth)
        return;
    // Lists take a level too: a resource read at depth 0 reads its list at depth 1 and the list's
    // items at depth 2. With a limit of 64, nesting through lists therefore uses two levels per
    // resource, nesting through single fields one.
    const DepthGuard depth;
    // A virtual call: the derived class's table decides which children count. With the base
    // version's empty map all children are skipped and just the id is filled.
    const VRResourceDataMap& dataMap = getDataMap();
    while (VRPointer<VRXmlElement> child = element.dequeueNextUnreadChild()) {
        const VRResourceDataMap::FieldDescription* field = dataMap.getFieldDescription(child->getName());
        if (field == nullptr)
            continue;
        platform::Ref<platform::Object> value;
        // The array flag wins over a field's resource class: items get their class from the map by
        // element name. An empty list still gives the setter an empty Array, not null.
        if (field->m_bIsArray) {
            platform::Ref<platform::Array> list = platform::Array::make();
            for (platform::Ref<platform::Object>& item : parseNestedResourceArrayFromElement(*child, map))
                list->add(std::move(item));
            value = list;
        } else if (field->m_pResourceClass != nullptr) {
            value = buildIdentifiedResource(*child, *field->m_pResourceClass, map);
        } else if (!child->getValue().empty()) {
            value = platform::String::make(child->getValue());
        }
        // Runs for empty elements too, with a null value, so the setter can clear its field. An
        // element that is absent from the reply never gets here and leaves the field as it was; a
        // repeated one calls the setter again.
        perform(field->m_setter, value.get());
    }
}

VRResource::Objects VRResource::parseNestedResourceArrayFromElement(VRXmlElement& element, const VRResourceNameMap& map)
{
    Objects resources;
    // At the limit the list comes back empty and its children stay unread.
    if (t_nDepth >= kMaxNestingDepth)
        return resources;
    const DepthGuard depth;
    while (VRPointer<VRXmlElement> child = element.dequeueNextUnreadChild()) {
        if (platform::Ref<VRResource> resource = parseResource(*child, map))
            resources.push_back(std::move(resource));
    }
    return resources;
}

// Reads from the document's current scope, which the caller has pushed and must pop. It takes no
// depth level itself, as populateFromXml counts from each resource on.
VRResource::Objects VRResource::parseNestedResourceArrayFromDocument(VRXmlDocument& document, const VRResourceNameMap& map)
{
    Objects resources;
    while (VRPointer<VRXmlElement> element = document.readNextElement()) {
        if (platform::Ref<VRResource> resource = parseResource(*element, map))
            resources.push_back(std::move(resource));
    }
    return resources;
}

std::string VRResource::toResourceArrayXml() const
{
    // Ref needs a non-const pointer, hence the cast. The temporary list holds a reference to this
    // object while the writer runs.
    return VRXmlResourceWriter::xmlStringFromResources({platform::Ref<platform::Object>(const_cast<VRResource*>(this))});
}

std::string VRResource::resourcesToXml(const Objects& resources)
{
    return VRXmlResourceWriter::xmlStringFromResources(resources);
}
