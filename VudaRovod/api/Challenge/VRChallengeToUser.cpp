// The received challenge's reply table, result words and result text.
#include "Challenge/VRChallengeToUser.h"

#include "Challenge/VRChallengeService.h"
#include "Services/Bases/VRResourceFields.h"

#include "Common/VRPointer.h"

#include "objects/ClassDefinition.h"

namespace {
namespace F = VRResourceFields;
} // namespace

// Ties the elements of a challenge reply to the members of VRChallengeToUser by selector name.
// staticClass registers setters and getters under those names, and getDataMap lists the same names
// beside the reply elements, so a selector renamed in one table must be renamed in the other. The
// result is held as a number but travels as a word, and setResultFromString goes through the
// registered setter so that the words are matched in one place.
const platform::ClassInfo& VRChallengeToUser::staticClass()
{
    return platform::defineClassOnce<VRChallengeToUser, VRResource>("VRChallengeToUser", [](platform::ClassInfo& cls) {
        F::text<&VRChallengeToUser::m_sResultDescription>(cls, "setResultDescription:", "resultDescription");
        // Words are compared exactly, case included. An object already holding kWin that receives
        // "Tie" stays at kWin.
        F::addSetter<&VRChallengeToUser::m_nResult>(cls, "setResultFromString:", [](int& result, platform::Object* value) {
            if (const std::string* text = F::textOf(value)) {
                if (*text == "win")
                    result = kWin;
                else if (*text == "lose")
                    result = kLose;
                else if (*text == "tie")
                    result = kTie;
            }
        });
        F::addGetter<&VRChallengeToUser::m_nResult>(cls, "getResultAsString", [](int result) {
            return platform::Ref<platform::Object>(platform::String::make(resultWord(result)));
        });
        F::boolean<&VRChallengeToUser::m_bIsCompleted>(cls, "setIsCompletedFromString:", "getIsCompletedAsString");
        F::boolean<&VRChallengeToUser::m_bHasBeenViewed>(cls, "setHasBeenViewed:", "getHasBeenViewedAsString");
        F::integer<&VRChallengeToUser::m_nAttempts>(cls, "setNumAttempts:", "getNumAttemptsAsString");
        F::nested<&VRChallengeToUser::m_pChallenge>(cls, "setChallenge:", "getChallenge");
        F::nested<&VRChallengeToUser::m_pRecipient>(cls, "setRecipient:", "getRecipient");
    });
}

const VRResourceDataMap& VRChallengeToUser::getDataMap() const
{
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        map.addField("result_text", "setResultDescription:", "resultDescription");
        map.addField("result", "setResultFromString:", "getResultAsString");
        // Only the fact of completion survives, since the member is a bool; the date itself cannot
        // be read back.
        map.addField("completed_at", "setIsCompletedFromString:", "getIsCompletedAsString");
        map.addField("viewed", "setHasBeenViewed:", "getHasBeenViewedAsString");
        map.addField("attempts", "setNumAttempts:", "getNumAttemptsAsString");
        map.addNestedResourceField("challenge", "setChallenge:", "getChallenge", VRChallenge::staticClass());
        map.addNestedResourceField("user", "setRecipient:", "getRecipient", VRUser::staticClass());
    });
}

const platform::ClassInfo* VRChallengeToUser::getService() const
{
    return &VRChallengeService::staticClass();
}

std::string VRChallengeToUser::resultWord(int result)
{
    switch (result) {
    case kWin: return "win";
    case kLose: return "lose";
    case kTie: return "tie";
    default: return "";
    }
}

void VRChallengeToUser::setResultFromString(std::string_view text)
{
    // The local reference owns the boxed string while perform works with a bare pointer to it.
    const platform::Ref<platform::String> boxed = platform::String::make(std::string(text));
    perform("setResultFromString:", boxed.get());
}

std::optional<std::string> VRChallengeToUser::getChallengeResultIconName(int result)
{
    switch (result) {
    case kWin: return "VRChallengeIconWon.png";
    case kLose: return "VRChallengeIconLost.png";
    case kTie: return "VRChallengeIconTied.png";
    default: return std::nullopt;
    }
}

std::optional<std::string> VRChallengeToUser::formattedResultDescription() const
{
    if (!m_sResultDescription)
        return std::nullopt;
    const std::string& text = *m_sResultDescription;
    const size_t marker = text.find("%@");
    if (marker == std::string::npos)
        return text;
    std::string who = "You";
    // A recipient without a name gives an empty string, so "%@ won" becomes " won".
    if (m_pRecipient && !m_pRecipient->isLocalUser())
        who = m_pRecipient->name().value_or("");
    // For "Did %@ win?" the marker is 4: "Did " is kept, the name goes in, and the rest resumes at
    // 6 with " win?". A marker at the very end is fine too, because substr accepts a start equal
    // to the length.
    return text.substr(0, marker) + who + text.substr(marker + 2);
}
