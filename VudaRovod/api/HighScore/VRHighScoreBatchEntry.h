// One entry of a batch of scores, and a blob waiting for the server to accept its score.
#pragma once

#include "Common/VRPointer.h"
#include "Common/VRSmartObject.h"
#include "Kernel/IO/VRData.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class VRISerializer;

class VRHighScoreBatchEntry : public VRSmartObject {
    VR_DECLARE_RTTI
public:
    VRHighScoreBatchEntry() = default;
    // An entry read back by the same routine that writes it.
    explicit VRHighScoreBatchEntry(VRISerializer* serializer) { serialize(serializer); }

    // "leaderboard_id", "score", "display_text" and "custom_data" (when present), "has_blob"
    // (1 with a blob of any size, else 0), in this order.
    void serialize(VRISerializer* serializer);

    std::string leaderboardId;
    std::optional<std::string> displayText;
    std::optional<std::string> customData;
    std::optional<VRData> blob;
    int64_t score = 0;
};

using VRHighScoreBatch = std::vector<VRPointer<VRHighScoreBatchEntry>>;

struct VRPendingBlob {
    std::string leaderboardId;
    int64_t score = 0;
    VRData blob;
};
