// The forum thread's reply table.
#include "Forums/VRForumThread.h"

#include "Forums/VRForumService.h"
#include "Services/Bases/VRResourceFields.h"

#include "Common/VRPointer.h"

#include "objects/ClassDefinition.h"

namespace {
namespace F = VRResourceFields;
} // namespace

// Binds a thread's members to selectors and maps the fields of a "discussion" reply onto them. The
// map names the selectors as strings, so both tables have to agree on each one. The map itself
// sits in a static method, and the virtual getDataMap only forwards to it, so the rows can also be
// had without a thread object.
const platform::ClassInfo& VRForumThread::staticClass()
{
    return platform::defineClassOnce<VRForumThread, VRResource>("VRForumThread", [](platform::ClassInfo& cls) {
        F::text<&VRForumThread::m_sTitle>(cls, "setTitle:", "title");
        F::nested<&VRForumThread::m_pLastPostAuthor>(cls, "setLastPostAuthor:", "lastPostAuthor");
        F::railsDate<&VRForumThread::m_date>(cls, "setDateFromString:", "dateAsString");
        // The three flags use booleanWord with a getter, unlike the post's flag, which uses
        // boolean and has none; their data map rows therefore name a getter as well.
        F::booleanWord<&VRForumThread::m_bIsLocked>(cls, "setLockedFromString:", "lockedAsString");
        F::integer<&VRForumThread::m_nPostCount>(cls, "setPostCountFromString:", "postCountAsString");
        F::booleanWord<&VRForumThread::m_bIsSticky>(cls, "setStickyFromString:", "stickyAsString");
        F::booleanWord<&VRForumThread::m_bIsSubscribed>(cls, "setSubscribedFromString:", "subscribedAsString");
    });
}

const VRResourceDataMap& VRForumThread::threadDataMap()
{
    // The lambda runs once, on the first call, and the static pointer keeps the map afterwards, so
    // the returned reference stays valid between calls and callers share one map.
    static const VRPointer<VRResourceDataMap> s_pMap = [] {
        VRPointer<VRResourceDataMap> map(new VRResourceDataMap);
        map->addField("subject", "setTitle:", "title");
        map->addNestedResourceField("user", "setLastPostAuthor:", "lastPostAuthor", VRUser::staticClass());
        map->addField("updated_at", "setDateFromString:", "dateAsString");
        map->addField("locked", "setLockedFromString:", "lockedAsString");
        map->addField("posts_count", "setPostCountFromString:", "postCountAsString");
        map->addField("sticky", "setStickyFromString:", "stickyAsString");
        map->addField("subscribed", "setSubscribedFromString:", "subscribedAsString");
        return map;
    }();
    return *s_pMap;
}

const VRResourceDataMap& VRForumThread::getDataMap() const
{
    return threadDataMap();
}

const platform::ClassInfo* VRForumThread::getService() const
{
    return &VRForumService::staticClass();
}
