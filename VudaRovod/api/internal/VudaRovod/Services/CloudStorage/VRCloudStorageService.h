// Cloud storage: one blob per key for the logged-in user through the service (upload, download,
// index), and blob transfers to and from the outside object store through plain HTTP with the S3
// form upload. Every stored blob passes through the VRCompressableData container.
#pragma once

#include "Services/Bases/VRService.h"
#include "Services/CloudStorage/VRCloudStorageResources.h"
#include "Services/CloudStorage/VRCloudStorageStatus.h"

#include "Http/VRHttpService.h"

#include "Common/VRDelegate.h"
#include "Kernel/IO/VRData.h"

#include <optional>
#include <string>
#include <string_view>

class VRCloudStorageService final : public VRService {
    PLATFORM_OBJECT_CLASS()
public:
    // A blob longer than this after serialization is refused.
    static constexpr size_t kMaxBlobSize = 262'144;
    static constexpr const char* kSettingDisableCompression = "VudaRovodSettingDisableCloudStorageCompression";
    static constexpr const char* kSettingCompressionRatio = "VudaRovodSettingOutputCloudStorageCompressionRatio";

    VRCloudStorageService();
    ~VRCloudStorageService() override;  // cancels the S3 transfers still running

    // The process's service, made on first use (main thread).
    static VRCloudStorageService& sharedInstance();
    static void initializeService();
    static void shutdownService();  // drops the instance; its running S3 transfers are cancelled
    void populateKnownResources(VRResourceNameMap& map) override;

    // Start-up: the two process-wide container switches and this instance's from user defaults
    // (compression off, ratio line on).
    static void applyStartupSettings();

    // The failure delegate gets a status object (406 no blob or a bad key, 507 too large,
    // else the request's outcome); the success delegate the reply's VRPaginatedSeries.
    static void uploadBlob(const std::optional<VRData>& blob, const std::string& key, const VRDelegate& onSuccess,
                           const VRDelegate& onFailure);
    // Success: a Data of the blob (unpacked; null for a damaged container). Failure: a status object.
    static void downloadBlobWithKey(const std::string& key, const VRDelegate& onSuccess, const VRDelegate& onFailure);
    // Success: the user's VRCloudStorageBlob objects in a VRPaginatedSeries.
    static void getIndex(const VRDelegate& onSuccess, const VRDelegate& onFailure);

    // Nothing at all (no delegate runs) without parameters, an action or a blob. Both delegates
    // get a VRS3Response.
    static void uploadS3Blob(const std::optional<VRData>& blob, const VRS3UploadParameters* parameters,
                             platform::Object* passThroughUserData, const VRDelegate& onSuccess, const VRDelegate& onFailure);
    static void downloadS3Blob(const std::string& url, platform::Object* passThroughUserData, const VRDelegate& onSuccess,
                               const VRDelegate& onFailure);

    // Null for absent or empty input (and when zlib fails). The legacy form is the bare zlib stream.
    static std::optional<VRData> compressBlob(const std::optional<VRData>& blob);
    static std::optional<VRData> uncompressBlob(const std::optional<VRData>& blob);

    // Not empty, an ASCII letter first, then ASCII letters, digits, "_" and "-".
    static bool keyIsValid(std::string_view key);
    static bool charIsAlpha(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
    static bool charIsNum(char16_t c) { return c >= u'0' && c <= u'9'; }
    static bool charIsPunctAllowedInKey(char16_t c) { return c == u'_' || c == u'-'; }

    void disableCompression() { m_bUseCompression = false; }
    bool isCompressionEnabled() const { return m_bUseCompression; }
    void enableVeboseCompression() { m_bVerboseCompression = true; }
    bool isVerboseCompressionEnabled() const { return m_bVerboseCompression; }
    void useLegacyHeaderlessCompression() { m_bUseLegacyHeaderlessCompression = true; }
    bool isUsingLegacyHeaderlessCompression() const { return m_bUseLegacyHeaderlessCompression; }
    VRHttpService* getS3HttpService() const { return m_pS3HttpService.get(); }

    VRCloudStorageStatus_Object* getStatusObject_Ok() const { return m_pStatusOk.get(); }
    VRCloudStorageStatus_Object* getStatusObject_NotAcceptable() const { return m_pStatusNotAcceptable.get(); }
    VRCloudStorageStatus_Object* getStatusObject_NotFound() const { return m_pStatusNotFound.get(); }
    VRCloudStorageStatus_Object* getStatusObject_GatewayTimeout() const { return m_pStatusGatewayTimeout.get(); }
    VRCloudStorageStatus_Object* getStatusObject_InsufficientStorage() const { return m_pStatusInsufficientStorage.get(); }

    // Delegate actions (argument: the finished loader or S3 response; next: a VRDelegateChained).
    void onUploadFailure(platform::Object* loader, platform::Object* next);
    void onDownloadFailure(platform::Object* loader, platform::Object* next);
    void onBlobDownloaded(platform::Object* loader, platform::Object* next);
    void onS3BlobDownloaded(platform::Object* response, platform::Object* next);

private:
    // The status object a failed request maps to.
    VRCloudStorageStatus_Object* statusForFailure(platform::Object* loader, bool upload) const;
    std::optional<VRData> compress(const std::optional<VRData>& blob) const;
    std::optional<VRData> uncompress(const std::optional<VRData>& blob) const;

    VRPointer<VRHttpService> m_pS3HttpService;  // empty base: every path is a full URL
    bool m_bUseCompression = true;
    bool m_bVerboseCompression = false;
    bool m_bUseLegacyHeaderlessCompression = false;
    platform::Ref<VRCloudStorageStatus_Object> m_pStatusOk;
    platform::Ref<VRCloudStorageStatus_Object> m_pStatusNotAcceptable;
    platform::Ref<VRCloudStorageStatus_Object> m_pStatusNotFound;
    platform::Ref<VRCloudStorageStatus_Object> m_pStatusGatewayTimeout;
    platform::Ref<VRCloudStorageStatus_Object> m_pStatusInsufficientStorage;
};
