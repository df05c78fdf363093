// The catalogue resources' reply tables.
#include "GameDiscovery/VRGameDiscovery.h"

#include "GameDiscovery/VRGameDiscoveryService.h"
#include "Services/Bases/VRResourceFields.h"

#include "Common/VRPointer.h"

#include "objects/ClassDefinition.h"

#include <utility>
#include <vector>

namespace {
namespace F = VRResourceFields;

using Rows = std::vector<std::pair<const char*, const char*>>;  // element, setter

// Describes the catalogue resources for reading replies, through two tables per class that meet on
// setter names. The class definition binds a setter name to a member, and a row list pairs a reply
// element with a setter name; mapOf turns the row list into the map that getDataMap hands out.
// That map is built on the first getDataMap call and the same one is returned afterwards. The row
// lists are filled during static initialization, so getDataMap must not be called before that is
// done.
VRPointer<VRResourceDataMap> mapOf(const Rows& rows)
{
    VRPointer<VRResourceDataMap> map(new VRResourceDataMap);
    // A row has no room for a nested class, so this suits plain fields only; a nested element
    // needs addNestedResourceField, as in VRGamePlayer.
    for (const auto& [element, setter] : rows)
        map->addField(element, setter, "");
    return map;
}

// The "name" element, for instance, leads to "setName:" and from there to m_sName. The last step
// is in staticClass, so a row added here needs its setter there too.
const Rows kCategoryRows = {{"icon_url", "setIconUrl:"},
                            {"name", "setName:"},
                            {"subtext", "setSubtext:"},
                            {"secondary_text", "setSecondaryText:"},
                            {"target_discovery_action_name", "setTargetDiscoveryActionName:"},
                            {"target_discovery_page_title", "setTargetDiscoveryPageTitle:"}};
// Rows carry no types: "seconds_to_display" looks like its neighbours, and only the class
// definition makes it a number.
const Rows kHyperlinkRows = {{"seconds_to_display", "setSecondsToDisplay:"},
                             {"image_url", "setImageUrl:"},
                             {"target_application_ipurchase_id", "setTargetApplicationIPurchaseId:"},
                             {"target_discovery_page_title", "setTargetDiscoveryPageTitle:"},
                             {"target_discovery_action_name", "setTargetDiscoveryActionName:"},
                             {"app_banner_placement", "setAppBannerPlacement:"}};
const Rows kNewsRows = {{"icon_url", "setIconUrl:"}, {"title", "setTitle:"}, {"subtitle", "setSubtitle:"}};
// Setter names cannot be derived from the elements here: "description_brief" goes to
// "setBriefDescription:" and "client_application_id" to "setApplicationId:".
const Rows kDescriptionRows = {{"name", "setName:"},
                               {"icon_url", "setIconUrl:"},
                               {"price", "setPrice:"},
                               {"itunes_id", "setItunesId:"},
                               {"current_version", "setCurrentVersion:"},
                               {"description_brief", "setBriefDescription:"},
                               {"description_extended", "setExtendedDescription:"},
                               {"client_application_id", "setApplicationId:"}};

} // namespace

const platform::ClassInfo& VRGameDiscoveryCategory::staticClass()
{
    using Self = VRGameDiscoveryCategory;
    return platform::defineClassOnce<Self, VRResource>("VRGameDiscoveryCategory", [](platform::ClassInfo& cls) {
        F::text<&Self::m_sIconUrl>(cls, "setIconUrl:");
        F::text<&Self::m_sName>(cls, "setName:");
        F::text<&Self::m_sSubtext>(cls, "setSubtext:");
        F::text<&Self::m_sSecondaryText>(cls, "setSecondaryText:");
        F::text<&Self::m_sTargetDiscoveryActionName>(cls, "setTargetDiscoveryActionName:");
        F::text<&Self::m_sTargetDiscoveryPageTitle>(cls, "setTargetDiscoveryPageTitle:");
    });
}

// The map describes the type and holds nothing of a single object, so all categories share it
// through the const reference.
const VRResourceDataMap& VRGameDiscoveryCategory::getDataMap() const
{
    static const VRPointer<VRResourceDataMap> s_pMap = mapOf(kCategoryRows);
    return *s_pMap;
}

const platform::ClassInfo* VRGameDiscoveryCategory::getService() const
{
    return &VRGameDiscoveryService::staticClass();
}

const platform::ClassInfo& VRGameDiscoveryImageHyperlink::staticClass()
{
    using Self = VRGameDiscoveryImageHyperlink;
    return platform::defineClassOnce<Self, VRResource>("VRGameDiscoveryImageHyperlink", [](platform::ClassInfo& cls) {
        // The one number among texts. It starts at 0.0, so a missing element looks the same as a
        // zero that was sent, while a missing text can be told by its empty optional.
        F::real<&Self::m_fSecondsToDisplay>(cls, "setSecondsToDisplay:");
        F::text<&Self::m_sImageUrl>(cls, "setImageUrl:");
        // isIPurchaseLink tests this member and isCategoryLink tests m_sTargetDiscoveryActionName.
        // Neither looks at the other's, so both can be true at once and the caller's order of
        // tests decides.
        F::text<&Self::m_sTargetApplicationIPurchaseId>(cls, "setTargetApplicationIPurchaseId:");
        F::text<&Self::m_sTargetDiscoveryPageTitle>(cls, "setTargetDiscoveryPageTitle:");
        F::text<&Self::m_sTargetDiscoveryActionName>(cls, "setTargetDiscoveryActionName:");
        F::text<&Self::m_sAppBannerPlacement>(cls, "setAppBannerPlacement:");
    });
}

const VRResourceDataMap& VRGameDiscoveryImageHyperlink::getDataMap() const
{
    static const VRPointer<VRResourceDataMap> s_pMap = mapOf(kHyperlinkRows);
    return *s_pMap;
}

const platform::ClassInfo* VRGameDiscoveryImageHyperlink::getService() const
{
    return &VRGameDiscoveryService::staticClass();
}

const platform::ClassInfo& VRGameDiscoveryNewsItem::staticClass()
{
    using Self = VRGameDiscoveryNewsItem;
    return platform::defineClassOnce<Self, VRResource>("VRGameDiscoveryNewsItem", [](platform::ClassInfo& cls) {
        F::text<&Self::m_sIconUrl>(cls, "setIconUrl:");
        F::text<&Self::m_sTitle>(cls, "setTitle:");
        F::text<&Self::m_sSubtitle>(cls, "setSubtitle:");
    });
}

const VRResourceDataMap& VRGameDiscoveryNewsItem::getDataMap() const
{
    static const VRPointer<VRResourceDataMap> s_pMap = mapOf(kNewsRows);
    return *s_pMap;
}

const platform::ClassInfo* VRGameDiscoveryNewsItem::getService() const
{
    return &VRGameDiscoveryService::staticClass();
}

const platform::ClassInfo& VRApplicationDescription::staticClass()
{
    using Self = VRApplicationDescription;
    return platform::defineClassOnce<Self, VRResource>("VRApplicationDescription", [](platform::ClassInfo& cls) {
        F::text<&Self::m_sName>(cls, "setName:");
        // The last argument sets this text apart from the others in the class: an empty value
        // counts as none, so presence alone tells whether there is an address.
        F::text<&Self::m_sIconUrl>(cls, "setIconUrl:", nullptr, true);
        F::text<&Self::m_sPrice>(cls, "setPrice:");
        F::text<&Self::m_sItunesId>(cls, "setItunesId:");
        F::text<&Self::m_sCurrentVersion>(cls, "setCurrentVersion:");
        F::text<&Self::m_sBriefDescription>(cls, "setBriefDescription:");
        F::text<&Self::m_sExtendedDescription>(cls, "setExtendedDescription:");
        F::text<&Self::m_sApplicationId>(cls, "setApplicationId:");
    });
}

const VRResourceDataMap& VRApplicationDescription::getDataMap() const
{
    static const VRPointer<VRResourceDataMap> s_pMap = mapOf(kDescriptionRows);
    return *s_pMap;
}

// Descriptions belong to VRApplicationDescriptionService, which registers their resource name, and
// not to the catalogue service that the classes above return.
const platform::ClassInfo* VRApplicationDescription::getService() const
{
    return &VRApplicationDescriptionService::staticClass();
}
