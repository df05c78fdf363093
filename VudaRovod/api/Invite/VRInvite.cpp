// The invite resources' reply tables; every row is written back under its field's name.
#include "Invite/VRInvite.h"

#include "Invite/VRInviteService.h"
#include "Services/Bases/VRResourceFields.h"

#include "Common/VRPointer.h"

#include "objects/ClassDefinition.h"

namespace {
namespace F = VRResourceFields;

// A text row: element, setter, getter and the field of T it fills.
template <class T>
struct TextRow {
    // The element name in the server's data, used by addTextRows alone.
    const char* m_sElement;
    // Setter and getter names serve twice: addTextActions registers the actions under them and
    // addTextRows enters them in the data map. Taking both from one row keeps the two in step.
    const char* m_sSetter;
    const char* m_sGetter;
    // A pointer to member, bound to an object only when an action runs. For the shared rows T is
    // VRInviteTexts, so one table serves both classes that inherit it.
    std::optional<std::string> T::*m_field;
};

// The texts both classes have, in their order.
const TextRow<VRInviteTexts> kSharedRows[] = {
    {"client_application_name", "setClientApplicationName:", "clientApplicationName", &VRInviteTexts::m_sClientApplicationName},
    {"client_application_id", "setClientApplicationID:", "clientApplicationID", &VRInviteTexts::m_sClientApplicationID},
    {"invite_identifier", "setInviteIdentifier:", "inviteIdentifier", &VRInviteTexts::m_sInviteIdentifier},
    {"sender_parameter", "setSenderParameter:", "senderParameter", &VRInviteTexts::m_sSenderParameter},
    {"receiver_parameter", "setReceiverParameter:", "receiverParameter", &VRInviteTexts::m_sReceiverParameter},
    {"invite_icon_url", "setInviteIconURL:", "inviteIconURL", &VRInviteTexts::m_sInviteIconURL},
    {"developer_message", "setDeveloperMessage:", "developerMessage", &VRInviteTexts::m_sDeveloperMessage},
    {"receiver_notification", "setReceiverNotification:", "receiverNotification", &VRInviteTexts::m_sReceiverNotification},
    {"sender_notification", "setSenderNotification:", "senderNotification", &VRInviteTexts::m_sSenderNotification},
};
// Kept apart from the shared rows because these pointers belong to VRInviteDefinition itself; the
// same holds for VRInvite's own table.
const TextRow<VRInviteDefinition> kDefinitionRows[] = {
    {"sender_incentive_text", "setSenderIncentiveText:", "senderIncentiveText", &VRInviteDefinition::m_sSenderIncentiveText},
    {"suggested_sender_message", "setSuggestedSenderMessage:", "suggestedSenderMessage",
     &VRInviteDefinition::m_sSuggestedSenderMessage},
};
const TextRow<VRInvite> kInviteRows[] = {
    {"user_message", "setUserMessage:", "userMessage", &VRInvite::m_sUserMessage},
    {"state", "setState:", "state", &VRInvite::m_sState},
};

// The rows' setters and getters as actions of the class.
template <class T, size_t N>
void addTextActions(platform::ClassInfo& cls, const TextRow<T> (&rows)[N])
{
    for (const TextRow<T>& row : rows) {
        // The actions outlive this loop, so the lambdas capture a copy of the member pointer
        // rather than a reference to the row.
        const auto field = row.m_field;
        cls.addAction(platform::Selector::named(row.m_sSetter), [field](platform::Object& self, platform::Object* value, platform::Object*) {
            // VRInviteTexts does not derive from platform::Object, so for the shared rows this
            // casts sideways, from one base of the invite object to another. Only dynamic_cast can
            // do that; static_cast would not compile.
            if (T* target = dynamic_cast<T*>(&self)) {
                // A value that yields no text clears the field to nullopt, which stays distinct
                // from an empty text.
                const std::string* text = F::textOf(value);
                target->*field = text != nullptr ? std::optional<std::string>(*text) : std::nullopt;
            }
            // A setter has no result, but every action must return a Ref, so an empty one is
            // given.
            return platform::Ref<platform::Object>();
        });
        cls.addAction(platform::Selector::named(row.m_sGetter), [field](platform::Object& self, platform::Object*, platform::Object*) {
            const T* target = dynamic_cast<const T*>(&self);
            // An object of the wrong class gives an empty Ref instead of an error.
            return target != nullptr ? F::boxedText(target->*field) : platform::Ref<platform::Object>();
        });
    }
}

// Describes the same rows to the data map by name only. The names lead nowhere unless
// addTextActions has registered them for the class, so a table must be passed to both helpers.
template <class T, size_t N>
void addTextRows(VRResourceDataMap& map, const TextRow<T> (&rows)[N])
{
    for (const TextRow<T>& row : rows)
        map.addField(row.m_sElement, row.m_sSetter, row.m_sGetter);
}

} // namespace

const platform::ClassInfo& VRInviteDefinition::staticClass()
{
    return platform::defineClassOnce<VRInviteDefinition, VRResource>(
        "VRInviteDefinition", [](platform::ClassInfo& cls) {
            // The same two tables appear in getDataMap; one added here must be added there as
            // well.
            addTextActions(cls, kSharedRows);
            addTextActions(cls, kDefinitionRows);
        });
}

const VRResourceDataMap& VRInviteDefinition::getDataMap() const
{
    // The lambda captures nothing, so the map depends on the class and not on the object asked.
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        addTextRows(map, kSharedRows);
        addTextRows(map, kDefinitionRows);
    });
}

const platform::ClassInfo* VRInviteDefinition::getService() const
{
    return &VRInviteService::staticClass();
}

const platform::ClassInfo& VRInvite::staticClass()
{
    using Self = VRInvite;
    return platform::defineClassOnce<Self, VRResource>("VRInvite", [](platform::ClassInfo& cls) {
        // The two users are objects, not texts, and so need their own registration; the names must
        // equal those in getDataMap below.
        F::nested<&Self::m_pSenderUser>(cls, "setSenderUser:", "senderUser");
        F::nested<&Self::m_pReceiverUser>(cls, "setReceiverUser:", "receiverUser");
        addTextActions(cls, kSharedRows);
        addTextActions(cls, kInviteRows);
    });
}

const VRResourceDataMap& VRInvite::getDataMap() const
{
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        // A nested field also names its class, so that the element's content is read as a VRUser.
        map.addNestedResourceField("sender", "setSenderUser:", "senderUser", VRUser::staticClass());
        map.addNestedResourceField("receiver", "setReceiverUser:", "receiverUser", VRUser::staticClass());
        addTextRows(map, kSharedRows);
        addTextRows(map, kInviteRows);
    });
}

const platform::ClassInfo* VRInvite::getService() const
{
    return &VRInviteService::staticClass();
}
