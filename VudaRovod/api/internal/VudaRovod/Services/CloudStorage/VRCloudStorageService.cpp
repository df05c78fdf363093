// Cloud storage requests, S3 transfers and the blob compression forms.
#include "Services/CloudStorage/VRCloudStorageService.h"

#include "Http/VRBlobDownloadObserver.h"
#include "Provider/VRProvider.h"
#include "Services/CloudStorage/VRCompressableData.h"
#include "Services/CloudStorage/VRS3Response.h"
#include "VRRequestHandle.h"
#include "VudaRovod.h"

#include "Common/VRDelegateChained.h"
#include "Common/VRLog.h"
#include "Kernel/IO/VRHttpNestedQueryStringWriter.h"
#include "zroauthconnection/ZROAuthAPIRequestLoader.h"

#include "defaults/UserDefaults.h"
#include "objects/ClassDefinition.h"
#include "objects/Values.h"

#include <zlib.h>

namespace {

// Sends and fetches keyed blobs through the provider, and moves blobs to and from arbitrary URLs
// through a separate HTTP service. The static entry points check their input, take the one
// instance from this slot and start a request. A reply comes back as a delegate action on the
// instance, with the caller's own delegate chained behind it as `next`. There the bytes are
// unpacked, or a failed loader is turned into one of the shared status objects. The compression
// flags are read both when a blob is sent and when one arrives, so changing them between the two
// changes how a reply is read.
platform::Ref<VRCloudStorageService>& cloudStorageSlot()
{
    static platform::Ref<VRCloudStorageService> s_pInstance;
    return s_pInstance;
}

// The provider a request about the key goes through, or null: a key that is not valid fails at
// once as not acceptable, and without a provider nothing is sent.
VRProvider* providerForKey(const VRCloudStorageService& service, const std::string& key, const VRDelegate& onFailure)
{
    // The failure delegate runs here, before the request method returns, so a caller must be ready
    // for it during its own call.
    if (!VRCloudStorageService::keyIsValid(key)) {
        onFailure.invoke(service.getStatusObject_NotAcceptable());
        return nullptr;
    }
    return VudaRovod::provider();
}

} // namespace

const platform::ClassInfo& VRCloudStorageService::staticClass()
{
    return platform::defineClassOnce<VRCloudStorageService, VRService>(
        "VRCloudStorageService", [](platform::ClassInfo& cls) {
            // These selector strings are the ones the VRDelegate objects further down name, so a
            // rename has to change both places.
            cls.action<&VRCloudStorageService::onUploadFailure>("onUploadFailure:nextCall:")
                .action<&VRCloudStorageService::onDownloadFailure>("onDownloadFailure:nextCall:")
                .action<&VRCloudStorageService::onBlobDownloaded>("onBlobDownloaded:nextCall:")
                .action<&VRCloudStorageService::onS3BlobDownloaded>("onS3BlobDownloaded:nextCall:")
                .addClassAction(platform::Selector::named("initializeService"),
                                [](const platform::ClassInfo&, platform::Object*, platform::Object*) {
                                    initializeService();
                                    // An empty reference stands for "no result", since a class
                                    // action has to return an object reference.
                                    return platform::Ref<platform::Object>();
                                })
                .addClassAction(platform::Selector::named("shutdownService"),
                                [](const platform::ClassInfo&, platform::Object*, platform::Object*) {
                                    shutdownService();
                                    return platform::Ref<platform::Object>();
                                })
                .addClassAction(platform::Selector::named("sharedInstance"),
                                [](const platform::ClassInfo&, platform::Object*, platform::Object*) {
                                    return platform::Ref<platform::Object>(&sharedInstance());
                                });
        });
}

// The status objects are made once per service and handed out again for each failure. Their
// getters return plain pointers, which stay valid through the references held here.
VRCloudStorageService::VRCloudStorageService()
    : m_pS3HttpService(new VRHttpService("", false)),
      m_pStatusOk(platform::makeRef<VRCloudStorageStatus_Ok>()),
      m_pStatusNotAcceptable(platform::makeRef<VRCloudStorageStatus_NotAcceptable>()),
      m_pStatusNotFound(platform::makeRef<VRCloudStorageStatus_NotFound>()),
      m_pStatusGatewayTimeout(platform::makeRef<VRCloudStorageStatus_GatewayTimeout>()),
      m_pStatusInsufficientStorage(platform::makeRef<VRCloudStorageStatus_InsufficientStorage>())
{
}

VRCloudStorageService::~VRCloudStorageService()
{
    // shutdownService empties this pointer before it lets go of its own reference, so the
    // destructor can find it null.
    if (m_pS3HttpService)
        m_pS3HttpService->cancelAllRequests();
}

VRCloudStorageService& VRCloudStorageService::sharedInstance()
{
    // Taken by reference so that the assignment below refills the static slot itself. A call after
    // shutdownService makes a new instance with the default flags; instance settings applied
    // earlier are not carried over, while the process-wide container switches keep their values.
    platform::Ref<VRCloudStorageService>& slot = cloudStorageSlot();
    if (!slot)
        slot = VRService::create<VRCloudStorageService>();
    return *slot;
}

void VRCloudStorageService::initializeService()
{
    sharedInstance();
}

void VRCloudStorageService::shutdownService()
{
    // The reference moves to a local, so the slot is already empty while the transfers are torn
    // down and the instance is still alive for that work. The local lets go of it at the end of
    // the function.
    const platform::Ref<VRCloudStorageService> service = std::move(cloudStorageSlot());
    cloudStorageSlot() = nullptr;
    // A download under way holds the service through its own delegate (the service unpacks what
    // arrives), so the service, the request and its connection would outlive the shutdown: the
    // transfers go first, which cancels what runs and lets go of the delegates.
    if (service)
        service->m_pS3HttpService = nullptr;
}

void VRCloudStorageService::populateKnownResources(VRResourceNameMap& map)
{
    // Ties the resource name to the class of the entries that getIndex delivers.
    map.addResource("cloud_store", VRCloudStorageBlob::staticClass());
}

void VRCloudStorageService::applyStartupSettings()
{
    const platform::UserDefaults& defaults = platform::UserDefaults::standard();
    // A setting that is absent counts as false, which leaves compression on and the ratio line
    // off.
    const bool disable = defaults.boolValue(kSettingDisableCompression).valueOr(false);
    const bool verbose = defaults.boolValue(kSettingCompressionRatio).valueOr(false);
    VRCompressableData::setDisableCompression(disable);
    VRCompressableData::setVerbose(verbose);
    VRCloudStorageService& service = sharedInstance();
    // The container switches above are set either way, but the instance flags only move in one
    // direction here: running this again with the setting off does not turn compression back on
    // for an instance that has it disabled.
    if (disable)
        service.disableCompression();
    if (verbose)
        service.enableVeboseCompression();
}

bool VRCloudStorageService::keyIsValid(std::string_view key)
{
    // The empty test has to come first, because front() on an empty view is undefined.
    if (key.empty() || !charIsAlpha(static_cast<unsigned char>(key.front())))
        return false;
    // "save_1" passes, "_save" and "1save" fail on their first character, and "a.b" fails at the
    // dot. A byte of a non-ASCII UTF-8 character, such as 0xC3, becomes 195 and lies outside all
    // the accepted ranges.
    for (char c : key.substr(1)) {
        const char16_t unit = static_cast<unsigned char>(c);
        if (!charIsAlpha(unit) && !charIsNum(unit) && !charIsPunctAllowedInKey(unit))
            return false;
    }
    return true;
}

void VRCloudStorageService::uploadBlob(const std::optional<VRData>& blob, const std::string& key,
                                       const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    VRCloudStorageService& service = sharedInstance();
    // The checks run in the order blob, size, key, so a blob that is too large under a bad key is
    // reported as 507 and not as 406.
    if (!blob) {
        onFailure.invoke(service.getStatusObject_NotAcceptable());
        return;
    }
    // The limit applies to the stored form: 300,000 bytes that pack into 100,000 are accepted,
    // while 262,145 bytes that do not shrink stay raw and are refused. This path calls the
    // container directly, so the legacy headerless flag has no effect on it, and an empty blob
    // goes on as zero bytes.
    VRData stored = service.m_bUseCompression ? VRCompressableData::serializedDataFromData(*blob) : *blob;
    if (stored.size() > kMaxBlobSize) {
        onFailure.invoke(service.getStatusObject_InsufficientStorage());
        return;
    }
    VRProvider* provider = providerForKey(service, key, onFailure);
    if (provider == nullptr)
        return;
    VRHttpNestedQueryStringWriter parameters;
    parameters.addAsciiParameter("key", key);
    parameters.addBlobParameter("blob", std::move(stored));
    // Success takes the services' usual reply reading; failure needs the loader for its status.
    const platform::Ref<VRServiceCallbacks> callbacks = platform::makeRef<VRServiceCallbacks>(onSuccess, onFailure);
    provider->performAction("/cloud_stores", parameters.getQueryParametersAsZRURLRequestParameters(), "POST",
                            VRDelegate(&service, platform::Selector::named("_onActionSucceeded:nextCall:"), callbacks.get()),
                            VRDelegate(&service, platform::Selector::named("onUploadFailure:nextCall:"), onFailure), 0,
                            nullptr);
}

void VRCloudStorageService::downloadBlobWithKey(const std::string& key, const VRDelegate& onSuccess,
                                                const VRDelegate& onFailure)
{
    VRCloudStorageService& service = sharedInstance();
    VRProvider* provider = providerForKey(service, key, onFailure);
    if (provider == nullptr)
        return;
    // The key goes into the path as it is. keyIsValid limits it to letters, digits, "_" and "-",
    // none of which needs escaping in a URL.
    provider->performAction("cloud_stores/" + key + ".blob", {}, "GET",
                            VRDelegate(&service, platform::Selector::named("onBlobDownloaded:nextCall:"), onSuccess),
                            VRDelegate(&service, platform::Selector::named("onDownloadFailure:nextCall:"), onFailure), 0,
                            nullptr, true);
}

void VRCloudStorageService::getIndex(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    // The failure delegate is passed on unchanged, so statusForFailure does not translate the
    // outcome as it does for uploads and downloads.
    sharedInstance().getAction("cloud_stores.xml", nullptr, onSuccess, onFailure, 0, nullptr);
}

VRCloudStorageStatus_Object* VRCloudStorageService::statusForFailure(platform::Object* loaderObject, bool upload) const
{
    const auto* loader = dynamic_cast<const ZROAuthAPIRequestLoader*>(loaderObject);
    // Without a response there is no status code to map, so this test precedes the read below and
    // yields 504, the one code that isNetworkError recognizes.
    if (loader == nullptr || !loader->oauthResponse().m_urlResponse)
        return getStatusObject_GatewayTimeout();
    const int status = loader->oauthResponse().statusCode();
    // A request can end on the failure path although the server answered 200; the receiver then
    // gets a status for which isAnyError is false.
    if (status == 200)
        return getStatusObject_Ok();
    // Storage limits concern uploads only: 507 on a download becomes 404, as does any other code
    // not handled above, such as 403 or 500.
    if (upload && status == 507)
        return getStatusObject_InsufficientStorage();
    return getStatusObject_NotFound();
}

void VRCloudStorageService::onUploadFailure(platform::Object* loader, platform::Object* next)
{
    VRDelegateChained::invokeIfChained(next, statusForFailure(loader, true));
}

void VRCloudStorageService::onDownloadFailure(platform::Object* loader, platform::Object* next)
{
    VRDelegateChained::invokeIfChained(next, statusForFailure(loader, false));
}

void VRCloudStorageService::onBlobDownloaded(platform::Object* loaderObject, platform::Object* next)
{
    const auto* loader = dynamic_cast<const ZROAuthAPIRequestLoader*>(loaderObject);
    if (loader == nullptr)
        return;
    const VRData body(loader->data().begin(), loader->data().end());
    // Bytes without the container's magic come back unchanged, so blobs that were stored raw can
    // still be read with compression on.
    const std::optional<VRData> blob =
        m_bUseCompression ? VRCompressableData::uncompressedDataFromSerializedData(body) : std::optional<VRData>(body);
    // A damaged container still goes to the success delegate, as null. The reason is then in
    // VRCompressableData::lastError(), readable on this thread only.
    const platform::Ref<platform::Data> data = blob ? platform::makeRef<platform::Data>(*blob) : platform::Ref<platform::Data>();
    VRDelegateChained::invokeIfChained(next, data.get());
}

void VRCloudStorageService::uploadS3Blob(const std::optional<VRData>& blob, const VRS3UploadParameters* parameters,
                                         platform::Object* passThroughUserData, const VRDelegate& onSuccess,
                                         const VRDelegate& onFailure)
{
    if (parameters == nullptr || !parameters->m_sAction || parameters->m_sAction->empty() || !blob)
        return;
    VRCloudStorageService& service = sharedInstance();
    // compressBlob gives null for an empty blob, which value_or below turns back into zero bytes,
    // so the form is still built and sent.
    const std::optional<VRData> sent = service.m_bUseCompression ? compressBlob(blob) : blob;
    const VRData body = parameters->createS3HttpBodyForBlob(sent.value_or(VRData()));
    const VRPointer<VRBlobDownloadObserver> observer(new VRBlobDownloadObserver(onSuccess, onFailure, true));
    // The body string is built from iterators, so zero bytes inside the packed blob are kept. The
    // boundary travels beside the body because a receiver can split a multipart form only by the
    // boundary it was written with.
    service.m_pS3HttpService->startRequest(*parameters->m_sAction, "POST", std::string(body.begin(), body.end()),
                                           std::nullopt, std::nullopt, passThroughUserData,
                                           VRS3UploadParameters::getMultiPartBoundary(), observer.get());
}

void VRCloudStorageService::downloadS3Blob(const std::string& url, platform::Object* passThroughUserData,
                                           const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    VRCloudStorageService& service = sharedInstance();
    // Success passes through onS3BlobDownloaded for unpacking before it reaches the caller, while
    // failure goes to the caller's delegate directly.
    const VRPointer<VRBlobDownloadObserver> observer(new VRBlobDownloadObserver(
        VRDelegate(&service, platform::Selector::named("onS3BlobDownloaded:nextCall:"), onSuccess), onFailure, true));
    service.m_pS3HttpService->startRequest(url, "GET", std::nullopt, std::nullopt, std::nullopt, passThroughUserData,
                                           std::nullopt, observer.get());
}

void VRCloudStorageService::onS3BlobDownloaded(platform::Object* responseObject, platform::Object* next)
{
    auto* response = dynamic_cast<VRS3Response*>(responseObject);
    // The bytes are replaced inside the response object, so the caller receives that same object.
    // An empty or damaged body leaves it with null data.
    if (response != nullptr && m_bUseCompression)
        response->setData(uncompressBlob(response->data()));
    VRDelegateChained::invokeIfChained(next, responseObject);
}

std::optional<VRData> VRCloudStorageService::compressBlob(const std::optional<VRData>& blob)
{
    // The flags that count are those of the current shared instance, which is created here if
    // there is none.
    return sharedInstance().compress(blob);
}

std::optional<VRData> VRCloudStorageService::uncompressBlob(const std::optional<VRData>& blob)
{
    return sharedInstance().uncompress(blob);
}

std::optional<VRData> VRCloudStorageService::compress(const std::optional<VRData>& blob) const
{
    // m_bUseCompression is not looked at here or in uncompress; the S3 methods test it before they
    // call.
    if (!blob || blob->empty())
        return std::nullopt;
    if (!m_bUseLegacyHeaderlessCompression)
        return VRCompressableData::serializedDataFromData(*blob);
    // zlib needs little more than the input size at worst, so this is ample: 100 bytes get 328,
    // where compressBound would ask for 113. `length` holds the capacity going in and the bytes
    // written coming out, hence the resize below.
    uLongf length = static_cast<uLongf>(2 * blob->size() + 128);
    VRData out(length);
    // The leading "::" selects zlib's function; without it the name would find this class's own
    // member.
    if (::compress(out.data(), &length, blob->data(), static_cast<uLong>(blob->size())) != Z_OK)
        return std::nullopt;
    out.resize(length);
    if (m_bVerboseCompression) {
        // The cast drops the fraction: 1 byte left of 3 prints 33.
        VRLog("BLOB compressed. Compressed size is %d percent of original size.",
              static_cast<int>(static_cast<double>(length) / static_cast<double>(blob->size()) * 100.0));
    }
    return out;
}

std::optional<VRData> VRCloudStorageService::uncompress(const std::optional<VRData>& blob) const
{
    if (!blob || blob->empty()) {
        // No container code runs for empty input, so the reason has to be recorded here, or
        // lastError() would still show an older one.
        VRCompressableData::noteEmptyBlob();
        return std::nullopt;
    }
    if (!m_bUseLegacyHeaderlessCompression)
        return VRCompressableData::uncompressedDataFromSerializedData(*blob);
    // The bare stream carries no size: never beyond what any stored blob inflates to.
    return VRCompressableData::inflateStream(*blob, VRCompressableData::kMaxUncompressedSize);
}
