// One request parameter as the signing layer sees it: a name with a text value, or with bytes
// (a blob) and their media type; parameter strings built from and parsed into lists of them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ZRURLRequestParameter {
public:
    ZRURLRequestParameter(std::string name, std::optional<std::string> value);
    static ZRURLRequestParameter withBlob(std::string name, std::string blob, std::string dataType);

    const std::string& name() const { return m_sName; }
    const std::optional<std::string>& value() const { return m_value; }
    const std::optional<std::string>& blob() const { return m_blob; }
    const std::string& blobDataType() const { return m_sBlobDataType; }
    void setName(std::string name) { m_sName = std::move(name); }
    void setValue(std::optional<std::string> value) { m_value = std::move(value); }
    void setBlob(std::optional<std::string> blob, std::string dataType);
    // True when the parameter travels as a file part: it has a blob and no value (a value wins).
    bool isBlob() const { return !m_value && m_blob; }

    // By name, then by value, each by the bytes of its characters (an absent value sorts as "").
    int compare(const ZRURLRequestParameter& other) const;
    // Escaped name, "=", escaped value ("name=" for an absent value).
    std::string URLEncodedParameterString() const;
    // "<ZRURLRequestParameter: 0x... name=value>".
    std::string description() const;

    // Each parameter's URLEncodedParameterString, in list order, joined by "&".
    static std::string parameterStringForParameters(const std::vector<ZRURLRequestParameter>& parameters);
    // name=value pairs joined by "&": values are percent-decoded (a malformed escape leaves the
    // value absent), names are taken as they are.
    static std::vector<ZRURLRequestParameter> parametersFromString(std::string_view text);
    // The same as a dictionary; a later pair replaces an earlier one of the same name, and a pair
    // whose value cannot be decoded is left out.
    static std::map<std::string, std::string> parameterDictionaryFromString(std::string_view text);

private:
    std::string m_sName;
    std::optional<std::string> m_value;
    std::optional<std::string> m_blob;  // bytes
    std::string m_sBlobDataType;        // the blob's media type, also the file name's extension
};
