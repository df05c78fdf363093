// Requests to the local test servers (ScriptServer, run on 127.0.0.1), through our own URL loader.
#pragma once

#include "ScriptServer.h"

#include <string>

namespace vrtest {

using testsupport::ScriptServer;

// The body of a GET of the URL (10-second time-out), "" when it fails.
std::string httpGet(const std::string& url);
// A POST of the body; the reply's body.
std::string httpPost(const std::string& url, const std::string& body);

} // namespace vrtest
