// Announcements (downloaded once after each login, kept with their unread count, and those of
// another game on request), the followed threads and conversations page by page, and the class
// of the server notices replies carry.
#pragma once

#include "Services/Bases/VRService.h"
#include "VRPaginatedSeries.h"

#include "Common/VRDelegate.h"

#include <cstdint>
#include <optional>
#include <string>

class VRAnnouncementService final : public VRService {
    PLATFORM_OBJECT_CLASS()
public:
    VRAnnouncementService() = default;

    static void initializeService();
    static void shutdownService();
    static VRAnnouncementService& sharedInstance();
    // VRAnnouncement (as "discussion") and VRForumPost.
    void populateKnownResources(VRResourceNameMap& map) override;

    // GET "client_applications/ID/forums/announcements.xml" for the running game, with "since"
    // (the local user's last announcement date in the HTTP form) when one is stored. The reply,
    // flattened and sorted, replaces the cache and the unread count, which is posted; a failure
    // keeps both. Nothing is asked while no game id is known.
    static void downloadAnnouncements();
    // Another game's announcements, flattened and sorted, to the caller; the cache stays.
    static void recentAnnouncementsForApplication(const std::string& clientApplicationId, const VRDelegate& onSuccess,
                                                  const VRDelegate& onFailure);
    // No request: the cached series (nothing before the first download) at once.
    static void getIndex(const VRDelegate& onSuccess, const VRDelegate& onFailure);
    static uint32_t unreadAnnouncements();
    // The count becomes 0 and is posted.
    static void markAllAnnouncementsAsRead();
    // Marks all read, then drops the cache.
    static void clearLocalAnnouncements();
    static void getPostsForAnnouncement(const std::string& threadId, int page, const VRDelegate& onSuccess,
                                        const VRDelegate& onFailure);

    // One list of the reply's resources (the pages of its sections in order, or its objects),
    // latest first, without a pagination header.
    static platform::Ref<VRPaginatedSeries> combineSectionsAndSort(const VRPaginatedSeries* reply);

    VRPaginatedSeries* announcements() const { return m_pAnnouncements.get(); }
    uint32_t unseenAnnouncementCount() const { return m_nUnseenAnnouncementCount; }

    void _combineSectionsAndSort(platform::Object* reply, platform::Object* next);
    void _onAnnouncementsDownloaded(platform::Object* series);

private:
    platform::Ref<VRPaginatedSeries> m_pAnnouncements;  // the last download; null before it and after clearing
    uint32_t m_nUnseenAnnouncementCount = 0;            // unread announcements in it
};

class VRSubscriptionService final : public VRService {
    PLATFORM_OBJECT_CLASS()
public:
    VRSubscriptionService() = default;

    static void initializeService();
    static void shutdownService();
    static VRSubscriptionService& sharedInstance();
    // VRSubscription.
    void populateKnownResources(VRResourceNameMap& map) override;

    static void getSubscriptionsPage(uint32_t page, const VRDelegate& onSuccess, const VRDelegate& onFailure);
};

// Makes no request: it names the server notice class for the replies of its own.
class VRServerNotificationService final : public VRService {
    PLATFORM_OBJECT_CLASS()
public:
    VRServerNotificationService() = default;

    static void initializeService();
    static void shutdownService();
    static VRServerNotificationService& sharedInstance();
    // VRServerNotification.
    void populateKnownResources(VRResourceNameMap& map) override;
};
