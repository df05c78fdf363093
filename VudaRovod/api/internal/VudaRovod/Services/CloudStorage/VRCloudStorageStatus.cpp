// Class records of the cloud storage status objects.
#include "Services/CloudStorage/VRCloudStorageStatus.h"

#include "Services/CloudStorage/VRS3Response.h"

const platform::ClassInfo& VRS3Response::staticClass()
{
    static const platform::ClassInfo& s_class =
        *platform::ClassInfo::define<VRS3Response>("VRS3Response", platform::Object::staticClass());
    return s_class;
}

const platform::ClassInfo& VRCloudStorageStatus_Object::staticClass()
{
    static const platform::ClassInfo& s_class = *platform::ClassInfo::define<VRCloudStorageStatus_Object>(
        "VRCloudStorageStatus_Object", platform::Object::staticClass());
    return s_class;
}

#define VR_CLOUD_STORAGE_STATUS_CLASS(Name)                                                                  \
    const platform::ClassInfo& Name::staticClass()                                                           \
    {                                                                                                        \
        static const platform::ClassInfo& s_class =                                                          \
            *platform::ClassInfo::define<Name>(#Name, VRCloudStorageStatus_Object::staticClass());           \
        return s_class;                                                                                      \
    }

VR_CLOUD_STORAGE_STATUS_CLASS(VRCloudStorageStatus_Ok)
VR_CLOUD_STORAGE_STATUS_CLASS(VRCloudStorageStatus_NotAcceptable)
VR_CLOUD_STORAGE_STATUS_CLASS(VRCloudStorageStatus_NotFound)
VR_CLOUD_STORAGE_STATUS_CLASS(VRCloudStorageStatus_GatewayTimeout)
VR_CLOUD_STORAGE_STATUS_CLASS(VRCloudStorageStatus_InsufficientStorage)
