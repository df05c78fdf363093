// Arbitrary bytes as stored user data: a keyed archive (whole, and as a body behind a correct
// header so that every input reaches the value reader), a user-default block, and the local
// user's, game profile's and counts' stored values read through the facade's accessors. Nothing
// may crash, and what is read must write back to what reads the same again.
#include "ClientApplication/VRGameProfilePageInfo.h"
#include "USer/VRUser.h"
#include "VudaRovod.h"

#include "coding/KeyedArchive.h"
#include "defaults/UserDefaults.h"
#include "kvstore/MemoryKeyValueStore.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

platform::Ref<platform::Object> readArchive(std::string_view block)
{
    return platform::KeyedUnarchiver::unarchiveObjectWithData(
        block, {&VRUser::staticClass(), &VRGameProfilePageInfo::staticClass()});
}

void checkArchive(std::string_view body)
{
    readArchive(body);
    const std::string block = platform::keyed::headerFor(body) + std::string(body);
    const platform::Ref<platform::Object> root = readArchive(block);
    if (!root)
        return;
    const std::string again = platform::KeyedArchiver::archivedDataWithRootObject(root.get());
    const platform::Ref<platform::Object> reread = readArchive(again);
    if (!reread || platform::KeyedArchiver::archivedDataWithRootObject(reread.get()) != again)
        std::abort();
}

void checkDefaultBlock(const std::string& block)
{
    const std::optional<platform::UserDefaults::Value> value = platform::UserDefaults::decode(block);
    if (!value)
        return;
    const std::string encoded = platform::UserDefaults::encode(*value);
    const std::optional<platform::UserDefaults::Value> again = platform::UserDefaults::decode(encoded);
    if (!again || platform::UserDefaults::encode(*again) != encoded)
        std::abort();
}

void readThroughTheFacade(const std::string& block)
{
    platform::MemoryKeyValueStore store;
    platform::UserDefaults defaults(store);
    platform::UserDefaults* previous = platform::UserDefaults::install(&defaults);
    VudaRovod::attachInstanceUserState();
    VudaRovod::intiailizeUserOptions();
    const char* keys[] = {VudaRovod::kUserOptionLocalUser, VudaRovod::kUserOptionLocalGameInfo,
                          VudaRovod::kUserOptionUnreadIMCount, VudaRovod::kUserOptionDistanceUnit,
                          VudaRovod::kUserOptionApproval, VudaRovod::kUserOptionLastLoggedInUserHasChatEnabled};
    for (const char* key : keys) {
        const std::string stored = platform::UserDefaults::kKeyPrefix + std::string(key);
        store.put(stored, reinterpret_cast<const uint8_t*>(block.data()), block.size());
    }
    if (!VudaRovod::localUser() || !VudaRovod::localGameProfileInfo())
        std::abort();  // a damaged archive reads as the default, never as nothing
    (void)VudaRovod::lastLoggedInUserId();
    (void)VudaRovod::appHasLeaderboards();
    (void)VudaRovod::unreadInboxTotal();
    if (VudaRovod::userDistanceUnit() < 0 || VudaRovod::userDistanceUnit() > 2)
        std::abort();
    (void)VudaRovod::hasUserApprovedVarod();
    (void)VudaRovod::loggedInUserHasChatEnabled();
    VudaRovod::detachInstanceUserState();
    platform::UserDefaults::install(previous);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    checkArchive(bytes);
    checkDefaultBlock(bytes);
    readThroughTheFacade(bytes);
    // The bytes as an archive stored in the user defaults, as the options keep them.
    readThroughTheFacade("x" + platform::keyed::headerFor(bytes) + bytes);
    return 0;
}
