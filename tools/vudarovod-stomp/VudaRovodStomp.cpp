// vudarovod-stomp: connects to a STOMP server with TLS (verifying it against the system's
// authorities and --ca), logs in, subscribes and sends as asked, and prints each frame it
// receives on one line: the command, the headers as name=value sorted by name, then body= and the
// body with every byte below 0x20 written as \xNN (heart-beats print nothing). Exit status 0 only
// after a login the server accepted, and not when a frame too long to take cut the connection.
#include "Presence/VRStompClient.h"

#include "HelpOption.h"
#include "ValueOptions.h"
#include "runloop/RunLoop.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

const char* const kUsage =
    "usage: vudarovod-stomp --host H --port P [--ca FILE] --login L --passcode W [--subscribe DEST]...\n"
    "                       [--send DEST=TEXT]... [--ack] [--seconds N]\n";

const tools::Usage usage{"vudarovod-stomp", kUsage, 2};

std::string escaped(const std::string& bytes)
{
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x20) {
            char code[8];
            std::snprintf(code, sizeof(code), "\\x%02x", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

class Printer : public VRStompClientDelegate {
public:
    std::vector<std::string> subscriptions;
    std::vector<std::pair<std::string, std::string>> sends;  // destination, text
    bool acknowledges = false;
    bool receivedAny = false;
    bool loggedIn = false;                   // a CONNECTED frame arrived
    std::optional<std::string> refusal;      // an ERROR frame before it: why the login was refused
    bool closed = false;

    void stompClientReceivedFrame(VRStompClient*, const VRStompFrame& frame) override
    {
        receivedAny = true;
        VRStompHeaders headers = frame.headers;
        std::stable_sort(headers.begin(), headers.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::string line = escaped(frame.command);
        for (const auto& [name, value] : headers)
            line += " " + escaped(name) + "=" + escaped(value);
        line += " body=" + escaped(frame.body);
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }

    void stompClientDidConnect(VRStompClient* client) override
    {
        loggedIn = true;
        for (const std::string& destination : subscriptions)
            client->subscribeToDestination(destination, acknowledges ? 1 : 0);
        for (const auto& [destination, text] : sends)
            client->sendMessage(text, destination);
    }

    void stompClientMessageReceived(VRStompClient* client, const std::string&, const VRStompHeaders& headers) override
    {
        const std::string* id = VRStompFindHeader(headers, "message-id");
        if (acknowledges && id != nullptr)
            client->ack(*id);
    }

    void serverDidSendError(VRStompClient*, const std::string& message, const std::string& detail) override
    {
        if (loggedIn || refusal)
            return;
        // The body as parsed keeps the frame's NUL and a line feed.
        std::string reason = message;
        const std::string text = detail.substr(0, detail.find_last_not_of(std::string("\n\0", 2)) + 1);
        if (!text.empty())
            reason += (reason.empty() ? "" : ": ") + text;
        refusal = reason.empty() ? std::string("no reason given") : reason;
        platform::RunLoop::current().stop();  // nothing more comes of a refused login
    }

    void stompClientDidDisconnect(VRStompClient*) override
    {
        closed = true;
        platform::RunLoop::current().stop();
    }
};

} // namespace

int main(int argc, char** argv)
{
    std::optional<std::string> host, port, ca, login, passcode, seconds;
    Printer printer;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        std::string error;
        if (tools::readValueOption({{"--host", &host},
                                    {"--port", &port},
                                    {"--ca", &ca},
                                    {"--login", &login},
                                    {"--passcode", &passcode},
                                    {"--seconds", &seconds}},
                                   i, argc, argv, error)) {
            if (!error.empty())
                return usage(error);
            continue;
        }
        if (argument == "--subscribe" || argument == "--send") {
            if (i + 1 >= argc)
                return usage(argument + " needs a value");
            const std::string value = argv[++i];
            if (argument == "--subscribe") {
                printer.subscriptions.push_back(value);
            } else {
                const size_t equals = value.find('=');
                if (equals == std::string::npos)
                    return usage("--send needs DEST=TEXT, not " + value);
                printer.sends.emplace_back(value.substr(0, equals), value.substr(equals + 1));
            }
        } else if (argument == "--ack") {
            printer.acknowledges = true;
        } else if (tools::asksForHelp(argument)) {
            return tools::printHelp(kUsage);
        } else {
            return usage("unknown argument " + argument);
        }
    }
    if (!host || !port || !login || !passcode)
        return usage("--host, --port, --login and --passcode are needed");
    char* end = nullptr;
    const long portNumber = std::strtol(port->c_str(), &end, 10);
    if (*end != '\0' || portNumber <= 0 || portNumber > 65535)
        return usage("--port needs a number from 1 to 65535");
    double duration = 10;
    if (seconds) {
        duration = std::strtod(seconds->c_str(), &end);
        if (*end != '\0' || !(duration >= 0))
            return usage("--seconds needs a number of seconds");
    }

    VREventSocketTLSSettings tls = VRStompClient::defaultTLSSettings();
    if (ca)
        tls.authorityFiles.push_back(*ca);
    platform::RunLoop& loop = platform::RunLoop::current();
    auto client = platform::makeRef<VRStompClient>(*host, static_cast<uint16_t>(portNumber), *login, *passcode, &printer,
                                                   true, tls);
    if (!printer.closed)
        loop.runFor(static_cast<int64_t>(duration * 1e6));
    if (printer.closed && !printer.receivedAny) {
        const VREventSocketResult& error = client->lastSocketError();
        std::printf("failed: %s\n", error ? error->text().c_str() : "the connection closed");
        return 1;
    }
    if (!printer.receivedAny && !client->socket()->isSecure()) {
        // TLS could not even start (an authority file that cannot be read, say) or its handshake
        // never ended: the connection stood open but unsecured and nothing was sent on it.
        std::printf("failed: the connection was never secured\n");
        client->setDelegate(nullptr);
        return 1;
    }
    if (!printer.loggedIn) {
        // Nothing after a refused or unanswered login was done: subscriptions and sends wait for it.
        if (printer.refusal)
            std::printf("failed: the server refused the login: %s\n", escaped(*printer.refusal).c_str());
        else if (printer.closed)
            std::printf("failed: the connection closed before the login was answered\n");
        else
            std::printf("failed: the login was not answered\n");
        client->setDelegate(nullptr);
        return 1;
    }
    const VREventSocketResult& cut = client->lastSocketError();
    if (printer.closed && cut && cut->is(VREventSocketErrorDomain, VREventSocketReadMaxedOutError)) {
        // The client itself cut the connection: a frame went on past the longest one it takes,
        // and whatever came after it was lost.
        std::printf("failed: the server sent a frame longer than %zu bytes\n", VRStompFrame::kMaxFrameLength);
        client->setDelegate(nullptr);
        return 1;
    }
    client->setDelegate(nullptr);
    return 0;
}
