// What the dashboard's pages share: pushing a page by name, the text setters pages take from
// their openers by name (a string, or nothing for any other value), and texts of the service's
// "%@" formats filled in order.
#pragma once

#include "objects/Object.h"
#include "objects/Values.h"
#include "ui/ViewController.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

namespace VRPageHelpers {

// Loads the page by name and pushes it, animated, on the page's navigation; with a title when
// one is given. Null (and nothing pushed) when nothing has that name or there is no navigation.
platform::Ref<platform::ui::ViewController> pushPageNamed(platform::ui::ViewController& from, const std::string& name,
                                                          const std::optional<std::string>& title = std::nullopt);

// The format with its "%@" pieces replaced by the texts in order (pieces beyond them stay).
std::string filled(std::string format, std::initializer_list<std::string> texts);
// The count a count notification carries under the key (0 when it carries none or a negative one).
uint64_t countIn(platform::Object* notification, const char* key);

inline std::optional<std::string> optionalText(platform::Object* value)
{
    if (const auto* text = dynamic_cast<const platform::String*>(value))
        return text->value();
    return std::nullopt;
}

// The text of a string object, "" for anything else.
inline std::string textOf(platform::Object* value)
{
    return optionalText(value).value_or(std::string());
}

// The action "selector" of the page's class sets an optional text.
template <class Page, void (Page::*Setter)(std::optional<std::string>)>
void addTextSetter(platform::ClassInfo& cls, const char* selector)
{
    cls.addAction(platform::Selector::named(selector), [](platform::Object& self, platform::Object* value, platform::Object*) {
        if (auto* page = dynamic_cast<Page*>(&self))
            (page->*Setter)(optionalText(value));
        return platform::Ref<platform::Object>();
    });
}

} // namespace VRPageHelpers
