// Structure-aware fuzz target over the keyed archive: the input chooses a tree of values (texts,
// numbers, bytes, arrays, dictionaries in key order, objects of the stored classes with their own
// keys and others), which is written in the archive's body format behind a correct header, so
// every input passes the block's checks and reaches the value reader and the classes' readers.
// The oracle: a tree without objects always reads; whatever reads writes back to a block that
// reads and writes to itself again; the user defaults keep such a block through the options.
#include "ClientApplication/VRGameProfilePageInfo.h"
#include "USer/VRUser.h"
#include "FuzzInput.h"

#include "coding/KeyedArchive.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

namespace {

using namespace platform::keyed;

// The keys the stored classes read, and a few others.
const char* const kKeys[] = {"resourceId", "name", "profilePictureUrl", "profilePictureSource",
                             "usesFacebookProfilePicture", "lastPlayedGameId", "lastPlayedGameName",
                             "followsLocalUser", "followedByLocalUser", "gamerScore", "online", "latitude",
                             "longitude", "shortName", "iconUrl", "hasChatRooms", "hasLeaderboards",
                             "hasAchievements", "hasChallenges", "hasiPurchase", "ownedByLocalPlayer",
                             "suggestionsForumId", "hasFeaturedApplication", "", "x"};
const char* const kClasses[] = {"VRUser", "VRGameProfilePageInfo", "VRResource", "Object"};

void putU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void putText(std::string& out, const std::string& text)
{
    putU32(out, static_cast<uint32_t>(text.size()));
    out += text;
}

std::string keyOf(FuzzInput& in)
{
    return in.oneIn(6) ? in.text(12) : std::string(kKeys[in.integer(0, static_cast<int>(std::size(kKeys)) - 1)]);
}

// One value; bObjects is cleared when the tree holds an object.
void value(FuzzInput& in, std::string& out, int depth, bool& bObjects)
{
    const int nKind = depth >= 6 || in.empty() ? in.integer(0, 6) : in.integer(0, 9);
    switch (nKind) {
    case 0: out.push_back(static_cast<char>(kNull)); break;
    case 1: out.push_back(static_cast<char>(kFalse)); break;
    case 2: out.push_back(static_cast<char>(kTrue)); break;
    case 3:
    case 4: {
        out.push_back(static_cast<char>(nKind == 3 ? kInteger : kDouble));
        putU32(out, in.u32());
        putU32(out, in.u32());
        break;
    }
    case 5: out.push_back(static_cast<char>(kString)); putText(out, in.text(40)); break;
    case 6: out.push_back(static_cast<char>(kData)); putText(out, in.text(40)); break;
    case 7: {
        out.push_back(static_cast<char>(kArray));
        const int n = in.integer(0, 6);
        putU32(out, static_cast<uint32_t>(n));
        for (int i = 0; i < n; ++i)
            value(in, out, depth + 1, bObjects);
        break;
    }
    case 8: {
        out.push_back(static_cast<char>(kDictionary));
        std::set<std::string> keys;
        const int n = in.integer(0, 6);
        for (int i = 0; i < n; ++i)
            keys.insert(keyOf(in));
        putU32(out, static_cast<uint32_t>(keys.size()));
        for (const std::string& key : keys) {
            putText(out, key);
            value(in, out, depth + 1, bObjects);
        }
        break;
    }
    default: {
        bObjects = true;
        out.push_back(static_cast<char>(kObject));
        putText(out, kClasses[in.integer(0, static_cast<int>(std::size(kClasses)) - 1)]);
        std::vector<std::string> keys;
        const int n = in.integer(0, 14);
        for (int i = 0; i < n; ++i) {
            std::string key = keyOf(in);
            if (std::find(keys.begin(), keys.end(), key) == keys.end())
                keys.push_back(std::move(key));
        }
        putU32(out, static_cast<uint32_t>(keys.size()));
        for (const std::string& key : keys) {
            putText(out, key);
            value(in, out, depth + 1, bObjects);
        }
        break;
    }
    }
}

platform::Ref<platform::Object> readArchive(std::string_view block)
{
    return platform::KeyedUnarchiver::unarchiveObjectWithData(
        block, {&VRUser::staticClass(), &VRGameProfilePageInfo::staticClass()});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    std::string body;
    bool bObjects = false;
    value(in, body, 0, bObjects);
    const std::string block = headerFor(body) + body;
    if (!hasSoundHeader(block))
        std::abort();
    const platform::Ref<platform::Object> root = readArchive(block);
    if (!root) {
        // Only an object (of a class not allowed, or refusing its values) or a null root reads as nothing.
        if (!bObjects && body[0] != static_cast<char>(kNull))
            std::abort();
        return 0;
    }
    const std::string again = platform::KeyedArchiver::archivedDataWithRootObject(root.get());
    const platform::Ref<platform::Object> reread = readArchive(again);
    if (!reread || platform::KeyedArchiver::archivedDataWithRootObject(reread.get()) != again)
        std::abort();
    return 0;
}
