// Abuse reports.
#include "NSCategories/VRAbuseReporter.h"

#include "Common/VRDelegate.h"
#include "Provider/VRProvider.h"
#include "Services/Bases/VRPathSegment.h"
#include "VRRequestHandle.h"
#include "VudaRovod.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/Window.h"
#include "zroauthconnection/ZRURLRequestParameter.h"

#include <algorithm>
#include <vector>

using namespace platform;
using namespace platform::ui;

namespace {

// The reporters that keep themselves alive.
std::vector<Ref<VRAbuseReporter>>& live()
{
    // Built on first use. Each entry is a strong reference, which is what keeps a reporter alive
    // between its sheet and the reply.
    static std::vector<Ref<VRAbuseReporter>> s_live;
    return s_live;
}

// The same two constants register the actions in staticClass and build the delegates for the
// request, so the names cannot drift apart.
const Selector kSuccess = Selector::named("_reportSuccess:withParam:");
const Selector kFailed = Selector::named("_reportFailed:withParam:");

void start(Ref<VRAbuseReporter> reporter)
{
    // Listed before report() runs, because report() can call finish() at once. In the other order
    // finish() would find nothing to erase and the later push would keep a finished reporter in
    // the list.
    live().push_back(reporter);
    reporter->report();
}

} // namespace

const ClassInfo& VRAbuseReporter::staticClass()
{
    return defineClassOnce<VRAbuseReporter, Object>("VRAbuseReporter", [](ClassInfo& cls) {
        cls.action<&VRAbuseReporter::_reportSuccess>(kSuccess.name());
        cls.action<&VRAbuseReporter::_reportFailed>(kFailed.name());
    });
}

VRAbuseReporter::VRAbuseReporter(std::string userId, AbuseType type, ViewController* page)
    : m_abuseType(type), m_sUserId(std::move(userId)), m_pViewController(page)
{
}

void VRAbuseReporter::reportAbuseByUser(const std::string& userId, ViewController* page)
{
    // Without setFlaggable both flaggable texts stay empty, so the request carries the abuse type
    // alone.
    start(makeRef<VRAbuseReporter>(userId, kChat, page));
}

void VRAbuseReporter::reportAbuseByUserForumThread(const std::string& userId, const std::string& threadId, ViewController* page)
{
    auto reporter = makeRef<VRAbuseReporter>(userId, kForum, page);
    reporter->setFlaggable(threadId, "Discussion");
    start(reporter);
}

void VRAbuseReporter::reportAbuseByUserForumPost(const std::string& userId, const std::string& postId, ViewController* page)
{
    auto reporter = makeRef<VRAbuseReporter>(userId, kForum, page);
    reporter->setFlaggable(postId, "Post");
    start(reporter);
}

size_t VRAbuseReporter::liveReporterCount()
{
    return live().size();
}

void VRAbuseReporter::setFlaggable(std::string id, std::string type)
{
    m_sFlaggableId = std::move(id);
    m_sFlaggableType = std::move(type);
}

void VRAbuseReporter::report()
{
    // view() is asked only once the page has loaded its view; an unloaded page counts as having no
    // window.
    Window* window = m_pViewController && m_pViewController->isViewLoaded() ? m_pViewController->view()->window() : nullptr;
    // With no user, page or window there is nothing to ask over, so the reporter leaves the list
    // without showing a sheet.
    if (m_sUserId.empty() || !m_pViewController || window == nullptr) {
        finish();
        return;
    }
    // Over the window's top view (the dashboard's root controller takes this over once it exists).
    View* top = window->subviews().empty() ? window : window->subviews().back().get();
    m_pSheet = ActionSheet::make("Are you sure you want to submit an abuse report?", this, "Cancel", "Yes, Report", {});
    m_pSheet->showInView(*top);
}

void VRAbuseReporter::didDismissWithButtonIndex(ActionSheet& sheet, int index)
{
    // Any index but the destructive button's counts as a refusal, and nothing is sent.
    if (index != sheet.destructiveButtonIndex()) {
        finish();
        return;
    }
    // Set before the loading screen goes up, since finish() takes that screen down only when this
    // flag is true, also on the path where no request starts.
    m_bReported = true;
    if (m_pViewController->respondsTo(Selector::named("showLoadingScreen")))
        m_pViewController->perform("showLoadingScreen");
    std::vector<ZRURLRequestParameter> parameters;
    parameters.emplace_back("abuse_flag[abuse_type]", m_abuseType == kChat ? "chat" : "forum");
    // The id and its type go together: if either is empty, neither is sent.
    if (!m_sFlaggableId.empty() && !m_sFlaggableType.empty()) {
        parameters.emplace_back("abuse_flag[flaggable_id]", m_sFlaggableId);
        parameters.emplace_back("abuse_flag[flaggable_type]", m_sFlaggableType);
    }
    VRProvider* provider = VudaRovod::provider();
    // Stays null when there is no provider, so that case ends through the same check as a request
    // that did not start.
    Ref<VRRequestHandle> handle;
    if (provider != nullptr)
        handle = provider->performAction("users/" + VRPathSegment::escaped(m_sUserId) + "/abuse_flags.xml", parameters, "POST",
                                         VRDelegate(this, kSuccess), VRDelegate(this, kFailed), 0, nullptr, true);
    if (!handle)
        finish();  // nothing was sent: no reply will come
}

void VRAbuseReporter::_reportSuccess(Object*, Object*)
{
    finish();
}

void VRAbuseReporter::_reportFailed(Object*, Object*)
{
    finish();
}

void VRAbuseReporter::finish()
{
    // A cancelled sheet never raised the loading screen, so it must not hide one.
    if (m_bReported && m_pViewController && m_pViewController->respondsTo(Selector::named("hideLoadingScreen")))
        m_pViewController->perform("hideLoadingScreen");
    m_pSheet = nullptr;
    Ref<VRAbuseReporter> self(this);  // alive until this call returns
    // The list may hold the last other reference, so the erase comes last, under the protection of
    // self. A reporter that is not listed erases nothing.
    auto& all = live();
    all.erase(std::remove(all.begin(), all.end(), self), all.end());
}
