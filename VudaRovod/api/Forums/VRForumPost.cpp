// The post's reply table.
#include "Forums/VRForumPost.h"

#include "Forums/VRForumService.h"
#include "Services/Bases/VRResourceFields.h"

#include "Common/VRPointer.h"

#include "objects/ClassDefinition.h"

namespace {
namespace F = VRResourceFields;
} // namespace

// Registers the post's setter and getter selectors and lists, in a data map, which reply field
// goes to which of them. The map names a selector such as setBody: for the field "body", and the
// binding registered under that name stores the value in the member. The two tables meet only
// through these strings, so a selector renamed in one has to be renamed in the other.
const platform::ClassInfo& VRForumPost::staticClass()
{
    return platform::defineClassOnce<VRForumPost, VRResource>("VRForumPost", [](platform::ClassInfo& cls) {
        F::text<&VRForumPost::m_sBody>(cls, "setBody:", "body");
        F::nested<&VRForumPost::m_pAuthor>(cls, "setAuthor:", "author");
        F::railsDate<&VRForumPost::m_date>(cls, "setDateFromString:", "dateToXml");
        F::text<&VRForumPost::m_sDiscussionId>(cls, "setDiscussionId:", "discussionId");
        F::boolean<&VRForumPost::m_bIsDiscussionConversation>(cls, "setIsDiscussionConversationFromString:");
    });
}

const VRResourceDataMap& VRForumPost::getDataMap() const
{
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        map.addField("body", "setBody:", "body");
        map.addNestedResourceField("user", "setAuthor:", "author", VRUser::staticClass());
        map.addField("created_at", "setDateFromString:", "dateToXml");
        map.addField("discussion_id", "setDiscussionId:", "discussionId");
        // The getter name is empty because staticClass registers a setter alone for this flag.
        map.addField("is_discussion_conversation", "setIsDiscussionConversationFromString:", "");
    });
}

const platform::ClassInfo* VRForumPost::getService() const
{
    return &VRForumService::staticClass();
}
