// Turns a finished plain transfer into a call of a success or failure delegate: with the S3 form
// a VRS3Response (data, user parameter, status), else the unpacked bytes of the blob.
#pragma once

#include "Http/VRHttpServiceObserver.h"

#include "Common/VRDelegate.h"

class VRBlobDownloadObserver final : public VRHttpServiceObserver {
public:
    static const VRRTTI s_RTTI;
    const VRRTTI* GetRTTI() const override { return &s_RTTI; }

    // s3Response: results as VRS3Response (success: the received bytes; failure: no bytes and the
    // status, 0 without a response). Otherwise success gets a Data of the unpacked blob (null when
    // the container is damaged) and failure gets null.
    VRBlobDownloadObserver(const VRDelegate& onSuccess, const VRDelegate& onFailure, bool s3Response)
        : m_onSuccess(onSuccess), m_onFailure(onFailure), m_bS3Response(s3Response) {}

    void onFinishedDownloading(VRHttpServiceRequestContainer* container) override;
    void onFailedDownloading(VRHttpServiceRequestContainer* container) override;

private:
    VRDelegate m_onSuccess;
    VRDelegate m_onFailure;
    bool m_bS3Response;
};
