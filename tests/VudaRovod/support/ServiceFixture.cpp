// Starting, scripting and reading back the stand-in service.
#include "ServiceFixture.h"

#include "Crypto/Base64Transcoder.h"
#include "zroauthconnection/ZRURLEscaping.h"

#include "zroauthconnection/ZRURLRequestParameter.h"

#include <cstdio>
#include <sstream>

namespace vrtest {

std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    // Unsigned, so the bytes of UTF-8 text from 0x80 up do not count as below 0x20 and go out
    // unchanged.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

ServiceFixture& ServiceFixture::shared()
{
    static ServiceFixture s_fixture;
    return s_fixture;
}

ServiceFixture::ServiceFixture() = default;

std::string ServiceFixture::url(const std::string& path) const
{
    return m_server.url(path);
}

// The JSON is ignored for GET, and a method other than "GET" is sent as POST. Setters drop the
// reply, so a refused script shows up later, in what the test reads.
std::string ServiceFixture::control(const std::string& method, const std::string& path, const std::string& json)
{
    return method == "GET" ? httpGet(url(path)) : httpPost(url(path), json);
}

void ServiceFixture::reset()
{
    control("POST", "/_fixture/reset", "{}");
}

void ServiceFixture::addConsumer(const std::string& key, const std::string& secret)
{
    control("POST", "/_fixture/credentials", "{\"consumers\": {" + jsonString(key) + ": " + jsonString(secret) + "}}");
}

void ServiceFixture::addToken(const std::string& token, const std::string& secret)
{
    control("POST", "/_fixture/credentials", "{\"tokens\": {" + jsonString(token) + ": " + jsonString(secret) + "}}");
}

void ServiceFixture::formErrors(const std::string& method, const std::string& path, int status,
                                const std::vector<std::pair<std::string, std::string>>& errors)
{
    std::string list;
    // Each pair becomes its own two-element array, which keeps the order and lets a field appear
    // twice: ("name", "taken") and ("name", "short") give ["name", "taken"], ["name", "short"].
    for (const auto& [field, reason] : errors)
        list += (list.empty() ? "[" : ", [") + jsonString(field) + ", " + jsonString(reason) + "]";
    control("POST", "/_fixture/form_errors",
            "{\"method\": " + jsonString(method) + ", \"path\": " + jsonString(path) + ", \"status\": " +
                std::to_string(status) + ", \"errors\": [" + list + "]}");
}

void ServiceFixture::route(const Route& route)
{
    std::string headers;
    for (const auto& [name, value] : route.m_headers)
        headers += (headers.empty() ? "" : ", ") + jsonString(name) + ": " + jsonString(value);
    // An empty fault is sent as null, not as an empty string. Status and delay go as bare numbers,
    // the rest as strings.
    control("POST", "/_fixture/route",
            "{\"method\": " + jsonString(route.m_sMethod) + ", \"path\": " + jsonString(route.m_sPath) +
                ", \"status\": " + std::to_string(route.m_nStatus) + ", \"body\": " + jsonString(route.m_sBody) +
                ", \"headers\": {" + headers + "}, \"fault\": " +
                (route.m_sFault.empty() ? std::string("null") : jsonString(route.m_sFault)) +
                ", \"delay\": " + std::to_string(route.m_fDelay) + "}");
}

namespace {

// Members keep the order of the pairs, and each value is written as a string, numbers too: ("id",
// "7") gives {"id": "7"}. No pairs give {}.
std::string jsonObject(const ServiceFixture::Elements& elements)
{
    std::string json;
    for (const auto& [name, value] : elements)
        json += (json.empty() ? "" : ", ") + jsonString(name) + ": " + jsonString(value);
    return "{" + json + "}";
}

} // namespace

void ServiceFixture::social(const std::string& json)
{
    control("POST", "/_fixture/social", json);
}

void ServiceFixture::loginService(const std::string& json)
{
    control("POST", "/_fixture/login_service", json);
}

void ServiceFixture::down(bool isDown)
{
    control("POST", "/_fixture/down", isDown ? "{\"down\": true}" : "{\"down\": false}");
}

void ServiceFixture::bootstrap(const Bootstrap& bootstrap)
{
    std::string json = "{\"fields\": " + jsonObject(bootstrap.m_fields);
    // An absent user or game profile leaves its key out, while one that is present but has no
    // elements is sent as {}.
    if (bootstrap.m_user)
        json += ", \"user\": " + jsonObject(*bootstrap.m_user);
    if (bootstrap.m_gameProfilePageInfo)
        json += ", \"game_profile_page_info\": " + jsonObject(*bootstrap.m_gameProfilePageInfo);
    json += ", \"extra\": " + jsonString(bootstrap.m_sExtra) + "}";
    control("POST", "/_fixture/bootstrap", json);
}

void ServiceFixture::picture(const std::string& path, const std::string& contentType, const std::string& bytes)
{
    // The estimate only sizes the buffer. The encoder sets length to what it used and the string
    // is cut to that, so no padding zeros reach the JSON; a failed encoding sends an empty string.
    std::string encoded(EstimateBas64EncodedDataSize(bytes.size()), '\0');
    size_t length = encoded.size();
    if (!Base64EncodeData(bytes.data(), bytes.size(), encoded.data(), &length))
        length = 0;
    encoded.resize(length);
    control("POST", "/_fixture/picture",
            "{\"path\": " + jsonString(path) + ", \"content_type\": " + jsonString(contentType) +
                ", \"base64\": " + jsonString(encoded) + "}");
}

void ServiceFixture::deviceUsers(const std::string& udid, const std::vector<Elements>& users)
{
    std::string list;
    for (const Elements& user : users)
        list += (list.empty() ? "" : ", ") + jsonObject(user);
    control("POST", "/_fixture/device_users", "{\"udid\": " + jsonString(udid) + ", \"users\": [" + list + "]}");
}

void ServiceFixture::pagedList(int total, int perPage, const std::map<int, int>& failures)
{
    std::string fail;
    // JSON keys must be strings, so the page number is quoted and the count is not: {2, 1} becomes
    // "2": 1, page 2 failing once.
    for (const auto& [page, count] : failures)
        fail += (fail.empty() ? "" : ", ") + jsonString(std::to_string(page)) + ": " + std::to_string(count);
    control("POST", "/_fixture/paged_list",
            "{\"total\": " + std::to_string(total) + ", \"per_page\": " + std::to_string(perPage) + ", \"fail\": {" +
                fail + "}}");
}

void ServiceFixture::settingsState(const std::string& json)
{
    control("POST", "/_fixture/settings_state", json);
}

std::string ServiceFixture::received(size_t fromIndex)
{
    return control("GET", "/_fixture/received.txt?from=" + std::to_string(fromIndex), "");
}

std::string ServiceFixture::upload(const std::string& name)
{
    // The name becomes part of a query string, so it is escaped first.
    return control("GET", "/_fixture/upload?name=" + ZRAddURIPercentEscapes(name), "");
}

// Reads one request per line, its fields split by tabs in the order method, path, verdict, token,
// parameters.
std::vector<ServiceFixture::Request> ServiceFixture::requests()
{
    std::vector<Request> requests;
    std::istringstream lines(control("GET", "/_fixture/requests.txt", ""));
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        size_t start = 0;
        for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
            fields.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        // The last field has no tab after it, so the loop leaves it. It is added even when empty,
        // so a request without parameters still has five fields and is kept.
        fields.push_back(line.substr(start));
        // Skips blank and short lines, which keeps the indexes 0 to 4 below in range.
        if (fields.size() < 5)
            continue;
        Request request{fields[0], fields[1], fields[2], fields[3], {}};
        // The parser takes names as they are: escaped characters in a name ("user%5Bname%5D") are
        // decoded here, so a test compares them as the client wrote them ("user[name]").
        for (const ZRURLRequestParameter& parameter : ZRURLRequestParameter::parametersFromString(fields[4]))
            request.m_params.emplace_back(ZRReplacePercentEscapes(parameter.name()).value_or(parameter.name()),
                                          parameter.value().value_or(""));
        requests.push_back(std::move(request));
    }
    return requests;
}

} // namespace vrtest
