// Screens and their tabs.
#include "TabBar/VRTabBarCategory.h"

#include "TabBar/VRTabBarItem.h"

using namespace platform;

namespace VRTabBarCategory {

namespace {
// Finds and sets the tab a screen belongs to by two routes, tried in order: the VRTabBarOwned
// interface through a dynamic_cast and, failing that, the named actions, so a screen outside the
// interface can still take part. A badge value uses the same lookup to reach the tab.
const Selector& getter()
{
    static const Selector s_selector = Selector::named("owningTabBarItem");
    return s_selector;
}
const Selector& setter()
{
    static const Selector s_selector = Selector::named("setOwningTabBarItem:");
    return s_selector;
}
} // namespace

bool remembersTabBarItem(const ui::ViewController& screen)
{
    return dynamic_cast<const VRTabBarOwned*>(&screen) != nullptr || screen.respondsTo(getter());
}

VRTabBarItem* owningTabBarItem(const ui::ViewController& screen)
{
    if (const auto* owned = dynamic_cast<const VRTabBarOwned*>(&screen))
        return owned->owningTabBarItem();
    if (!screen.respondsTo(getter()))
        return nullptr;
    // The const_cast lets a const screen be sent the action. A result that is null or not a
    // VRTabBarItem comes out of the cast below as null.
    Ref<Object> item = const_cast<ui::ViewController&>(screen).perform(getter());
    return dynamic_cast<VRTabBarItem*>(item.get());  // the tab bar holds it
}

void setOwningTabBarItem(ui::ViewController& screen, VRTabBarItem* item)
{
    if (auto* owned = dynamic_cast<VRTabBarOwned*>(&screen))
        owned->setOwningTabBarItem(item);
    else if (screen.respondsTo(setter()))
        screen.perform(setter(), item);
}

void setBadgeValue(ui::ViewController& screen, const std::string& value)
{
    if (VRTabBarItem* item = owningTabBarItem(screen))
        item->setBadgeValue(value);
}

} // namespace VRTabBarCategory
