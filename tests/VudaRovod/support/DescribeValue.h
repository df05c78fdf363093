// A value of the social client as the tests' logs print it: texts as they are, numbers in decimal,
// dictionaries as {key=value,...} in key order, resources as "Class#id", other objects by their
// class name, null as "nil".
#pragma once

#include "Services/Bases/VRResource.h"

#include "objects/Values.h"

#include <string>

namespace vrtest {

inline std::string printedValue(const platform::Object* value)
{
    if (value == nullptr)
        return "nil";
    if (const auto* text = dynamic_cast<const platform::String*>(value))
        return text->value();
    if (const auto* number = dynamic_cast<const platform::Number*>(value))
        return number->description();
    if (const auto* dictionary = dynamic_cast<const platform::Dictionary*>(value)) {
        std::string out = "{";
        for (const auto& [key, item] : *dictionary)
            out += (out.size() > 1 ? "," : "") + key + "=" + printedValue(item.get());
        return out + "}";
    }
    if (const auto* resource = dynamic_cast<const VRResource*>(value))
        return resource->classInfo().name() + "#" + resource->resourceId();
    return value->classInfo().name();
}

} // namespace vrtest
