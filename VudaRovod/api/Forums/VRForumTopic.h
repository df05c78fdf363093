// A topic of a game's forums: its name, parent, thread count and sub-topics, with its depth in
// the tree (each level one more than its parent, the top at 0) and whether a page shows its
// sub-topics.
#pragma once

#include "Services/Bases/VRResource.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class VRForumTopic final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    VRForumTopic() = default;
    // Lets go of the sub-topics without recursion, so a tree of any depth is freed.
    ~VRForumTopic() override;

    std::string getResourceName() const override { return "topic"; }
    const VRResourceDataMap& getDataMap() const override;
    const platform::ClassInfo* getService() const override;
    std::string getResourceDiscoveredNotification() const override { return ""; }

    // Stores the level and gives every topic below it its depth (one more per level), walking the
    // tree without recursion so that any depth is safe; a topic met twice is given a level once.
    void setIndentLevel(int level);
    // Keeps the sub-topics (topics only) and gives them their levels below this topic's.
    void setChildren(std::vector<platform::Ref<VRForumTopic>> children);

    bool hasChildren() const { return !m_children.empty(); }
    bool hasParent() const { return m_sParentId && !m_sParentId->empty(); }

    // A topic with the id (the game's suggestions forum when none) titled "Suggestions".
    static platform::Ref<VRForumTopic> suggestionsTopic(const std::optional<std::string>& topicId);
    // The topic "announcements" titled "Announcements".
    static platform::Ref<VRForumTopic> announcementsTopic();

    const std::vector<platform::Ref<VRForumTopic>>& children() const { return m_children; }
    int indentLevel() const { return m_nIndentLevel; }

    std::optional<std::string> m_sTitle;     // "name"
    std::optional<std::string> m_sParentId;  // "parent_id", empty for a top-level topic
    uint64_t m_nThreadCount = 0;             // "discussions_count": a negative one reads as 0, a huge one as the largest
    bool m_bIsShowingChildren = false;       // a page shows the sub-topics

private:
    std::vector<platform::Ref<VRForumTopic>> m_children;  // "children"
    int m_nIndentLevel = 0;                               // depth in the tree, 0 at the top
};
