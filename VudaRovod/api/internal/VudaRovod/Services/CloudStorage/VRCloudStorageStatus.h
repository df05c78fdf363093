// The status objects cloud storage hands its failure delegates: one per HTTP-like code.
#pragma once

#include "objects/Object.h"

// Represents the outcome of a storage request as an object whose class fixes its code. The two
// tests work through the virtual getStatusCode, so a derived status overrides only that.
class VRCloudStorageStatus_Object : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    // The base code 0 is neither 200 nor 504: a plain base object counts as an error, but not as a
    // network error.
    virtual int getStatusCode() const { return 0; }
    bool isNetworkError() const { return getStatusCode() == 504; }
    bool isAnyError() const { return getStatusCode() != 200; }
};

#define VR_CLOUD_STORAGE_STATUS(Name, code)                       \
    class Name final : public VRCloudStorageStatus_Object {      \
        PLATFORM_OBJECT_CLASS()                                   \
    public:                                                       \
        int getStatusCode() const override { return code; }       \
    };

VR_CLOUD_STORAGE_STATUS(VRCloudStorageStatus_Ok, 200)
VR_CLOUD_STORAGE_STATUS(VRCloudStorageStatus_NotAcceptable, 406)
VR_CLOUD_STORAGE_STATUS(VRCloudStorageStatus_NotFound, 404)
VR_CLOUD_STORAGE_STATUS(VRCloudStorageStatus_GatewayTimeout, 504)
VR_CLOUD_STORAGE_STATUS(VRCloudStorageStatus_InsufficientStorage, 507)

#undef VR_CLOUD_STORAGE_STATUS
