// What the dashboard's pages share.
#include "PageControllers/VRPageHelpers.h"

#include "ControllerLoader/VRControllerLoader.h"

#include "ui/NavigationController.h"

namespace VRPageHelpers {

platform::Ref<platform::ui::ViewController> pushPageNamed(platform::ui::ViewController& from, const std::string& name,
                                                          const std::optional<std::string>& title)
{
    platform::ui::NavigationController* navigation = from.navigationController();
    platform::Ref<platform::ui::ViewController> page = VRControllerLoader::load(name, nullptr);
    if (!page || navigation == nullptr)
        return nullptr;
    if (title)
        page->setTitle(*title);
    navigation->pushViewController(page.get(), true);
    return page;
}

} // namespace VRPageHelpers
