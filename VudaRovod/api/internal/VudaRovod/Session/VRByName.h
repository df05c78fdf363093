// Calls into classes that are found by name at run time: services, the image cache, the
// controller loader and the screens, which arrive with later parts of the client. A class that
// is not there, or does not answer the selector, is simply not called.
#pragma once

#include "objects/Object.h"
#include "objects/Ref.h"
#include "objects/Values.h"

#include <string>
#include <string_view>

namespace VRByName {

// The class of that name, or null.
const platform::ClassInfo* find(std::string_view className);
// True when the object is of the class of that name (false for null, or while that class does
// not exist).
bool isKindOf(const platform::Object* object, std::string_view className);
// True when the class exists and answers the class action.
bool respondsTo(std::string_view className, std::string_view selector);
// The class action's answer; null when the class or the action is missing.
platform::Ref<platform::Object> classAction(std::string_view className, std::string_view selector,
                                            platform::Object* first = nullptr, platform::Object* second = nullptr);
// The class's "sharedInstance", or null.
platform::Ref<platform::Object> sharedInstance(std::string_view className);
// Performs the action on the class's shared instance when both exist; the answer or null.
platform::Ref<platform::Object> onSharedInstance(std::string_view className, std::string_view selector,
                                                 platform::Object* first = nullptr, platform::Object* second = nullptr);
// A controller by its short name: the controller loader's "load:" when present, else the class
// VR + name + Controller made from the registry; null when neither exists.
platform::Ref<platform::Object> loadController(const std::string& name);

} // namespace VRByName

class VRHttpNestedQueryStringWriter;
class VRResourceNameMap;

// Borrowed C++ values handed through a by-name call: valid only during that call.
class VRQueryWriterArgument final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    VRQueryWriterArgument() = default;
    explicit VRQueryWriterArgument(VRHttpNestedQueryStringWriter& writer) : m_pWriter(&writer) {}
    VRHttpNestedQueryStringWriter* writer() const { return m_pWriter; }

private:
    VRHttpNestedQueryStringWriter* m_pWriter = nullptr;  // borrowed
};

class VRResourceNameMapArgument final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    VRResourceNameMapArgument() = default;
    explicit VRResourceNameMapArgument(VRResourceNameMap& map) : m_pMap(&map) {}
    VRResourceNameMap* map() const { return m_pMap; }

private:
    VRResourceNameMap* m_pMap = nullptr;  // borrowed
};
