// Class records of the cloud storage status objects.
#include "Services/CloudStorage/VRCloudStorageStatus.h"

#include "Services/CloudStorage/VRS3Response.h"

#include "objects/ClassDefinition.h"

// Defines the class records of the S3 response and the status objects. Each record is made through
// defineClassOnce with its base, and the concrete statuses name VRCloudStorageStatus_Object as
// theirs.
const platform::ClassInfo& VRS3Response::staticClass()
{
    return platform::defineClassOnce<VRS3Response, platform::Object>("VRS3Response");
}

const platform::ClassInfo& VRCloudStorageStatus_Object::staticClass()
{
    return platform::defineClassOnce<VRCloudStorageStatus_Object, platform::Object>("VRCloudStorageStatus_Object");
}

// #Name turns the macro argument into the registered string, so record and C++ class cannot differ
// in name.
#define VR_CLOUD_STORAGE_STATUS_CLASS(Name)                                                                  \
    const platform::ClassInfo& Name::staticClass()                                                           \
    {                                                                                                        \
        return platform::defineClassOnce<Name, VRCloudStorageStatus_Object>(#Name);                          \
    }

// A status class added to the header's list needs its line here too, or its staticClass has no
// definition.
VR_CLOUD_STORAGE_STATUS_CLASS(VRCloudStorageStatus_Ok)
VR_CLOUD_STORAGE_STATUS_CLASS(VRCloudStorageStatus_NotAcceptable)
VR_CLOUD_STORAGE_STATUS_CLASS(VRCloudStorageStatus_NotFound)
VR_CLOUD_STORAGE_STATUS_CLASS(VRCloudStorageStatus_GatewayTimeout)
VR_CLOUD_STORAGE_STATUS_CLASS(VRCloudStorageStatus_InsufficientStorage)
