// Request parameters as URL pairs and multipart form parts.
#include "VRHttpQueryParameter.h"

namespace {

// Renders parameters as URL pairs or as multipart parts, appending to a body the caller owns. Each
// part is a run of header lines, an empty line, the content and a closing line break.
void append(VRData& body, const std::string& text)
{
    body.insert(body.end(), text.begin(), text.end());
}

} // namespace

std::string VRHttpAsciiParameter::getAsUrlParameter() const
{
    return getName() + "=" + m_sValue;
}

void VRHttpAsciiParameter::appendToMultipartFormData(VRData& body) const
{
    append(body, "Content-Disposition: form-data; name=\"" + getName() + "\"\r\n");
    append(body, "\r\n");
    append(body, m_sValue);
    append(body, "\r\n");
}

void VRHttpBinaryParameter::appendToMultipartFormData(VRData& body) const
{
    append(body, "Content-Disposition: form-data; name=\"" + getName() + "\"; filename=\"" + getName() + "." +
            m_sDataType + "\"\r\n");
    append(body, "Content-Type: " + m_sDataType + "\r\n");
    append(body, "Content-Transfer-Encoding: binary\r\n");
    append(body, "\r\n");
    // A parameter without a sink still yields a complete part, with empty content.
    if (m_pData)
        body.insert(body.end(), m_pData->getData().begin(), m_pData->getData().end());
    // This break separates the content from the boundary the caller adds next.
    append(body, "\r\n");
}
