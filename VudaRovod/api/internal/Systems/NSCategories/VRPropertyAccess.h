// Reading and writing properties by name only where the receiver has them: a property named p
// is read through the action "p" and written through "setP:"; a dotted path ("user.name") reads
// each component from the previous result. Used for properties only some platform versions have.
#pragma once

#include "objects/Object.h"
#include "objects/Ref.h"

#include <string>

namespace VRPropertyAccess {

// The getter ("p") or setter ("setP:") the receiver answers, or the null selector.
platform::Selector findSelectorForPropertyNamed(const platform::Object& receiver, const std::string& name, bool bReading);
// Walks the path's getters from the receiver; false as soon as one component has none (or a
// value on the way is null before the last component).
bool tryGet(platform::Object& receiver, const std::string& path, platform::Ref<platform::Object>& out);
// Sets the last component of the path on the object the rest of the path reads to (the
// receiver for a one-component path); false when that object is missing or has no setter.
bool trySet(platform::Object& receiver, const std::string& path, platform::Object* value);
// The first path's value, else the second's, else null.
platform::Ref<platform::Object> tryGetElseGet(platform::Object& receiver, const std::string& first, const std::string& second);
// The second setting only when the first failed; true when one of them worked.
bool trySetWithElseSetWith(platform::Object& receiver, const std::string& first, platform::Object* firstValue,
                           const std::string& second, platform::Object* secondValue);
bool trySetElseSetWith(platform::Object& receiver, const std::string& first, const std::string& second, platform::Object* value);

} // namespace VRPropertyAccess
