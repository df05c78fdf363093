// Blob transfer results to delegates.
#include "Http/VRBlobDownloadObserver.h"

#include "Http/VRHttpRequest.h"

#include "Services/CloudStorage/VRCompressableData.h"
#include "Services/CloudStorage/VRS3Response.h"

#include "objects/Values.h"

// Sorts a finished transfer by its HTTP status and calls one of two delegates with the result. A
// finish outside 200 to 299 is passed to the failure method, so both kinds of failure are reported
// in one place. The flag set at construction picks the form of the result: a response object, or
// the bare unpacked bytes.
const VRRTTI VRBlobDownloadObserver::s_RTTI("VRBlobDownloadObserver", &VRHttpServiceObserver::s_RTTI, nullptr);

namespace {

int statusOf(const VRHttpServiceRequestContainer* container)
{
    // Each missing link, from container to response, ends in status 0, which lies outside the
    // success range.
    const VRHttpRequest* request = container != nullptr ? container->getRequest() : nullptr;
    const platform::UrlResponse* response = request != nullptr ? request->getResponse() : nullptr;
    return response != nullptr ? response->m_nStatus : 0;
}

} // namespace

void VRBlobDownloadObserver::onFinishedDownloading(VRHttpServiceRequestContainer* container)
{
    const int status = statusOf(container);
    if (status < 200 || status > 299) {
        onFailedDownloading(container);
        return;
    }
    // No null checks are needed here: a missing container or request would have given status 0 and
    // left above.
    const std::string& body = container->getRequest()->data();
    VRData bytes(body.begin(), body.end());
    if (m_bS3Response) {
        m_onSuccess.invoke(VRS3Response::responseWithData(std::move(bytes), container->getUserParam(), status).get());
        return;
    }
    const std::optional<VRData> unpacked = VRCompressableData::uncompressedDataFromSerializedData(bytes);
    const platform::Ref<platform::Data> data =
        unpacked ? platform::makeRef<platform::Data>(*unpacked) : platform::Ref<platform::Data>();
    m_onSuccess.invoke(data.get());
}

void VRBlobDownloadObserver::onFailedDownloading(VRHttpServiceRequestContainer* container)
{
    if (m_bS3Response) {
        const platform::Ref<VRS3Response> response = VRS3Response::responseWithData(
            std::nullopt, container != nullptr ? container->getUserParam() : nullptr, statusOf(container));
        // Error text is added only when the transfer itself broke. A plain 404 has a status but no
        // error from the request, so setFailure isn't called.
        const VRHttpRequest* request = container != nullptr ? container->getRequest() : nullptr;
        if (const platform::UrlError* error = request != nullptr ? request->getError() : nullptr)
            response->setFailure(error->m_sDescription);
        m_onFailure.invoke(response.get());
        return;
    }
    m_onFailure.invoke(nullptr);
}
