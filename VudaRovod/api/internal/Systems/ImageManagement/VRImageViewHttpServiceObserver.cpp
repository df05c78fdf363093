// Picture download results to delegates.
#include "ImageManagement/VRImageViewHttpServiceObserver.h"

#include "objects/Values.h"

// Picks one of two stored delegates for each download callback; the finish path turns away a null
// container, a null request or an empty body before it builds a Data.
const VRRTTI VRImageViewHttpServiceObserver::s_RTTI("VRImageViewHttpServiceObserver", &VRHttpServiceObserver::s_RTTI, nullptr);

void VRImageViewHttpServiceObserver::onFinishedDownloading(VRHttpServiceRequestContainer* container)
{
    const VRHttpRequest* request = container != nullptr ? container->getRequest() : nullptr;
    if (request == nullptr || request->data().empty()) {
        m_onFailure.invoke(nullptr);
        return;
    }
    // The temporary from make lasts until this statement ends, so the raw pointer is covered for
    // the length of the invoke call.
    m_onSuccess.invoke(platform::Data::make(request->data()).get());
}

void VRImageViewHttpServiceObserver::onFailedDownloading(VRHttpServiceRequestContainer*)
{
    m_onFailure.invoke(nullptr);
}
