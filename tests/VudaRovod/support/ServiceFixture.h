// The local stand-in for the service seen from a C++ test: one server per test program
// (vudarovod_fixture.py run with Debian's /usr/bin/python3 on 127.0.0.1), started on first use and
// stopped at exit; each test resets it and scripts its own routes, faults and credentials.
#pragma once

#include "HttpTestClient.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vrtest {

class ServiceFixture {
public:
    struct Route {
        std::string m_sMethod = "GET";
        std::string m_sPath;
        int m_nStatus = 200;
        std::string m_sBody;
        std::map<std::string, std::string> m_headers;
        std::string m_sFault;   // "", "slow", "truncate" or "drop"
        double m_fDelay = 0;    // seconds, for "slow"
    };
    struct Request {
        std::string m_sMethod;
        std::string m_sPath;
        std::string m_sVerdict;  // "ok", or why the signature was refused
        std::string m_sToken;    // "-" when none
        std::vector<std::pair<std::string, std::string>> m_params;
    };

    // What POST /bootstrap.xml answers (unless a route for it is scripted): the bootstrap's
    // elements in order, a nested user and game profile when given, then extra raw XML (a second
    // resource). The reply's access token becomes a known token.
    using Elements = std::vector<std::pair<std::string, std::string>>;
    struct Bootstrap {
        Elements m_fields;
        std::optional<Elements> m_user;
        std::optional<Elements> m_gameProfilePageInfo;
        std::string m_sExtra;
    };

    // The program's server; fails the calling test (and returns a stopped one) when it cannot start.
    static ServiceFixture& shared();
    bool isRunning() const { return m_server.isRunning(); }
    std::string url(const std::string& path) const;

    // Forgets routes, credentials, nonces and recorded requests.
    void reset();
    void addConsumer(const std::string& key, const std::string& secret);
    void addToken(const std::string& token, const std::string& secret);
    void route(const Route& route);
    void bootstrap(const Bootstrap& bootstrap);
    // The path answers an "errors" reply of (field, reason) pairs as the service writes it.
    void formErrors(const std::string& method, const std::string& path, int status,
                    const std::vector<std::pair<std::string, std::string>>& errors);
    std::vector<Request> requests();
    // What the requests from the index on carried, written down as received.txt has it (the
    // community request test's record: verbs, decoded paths, parameters and file parts in order).
    std::string received(size_t fromIndex);
    // The bytes of the last file part of that name the server received ("" when none).
    std::string upload(const std::string& name);
    // Serves the bytes at the path (under /pictures/, unsigned) with the content type.
    void picture(const std::string& path, const std::string& contentType, const std::string& bytes);
    // The players known on the device udid, each as element pairs ("id", "name"...).
    void deviceUsers(const std::string& udid, const std::vector<Elements>& users);
    // The world the achievement, score, leaderboard, user and game routes answer from (JSON, as
    // social_routes.py describes it).
    void social(const std::string& json);
    // While down, every request but the fixture's own gets 503.
    void down(bool isDown);
    // Scripts the outside login service (login_service_routes.py): a JSON object of users,
    // applications, uid and expiry.
    void loginService(const std::string& json);
    // The paged list (GET /paged_items.xml): its size, page size, and how many times each page
    // (by number) fails with 500 before it is served.
    void pagedList(int total, int perPage, const std::map<int, int>& failures = {});
    // The settings and profile picture account (settings_routes.py): a JSON object of
    // "refresh_lag" and "linked".
    void settingsState(const std::string& json);

private:
    ServiceFixture();
    std::string control(const std::string& method, const std::string& path, const std::string& json);

    ScriptServer m_server{"tests/VudaRovod/support/vudarovod_fixture.py"};
};

// A JSON string literal of the text.
std::string jsonString(const std::string& text);

} // namespace vrtest
