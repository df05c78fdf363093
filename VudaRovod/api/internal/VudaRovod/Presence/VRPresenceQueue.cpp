// The presence queue resource.
#include "Presence/VRPresenceQueue.h"

#include "Presence/VRPresenceService.h"
#include "Services/Bases/VRResourceFields.h"

#include "objects/ClassDefinition.h"
#include "objects/Values.h"

const platform::ClassInfo& VRPresenceQueue::staticClass()
{
    return platform::defineClassOnce<VRPresenceQueue, VRResource>("VRPresenceQueue", [](platform::ClassInfo& cls) {
        VRResourceFields::text<&VRPresenceQueue::m_sName>(cls, "setName:", "name");
    });
}

const VRResourceDataMap& VRPresenceQueue::getDataMap() const
{
    static const VRPointer<VRResourceDataMap> s_pMap = [] {
        VRPointer<VRResourceDataMap> map(new VRResourceDataMap);
        map->addField("name", "setName:", "");
        return map;
    }();
    return *s_pMap;
}

const platform::ClassInfo* VRPresenceQueue::getService() const
{
    return &VRPresenceService::staticClass();
}
