// Properties by dotted name.
#include "NSCategories/VRPropertyAccess.h"

#include <cctype>

using platform::Object;
using platform::Ref;
using platform::Selector;

namespace VRPropertyAccess {

// Finds, reads and writes properties by name, asking the receiver whether it answers the accessor
// before performing it. tryGet walks a dotted path one getter at a time, and trySet uses it to
// reach the object that owns the last component. The two-path helpers fall back to the second path
// when the first fails.
Selector findSelectorForPropertyNamed(const Object& receiver, const std::string& name, bool bReading)
{
    if (name.empty() || name.find(':') != std::string::npos || name.find('.') != std::string::npos)
        return {};
    std::string selector = name;
    if (!bReading) {
        selector = "set" + name + ":";
        // The prefix fills indexes 0 to 2, so index 3 is the name's first letter: "title" becomes
        // "setTitle:".
        selector[3] = static_cast<char>(std::toupper(static_cast<unsigned char>(selector[3])));
    }
    const Selector found = Selector::named(selector);
    return receiver.respondsTo(found) ? found : Selector();
}

bool tryGet(Object& receiver, const std::string& path, Ref<Object>& out)
{
    Ref<Object> current(&receiver);
    size_t start = 0;
    while (true) {
        const size_t dot = path.find('.', start);
        const std::string component = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // Only a null with components still to read is a failure; a null from the last getter
        // counts as a value.
        if (!current)
            return false;
        const Selector getter = findSelectorForPropertyNamed(*current, component, true);
        if (!getter)
            return false;
        current = current->perform(getter);
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    // Written only on success, so a failed walk leaves the caller's value alone.
    out = std::move(current);
    return true;
}

bool trySet(Object& receiver, const std::string& path, Object* value)
{
    Ref<Object> target(&receiver);
    std::string last = path;
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos) {
        // tryGet can succeed with a null value, hence the second test before the target is used.
        if (!tryGet(receiver, path.substr(0, dot), target) || !target)
            return false;
        last = path.substr(dot + 1);
    }
    const Selector setter = findSelectorForPropertyNamed(*target, last, false);
    if (!setter)
        return false;
    target->perform(setter, value);
    return true;
}

Ref<Object> tryGetElseGet(Object& receiver, const std::string& first, const std::string& second)
{
    Ref<Object> value;
    if (tryGet(receiver, first, value))
        return value;
    if (tryGet(receiver, second, value))
        return value;
    return nullptr;
}

bool trySetWithElseSetWith(Object& receiver, const std::string& first, Object* firstValue, const std::string& second,
                           Object* secondValue)
{
    return trySet(receiver, first, firstValue) || trySet(receiver, second, secondValue);
}

bool trySetElseSetWith(Object& receiver, const std::string& first, const std::string& second, Object* value)
{
    return trySetWithElseSetWith(receiver, first, value, second, value);
}

} // namespace VRPropertyAccess
