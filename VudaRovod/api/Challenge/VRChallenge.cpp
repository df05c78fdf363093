// The challenge's reply table.
#include "Challenge/VRChallenge.h"

#include "Challenge/VRChallengeService.h"
#include "Services/Bases/VRResourceFields.h"

#include "Common/VRPointer.h"

#include "objects/ClassDefinition.h"

namespace {
namespace F = VRResourceFields;
} // namespace

// Binds a challenge's reply fields to its members in two steps: staticClass() registers the
// setters and getters by name, and getDataMap() assigns those names to the reply's fields. The
// names must be spelled alike in both. The definition and the sender are nested resources, read
// into objects of their own classes.
const platform::ClassInfo& VRChallenge::staticClass()
{
    return platform::defineClassOnce<VRChallenge, VRResource>("VRChallenge", [](platform::ClassInfo& cls) {
        F::text<&VRChallenge::m_sChallengeDescription>(cls, "setChallengeDescription:", "challengeDescription");
        F::text<&VRChallenge::m_sHiddenText>(cls, "setHiddenText:", "hiddenText");
        F::text<&VRChallenge::m_sUserMessage>(cls, "setUserMessage:", "userMessage");
        F::text<&VRChallenge::m_sChallengeDataUrl>(cls, "setDataUrl:", "challengeDataUrl");
        F::nested<&VRChallenge::m_pChallengeDefinition>(cls, "setChallengeDefinition:", "getChallengeDefinition");
        F::nested<&VRChallenge::m_pChallenger>(cls, "setChallenger:", "getChallenger");
    });
}

const VRResourceDataMap& VRChallenge::getDataMap() const
{
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        map.addField("description", "setChallengeDescription:", "challengeDescription");
        map.addField("hidden_text", "setHiddenText:", "hiddenText");
        map.addField("user_message", "setUserMessage:", "userMessage");
        // The field, setter and getter names all differ here; the value is the address of the
        // data, not the data itself.
        map.addField("user_data_url", "setDataUrl:", "challengeDataUrl");
        map.addNestedResourceField("challenge_definition", "setChallengeDefinition:", "getChallengeDefinition",
                                    VRChallengeDefinition::staticClass());
        map.addNestedResourceField("user", "setChallenger:", "getChallenger", VRUser::staticClass());
    });
}

const platform::ClassInfo* VRChallenge::getService() const
{
    return &VRChallengeService::staticClass();
}

bool VRChallenge::usesChallengeData() const
{
    // The test for a value comes first because the later ones dereference it. No address, "" and
    // "/empty.blob" give false; "/data/7.blob" gives true. Only that exact spelling counts as no
    // data.
    return m_sChallengeDataUrl && !m_sChallengeDataUrl->empty() && *m_sChallengeDataUrl != "/empty.blob";
}
