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

void VRPresenceService::receivePushedDocument(const platform::Ref<VRXmlDocument>& document,
                                              std::shared_ptr<const VRPresenceConnection::PushCharge> charge)
{
    PendingPush push;
    push.m_pDocument = document;
    push.m_pCharge = std::move(charge);
    push.m_pRead = VRPaginatedSeries::paginatedSeries();
    // The test VRResource::resourcesFromXml makes, without taking the element.
    const VRXmlElement* top = document->activeElement();
    if (top != nullptr && top->getChildWithName("resource_sections", true)) {
        push.m_pRead = VRResource::resourcesFromXml(*document, getKnownResources());
        push.m_bRead = true;
    } else {
        // The list is read as VRResource::pagintedSeriesFromXmlDocument reads it.
        document->pushNextScope("resources");
    }
    m_pushes.push_back(std::move(push));
    queuePushSteps();
}

void VRPresenceService::queuePushSteps()
{
    if (m_bPushStepsQueued || m_pushes.empty())
        return;
    m_bPushStepsQueued = true;
    m_pConnection->toService([](VRPresenceService& service) { service.takePushSteps(); });
}

void VRPresenceService::takePushSteps()
{
    // The flag stays up while the steps run: a push that arrives meanwhile (a loop run from
    // inside a step) queues no second task that could take the push at hand away.
    size_t steps = 0;
    while (steps < kPushStepsPerTask && !m_pushes.empty()) {
        if (takePushStep(m_pushes.front()))
            ++steps;
        else
            m_pushes.pop_front();
    }
    m_bPushStepsQueued = false;
    queuePushSteps();
}

bool VRPresenceService::takePushStep(PendingPush& push)
{
    if (!push.m_bRead) {
        if (VRPointer<VRXmlElement> element = push.m_pDocument->readNextElement()) {
            VRResource::readSeriesElement(*element, getKnownResources(), *push.m_pRead);
            return true;
        }
        push.m_pDocument->popScope();
        push.m_bRead = true;
    }
    while (push.m_nHandedOver < push.m_pRead->count()) {
        platform::Object* object = push.m_pRead->objectAtIndex(push.m_nHandedOver++);
        if (auto* resource = dynamic_cast<VRResource*>(object)) {
            // Held: what it sets off may drop the series' last reference.
            const platform::Ref<VRResource> held(resource);
            postInMainThread(*resource);
            return true;
        }
    }
    return false;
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
        } else {
            // At least one unread, whatever else is counted.
            VudaRovod::changeCount(post.isDiscussionConversation() ? VudaRovod::kUserOptionUnreadIMCount
                                                                   : VudaRovod::kUserOptionUnreadPostCount,
                                   [](uint32_t unread) { return unread == 0 ? 1 : unread; });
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
