// The login client over arbitrary bytes: a REST reply through the XML reader and the reply
// parser, and a saved session record (raw stored blocks under the four record keys and a keychain
// secret) through resume, save and logout. Nothing may crash.
// Input: byte 0 picks the part (even: a reply; odd: a record); a record is split at 0xff bytes
// into the blocks of FBUserId, FBSessionKey, FBSessionExpires, FBSessionSecret and the keychain's secret.
#include "FBLink/FBRequest.h"
#include "FBLink/FBSession.h"
#include "FBLink/FBXMLHandler.h"

#include "clock/Clock.h"
#include "defaults/UserDefaults.h"
#include "keychain/MemoryKeychain.h"
#include "kvstore/MemoryKeyValueStore.h"
#include "runloop/RunLoop.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    if ((data[0] & 1) == 0) {
        FBXMLHandler handler;
        (void)handler.parse(input);
        (void)handler.rootObject();
        (void)FBRequest::parseXMLResponse(input, "api.example");
        return 0;
    }

    std::vector<std::string> pieces(1);
    for (char c : input) {
        if (static_cast<unsigned char>(c) == 0xff)
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    pieces.resize(5);
    platform::MemoryKeyValueStore store;
    const char* keys[] = {FBSession::kUserIdKey, FBSession::kSessionKeyKey, FBSession::kSessionExpiresKey,
                          FBSession::kSessionSecretKey};
    for (size_t i = 0; i < 4; ++i) {
        if (!pieces[i].empty()) {
            const std::string key = std::string(platform::UserDefaults::kKeyPrefix) + keys[i];
            store.put(key, reinterpret_cast<const uint8_t*>(pieces[i].data()), pieces[i].size());
        }
    }
    platform::UserDefaults defaults(store);
    platform::MemoryKeychain keychain;
    if (!pieces[4].empty())
        keychain.add({FBSession::kKeychainDomain, "", FBSession::kSessionSecretKey}, pieces[4], 0);
    platform::UserDefaults* previousDefaults = platform::UserDefaults::install(&defaults);
    platform::Keychain* previousKeychain = platform::Keychain::install(&keychain);
    {
        platform::FakeClock clock(0, 1'700'000'000'000'000);
        platform::RunLoop loop(clock);
        platform::Ref<FBSession> session = platform::makeRef<FBSession>("k", std::nullopt, "http://p/", loop);
        if (session->resume()) {
            session->save();
            (void)session->resume();
        }
        session->logout();
    }
    platform::Keychain::install(previousKeychain);
    platform::UserDefaults::install(previousDefaults);
    return 0;
}
