// vudarovod-sign: builds one request with the client's signing and prints it as it would go on
// the wire (method and URL, headers, an empty line, the body), or sends it and prints the reply
// (within --seconds in all, 60 by default, however the server answers).
#include "zroauthconnection/ZROAuthAPIRequestLoader.h"
#include "zroauthconnection/ZROAuthCredentialConcreteStore.h"
#include "zroauthconnection/ZROAuthURLRequest.h"

#include "Kernel/Settings/VRSettings.h"
#include "files/WholeFile.h"
#include "HelpOption.h"
#include "RequestLine.h"
#include "ValueOptions.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

const char* const kUsage =
    "usage: vudarovod-sign [--method M] --consumer-key K --consumer-secret S [--token T --token-secret TS]\n"
    "                      [--timestamp N] [--nonce X] [--blob NAME=FILE:TYPE]... [--send [--seconds N]]\n"
    "                      URL [NAME=VALUE]...\n";
// The longest a sent request may take in all, in seconds, by default (the request's time-out) and
// at most.
constexpr long kDefaultSeconds = 60;
constexpr long kLongestSeconds = 3600;

const tools::Usage usage{"vudarovod-sign", kUsage, 2};

// Largest file a --blob parameter carries, in bytes: a request body, never a disk's worth. The
// file must be a regular one: a pipe would hold the tool until a writer came.
constexpr size_t kMaxBlobFileSize = 16u << 20;

} // namespace

int main(int argc, char** argv)
{
    std::optional<std::string> methodOption, consumerKey, consumerSecret, token, tokenSecret, timestamp, nonce, url, seconds;
    std::vector<ZRURLRequestParameter> parameters;
    bool send = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        std::string error;
        if (tools::readValueOption({{"--method", &methodOption},
                                    {"--consumer-key", &consumerKey},
                                    {"--consumer-secret", &consumerSecret},
                                    {"--token", &token},
                                    {"--token-secret", &tokenSecret},
                                    {"--timestamp", &timestamp},
                                    {"--nonce", &nonce},
                                    {"--seconds", &seconds}},
                                   i, argc, argv, error)) {
            if (!error.empty())
                return usage(error);
            continue;
        }
        std::optional<std::string> text;
        if (argument == "--blob") {
            if (i + 1 >= argc)
                return usage("--blob needs NAME=FILE:TYPE");
            text = argv[++i];
            const size_t equals = text->find('=');
            const size_t colon = text->rfind(':');
            if (equals == std::string::npos || colon == std::string::npos || colon < equals)
                return usage("--blob needs NAME=FILE:TYPE, not " + *text);
            std::string bytes;
            if (!platform::WholeFile::readRegular(text->substr(equals + 1, colon - equals - 1), bytes, &error, kMaxBlobFileSize)) {
                std::fprintf(stderr, "vudarovod-sign: %s\n", error.c_str());
                return 2;
            }
            parameters.push_back(ZRURLRequestParameter::withBlob(text->substr(0, equals), std::move(bytes), text->substr(colon + 1)));
        } else if (argument == "--send") {
            send = true;
        } else if (tools::asksForHelp(argument)) {
            return tools::printHelp(kUsage);
        } else if (argument.rfind("--", 0) == 0) {
            return usage("unknown option " + argument);
        } else if (!url) {
            url = argument;
        } else {
            const size_t equals = argument.find('=');
            if (equals == std::string::npos)
                return usage("a parameter is NAME=VALUE, not " + argument);
            parameters.emplace_back(argument.substr(0, equals), argument.substr(equals + 1));
        }
    }
    if (!consumerKey || !consumerSecret)
        return usage("--consumer-key and --consumer-secret are needed");
    if (token.has_value() != tokenSecret.has_value())
        return usage("--token and --token-secret go together");
    if (!url)
        return usage("no URL");
    if (const std::optional<std::string> refusal = tools::refusedPath(tools::pathOfUrl(*url)))
        return usage(*refusal);
    const std::string method = tools::upperCaseMethod(methodOption.value_or("GET"));
    long deadlineSeconds = kDefaultSeconds;
    if (seconds) {
        if (!send)
            return usage("--seconds goes with --send");
        const std::optional<long> parsed = tools::wholeNumber(*seconds, 1, kLongestSeconds);
        if (!parsed)
            return usage("--seconds needs a whole number of seconds from 1 to 3600");
        deadlineSeconds = *parsed;
    }

    VRSettings::Initialize();
    auto credentials = std::make_shared<ZROAuthCredentialConcreteStore>(ZROAuthCredentialConcreteStore::Credentials{
        {kZROAuthCredentialConsumerKey, *consumerKey}, {kZROAuthCredentialConsumerSecret, *consumerSecret}});
    credentials->setSignatureMethod(std::string("HMAC-SHA1"));
    credentials->setAccessToken(token);
    credentials->setAccessTokenSecret(tokenSecret);
    credentials->setFixedTimestamp(timestamp);
    credentials->setFixedNonce(nonce);
    ZROAuthURLRequest request(*url, parameters);
    request.setHTTPMethod(method);
    // A server that trickles its reply never lets the idle time-out fire: the whole exchange has
    // a deadline too.
    request.setDeadlineInterval(static_cast<int64_t>(deadlineSeconds) * 1'000'000);
    auto loader = platform::makeRef<ZROAuthAPIRequestLoader>(std::move(request));
    loader->setCredentials(credentials);
    int status = 0;
    if (!send) {
        const platform::UrlRequest signedRequest = loader->getConfiguredRequest();
        std::string text = signedRequest.m_sMethod + " " + signedRequest.m_sUrl + "\n";
        for (const auto& [name, value] : signedRequest.m_headers)
            text += name + ": " + value + "\n";
        text += "\n" + signedRequest.m_sBody;
        std::fwrite(text.data(), 1, text.size(), stdout);
    } else {
        // Through a request loader, as the client sends.
        loader->loadSynchronously(true);
        const int code = loader->oauthResponse().statusCode();
        if (loader->error()) {
            std::printf("failed error %d\n", loader->error()->m_nCode);
            std::fprintf(stderr, "vudarovod-sign: %s\n", loader->error()->m_sDescription.c_str());
            status = 1;
        } else if (code < 200 || code > 299) {
            std::printf("failed status %d\n", code);
            status = 1;
        } else {
            std::printf("status %d\n", code);
            std::fwrite(loader->data().data(), 1, loader->data().size(), stdout);
        }
    }
    loader = nullptr;
    VRSettings::Shutdown();
    return status;
}
