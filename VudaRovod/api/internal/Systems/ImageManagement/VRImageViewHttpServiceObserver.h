// A picture download's observer: a finished download with bytes goes to the success delegate
// with the bytes (a Data); an empty reply and a failed download go to the failure delegate with
// nothing.
#pragma once

#include "Http/VRHttpServiceObserver.h"

#include "Common/VRDelegate.h"

class VRImageViewHttpServiceObserver final : public VRHttpServiceObserver {
public:
    static const VRRTTI s_RTTI;
    const VRRTTI* GetRTTI() const override { return &s_RTTI; }

    VRImageViewHttpServiceObserver(const VRDelegate& onSuccess, const VRDelegate& onFailure)
        : m_onSuccess(onSuccess), m_onFailure(onFailure) {}

    void onFinishedDownloading(VRHttpServiceRequestContainer* container) override;
    void onFailedDownloading(VRHttpServiceRequestContainer* container) override;

private:
    VRDelegate m_onSuccess;
    VRDelegate m_onFailure;
};
