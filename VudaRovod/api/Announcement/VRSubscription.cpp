// The subscription's reply table and its kind.
#include "Announcement/VRSubscription.h"

#include "Announcement/VRAnnouncementService.h"
#include "Services/Bases/VRResourceFields.h"

#include "Common/VRPointer.h"

#include "objects/ClassDefinition.h"

namespace {
namespace F = VRResourceFields;
} // namespace

// Describes to the resource system how a subscription is read from and written to a reply.
// staticClass() binds setter and getter names to the members, and getDataMap() ties the reply's
// field names to those same names. The two tables must agree, as a name changed in one alone would
// break the link between field and member.
const platform::ClassInfo& VRSubscription::staticClass()
{
    return platform::defineClassOnce<VRSubscription, VRResource>("VRSubscription", [](platform::ClassInfo& cls) {
        F::addSetter<&VRSubscription::m_nType>(cls, "setTypeFromString:", [](int& type, platform::Object* value) {
            if (const std::string* text = F::textOf(value)) {
                // The match is exact and case-sensitive: "forum" or a value without text leaves
                // the type as it was, kForumThread on a new object.
                if (*text == "Forum")
                    type = kForumThread;
                else if (*text == "Conversation")
                    type = kConversation;
            }
        });
        F::addGetter<&VRSubscription::m_nType>(cls, "typeFromString", [](int type) {
            // Every value other than kConversation is written as "Forum", including one outside
            // the enum that setType() let in, such as 7.
            return platform::Ref<platform::Object>(platform::String::make(type == kConversation ? "Conversation" : "Forum"));
        });
        F::text<&VRSubscription::m_sDiscussionId>(cls, "setDiscussionId:", "discussionId");
        F::text<&VRSubscription::m_sSummary>(cls, "setSummary:", "summary");
        F::text<&VRSubscription::m_sTitle>(cls, "setTitle:", "title");
        // Both dates are held as numbers but travel as text, hence the string-based setter and
        // getter names.
        F::railsDate<&VRSubscription::m_lastActivity>(cls, "setLastActivityFromString:", "lastActivityAsString");
        F::railsDate<&VRSubscription::m_lastViewed>(cls, "setLastViewedFromString:", "lastViewedAsString");
        F::integer<&VRSubscription::m_nUnreadCount>(cls, "setUnreadCountFromString:", "unreadCountAsString");
        F::booleanWord<&VRSubscription::m_bLocked>(cls, "setLockedFromString:", "lockedAsString");
        F::text<&VRSubscription::m_sTopicId>(cls, "setTopicId:", "topicId");
        F::nested<&VRSubscription::m_pOtherUser>(cls, "setOtherUser:", "otherUser");
        F::nested<&VRSubscription::m_pDiscussion>(cls, "setDiscussion:", "discussion");
        F::nested<&VRSubscription::m_pConversation>(cls, "setConversation:", "conversation");
    });
}

const VRResourceDataMap& VRSubscription::getDataMap() const
{
    // Each row gives the reply's field name, then the setter, then the getter, spelled as in
    // staticClass().
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        map.addField("discussion_type", "setTypeFromString:", "typeFromString");
        map.addField("discussion_id", "setDiscussionId:", "discussionId");
        map.addField("summary", "setSummary:", "summary");
        map.addField("title", "setTitle:", "title");
        map.addField("updated_at", "setLastActivityFromString:", "lastActivityAsString");
        map.addField("last_viewed_at", "setLastViewedFromString:", "lastViewedAsString");
        map.addField("unread_count", "setUnreadCountFromString:", "unreadCountAsString");
        map.addField("locked", "setLockedFromString:", "lockedAsString");
        map.addField("topic_id", "setTopicId:", "topicId");
        // Nested rows also name the class of the inner object, which must fit the type of the
        // member that its setter fills.
        map.addNestedResourceField("user", "setOtherUser:", "otherUser", VRUser::staticClass());
        map.addNestedResourceField("discussion", "setDiscussion:", "discussion", VRForumThread::staticClass());
        map.addNestedResourceField("conversation", "setConversation:", "conversation", VRConversation::staticClass());
    });
}

const platform::ClassInfo* VRSubscription::getService() const
{
    return &VRSubscriptionService::staticClass();
}

void VRSubscription::setTypeFromString(std::string_view text)
{
    // The text is boxed so that it takes the same registered setter as a reply's value, which
    // keeps the matching rules in one place. The local reference holds the string until perform()
    // returns.
    const platform::Ref<platform::String> boxed = platform::String::make(std::string(text));
    perform("setTypeFromString:", boxed.get());
}
