// The invite resources' reply tables; every row is written back under its field's name.
#include "Invite/VRInvite.h"

#include "Invite/VRInviteService.h"
#include "Services/Bases/VRResourceFields.h"

#include "Common/VRPointer.h"

namespace {
namespace F = VRResourceFields;

// A text row: element, setter and getter.
struct TextRow {
    const char* m_sElement;
    const char* m_sSetter;
    const char* m_sGetter;
};

// The texts both classes have, in their order.
constexpr TextRow kSharedRows[] = {
    {"client_application_name", "setClientApplicationName:", "clientApplicationName"},
    {"client_application_id", "setClientApplicationID:", "clientApplicationID"},
    {"invite_identifier", "setInviteIdentifier:", "inviteIdentifier"},
    {"sender_parameter", "setSenderParameter:", "senderParameter"},
    {"receiver_parameter", "setReceiverParameter:", "receiverParameter"},
    {"invite_icon_url", "setInviteIconURL:", "inviteIconURL"},
    {"developer_message", "setDeveloperMessage:", "developerMessage"},
    {"receiver_notification", "setReceiverNotification:", "receiverNotification"},
    {"sender_notification", "setSenderNotification:", "senderNotification"},
};
constexpr TextRow kDefinitionRows[] = {
    {"sender_incentive_text", "setSenderIncentiveText:", "senderIncentiveText"},
    {"suggested_sender_message", "setSuggestedSenderMessage:", "suggestedSenderMessage"},
};
constexpr TextRow kInviteRows[] = {
    {"user_message", "setUserMessage:", "userMessage"},
    {"state", "setState:", "state"},
};

template <size_t N>
void addTextRows(VRResourceDataMap& map, const TextRow (&rows)[N])
{
    for (const TextRow& row : rows)
        map.addField(row.m_sElement, row.m_sSetter, row.m_sGetter);
}

} // namespace

const platform::ClassInfo& VRInviteDefinition::staticClass()
{
    using Self = VRInviteDefinition;
    static const platform::ClassInfo& s_class = []() -> const platform::ClassInfo& {
        platform::ClassInfo& cls = *platform::ClassInfo::define<Self>("VRInviteDefinition", VRResource::staticClass());
        F::text<&Self::m_sClientApplicationName>(cls, "setClientApplicationName:", "clientApplicationName");
        F::text<&Self::m_sClientApplicationID>(cls, "setClientApplicationID:", "clientApplicationID");
        F::text<&Self::m_sInviteIdentifier>(cls, "setInviteIdentifier:", "inviteIdentifier");
        F::text<&Self::m_sSenderParameter>(cls, "setSenderParameter:", "senderParameter");
        F::text<&Self::m_sReceiverParameter>(cls, "setReceiverParameter:", "receiverParameter");
        F::text<&Self::m_sInviteIconURL>(cls, "setInviteIconURL:", "inviteIconURL");
        F::text<&Self::m_sDeveloperMessage>(cls, "setDeveloperMessage:", "developerMessage");
        F::text<&Self::m_sReceiverNotification>(cls, "setReceiverNotification:", "receiverNotification");
        F::text<&Self::m_sSenderNotification>(cls, "setSenderNotification:", "senderNotification");
        F::text<&Self::m_sSenderIncentiveText>(cls, "setSenderIncentiveText:", "senderIncentiveText");
        F::text<&Self::m_sSuggestedSenderMessage>(cls, "setSuggestedSenderMessage:", "suggestedSenderMessage");
        return cls;
    }();
    return s_class;
}

const VRResourceDataMap& VRInviteDefinition::getDataMap() const
{
    static const VRPointer<VRResourceDataMap> s_pMap = [] {
        VRPointer<VRResourceDataMap> map(new VRResourceDataMap);
        addTextRows(*map, kSharedRows);
        addTextRows(*map, kDefinitionRows);
        return map;
    }();
    return *s_pMap;
}

const platform::ClassInfo* VRInviteDefinition::getService() const
{
    return &VRInviteService::staticClass();
}

const platform::ClassInfo& VRInvite::staticClass()
{
    using Self = VRInvite;
    static const platform::ClassInfo& s_class = []() -> const platform::ClassInfo& {
        platform::ClassInfo& cls = *platform::ClassInfo::define<Self>("VRInvite", VRResource::staticClass());
        F::nested<&Self::m_pSenderUser>(cls, "setSenderUser:", "senderUser");
        F::nested<&Self::m_pReceiverUser>(cls, "setReceiverUser:", "receiverUser");
        F::text<&Self::m_sClientApplicationName>(cls, "setClientApplicationName:", "clientApplicationName");
        F::text<&Self::m_sClientApplicationID>(cls, "setClientApplicationID:", "clientApplicationID");
        F::text<&Self::m_sInviteIdentifier>(cls, "setInviteIdentifier:", "inviteIdentifier");
        F::text<&Self::m_sSenderParameter>(cls, "setSenderParameter:", "senderParameter");
        F::text<&Self::m_sReceiverParameter>(cls, "setReceiverParameter:", "receiverParameter");
        F::text<&Self::m_sInviteIconURL>(cls, "setInviteIconURL:", "inviteIconURL");
        F::text<&Self::m_sDeveloperMessage>(cls, "setDeveloperMessage:", "developerMessage");
        F::text<&Self::m_sReceiverNotification>(cls, "setReceiverNotification:", "receiverNotification");
        F::text<&Self::m_sSenderNotification>(cls, "setSenderNotification:", "senderNotification");
        F::text<&Self::m_sUserMessage>(cls, "setUserMessage:", "userMessage");
        F::text<&Self::m_sState>(cls, "setState:", "state");
        return cls;
    }();
    return s_class;
}

const VRResourceDataMap& VRInvite::getDataMap() const
{
    static const VRPointer<VRResourceDataMap> s_pMap = [] {
        VRPointer<VRResourceDataMap> map(new VRResourceDataMap);
        map->addNestedResourceField("sender", "setSenderUser:", "senderUser", VRUser::staticClass());
        map->addNestedResourceField("receiver", "setReceiverUser:", "receiverUser", VRUser::staticClass());
        addTextRows(*map, kSharedRows);
        addTextRows(*map, kInviteRows);
        return map;
    }();
    return *s_pMap;
}

const platform::ClassInfo* VRInvite::getService() const
{
    return &VRInviteService::staticClass();
}
