// The announcement, subscription and server-notice services.
#include "Announcement/VRAnnouncementService.h"

#include "Announcement/VRAnnouncement.h"
#include "Announcement/VRSubscription.h"
#include "ControllerHelpers/VRTableSectionDescription.h"
#include "Forums/VRForumPost.h"
#include "Forums/VRForumService.h"
#include "Notifications/VRServerNotification.h"
#include "Services/Bases/VRPathSegment.h"
#include "Services/Bases/VRServiceSingleton.h"
#include "VRRequestHandle.h"
#include "VudaRovod.h"

#include "Common/VRDelegateChained.h"
#include "Common/VRLog.h"
#include "Kernel/IO/VRHttpNestedQueryStringWriter.h"
#include "NSCategories/VRDateFormatter.h"

#include "defaults/UserDefaults.h"
#include "objects/ClassDefinition.h"

#include <algorithm>

namespace {

using AnnouncementServiceSingleton = VRServiceSingleton<VRAnnouncementService>;

// Fetches announcement lists from the server, keeps the running game's list with its unread count,
// and also holds the subscription and server notice services. An announcement reply goes first to
// _combineSectionsAndSort:nextCall:, which flattens and sorts it, then to the delegate chained
// behind it. For the running game that is _onAnnouncementsDownloaded:, which fills the cache and
// posts the count; for another game it is the caller's own delegate. The cache and count live in
// the one shared instance, which the static methods reach through sharedInstance().
constexpr double kReferenceDateSince1970 = 978307200.0;  // 2001-01-01 00:00 UTC

std::string announcementsPath(const std::string& clientApplicationId)
{
    // The id becomes one segment of the path, hence the escaping; id 42 gives
    // "client_applications/42/forums/announcements.xml".
    return "client_applications/" + VRPathSegment::escaped(clientApplicationId) + "/forums/announcements.xml";
}

// The stored last announcement date of the local user (seconds since 1970), if any.
std::optional<double> storedLastAnnouncementDate()
{
    // The key ends in the user id, so each user of the device has a separate date. A read that
    // yields no value is treated like a date that was never stored.
    const std::optional<platform::UserDefaults::Date> date = platform::UserDefaults::standard().date(
        std::string(VudaRovod::kLastAnnouncementDatePrefix) + VudaRovod::lastLoggedInUserId()).valueOr(std::nullopt);
    // The stored value counts seconds from 2001, while the caller needs them from 1970. A stored
    // 86400 becomes 978393600, which is 2001-01-02 00:00 UTC.
    return date ? std::optional<double>(date->m_fSeconds + kReferenceDateSince1970) : std::nullopt;
}

} // namespace

const platform::ClassInfo& VRAnnouncementService::staticClass()
{
    using Self = VRAnnouncementService;
    return platform::defineClassOnce<Self, VRService>("VRAnnouncementService", [](platform::ClassInfo& cls) {
        AnnouncementServiceSingleton::addClassActions(cls);
        addIndexRequest(cls, &Self::getIndex);
        // These names must match the selectors built in downloadAnnouncements and
        // recentAnnouncementsForApplication, or the replies would not reach the methods. The
        // two-argument form receives the reply and then the chained delegate.
        cls.action<&Self::_combineSectionsAndSort>("_combineSectionsAndSort:nextCall:")
            .action<&Self::_onAnnouncementsDownloaded>("_onAnnouncementsDownloaded:");
        // The bootstrap and the offline dashboard reach these by name.
        cls.addClassAction(platform::Selector::named("downloadAnnouncements"),
                           [](const platform::ClassInfo&, platform::Object*, platform::Object*) {
                               // Both arguments are ignored, and the empty reference stands for
                               // the missing result of a void method.
                               downloadAnnouncements();
                               return platform::Ref<platform::Object>();
                           });
        // Registered on instances, unlike downloadAnnouncements, yet the receiver is ignored and
        // the shared instance is cleared.
        cls.addAction(platform::Selector::named("clearLocalAnnouncements"), [](platform::Object&, platform::Object*, platform::Object*) {
            clearLocalAnnouncements();
            return platform::Ref<platform::Object>();
        });
    });
}

void VRAnnouncementService::initializeService()
{
    AnnouncementServiceSingleton::shared();
}

void VRAnnouncementService::shutdownService()
{
    AnnouncementServiceSingleton::release();
}

VRAnnouncementService& VRAnnouncementService::sharedInstance()
{
    return AnnouncementServiceSingleton::shared();
}

void VRAnnouncementService::populateKnownResources(VRResourceNameMap& map)
{
    // The key must equal VRAnnouncement::getResourceName(), since replies name an announcement
    // "discussion".
    map.addResource("discussion", VRAnnouncement::staticClass());
    map.addResource("post", VRForumPost::staticClass());
}

void VRAnnouncementService::downloadAnnouncements()
{
    const std::string game = VudaRovod::clientApplicationId().value_or("");
    // An empty id would leave an empty segment in the path, so no request is made; the cache and
    // count stay as they are.
    if (game.empty()) {
        VRLog("VRAnnouncementService: no game known yet; no announcements asked for");
        return;
    }
    VRAnnouncementService& service = sharedInstance();
    VRHttpNestedQueryStringWriter parameters;
    if (const std::optional<double> since = storedLastAnnouncementDate())
        parameters.io("since", VRDateFormatter::httpFormatter()->stringFromDate(*since));
    // This is the second step of the chain: it runs only when _combineSectionsAndSort invokes it
    // with the finished list.
    const VRDelegate downloaded(&service, platform::Selector::named("_onAnnouncementsDownloaded:"));
    // The failure delegate is empty, so a failed download is not reported to any caller here.
    service.getAction(announcementsPath(game), &parameters,
                      VRDelegate(&service, platform::Selector::named("_combineSectionsAndSort:nextCall:"), downloaded),
                      VRDelegate(), 0, nullptr);
}

void VRAnnouncementService::recentAnnouncementsForApplication(const std::string& clientApplicationId,
                                                              const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    VRAnnouncementService& service = sharedInstance();
    // No "since" is sent: the stored date belongs to the running game's list and must not narrow
    // another game's.
    service.getAction(announcementsPath(clientApplicationId), nullptr,
                      VRDelegate(&service, platform::Selector::named("_combineSectionsAndSort:nextCall:"), onSuccess),
                      onFailure, 0, nullptr);
}

void VRAnnouncementService::getIndex(const VRDelegate& onSuccess, const VRDelegate&)
{
    // The receiver must cope with null, which it gets before the first download and after
    // clearing. The failure delegate is unnamed because there is no request that could fail.
    onSuccess.invoke(sharedInstance().m_pAnnouncements.get());
}

uint32_t VRAnnouncementService::unreadAnnouncements()
{
    return sharedInstance().m_nUnseenAnnouncementCount;
}

void VRAnnouncementService::markAllAnnouncementsAsRead()
{
    // The count is reset before the post, so a listener that asks unreadAnnouncements() already
    // reads 0. The cached announcements keep their own m_bIsUnread flags.
    sharedInstance().m_nUnseenAnnouncementCount = 0;
    VudaRovod::postUnreadAnnouncementCountChanged(0);
}

void VRAnnouncementService::clearLocalAnnouncements()
{
    // The count is posted while the old series is still cached; the series is dropped only
    // afterwards.
    markAllAnnouncementsAsRead();
    sharedInstance().m_pAnnouncements = nullptr;
}

void VRAnnouncementService::getPostsForAnnouncement(const std::string& threadId, int page, const VRDelegate& onSuccess,
                                                    const VRDelegate& onFailure)
{
    // An announcement is a forum thread, so its thread id is all the forum service needs to find
    // the posts.
    VRForumService::getPostsForThread(threadId, page, onSuccess, onFailure);
}

platform::Ref<VRPaginatedSeries> VRAnnouncementService::combineSectionsAndSort(const VRPaginatedSeries* reply)
{
    // A new series is filled so that the reply itself is not reordered. A null or empty reply
    // gives an empty series, not null.
    platform::Ref<VRPaginatedSeries> combined = VRPaginatedSeries::paginatedSeries();
    if (reply != nullptr && reply->count() > 0) {
        // The first object alone decides how the whole reply is read. Sections with pages of 2 and
        // 3 items give one list of 5.
        if (dynamic_cast<const VRTableSectionDescription*>(reply->objectAtIndex(0)) != nullptr) {
            for (const platform::Ref<platform::Object>& object : reply->objects()) {
                const auto* section = dynamic_cast<const VRTableSectionDescription*>(object.get());
                // In a sectioned reply, objects that are not sections and sections without a page
                // add nothing.
                if (section != nullptr && section->page() != nullptr) {
                    for (const platform::Ref<platform::Object>& item : section->page()->objects())
                        combined->addObject(item);
                }
            }
        } else {
            for (const platform::Ref<platform::Object>& object : reply->objects())
                combined->addObject(object);
        }
    }
    // Announcements by date, latest first; anything else after them, in reply order.
    std::stable_sort(combined->mutableObjects().begin(), combined->mutableObjects().end(),
                     [](const platform::Ref<platform::Object>& a, const platform::Ref<platform::Object>& b) {
                         const auto* left = dynamic_cast<const VRAnnouncement*>(a.get());
                         const auto* right = dynamic_cast<const VRAnnouncement*>(b.get());
                         // An announcement goes before anything else, and two other objects
                         // compare as equal, which lets the stable sort keep their order. With A2
                         // later than A1, the list X, A1, Y, A2 becomes A2, A1, X, Y.
                         if (left == nullptr || right == nullptr)
                             return left != nullptr && right == nullptr;
                         return left->compareByDate(*right) < 0;
                     });
    return combined;
}

void VRAnnouncementService::_combineSectionsAndSort(platform::Object* reply, platform::Object* next)
{
    // A reply that is not a series becomes null here and then an empty series, so the chained
    // delegate still gets a list. The local reference keeps that list alive during the call.
    const platform::Ref<VRPaginatedSeries> combined = combineSectionsAndSort(dynamic_cast<VRPaginatedSeries*>(reply));
    if (auto* chained = dynamic_cast<VRDelegateChained*>(next))
        chained->invokeWith(combined.get());
}

void VRAnnouncementService::_onAnnouncementsDownloaded(platform::Object* seriesObject)
{
    auto* series = dynamic_cast<VRPaginatedSeries*>(seriesObject);
    // An argument that is not a series leaves the cache and count untouched and posts nothing.
    if (series == nullptr)
        return;
    m_pAnnouncements = platform::Ref<VRPaginatedSeries>(series);
    // The count is taken afresh from the new series, not added to the old one, so repeated
    // downloads do not inflate it.
    m_nUnseenAnnouncementCount = static_cast<uint32_t>(
        std::count_if(series->objects().begin(), series->objects().end(), [](const platform::Ref<platform::Object>& object) {
            const auto* announcement = dynamic_cast<const VRAnnouncement*>(object.get());
            // Objects of other classes in the series are not counted.
            return announcement != nullptr && announcement->m_bIsUnread;
        }));
    // Posted after both members are set, even when the number has not changed.
    VudaRovod::postUnreadAnnouncementCountChanged(m_nUnseenAnnouncementCount);
}

// ---- Subscriptions ----

const platform::ClassInfo& VRSubscriptionService::staticClass()
{
    return platform::defineClassOnce<VRSubscriptionService, VRService>(
        "VRSubscriptionService", [](platform::ClassInfo& cls) {
            VRServiceSingleton<VRSubscriptionService>::addClassActions(cls);
        });
}

void VRSubscriptionService::initializeService()
{
    VRServiceSingleton<VRSubscriptionService>::shared();
}

void VRSubscriptionService::shutdownService()
{
    VRServiceSingleton<VRSubscriptionService>::release();
}

VRSubscriptionService& VRSubscriptionService::sharedInstance()
{
    return VRServiceSingleton<VRSubscriptionService>::shared();
}

void VRSubscriptionService::populateKnownResources(VRResourceNameMap& map)
{
    map.addResource("subscription", VRSubscription::staticClass());
}

void VRSubscriptionService::getSubscriptionsPage(uint32_t page, const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    VRHttpNestedQueryStringWriter parameters;
    unsigned int pageIndex = page;
    parameters.io("page", pageIndex);
    // Success and failure both go straight to the caller's delegates; no page is kept here.
    sharedInstance().getAction("subscriptions.xml", &parameters, onSuccess, onFailure, 0, nullptr);
}

// ---- Server notices ----

const platform::ClassInfo& VRServerNotificationService::staticClass()
{
    return platform::defineClassOnce<VRServerNotificationService, VRService>(
        "VRServerNotificationService", [](platform::ClassInfo& cls) {
            VRServiceSingleton<VRServerNotificationService>::addClassActions(cls);
        });
}

void VRServerNotificationService::initializeService()
{
    VRServiceSingleton<VRServerNotificationService>::shared();
}

void VRServerNotificationService::shutdownService()
{
    VRServiceSingleton<VRServerNotificationService>::release();
}

VRServerNotificationService& VRServerNotificationService::sharedInstance()
{
    return VRServiceSingleton<VRServerNotificationService>::shared();
}

void VRServerNotificationService::populateKnownResources(VRResourceNameMap& map)
{
    // The key comes from the class's own constant, so the map and the class cannot drift apart.
    map.addResource(VRServerNotification::kResourceName, VRServerNotification::staticClass());
}
