// Per-class poll state.
#include "VRPollerResourceType.h"

#include "Services/Bases/VRResource.h"

#include "objects/ClassDefinition.h"

#include <cerrno>
#include <cstdlib>

// Tracks, for one resource class, the highest id met and the resources gathered since the list was
// last replaced. Each added resource has its id read by parseId first and then joins the list.
const platform::ClassInfo& VRPollerResourceType::staticClass()
{
    return platform::defineClassOnce<VRPollerResourceType, platform::Object>("VRPollerResourceType");
}

// The parameter name is built from m_sName because name has already been moved from; this relies
// on m_sName being declared first.
VRPollerResourceType::VRPollerResourceType(std::string name, std::string discoveryNotification)
    : m_sName(std::move(name)), m_sIdParameterName("last_seen_" + m_sName + "_id"),
      m_sDiscoveryNotification(std::move(discoveryNotification))
{
}

int64_t VRPollerResourceType::parseId(const std::string& text)
{
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(start, &end, 10);
    // No digits leave end at start, and overflow sets errno, hence the clearing above.
    if (end == start || errno == ERANGE)
        return 0;
    return static_cast<int64_t>(value);
}

void VRPollerResourceType::addResource(platform::Ref<platform::Object> resource)
{
    // An object that is not a VRResource still joins the list but leaves the last seen id alone.
    if (const auto* typed = dynamic_cast<const VRResource*>(resource.get())) {
        const int64_t id = parseId(typed->resourceId());
        if (id > m_nLastSeenId)
            m_nLastSeenId = id;
    }
    m_pNewResources->add(std::move(resource));
}

void VRPollerResourceType::markNewResourcesOld()
{
    m_pNewResources = platform::Array::make();
}
