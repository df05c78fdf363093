// One recipient's copy of a challenge: the result reported (win, lose or tie) with its text,
// whether the recipient is done with it and has seen it, the attempts made, the challenge and
// the recipient.
#pragma once

#include "Challenge/VRChallenge.h"
#include "Services/Bases/VRResource.h"
#include "USer/VRUser.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class VRChallengeToUser final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    enum Result { kNoResult = 0, kWin = 1, kLose = 2, kTie = 3 };

    VRChallengeToUser() = default;

    std::string getResourceName() const override { return "challenges_user"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return "vudarovod_challenge_to_user_discovered"; }

    // "win", "lose", "tie" for 1, 2, 3; "" otherwise.
    static std::string resultWord(int result);
    std::string getResultAsString() const { return resultWord(m_nResult); }
    // "win", "lose" and "tie" set 1, 2 and 3; any other text (or none) keeps the result.
    void setResultFromString(std::string_view text);
    // "VRChallengeIconWon.png", "VRChallengeIconLost.png", "VRChallengeIconTied.png" for 1, 2, 3;
    // none otherwise.
    static std::optional<std::string> getChallengeResultIconName(int result);

    // The result text with its first "%@" replaced by "You" (no recipient, or the recipient is the
    // local user) or by the recipient's name; the text is never used as a format, so every other
    // "%" sequence is shown as it stands. Without "%@" the text as it is; none without a text.
    std::optional<std::string> formattedResultDescription() const;

    void setIsCompleted(bool completed) { m_bIsCompleted = completed; }
    void setResult(int result) { m_nResult = result; }
    void setHasDecrementedChallengeCount(bool decremented) { m_bHasDecrementedChallengeCount = decremented; }

    std::optional<std::string> m_sResultDescription;  // "result_text", may hold one "%@" for the recipient
    int m_nResult = kNoResult;                        // "result", a Result
    bool m_bIsCompleted = false;                      // "completed_at": a date reads as completed, an empty element not
    bool m_bHasBeenViewed = false;                    // "viewed"
    uint32_t m_nAttempts = 0;                         // "attempts"
    platform::Ref<VRChallenge> m_pChallenge;          // "challenge"
    platform::Ref<VRUser> m_pRecipient;               // "user"
    bool m_bHasDecrementedChallengeCount = false;     // already taken off the unviewed count (pages set it)
};
