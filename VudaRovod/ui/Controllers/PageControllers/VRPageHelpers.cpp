// What the dashboard's pages share.
#include "PageControllers/VRPageHelpers.h"

#include "ControllerLoader/VRControllerLoader.h"

#include "notify/NotificationCenter.h"
#include "ui/NavigationController.h"

namespace VRPageHelpers {

platform::Ref<platform::ui::ViewController> pushPageNamed(platform::ui::ViewController& from, const std::string& name,
                                                          const std::optional<std::string>& title)
{
    platform::ui::NavigationController* navigation = from.navigationController();
    platform::Ref<platform::ui::ViewController> page = VRControllerLoader::load(name, nullptr);
    if (!page || navigation == nullptr)
        return nullptr;
    // Without a title the page keeps whatever title it set for itself while loading.
    if (title)
        page->setTitle(*title);
    navigation->pushViewController(page.get(), true);
    return page;
}

std::string filled(std::string format, std::initializer_list<std::string> texts)
{
    size_t from = 0;
    for (const std::string& text : texts) {
        const size_t at = format.find("%@", from);
        if (at == std::string::npos)
            break;
        format.replace(at, 2, text);
        // The search resumes after the inserted text, so a "%@" inside a text is not filled in
        // turn: "%@ and %@" with "%@" and "b" moves from to 2 and gives "%@ and b". Texts left
        // over once the pieces run out are ignored.
        from = at + text.size();
    }
    return format;
}

uint64_t countIn(platform::Object* notification, const char* key)
{
    // Each cast yields null for a missing or differently typed object, so a null notification,
    // absent info or a non-number under the key all end at 0.
    const auto* posted = dynamic_cast<const platform::Notification*>(notification);
    const platform::Dictionary* info = posted != nullptr ? posted->userInfo() : nullptr;
    const auto* number = info != nullptr ? dynamic_cast<const platform::Number*>(info->get(key)) : nullptr;
    // Negative values must be caught before the cast below, which would turn -1 into the largest
    // 64-bit count.
    if (number == nullptr || number->integerValue() < 0)
        return 0;
    return static_cast<uint64_t>(number->integerValue());
}

} // namespace VRPageHelpers
