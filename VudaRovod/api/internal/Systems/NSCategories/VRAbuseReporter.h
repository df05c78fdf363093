// An abuse report about a player, a forum thread or a forum post: a sheet asks "Are you sure you
// want to submit an abuse report?"; "Yes, Report" posts users/ID/abuse_flags.xml behind the
// page's loading screen. The reporter keeps itself alive until the sheet is cancelled or the
// reply (or failure) arrives; the player is not told the outcome.
#pragma once

#include "Common/VRCallbackable.h"
#include "objects/Object.h"
#include "objects/Ref.h"
#include "ui/ActionSheet.h"
#include "ui/ViewController.h"

#include <string>

class VRAbuseReporter final : public platform::Object, public platform::ui::ActionSheetDelegate, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    enum AbuseType { kChat = 0, kForum = 1 };

    VRAbuseReporter() = default;
    VRAbuseReporter(std::string userId, AbuseType type, platform::ui::ViewController* page);

    // About a player's chat (nothing flagged), a forum thread ("Discussion") or a forum post
    // ("Post"), by the ids of the player and of the thread or post. The page shows the sheet.
    static void reportAbuseByUser(const std::string& userId, platform::ui::ViewController* page);
    static void reportAbuseByUserForumThread(const std::string& userId, const std::string& threadId,
                                             platform::ui::ViewController* page);
    static void reportAbuseByUserForumPost(const std::string& userId, const std::string& postId,
                                           platform::ui::ViewController* page);
    // Reporters waiting for the player or the reply.
    static size_t liveReporterCount();

    void setFlaggable(std::string id, std::string type);
    void report();
    bool reported() const { return m_bReported; }

    bool canReceiveCallbacksNow() const override { return true; }
    void didDismissWithButtonIndex(platform::ui::ActionSheet& sheet, int index) override;
    void _reportSuccess(platform::Object*, platform::Object*);
    void _reportFailed(platform::Object*, platform::Object*);

private:
    void finish();

    AbuseType m_abuseType = kChat;
    std::string m_sFlaggableId;
    std::string m_sFlaggableType;
    bool m_bReported = false;
    std::string m_sUserId;
    platform::Ref<platform::ui::ViewController> m_pViewController;
    platform::Ref<platform::ui::ActionSheet> m_pSheet;
};
