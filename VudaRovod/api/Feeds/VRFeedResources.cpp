// The feed resources' reply tables.
#include "Feeds/VRFeedResources.h"

#include "Feeds/VRFeedServices.h"
#include "Services/Bases/VRResourceFields.h"

#include "Common/VRPointer.h"

#include "objects/ClassDefinition.h"

namespace {
namespace F = VRResourceFields;
} // namespace

const platform::ClassInfo& VRSocialNotification::staticClass()
{
    return platform::defineClassOnce<VRSocialNotification, platform::Object>("VRSocialNotification");
}

const platform::ClassInfo& VRImageUrl::staticClass()
{
    return platform::defineClassOnce<VRImageUrl, VRResource>("VRImageUrl", [](platform::ClassInfo& cls) {
        F::text<&VRImageUrl::m_sUrl>(cls, "setUrl:");
    });
}

const VRResourceDataMap& VRImageUrl::getDataMap() const
{
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        map.addField("url", "setUrl:", "");
    });
}

const platform::ClassInfo* VRImageUrl::getService() const
{
    return &VRSocialNotificationService::staticClass();
}

const platform::ClassInfo& VRTicker::staticClass()
{
    return platform::defineClassOnce<VRTicker, VRResource>("VRTicker", [](platform::ClassInfo& cls) {
        F::text<&VRTicker::m_sMessage>(cls, "setMessage:");
        F::text<&VRTicker::m_sDate>(cls, "setDate:");
    });
}

const VRResourceDataMap& VRTicker::getDataMap() const
{
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        map.addField("message", "setMessage:", "");
        map.addField("date", "setDate:", "");
    });
}

const platform::ClassInfo* VRTicker::getService() const
{
    return &VRTickerService::staticClass();
}
