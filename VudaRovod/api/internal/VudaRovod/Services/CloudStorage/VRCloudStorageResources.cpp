// The cloud storage resources' tables and the S3 form body.
#include "Services/CloudStorage/VRCloudStorageResources.h"

#include "Services/CloudStorage/VRCloudStorageService.h"
#include "Services/Bases/VRResourceFields.h"

#include "objects/ClassDefinition.h"

// Registers a getter name beside each setter, which the bootstrap's fields do without. Both names
// must match the strings in getDataMap.
const platform::ClassInfo& VRCloudStorageBlob::staticClass()
{
    return platform::defineClassOnce<VRCloudStorageBlob, VRResource>(
        "VRCloudStorageBlob", [](platform::ClassInfo& cls) {
            VRResourceFields::text<&VRCloudStorageBlob::m_sUserId>(cls, "setUserId:", "userId");
            VRResourceFields::text<&VRCloudStorageBlob::m_sKeyStr>(cls, "setKeyStr:", "keyStr");
        });
}

const VRResourceDataMap& VRCloudStorageBlob::getDataMap() const
{
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        // The element "key" is held as keyStr, so the names on the two sides differ.
        map.addField("user_id", "setUserId:", "userId");
        map.addField("key", "setKeyStr:", "keyStr");
    });
}

const platform::ClassInfo* VRCloudStorageBlob::getService() const
{
    return &VRCloudStorageService::staticClass();
}

// Six texts, of which five go into the form body. The action is the address to post to and is left
// out of createS3HttpBodyForBlob.
const platform::ClassInfo& VRS3UploadParameters::staticClass()
{
    return platform::defineClassOnce<VRS3UploadParameters, VRResource>(
        "VRS3UploadParameters", [](platform::ClassInfo& cls) {
            VRResourceFields::text<&VRS3UploadParameters::m_sAction>(cls, "setAction:", "action");
            VRResourceFields::text<&VRS3UploadParameters::m_sKey>(cls, "setKey:", "key");
            VRResourceFields::text<&VRS3UploadParameters::m_sAWSAccessKeyId>(cls, "setAWSAccessKeyId:", "AWSAccessKeyId");
            VRResourceFields::text<&VRS3UploadParameters::m_sAcl>(cls, "setAcl:", "acl");
            VRResourceFields::text<&VRS3UploadParameters::m_sPolicy>(cls, "setPolicy:", "policy");
            VRResourceFields::text<&VRS3UploadParameters::m_sSignature>(cls, "setSignature:", "signature");
        });
}

const VRResourceDataMap& VRS3UploadParameters::getDataMap() const
{
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        map.addField("action", "setAction:", "action");
        map.addField("key", "setKey:", "key");
        // Written with its capitals, unlike its neighbours: the form field of the same name uses
        // this exact spelling.
        map.addField("AWSAccessKeyId", "setAWSAccessKeyId:", "AWSAccessKeyId");
        map.addField("acl", "setAcl:", "acl");
        map.addField("policy", "setPolicy:", "policy");
        map.addField("signature", "setSignature:", "signature");
    });
}

namespace {

void append(VRData& data, const std::string& text)
{
    // Copies by length and adds no terminating zero, so the body holds just the bytes of the text.
    data.insert(data.end(), text.begin(), text.end());
}

} // namespace

const std::string& VRS3UploadParameters::getMultiPartBoundary()
{
    // The value is fixed, so the request's Content-Type header must announce this same text. A
    // multipart reader ends a part at a boundary line, so the blob must not contain one.
    static const std::string s_boundary = "8b1b0390bf21a96d7f9b6d9ef5d3438ae3556eff";
    return s_boundary;
}

VRData VRS3UploadParameters::getBoundaryMarkerStart()
{
    VRData data;
    append(data, "--" + getMultiPartBoundary() + "\r\n");
    return data;
}

VRData VRS3UploadParameters::getBoundaryMarkerEnd()
{
    VRData data;
    // The two trailing dashes mark the end of the whole form; a marker without them would announce
    // another part.
    append(data, "--" + getMultiPartBoundary() + "--");
    return data;
}

VRData VRS3UploadParameters::getHeaderSpacer()
{
    return {'\r', '\n'};
}

void VRS3UploadParameters::addParamToData(VRData& data, const std::string& boundary, const std::string& paramName,
                                          const std::string& paramValue)
{
    // The boundary is passed bare and gets its dashes here. For "acl" and "private" the result is
    // the marker line, the disposition line naming "acl", an empty line, and "private" with its
    // line end. Name and value are written unescaped, so a name must not contain a quotation mark.
    append(data, "--" + boundary + "\r\n");
    append(data, "Content-Disposition: form-data; name=\"" + paramName + "\"\r\n");
    append(data, "\r\n");
    append(data, paramValue);
    // This line end belongs to the next marker and is not part of the value.
    append(data, "\r\n");
}

VRData VRS3UploadParameters::createS3HttpBodyForBlob(const VRData& blob) const
{
    const std::string& boundary = getMultiPartBoundary();
    VRData body;
    // An estimate that saves repeated growth while the blob is copied; longer fields still fit,
    // because the vector grows as needed.
    body.reserve(blob.size() + 1024);
    // The fields come before the file because S3 ignores form fields that follow it.
    addParamToData(body, boundary, "key", m_sKey.value_or(""));
    addParamToData(body, boundary, "AWSAccessKeyId", m_sAWSAccessKeyId.value_or(""));
    addParamToData(body, boundary, "acl", m_sAcl.value_or(""));
    addParamToData(body, boundary, "policy", m_sPolicy.value_or(""));
    addParamToData(body, boundary, "signature", m_sSignature.value_or(""));
    // The file part is put together by hand, since addParamToData writes neither a file name nor a
    // content type and takes its value as text.
    const VRData start = getBoundaryMarkerStart();
    body.insert(body.end(), start.begin(), start.end());
    append(body, "Content-Disposition: form-data; name=\"file\"; filename=\"test.blob\"\r\n");
    append(body, "Content-Type: \"application/octet-stream\"\r\n");
    append(body, "\r\n");
    body.insert(body.end(), blob.begin(), blob.end());
    // Separates the blob from the closing marker, which has to start on a line of its own.
    append(body, "\r\n");
    const VRData end = getBoundaryMarkerEnd();
    body.insert(body.end(), end.begin(), end.end());
    return body;
}
