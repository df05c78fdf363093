// Hears the reply to the player's refusal of the service: a 201 means the server has it, noted
// in the user defaults so it is not sent again. Failures are ignored.
#pragma once

#include "url/UrlLoader.h"

#include <string>

class SendDenialDelegate final : public platform::UrlConnectionDelegate {
public:
    void didReceiveResponse(platform::UrlConnection& connection, const platform::UrlResponse& response) override;
    void didReceiveData(platform::UrlConnection& connection, std::string_view bytes) override;
    void didFinishLoading(platform::UrlConnection&) override {}
    void didFail(platform::UrlConnection&, const platform::UrlError&) override {}

    const std::string& data() const { return m_sData; }

private:
    std::string m_sData;  // the reply body so far
};
