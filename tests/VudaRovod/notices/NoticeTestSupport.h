// The notice views' tests: a facade with the dashboard (DashboardTestSupport.h) and the notice
// views, the toolkit's portrait window over the game, and helpers to find the notices it shows
// and to run the virtual clock.
#pragma once

#include "DashboardTestSupport.h"

#include "Notifications/VRNotification.h"
#include "Notifications/VRServerNotification.h"
#include "Notifications/Views/VRNotificationView.h"

#include <string>
#include <vector>

namespace vrtest {

class NoticeTest : public DashboardTest {
public:
    // A server notice with these fields ("text", "detail", "inputTab"... as the reply names them).
    static platform::Ref<VRServerNotification> serverNotice(const std::vector<std::pair<std::string, std::string>>& fields);
    // An achievement record as the achievement service makes it.
    static platform::Ref<platform::Object> achievement(const std::string& id, const std::string& title, int points,
                                                       const std::string& iconUrl = "");
    // A received challenge from the named challenger, whose definition has the icon address, as
    // the challenge service makes it.
    static platform::Ref<platform::Object> challenge(const std::string& challengerName, const std::string& iconUrl = "");

protected:
    // The notices in the window, back to front.
    std::vector<VRNotificationView*> shownNotices() const;
    // The one notice in the window (fails the test when there is not exactly one).
    VRNotificationView* theNotice() const;
    // One turn of the main loop without moving the clock: the notices made since are configured.
    void turn() { m_loop.loop().pump(); }
    // The one notice, configured and slid in to where it rests (0.3 s on the clock).
    VRNotificationView* restingNotice()
    {
        turn();
        m_loop.run(0.3);
        return theNotice();
    }
    static VRNotification& notices() { return VRNotification::sharedInstance(); }
    // Where the centre of a view is in the window.
    static platform::ui::Point windowCentre(const platform::ui::View& view);
    // A tap (down and up) at that point of the window.
    void tap(platform::ui::Point at)
    {
        m_pWindow->touchDown(at);
        m_pWindow->touchUp(at);
    }
};

} // namespace vrtest
