// Screen facts for the UI framework.
#include "ControllerHelpers/VRDashboardScreen.h"

#include "VudaRovod.h"
#include "objects/ClassRegistry.h"
#include "ui/Geometry.h"

namespace VRDashboardScreen {

namespace {
std::function<Facts()>& query()
{
    // Held inside the function so that it is built on first use, even when the first call comes
    // while other files' statics are still being set up.
    static std::function<Facts()> s_query;
    return s_query;
}
} // namespace

void setQuery(std::function<Facts()> q)
{
    query() = std::move(q);
}

Facts facts()
{
    // An installed query answers for all the facts at once; the facade is then not asked for any
    // of them.
    if (query())
        return query()();
    Facts f;
    f.bLargeScreen = VudaRovod::isLargeScreen();
    f.bLandscape = VudaRovod::isInLandscapeMode();
    f.orientation = platform::ui::orientationOfNumber(VudaRovod::getDashboardOrientation());
    f.bounds = VudaRovod::getDashboardBounds();
    return f;
}

platform::ui::NavigationController* activeIntroNavigationController()
{
    // The class is looked up by its name, so a program without it gets null here and needs no link
    // to it.
    const platform::ClassInfo* intro = platform::ClassRegistry::instance().find("VRIntroNavigationController");
    const platform::Selector active = platform::Selector::named("activeIntroNavigationController");
    if (intro == nullptr || !intro->respondsToClassAction(active))
        return nullptr;
    platform::Ref<platform::Object> frame = intro->performClassAction(active);
    if (!frame || !frame->respondsTo(platform::Selector::named("navController")))
        return nullptr;
    platform::Ref<platform::Object> nav = frame->perform("navController");
    // The pointer is borrowed: the local reference ends on return. An object of another type gives
    // null.
    return dynamic_cast<platform::ui::NavigationController*>(nav.get());  // the frame keeps it
}

} // namespace VRDashboardScreen
