// The feed resources' reply tables.
#include "Feeds/VRFeedResources.h"

#include "Feeds/VRFeedServices.h"
#include "Services/Bases/VRResourceFields.h"

#include "Common/VRPointer.h"

namespace {
namespace F = VRResourceFields;
} // namespace

const platform::ClassInfo& VRSocialNotification::staticClass()
{
    static const platform::ClassInfo& s_class =
        *platform::ClassInfo::define<VRSocialNotification>("VRSocialNotification", platform::Object::staticClass());
    return s_class;
}

const platform::ClassInfo& VRImageUrl::staticClass()
{
    static const platform::ClassInfo& s_class = []() -> const platform::ClassInfo& {
        platform::ClassInfo& cls = *platform::ClassInfo::define<VRImageUrl>("VRImageUrl", VRResource::staticClass());
        F::text<&VRImageUrl::m_sUrl>(cls, "setUrl:");
        return cls;
    }();
    return s_class;
}

const VRResourceDataMap& VRImageUrl::getDataMap() const
{
    static const VRPointer<VRResourceDataMap> s_pMap = [] {
        VRPointer<VRResourceDataMap> map(new VRResourceDataMap);
        map->addField("url", "setUrl:", "");
        return map;
    }();
    return *s_pMap;
}

const platform::ClassInfo* VRImageUrl::getService() const
{
    return &VRSocialNotificationService::staticClass();
}

const platform::ClassInfo& VRTicker::staticClass()
{
    static const platform::ClassInfo& s_class = []() -> const platform::ClassInfo& {
        platform::ClassInfo& cls = *platform::ClassInfo::define<VRTicker>("VRTicker", VRResource::staticClass());
        F::text<&VRTicker::m_sMessage>(cls, "setMessage:");
        F::text<&VRTicker::m_sDate>(cls, "setDate:");
        return cls;
    }();
    return s_class;
}

const VRResourceDataMap& VRTicker::getDataMap() const
{
    static const VRPointer<VRResourceDataMap> s_pMap = [] {
        VRPointer<VRResourceDataMap> map(new VRResourceDataMap);
        map->addField("message", "setMessage:", "");
        map->addField("date", "setDate:", "");
        return map;
    }();
    return *s_pMap;
}

const platform::ClassInfo* VRTicker::getService() const
{
    return &VRTickerService::staticClass();
}
