// The conversation's reply table and the online-status value.
#include "Conversation/VRConversation.h"

#include "Conversation/VRConversationService.h"
#include "Services/Bases/VRResourceFields.h"

#include "Common/VRPointer.h"

#include "objects/ClassDefinition.h"

namespace {
namespace F = VRResourceFields;
} // namespace

const platform::ClassInfo& VRConversation::staticClass()
{
    return platform::defineClassOnce<VRConversation, VRResource>("VRConversation", [](platform::ClassInfo& cls) {
        F::text<&VRConversation::m_sSubject>(cls, "setSubject:", "subject");
        F::railsDate<&VRConversation::m_lastMessageAt>(cls, "setLastMessageAtFromString:", "lastMessageAtAsString");
        F::integer<&VRConversation::m_nMessageCount>(cls, "setMessageCountFromString:", "messageCountAsString");
        // The user's setter is the hand-written method rather than a generated field setter,
        // because it has to filter out the local user.
        cls.action<&VRConversation::setUser>("setUser:");
        // The lambda turns the typed reference into one to the base object type, the form in which
        // this getter hands out its value.
        F::addGetter<&VRConversation::m_pOtherUser>(cls, "otherUser",
                                          [](const platform::Ref<VRUser>& user) { return platform::Ref<platform::Object>(user); });
    });
}

// The two user rows share one setter and one getter, so the order of the elements in a reply does
// not decide who is kept.
const VRResourceDataMap& VRConversation::getDataMap() const
{
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        map.addField("subject", "setSubject:", "subject");
        map.addField("updated_at", "setLastMessageAtFromString:", "lastMessageAtAsString");
        map.addField("posts_count", "setMessageCountFromString:", "messageCountAsString");
        map.addNestedResourceField("user", "setUser:", "otherUser", VRUser::staticClass());
        map.addNestedResourceField("other_user", "setUser:", "otherUser", VRUser::staticClass());
    });
}

const platform::ClassInfo* VRConversation::getService() const
{
    return &VRConversationService::staticClass();
}

// A null or local user leaves the member as it was instead of clearing it. If "user" is the local
// user and "other_user" is user "9", "9" is kept in either order. Were both elements other users,
// the later call would win.
void VRConversation::setUser(VRUser* user)
{
    if (user != nullptr && !user->isLocalUser())
        m_pOtherUser = platform::Ref<VRUser>(user);
}

// Defined without any setters or getters, in keeping with the empty table below.
const platform::ClassInfo& VROnlineStatus::staticClass()
{
    return platform::defineClassOnce<VROnlineStatus, VRResource>("VROnlineStatus");
}

// The method returns a reference, so the empty table is a static made on the first call and shared
// by all instances.
const VRResourceDataMap& VROnlineStatus::getDataMap() const
{
    // Never read from a reply: no rows.
    static const VRPointer<VRResourceDataMap> s_pNone(new VRResourceDataMap);
    return *s_pNone;
}
