// Forum topics: the reply table and the tree's levels.
#include "Forums/VRForumTopic.h"

#include "Forums/VRForumService.h"
#include "Services/Bases/VRResourceFields.h"
#include "VudaRovod.h"

#include "Common/VRPointer.h"

#include "objects/ClassDefinition.h"

#include <unordered_set>
#include <utility>

namespace {
namespace F = VRResourceFields;
} // namespace

// Maps a topic's reply fields to its members and keeps the tree of sub-topics with their depths. A
// reply's "children" arrive through the setChildren: action, which sifts the array and calls
// setChildren, and that renumbers everything below the topic. Both the renumbering and the
// destructor walk the tree with a list of pending topics instead of recursion. Two factory methods
// make topics that come from no reply.
const platform::ClassInfo& VRForumTopic::staticClass()
{
    return platform::defineClassOnce<VRForumTopic, VRResource>("VRForumTopic", [](platform::ClassInfo& cls) {
        F::text<&VRForumTopic::m_sTitle>(cls, "setTitle:", "title");
        F::text<&VRForumTopic::m_sParentId>(cls, "setParentId:", "parentId");
        F::integer<&VRForumTopic::m_nThreadCount>(cls, "setThreadCount:", "threadCountAsString");
        cls.addAction(platform::Selector::named("setChildren:"), [](platform::Object& self, platform::Object* value, platform::Object*) {
            std::vector<platform::Ref<VRForumTopic>> children;
            // A value that is null or no array leaves the list empty, so the topic ends up with no
            // sub-topics rather than keeping its old ones. Items of another class are skipped.
            if (const auto* items = dynamic_cast<const platform::Array*>(value)) {
                for (const platform::Ref<platform::Object>& item : *items) {
                    if (auto* topic = dynamic_cast<VRForumTopic*>(item.get()))
                        children.emplace_back(topic);
                }
            }
            if (auto* topic = dynamic_cast<VRForumTopic*>(&self))
                topic->setChildren(std::move(children));
            return platform::Ref<platform::Object>();
        });
        F::addGetter<&VRForumTopic::m_children>(cls, "children", [](const std::vector<platform::Ref<VRForumTopic>>& children) {
            // Each call builds a new array, so adding to the result doesn't change the topic's own
            // list.
            platform::Ref<platform::Array> items = platform::Array::make();
            for (const platform::Ref<VRForumTopic>& child : children)
                items->add(child);
            return platform::Ref<platform::Object>(items);
        });
    });
}

const VRResourceDataMap& VRForumTopic::getDataMap() const
{
    return VRResourceDataMap::defineOnce([](VRResourceDataMap& map) {
        map.addField("name", "setTitle:", "title");
        map.addField("parent_id", "setParentId:", "parentId");
        map.addField("discussions_count", "setThreadCount:", "threadCountAsString");
        map.addNestedResourceArrayField("children", "setChildren:", "children");
    });
}

const platform::ClassInfo* VRForumTopic::getService() const
{
    return &VRForumService::staticClass();
}

VRForumTopic::~VRForumTopic()
{
    // A sub-topic held by nothing else hands its own sub-topics over before it goes, so freeing
    // a deep tree is a loop rather than a chain of destructors.
    std::vector<platform::Ref<VRForumTopic>> pending = std::move(m_children);
    while (!pending.empty()) {
        // The reference is moved out before pop_back, so the topic stays alive while its children
        // are pushed onto the same vector, which may reallocate.
        platform::Ref<VRForumTopic> topic = std::move(pending.back());
        pending.pop_back();
        // A count of 1 means the local reference is the last one and the topic dies at the end of
        // this pass. A topic held elsewhere keeps its sub-topics untouched.
        if (topic && topic->retainCount() == 1) {
            for (platform::Ref<VRForumTopic>& child : topic->m_children)
                pending.push_back(std::move(child));
            // The moved-from entries are dropped so that the topic's own destructor finds nothing
            // to walk.
            topic->m_children.clear();
        }
    }
}

void VRForumTopic::setIndentLevel(int level)
{
    std::vector<std::pair<VRForumTopic*, int>> pending{{this, level}};
    std::unordered_set<const VRForumTopic*> seen;
    while (!pending.empty()) {
        // The pair is copied, not bound by reference, because pop_back destroys the entry on the
        // next line.
        const auto [topic, depth] = pending.back();
        pending.pop_back();
        // Without this check a topic that is its own descendant would keep the loop running
        // forever. A topic reachable by two routes keeps the depth of whichever entry is popped
        // first.
        if (!seen.insert(topic).second)
            continue;
        topic->m_nIndentLevel = depth;
        for (const platform::Ref<VRForumTopic>& child : topic->m_children)
            pending.emplace_back(child.get(), depth + 1);
    }
}

void VRForumTopic::setChildren(std::vector<platform::Ref<VRForumTopic>> children)
{
    m_children = std::move(children);
    // Sub-topics may have been numbered before they were attached. A child at 0 with its own child
    // at 1 becomes 1 and 2 under a topic at level 0.
    setIndentLevel(m_nIndentLevel);
}

platform::Ref<VRForumTopic> VRForumTopic::suggestionsTopic(const std::optional<std::string>& topicId)
{
    platform::Ref<VRForumTopic> topic = platform::makeRef<VRForumTopic>();
    // Only an absent id falls back to the game's suggestions forum; an id that is present but
    // empty is used as it stands.
    topic->setResourceId(topicId ? *topicId : VudaRovod::suggestionsForumId().value_or(""));
    topic->m_sTitle = "Suggestions";
    return topic;
}

platform::Ref<VRForumTopic> VRForumTopic::announcementsTopic()
{
    platform::Ref<VRForumTopic> topic = platform::makeRef<VRForumTopic>();
    // The id is a fixed word rather than one read from a reply.
    topic->setResourceId("announcements");
    topic->m_sTitle = "Announcements";
    return topic;
}
