// The presence queue resource.
#include "Presence/VRPresenceQueue.h"

#include "Presence/VRPresenceService.h"
#include "Services/Bases/VRResourceFields.h"

#include "objects/ClassDefinition.h"
#include "objects/Values.h"

// Registers the queue's one property, its name, with the object system and the resource data map,
// so that generic resource reading can fill it through "setName:". It also names VRPresenceService
// as the service the queue belongs to.
const platform::ClassInfo& VRPresenceQueue::staticClass()
{
    return platform::defineClassOnce<VRPresenceQueue, VRResource>("VRPresenceQueue", [](platform::ClassInfo& cls) {
        VRResourceFields::text<&VRPresenceQueue::m_sName>(cls, "setName:", "name");
    });
}

const VRResourceDataMap& VRPresenceQueue::getDataMap() const
{
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        map.addField("name", "setName:", "");
    });
}

const platform::ClassInfo* VRPresenceQueue::getService() const
{
    return &VRPresenceService::staticClass();
}
