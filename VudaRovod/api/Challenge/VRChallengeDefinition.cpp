// The challenge definition's reply table.
#include "Challenge/VRChallengeDefinition.h"

#include "Challenge/VRChallengeDefinitionService.h"
#include "Services/Bases/VRResourceFields.h"

#include "Common/VRPointer.h"

#include "objects/ClassDefinition.h"

namespace {
namespace F = VRResourceFields;
} // namespace

// Ties a challenge definition's reply fields to its members through named setters and getters,
// registered in staticClass() and referred to by getDataMap(). A name has to be changed in both
// places together.
const platform::ClassInfo& VRChallengeDefinition::staticClass()
{
    return platform::defineClassOnce<VRChallengeDefinition, VRResource>("VRChallengeDefinition", [](platform::ClassInfo& cls) {
        F::text<&VRChallengeDefinition::m_sTitle>(cls, "setTitle:", "title");
        F::text<&VRChallengeDefinition::m_sClientApplicationId>(cls, "setClientApplicationId:", "clientApplicationId");
        F::text<&VRChallengeDefinition::m_sIconUrl>(cls, "setIconUrl:", "iconUrl");
        // This uses the boolean helper, whose written form is 0 or 1, and not the booleanWord
        // helper that VRSubscription uses for "true" and "false".
        F::boolean<&VRChallengeDefinition::m_bMultiAttempt>(cls, "setMultiAttempt:", "getMultiAttemptAsString");
    });
}

const VRResourceDataMap& VRChallengeDefinition::getDataMap() const
{
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        // The reply's "name" fills the title, so the field and the member are named differently.
        map.addField("name", "setTitle:", "title");
        map.addField("client_application_id", "setClientApplicationId:", "clientApplicationId");
        map.addField("image_url", "setIconUrl:", "iconUrl");
        map.addField("multi_attempt", "setMultiAttempt:", "getMultiAttemptAsString");
    });
}

const platform::ClassInfo* VRChallengeDefinition::getService() const
{
    return &VRChallengeDefinitionService::staticClass();
}
