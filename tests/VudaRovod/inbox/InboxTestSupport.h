// The inbox tests' session: the community pages' one (user 42, Aster, with the stand-in's token)
// with an inbox world in the stand-in (inbox_routes.py): Ann (101), Bo (102) and Cid (103), and
// the conversations and starred threads a test gives.
#pragma once

#include "GamePagesTestSupport.h"

#include "PageControllers/Inbox/VRConversationController.h"
#include "PageControllers/Inbox/VRInboxController.h"

#include "ControllerLoader/VRControllerLoader.h"

#include <string>
#include <vector>

namespace vrtest {

struct InboxPost {
    std::string id;
    std::string author;
    std::string body;
};

// An unread count as the stand-in's world gives it: a number's digits of any size, or negative.
struct InboxCount {
    InboxCount(int count) : text(std::to_string(count)) {}
    InboxCount(const char* digits) : text(digits) {}
    std::string text;
};

struct InboxConversation {
    std::string id;
    std::string with;  // the other user's id
    InboxCount unread = 0;
    std::vector<InboxPost> posts;
};

struct InboxThread {
    std::string id;
    std::string title;
    InboxCount unread = 0;
    bool locked = false;
};

class InboxTest : public GamePagesTest {
protected:
    // The stand-in's world: the users and this inbox.
    void world(const std::vector<InboxConversation>& conversations, const std::vector<InboxThread>& threads = {});
    // A page by name, shown (the first of the frame), after its first load.
    template <class T>
    T* open(const std::string& name)
    {
        platform::Ref<platform::ui::ViewController> page = VRControllerLoader::load(name, nullptr);
        show(page.get());
        runUntilQuiet();
        return dynamic_cast<T*>(page.get());
    }
    // The conversation page with the player, shown after its history arrived.
    VRConversationController* openConversation(const std::string& id, const std::string& userId, const std::string& name,
                                               bool online = false);
    // What each row of the page shows: an entry's title, "action" for an action row, a post's
    // "author: body", a status row's text.
    std::vector<std::string> rows(VRTableControllerHelper& page);
    // The stand-in's requests from the index on, as "METHOD PATH" with the request's own
    // parameters after a "?" ("a=1&b=2", in order).
    std::vector<std::string> requestsWithParams(size_t from = 0);
    static platform::Ref<VRUser> user(const std::string& id, const std::string& name, bool online = false);
};

} // namespace vrtest
