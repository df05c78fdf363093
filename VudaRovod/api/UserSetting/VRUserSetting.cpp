// The settings resources' reply tables and the screens a settings entry opens.
#include "UserSetting/VRUserSetting.h"

#include "Services/Bases/VRResourceFields.h"
#include "Session/VRByName.h"
#include "UserSetting/VRUserSettingService.h"

#include "Common/VRLog.h"
#include "Common/VRPointer.h"

#include "objects/ClassDefinition.h"

namespace {
namespace F = VRResourceFields;

// The loader is reached only by this name, through VRByName, so this file needs no header of it or
// of the screens it makes.
constexpr const char* kLoader = "VRControllerLoader";
} // namespace

const platform::ClassInfo& VRUserSetting::staticClass()
{
    using Self = VRUserSetting;
    return platform::defineClassOnce<Self, VRResource>("VRUserSetting", [](platform::ClassInfo& cls) {
        // The setters are made from the member pointers, so no setter methods are written for
        // these fields. The selector names must match those in getDataMap, where each reply
        // element is tied to one of them.
        F::text<&Self::m_sName>(cls, "setName:");
        F::text<&Self::m_sValue>(cls, "setValue:");
        F::text<&Self::m_sValueType>(cls, "setValueType:");
        F::text<&Self::m_sKey>(cls, "setKey:");
    });
}

const VRResourceDataMap& VRUserSetting::getDataMap() const
{
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        map.addField("name", "setName:", "");
        map.addField("value", "setValue:", "");
        map.addField("value_type", "setValueType:", "");
        map.addField("key", "setKey:", "");
    });
}

const platform::ClassInfo* VRUserSetting::getService() const
{
    // The service's class is named directly and not looked up by name as VRUser does, so it is
    // there even if nothing used the service before.
    return &VRUserSettingService::staticClass();
}

const platform::ClassInfo& VRUserSettingPushController::staticClass()
{
    using Self = VRUserSettingPushController;
    return platform::defineClassOnce<Self, VRResource>("VRUserSettingPushController", [](platform::ClassInfo& cls) {
        // These three texts come from the reply and are only stored here; getController decides
        // later what may be done with them.
        F::text<&Self::m_sControllerName>(cls, "setControllerName:");
        F::text<&Self::m_sSettingTitle>(cls, "setSettingTitle:");
        F::text<&Self::m_sSelectorToCall>(cls, "setSelectorToCall:", nullptr, true);
    });
}

const VRResourceDataMap& VRUserSettingPushController::getDataMap() const
{
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        map.addField("controller_name", "setControllerName:", "");
        map.addField("setting_title", "setSettingTitle:", "");
        map.addField("selector_to_call", "setSelectorToCall:", "");
    });
}

const platform::ClassInfo* VRUserSettingPushController::getService() const
{
    return &VRUserSettingService::staticClass();
}

// Works in two steps: the loader makes the screen from the stored name, then the optional selector
// is called on it if the loader agrees. Null means that no screen was made. A selector that is
// refused is only logged, and the screen is still returned, so a caller can't tell from the result
// whether the action ran.
platform::Ref<platform::Object> VRUserSettingPushController::getController() const
{
    // An absent name becomes an empty text, which goes to the loader like any other name and still
    // prints in the log lines.
    const std::string name = m_sControllerName.value_or("");
    // Only the loader, which makes registered screens of plain names and nothing else, may turn
    // the server's name into a screen; without it nothing opens.
    if (!VRByName::respondsTo(kLoader, "load:")) {
        VRLog("VRUserSettingPushController: no controller loader to open '%s'", name.c_str());
        return nullptr;
    }
    platform::Ref<platform::Object> controller = VRByName::classAction(kLoader, "load:", platform::String::make(name).get());
    if (!controller) {
        VRLog("VRUserSettingPushController: no screen named '%s'", name.c_str());
        return nullptr;
    }
    // Without a selector the screen is complete as the loader made it.
    if (!m_sSelectorToCall)
        return controller;
    // The screen itself goes along with the selector, because the question is whether this action
    // may be asked of this screen, not whether it is allowed in general.
    const platform::Ref<platform::Object> allowed = VRByName::classAction(
        kLoader, "isExternalAction:ofController:", platform::String::make(*m_sSelectorToCall).get(), controller.get());
    // Null or an answer that is no Number leaves flag null and counts as a refusal, so only an
    // explicit yes lets the call through.
    const auto* flag = dynamic_cast<const platform::Number*>(allowed.get());
    // respondsTo alone would not do: a screen answers to many selectors, and the reply could then
    // name any of them. The loader's consent narrows the choice, and respondsTo then makes sure
    // the screen has the action before perform is called.
    if (flag != nullptr && flag->boolValue() && controller->respondsTo(platform::Selector::named(*m_sSelectorToCall)))
        controller->perform(*m_sSelectorToCall);
    else
        VRLog("VRUserSettingPushController: '%s' is not an action '%s' may be asked for; not called",
              m_sSelectorToCall->c_str(), name.c_str());
    return controller;
}

const platform::ClassInfo& VRNewsletterSubscription::staticClass()
{
    using Self = VRNewsletterSubscription;
    return platform::defineClassOnce<Self, VRResource>("VRNewsletterSubscription", [](platform::ClassInfo& cls) {
        // Both members hold whole users and not just ids; their fields are filled by VRUser's own
        // table.
        F::nested<&Self::m_pUser>(cls, "setUser:");
        F::nested<&Self::m_pDeveloper>(cls, "setDeveloper:");
    });
}

const VRResourceDataMap& VRNewsletterSubscription::getDataMap() const
{
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        // The class is given with each field, since the element's name does not always tell it:
        // "developer" is read as a VRUser too, although that resource calls itself "user".
        map.addNestedResourceField("user", "setUser:", "", VRUser::staticClass());
        map.addNestedResourceField("developer", "setDeveloper:", "", VRUser::staticClass());
    });
}

const platform::ClassInfo* VRNewsletterSubscription::getService() const
{
    // All three resources in this file share the one settings service.
    return &VRUserSettingService::staticClass();
}
