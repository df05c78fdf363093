// Starting, scripting and reading back the stand-in service.
#include "ServiceFixture.h"

#include "url/CurlUrlLoader.h"
#include "zroauthconnection/ZRURLRequestParameter.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

extern char** environ;

namespace vrtest {

std::string jsonString(const std::string& text)
{
    std::string out = "\"";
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

ServiceFixture::ServiceFixture()
{
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0)
        return;
    const std::string script = std::string(RAVELMOOR_SOURCE_DIR) + "/tests/VudaRovod/support/vudarovod_fixture.py";
    const char* argv[] = {"/usr/bin/python3", script.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    if (spawned != 0) {
        close(toChild[1]);
        close(fromChild[0]);
        return;
    }
    m_nPid = pid;
    m_nStdin = toChild[1];
    std::string line;
    char c = 0;
    while (read(fromChild[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(fromChild[0]);
    if (line.rfind("port ", 0) == 0)
        m_nPort = std::atoi(line.c_str() + 5);
}

ServiceFixture::~ServiceFixture()
{
    if (m_nStdin >= 0)
        close(m_nStdin);
    if (m_nPid > 0) {
        int status = 0;
        for (int i = 0; i < 100 && waitpid(m_nPid, &status, WNOHANG) == 0; ++i)
            usleep(20'000);
        if (waitpid(m_nPid, &status, WNOHANG) == 0) {
            kill(m_nPid, SIGTERM);
            waitpid(m_nPid, &status, 0);
        }
    }
}

std::string ServiceFixture::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_nPort) + path;
}

std::string ServiceFixture::control(const std::string& method, const std::string& path, const std::string& json)
{
    platform::UrlRequest request;
    request.m_sMethod = method;
    request.m_sUrl = url(path);
    request.m_sBody = json;
    request.m_nTimeoutMicros = 10'000'000;
    platform::RunLoop loop;
    platform::CurlUrlLoader loader(loop);
    const platform::UrlResult result = loader.sendSynchronous(request);
    return result.m_sBody;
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

void ServiceFixture::route(const Route& route)
{
    std::string headers;
    for (const auto& [name, value] : route.m_headers)
        headers += (headers.empty() ? "" : ", ") + jsonString(name) + ": " + jsonString(value);
    control("POST", "/_fixture/route",
            "{\"method\": " + jsonString(route.m_sMethod) + ", \"path\": " + jsonString(route.m_sPath) +
                ", \"status\": " + std::to_string(route.m_nStatus) + ", \"body\": " + jsonString(route.m_sBody) +
                ", \"headers\": {" + headers + "}, \"fault\": " +
                (route.m_sFault.empty() ? std::string("null") : jsonString(route.m_sFault)) +
                ", \"delay\": " + std::to_string(route.m_fDelay) + "}");
}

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
        fields.push_back(line.substr(start));
        if (fields.size() < 5)
            continue;
        Request request{fields[0], fields[1], fields[2], fields[3], {}};
        for (const ZRURLRequestParameter& parameter : ZRURLRequestParameter::parametersFromString(fields[4]))
            request.m_params.emplace_back(parameter.name(), parameter.value().value_or(""));
        requests.push_back(std::move(request));
    }
    return requests;
}

} // namespace vrtest
