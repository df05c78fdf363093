// Request parameters and parameter strings.
#include "ZRURLRequestParameter.h"

#include "ZRURLEscaping.h"

#include <cstdio>

// Holds one name with a text value or a blob, and converts lists of such parameters to and from
// "name=value" text. Writing escapes both name and value and keeps list order; reading splits at
// the separators first and decodes afterwards, so an escaped "&" or "=" inside a value does not
// split it. An absent value differs from an empty one in memory, but both are written as "name=".
ZRURLRequestParameter::ZRURLRequestParameter(std::string name, std::optional<std::string> value)
    : m_sName(std::move(name)), m_value(std::move(value))
{
}

ZRURLRequestParameter ZRURLRequestParameter::withBlob(std::string name, std::string blob, std::string dataType)
{
    // The value has to stay absent: with a value present, isBlob() would be false and the blob
    // would not count as a file part.
    ZRURLRequestParameter parameter(std::move(name), std::nullopt);
    parameter.setBlob(std::move(blob), std::move(dataType));
    return parameter;
}

void ZRURLRequestParameter::setBlob(std::optional<std::string> blob, std::string dataType)
{
    // Leaves the value alone, so a blob set on a parameter that has a value stays hidden behind
    // it.
    m_blob = std::move(blob);
    m_sBlobDataType = std::move(dataType);
}

int ZRURLRequestParameter::compare(const ZRURLRequestParameter& other) const
{
    const int byName = m_sName.compare(other.m_sName);
    if (byName != 0)
        return byName < 0 ? -1 : 1;
    // An absent value and an empty one tie here, so 0 does not prove that the two parameters are
    // identical, and blobs are not compared.
    const int byValue = m_value.value_or("").compare(other.m_value.value_or(""));
    return byValue < 0 ? -1 : byValue > 0 ? 1 : 0;
}

std::string ZRURLRequestParameter::URLEncodedParameterString() const
{
    return ZRAddURIPercentEscapes(m_sName) + "=" + (m_value ? ZRAddURIPercentEscapes(*m_value) : std::string());
}

std::string ZRURLRequestParameter::description() const
{
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return std::string("<ZRURLRequestParameter: ") + address + " " + URLEncodedParameterString() + ">";
}

std::string ZRURLRequestParameter::parameterStringForParameters(const std::vector<ZRURLRequestParameter>& parameters)
{
    std::string text;
    bool first = true;
    for (const ZRURLRequestParameter& parameter : parameters) {
        if (!first)
            text += '&';
        // A flag rather than a test for empty text decides on the "&", since it depends on
        // position alone.
        first = false;
        text += parameter.URLEncodedParameterString();
    }
    return text;
}

std::vector<ZRURLRequestParameter> ZRURLRequestParameter::parametersFromString(std::string_view text)
{
    std::vector<ZRURLRequestParameter> parameters;
    size_t at = 0;
    // Text ending in "&" stops here, so "a=1&" gives one pair; empty text gives none.
    while (at < text.size()) {
        const size_t equals = text.find('=', at);
        const std::string_view name = text.substr(at, equals == std::string_view::npos ? std::string_view::npos : equals - at);
        if (equals == std::string_view::npos) {
            // A trailing name with no "=": a pair with no value.
            parameters.emplace_back(std::string(name), std::nullopt);
            break;
        }
        // The search starts after the first "=", so later ones belong to the value: "a=b=c" gives
        // "a" with "b=c".
        const size_t amp = text.find('&', equals + 1);
        const std::string_view value =
            text.substr(equals + 1, amp == std::string_view::npos ? std::string_view::npos : amp - equals - 1);
        // A value that fails to decode still yields a parameter, with its value absent; "a=" gives
        // a present, empty value.
        parameters.emplace_back(std::string(name), ZRReplacePercentEscapes(value));
        if (amp == std::string_view::npos)
            break;
        at = amp + 1;
    }
    return parameters;
}

std::map<std::string, std::string> ZRURLRequestParameter::parameterDictionaryFromString(std::string_view text)
{
    std::map<std::string, std::string> dictionary;
    for (ZRURLRequestParameter& parameter : parametersFromString(text)) {
        // A pair whose value cannot be decoded has nothing to store.
        if (parameter.value())
            dictionary[parameter.name()] = *parameter.value();
    }
    return dictionary;
}
