// The resources of cloud storage replies: a stored blob's owner and key, and the form-upload
// parameters of the outside object store (with the form body they make).
#pragma once

#include "Services/Bases/VRResource.h"

#include "Kernel/IO/VRData.h"

#include <optional>
#include <string>

class VRCloudStorageBlob final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    std::string getResourceName() const override { return "cloud_store"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return "vudarovod_cloud_storage_blob_discovered"; }

    std::optional<std::string> m_sUserId;  // "user_id"
    std::optional<std::string> m_sKeyStr;  // "key"
};

class VRS3UploadParameters final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    std::string getResourceName() const override { return "blob_upload_parameters"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override { return nullptr; }
    std::string getResourceDiscoveredNotification() const override { return "s3_upload_parameters_discovered"; }

    // "8b1b0390bf21a96d7f9b6d9ef5d3438ae3556eff".
    static const std::string& getMultiPartBoundary();
    static VRData getBoundaryMarkerStart();  // "--" boundary CR LF
    static VRData getBoundaryMarkerEnd();    // "--" boundary "--"
    static VRData getHeaderSpacer();         // CR LF
    // One text field: start marker, its Content-Disposition line, an empty line, the value, CR LF.
    static void addParamToData(VRData& data, const std::string& boundary, const std::string& paramName,
                               const std::string& paramValue);
    // The five fields in order and the file part "test.blob" holding the blob; absent fields
    // are sent empty.
    VRData createS3HttpBodyForBlob(const VRData& blob) const;

    std::optional<std::string> m_sAction;          // the upload URL
    std::optional<std::string> m_sKey;
    std::optional<std::string> m_sAWSAccessKeyId;
    std::optional<std::string> m_sAcl;
    std::optional<std::string> m_sPolicy;
    std::optional<std::string> m_sSignature;
};
