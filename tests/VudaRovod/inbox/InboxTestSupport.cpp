// The inbox tests' session.
#include "InboxTestSupport.h"

#include "PageControllers/Inbox/VRConversationCells.h"
#include "PageControllers/Inbox/VRInboxCells.h"

#include "USer/VRUser.h"

namespace vrtest {

using namespace platform;
using namespace platform::ui;

void InboxTest::world(const std::vector<InboxConversation>& conversations, const std::vector<InboxThread>& threads)
{
    std::string json = R"({"users": {"42": {"name": "Aster"}, "101": {"name": "Ann"}, "102": {"name": "Bo"},
                          "103": {"name": "Cid"}}, "inbox": {"conversations": [)";
    for (size_t c = 0; c < conversations.size(); ++c) {
        const InboxConversation& item = conversations[c];
        // The comma goes before each item but the first, so an empty list stays valid JSON. The
        // unread text goes in without quotes, as a bare number: InboxCount("99999999999") arrives
        // with all its digits, though an int could not hold it.
        json += (c ? "," : "") + std::string(R"({"id": )") + jsonString(item.id) + R"(, "with": )" + jsonString(item.with) +
                R"(, "unread": )" + item.unread.text + R"(, "posts": [)";
        for (size_t p = 0; p < item.posts.size(); ++p)
            json += (p ? "," : "") + std::string(R"({"id": )") + jsonString(item.posts[p].id) + R"(, "author": )" +
                    jsonString(item.posts[p].author) + R"(, "body": )" + jsonString(item.posts[p].body) + "}";
        json += "]}";
    }
    json += R"(], "threads": [)";
    for (size_t t = 0; t < threads.size(); ++t)
        json += (t ? "," : "") + std::string(R"({"id": )") + jsonString(threads[t].id) + R"(, "title": )" +
                jsonString(threads[t].title) + R"(, "unread": )" + threads[t].unread.text + R"(, "locked": )" +
                (threads[t].locked ? "true" : "false") + "}";
    // Closes the threads array, then the inbox object, then the root.
    json += "]}}";
    m_server.social(json);
}

Ref<VRUser> InboxTest::user(const std::string& id, const std::string& name, bool online)
{
    Ref<VRUser> made = makeRef<VRUser>();
    made->setResourceId(id);
    made->setName(name);
    made->setOnline(online);
    return made;
}

VRConversationController* InboxTest::openConversation(const std::string& id, const std::string& userId,
                                                      const std::string& name, bool online)
{
    // The local Ref ends with this call and the caller gets a bare pointer, which stays valid only
    // while something else holds the page.
    Ref<VRConversationController> page = VRConversationController::conversationWithId(id, user(userId, name, online).get());
    show(page.get());
    runUntil([&] { return page->hasCompletedInitialIndex(); });
    return page.get();
}

std::vector<std::string> InboxTest::rows(VRTableControllerHelper& page)
{
    std::vector<std::string> shownRows;
    // The first matching cast wins. A null cell fails every cast and ends as "none"; a cell of
    // another type gives its class name. A post's two texts are joined with nothing between them,
    // so any separator comes from the labels.
    for (TableViewCell* cell : cells(page)) {
        if (auto* entry = dynamic_cast<VRInboxCell*>(cell))
            shownRows.push_back(shown(entry->titleLabel()));
        else if (dynamic_cast<VRInboxIMActionCell*>(cell) != nullptr)
            shownRows.push_back("action");
        else if (auto* post = dynamic_cast<VRConversationCell*>(cell))
            shownRows.push_back(shown(post->authorLabel()) + shown(post->bodyLabel()));
        else if (auto* status = dynamic_cast<VROnlineStatusCell*>(cell))
            shownRows.push_back(shown(status->textLabel()));
        else
            shownRows.push_back(cell != nullptr ? cell->classInfo().name() : "none");
    }
    return shownRows;
}

std::vector<std::string> InboxTest::requestsWithParams(size_t from)
{
    std::vector<std::string> lines;
    const std::vector<ServiceFixture::Request> all = m_server.requests();
    // An index at or past the end gives an empty list.
    for (size_t i = from; i < all.size(); ++i) {
        std::string line = all[i].m_sMethod + " " + all[i].m_sPath;
        std::string query;
        for (const auto& [name, value] : sentParams(all[i]))
            query += (query.empty() ? "" : "&") + name + "=" + value;
        // Parameters a=1 and b=2 end as "?a=1&b=2"; without parameters there is no "?". Values are
        // not escaped.
        lines.push_back(query.empty() ? line : line + "?" + query);
    }
    return lines;
}

} // namespace vrtest
