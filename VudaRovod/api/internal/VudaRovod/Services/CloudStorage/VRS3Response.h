// The result of an S3 blob transfer handed to its success and failure delegates: the bytes (none
// on failure), the caller's pass-through object, the HTTP status (0 when no response came) and,
// for a transfer that failed without ending, why.
#pragma once

#include "Kernel/IO/VRData.h"

#include "objects/Object.h"
#include "objects/Ref.h"

#include <optional>
#include <string>

class VRS3Response final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    VRS3Response() = default;
    VRS3Response(std::optional<VRData> data, platform::Object* userParam, int statusCode)
        : m_data(std::move(data)), m_pUserParam(userParam), m_nStatusCode(statusCode) {}

    static platform::Ref<VRS3Response> responseWithData(std::optional<VRData> data, platform::Object* userParam, int statusCode)
    {
        return platform::makeRef<VRS3Response>(std::move(data), userParam, statusCode);
    }

    const std::optional<VRData>& data() const { return m_data; }
    void setData(std::optional<VRData> data) { m_data = std::move(data); }
    platform::Object* userParam() const { return m_pUserParam.get(); }
    int statusCode() const { return m_nStatusCode; }
    // Why the transfer failed without ending (the connection's error, for people), or "" when
    // it ended, whatever its status.
    const std::string& failure() const { return m_sFailure; }
    void setFailure(std::string failure) { m_sFailure = std::move(failure); }

private:
    std::optional<VRData> m_data;            // none on failure
    platform::Ref<platform::Object> m_pUserParam;  // may be null
    int m_nStatusCode = 0;
    std::string m_sFailure;                  // "" unless the transfer failed without ending
};
