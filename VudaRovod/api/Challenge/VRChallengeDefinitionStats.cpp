// The challenge statistics' reply table; the compared user's counts mark a comparison.
#include "Challenge/VRChallengeDefinitionStats.h"

#include "Challenge/VRChallengeDefinitionService.h"
#include "Services/Bases/VRResourceFields.h"

#include "Common/VRPointer.h"
#include "Kernel/Xml/VRXmlText.h"

#include "objects/ClassDefinition.h"

namespace {
namespace F = VRResourceFields;

// The count and the comparison flag: a count with a text makes the record a comparison.
template <uint64_t VRChallengeDefinitionStats::*Field>
void comparedCount(platform::ClassInfo& cls, const char* setter)
{
    // Field is fixed at compile time, so each setter gets an action of its own that writes one
    // count. An object of another class is left untouched, and the action hands back an empty
    // reference either way.
    cls.addAction(platform::Selector::named(setter), [](platform::Object& self, platform::Object* value, platform::Object*) {
        if (auto* stats = dynamic_cast<VRChallengeDefinitionStats*>(&self)) {
            // No text and an empty text are treated alike: the count becomes 0 and the flag keeps
            // its value. A text of "0" also stores 0 but raises the flag, so a compared user
            // without wins still makes a comparison.
            const std::string* text = F::textOf(value);
            if (text != nullptr && !text->empty()) {
                // Nothing here lowers the flag again, so one count with a text is enough and the
                // order of the two setters does not matter.
                stats->m_bComparison = true;
                stats->*Field = VRXmlText::unsignedLongLongValue(*text);
            } else {
                stats->*Field = 0;
            }
        }
        return platform::Ref<platform::Object>();
    });
}

} // namespace

const platform::ClassInfo& VRChallengeDefinitionStats::staticClass()
{
    // The selectors registered here must match those in getDataMap letter for letter, since the
    // map refers to the setters only by name.
    return platform::defineClassOnce<VRChallengeDefinitionStats, VRResource>("VRChallengeDefinitionStats", [](platform::ClassInfo& cls) {
        F::nested<&VRChallengeDefinitionStats::m_pChallengeDefinition>(cls, "setChallengeDefinition:");
        F::integer<&VRChallengeDefinitionStats::m_nLocalUsersWins>(cls, "setLocalUsersWins:");
        F::integer<&VRChallengeDefinitionStats::m_nLocalUsersLosses>(cls, "setLocalUsersLosses:");
        F::integer<&VRChallengeDefinitionStats::m_nLocalUsersTies>(cls, "setLocalUsersTies:");
        comparedCount<&VRChallengeDefinitionStats::m_nComparedUsersWins>(cls, "setComparedUsersWins:");
        comparedCount<&VRChallengeDefinitionStats::m_nComparedUsersLosses>(cls, "setComparedUsersLosses:");
    });
}

const VRResourceDataMap& VRChallengeDefinitionStats::getDataMap() const
{
    // The ties have a local field only, so no compared count exists for them.
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        map.addNestedResourceField("challenge_definition", "setChallengeDefinition:", "", VRChallengeDefinition::staticClass());
        map.addField("local_users_wins", "setLocalUsersWins:", "");
        map.addField("local_users_losses", "setLocalUsersLosses:", "");
        map.addField("local_users_ties", "setLocalUsersTies:", "");
        map.addField("compared_users_wins", "setComparedUsersWins:", "");
        map.addField("compared_users_losses", "setComparedUsersLosses:", "");
    });
}

const platform::ClassInfo* VRChallengeDefinitionStats::getService() const
{
    return &VRChallengeDefinitionService::staticClass();
}
