// The announcement's reply table (the thread's and its own) and its order.
#include "Announcement/VRAnnouncement.h"

#include "Announcement/VRAnnouncementService.h"
#include "Services/Bases/VRResourceFields.h"

#include "Common/VRPointer.h"

#include "objects/ClassDefinition.h"

namespace {
namespace F = VRResourceFields;
} // namespace

// Extends the forum thread with what an announcement adds: importance, an unread mark, a linked
// application and a body taken from a nested post. The class table and the data map both build on
// the thread's, and they meet through the selector names, which must agree.
const platform::ClassInfo& VRAnnouncement::staticClass()
{
    return platform::defineClassOnce<VRAnnouncement, VRForumThread>("VRAnnouncement", [](platform::ClassInfo& cls) {
        F::booleanWord<&VRAnnouncement::m_bIsImportant>(cls, "setImportantFromString:", "importantAsString");
        F::booleanWord<&VRAnnouncement::m_bIsUnread>(cls, "setUnreadFromString:", "unreadAsString");
        cls.action<&VRAnnouncement::setPost>("setPost:");
        F::text<&VRAnnouncement::m_sLinkedClientApplicationId>(cls, "setLinkedClientApplicationId:", "linkedClientApplicationId");
    });
}

const VRResourceDataMap& VRAnnouncement::getDataMap() const
{
    // Starts from the thread's fields and adds four. The static is initialised on the first call,
    // and later calls return the same map.
    static const VRPointer<VRResourceDataMap> s_pMap = [] {
        VRPointer<VRResourceDataMap> map(new VRResourceDataMap(VRForumThread::threadDataMap()));
        map->addField("important", "setImportantFromString:", "importantAsString");
        map->addField("unread", "setUnreadFromString:", "unreadAsString");
        map->addNestedResourceField("post", "setPost:", "", VRForumPost::staticClass());
        map->addField("linked_client_application_id", "setLinkedClientApplicationId:", "linkedClientApplicationId");
        return map;
    }();
    return *s_pMap;
}

const platform::ClassInfo* VRAnnouncement::getService() const
{
    return &VRAnnouncementService::staticClass();
}

int VRAnnouncement::compareByDate(const VRAnnouncement& other) const
{
    // A missing date counts as extremely old. Newer sorts first: 200 against 100 gives -1, a dated
    // item precedes an undated one, and two undated ones give 0.
    const double mine = m_date.value_or(-1e300);
    const double theirs = other.m_date.value_or(-1e300);
    if (theirs < mine)
        return -1;
    return theirs > mine ? 1 : 0;
}

void VRAnnouncement::setPost(VRForumPost* post)
{
    // Only the text is kept, not the post; a null post clears the body.
    m_sBody = post != nullptr ? post->body() : std::nullopt;
}
