// What the presence service's pushes mean on the main thread: discovery notifications, and for
// players coming online and new posts, the dashboard's counts or an in-game notice whose tap opens
// the inbox on a conversation.
#include "Presence/VRPresenceService.h"

#include "Forums/VRForumPost.h"
#include "Notifications/VRInputResponse.h"
#include "Notifications/VRNotification.h"
#include "Notifications/VRNotificationData.h"
#include "Poller/VRPoller.h"
#include "Services/Bases/VRResource.h"
#include "Session/VRByName.h"
#include "USer/VRUser.h"
#include "VRPaginatedSeries.h"
#include "VudaRovod.h"

#include "Kernel/Xml/VRXmlDocument.h"

#include "notify/NotificationCenter.h"
#include "objects/Values.h"

namespace {

// The category and type of the notices of a new post or private message, and of a player coming
// online.
constexpr int kPostNotice = 8;
constexpr int kOnlineNotice = 6;

// The inbox page beginning a conversation with the user, found by name (null when the inbox is
// not in the program), behind a tap that opens the dashboard on it.
platform::Ref<VRNotificationInputResponse> openConversationWith(VRUser* user)
{
    platform::Ref<platform::Object> inbox;
    if (const platform::ClassInfo* inboxClass = VRByName::find("VRInboxController")) {
        inbox = inboxClass->create();
        if (inbox)
            inbox->perform("initAndBeginConversationWith:", user);
    }
    return VRInputResponseOpenDashboard::initWithTab(VudaRovodDashBoardTabMyVarod, std::move(inbox));
}

void showNotice(const std::string& text, int categoryAndType, VRUser* user)
{
    const platform::Ref<VRNotificationData> data = VRNotificationData::dataWithText(text, categoryAndType, categoryAndType);
    VRNotification::sharedInstance().showBackgroundNotice(data.get(), VRNotificationStatusSuccess,
                                                          openConversationWith(user).get());
}

} // namespace

void VRPresenceService::receivePushedResources(const std::string& body)
{
    const platform::Ref<VRXmlDocument> document = VRXmlDocument::xmlDocumentWithString(body);
    if (!document)
        return;
    const platform::Ref<VRPaginatedSeries> series = VRResource::resourcesFromXml(*document, getKnownResources());
    for (const platform::Ref<platform::Object>& object : series->objects()) {
        if (auto* resource = dynamic_cast<VRResource*>(object.get()))
            postInMainThread(*resource);
    }
}

void VRPresenceService::postInMainThread(VRResource& resource)
{
    const std::string name = resource.getResourceDiscoveredNotification();
    if (!name.empty()) {
        const platform::Ref<platform::Array> list = platform::Array::make();
        list->add(platform::Ref<platform::Object>(&resource));
        const platform::Ref<platform::Dictionary> userInfo = platform::Dictionary::make();
        userInfo->set(VRPollerNotificationKeyForResources, list);
        platform::NotificationCenter::defaultCenter().post(name, nullptr, userInfo);
    }
    if (auto* post = dynamic_cast<VRForumPost*>(&resource)) {
        postForumPost(*post);
    } else if (auto* user = dynamic_cast<VRUser*>(&resource)) {
        if (user->online())
            postUserOnline(*user);
    }
}

void VRPresenceService::postForumPost(VRForumPost& post)
{
    if (platform::Object* navigation = VudaRovod::getActiveNavigationController()) {
        // The dashboard is open: the inbox on top shows the post itself, a conversation on top
        // has its own polling, and anywhere else the badge tells of it.
        const platform::Ref<platform::Object> top = navigation->perform("topViewController");
        if (VRByName::isKindOf(top.get(), "VRInboxController")) {
            top->perform("reloadDataFromServer");
        } else if (VRByName::isKindOf(top.get(), "VRConversationController")) {
            return;
        } else if (post.isDiscussionConversation()) {
            if (VudaRovod::unreadIMCount() == 0)
                VudaRovod::setUnreadIMCount(1);
        } else if (VudaRovod::unreadPostCount() == 0) {
            VudaRovod::setUnreadPostCount(1);
        }
        return;
    }
    VRUser* author = post.author();
    const std::string name = author != nullptr ? author->name().value_or("") : std::string();
    showNotice("New message from " + name, kPostNotice, author);
}

void VRPresenceService::postUserOnline(VRUser& user)
{
    showNotice(user.name().value_or("") + " is online", kOnlineNotice, &user);
}
