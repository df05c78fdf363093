// Replies of the achievement, high-score, leaderboard, user, game and offline services over
// arbitrary bytes: parsing with each service's known resources, and every derived value of what
// comes out, never crash.
#include "Achievement/VRAchievementService.h"
#include "ClientApplication/VRClientApplicationService.h"
#include "HighScore/VRHighScoreService.h"
#include "Leaderboard/VRLeaderboardService.h"
#include "Services/Offline/VROffline.h"
#include "Services/Offline/VROfflineService.h"
#include "USer/VRUserService.h"

#include "KnownResources.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

using vrtest::knownResourcesOf;

// The maps are built on the first call and kept for the whole run, since the fuzzer calls its
// entry point a great many times in one process.
const std::vector<VRPointer<VRResourceNameMap>>& maps()
{
    static const std::vector<VRPointer<VRResourceNameMap>> s_maps = [] {
        std::vector<VRPointer<VRResourceNameMap>> all = {knownResourcesOf<VRAchievementService>(), knownResourcesOf<VRHighScoreService>(),
                                                         knownResourcesOf<VRLeaderboardService>(), knownResourcesOf<VRUserService>(),
                                                         knownResourcesOf<VRClientApplicationService>()};
        VRPointer<VRResourceNameMap> offline(new VRResourceNameMap);
        // The offline service adds its resources to a map it is given, so this one is made here
        // and not through knownResourcesOf().
        VROfflineService::shareKnownResources(*offline);
        all.push_back(offline);
        return all;
    }();
    return s_maps;
}

// The results are thrown away; the point is only that working them out does not crash on odd field
// values. A null object is harmless, as every dynamic_cast then gives null.
void touch(platform::Object* object)
{
    if (auto* board = dynamic_cast<VRLeaderboard*>(object)) {
        (void)board->winner();
        (void)board->localScoreText();
        (void)board->comparedScoreText();
        (void)board->comparedToUser();
    } else if (auto* score = dynamic_cast<VRHighScore*>(object)) {
        (void)score->displayText();
        (void)score->toHighRankText();
        (void)score->hasBlob();
    } else if (auto* offline = dynamic_cast<VROffline*>(object)) {
        // An offline reply holds its items in lists of its own, so they are visited from here, or
        // their derived values would go untried.
        for (auto* list : {&offline->m_achievements, &offline->m_leaderboards, &offline->m_leaderboardAggregations}) {
            for (const platform::Ref<platform::Object>& item : *list)
                touch(item.get());
        }
    }
    // This stands apart from the chain above so that boards, scores and offline replies are
    // written out as XML too.
    if (auto* resource = dynamic_cast<VRResource*>(object))
        (void)resource->toResourceArrayXml();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The view only borrows the fuzzer's bytes and has no ending zero, so whatever reads it must
    // go by its length.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    vrtest::readWithEachMap(text, maps(), touch, [](VRPaginatedSeries&) {});
    return 0;
}
