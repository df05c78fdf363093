// The refusal's reply.
#include "SendDenialDelegate.h"

#include "VudaRovod.h"

#include "defaults/UserDefaults.h"

// Notes in the user defaults that the server accepted the refusal, and gathers the reply body,
// which may arrive in several pieces.
void SendDenialDelegate::didReceiveResponse(platform::UrlConnection&, const platform::UrlResponse& response)
{
    if (response.m_nStatus == 201)
        platform::UserDefaults::standard().setString(VudaRovod::kUserOptionSentDisapprovalToServer, "YES");
}

void SendDenialDelegate::didReceiveData(platform::UrlConnection&, std::string_view bytes)
{
    m_sData.append(bytes);
}
