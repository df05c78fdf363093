// Screens, cells and views by short name.
#include "ControllerLoader/VRControllerLoader.h"

#include "Common/VRLog.h"
#include "ControllerHelpers/VRDashboardScreen.h"
#include "device/DeviceInfo.h"
#include "objects/ClassDefinition.h"
#include "ui/InterfaceFile.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <set>

namespace VRControllerLoader {

using platform::ClassInfo;
using platform::ClassRegistry;
using platform::Selector;
using namespace platform::ui;

namespace {

// Process-wide naming strings; the facade sets the standard pair at start-up.
std::optional<std::string> gClassNamePrefixString = std::string("VR");
// The suffix ends an interface file's name and the prefix starts a class name: with the standard
// pair, "Profile" leads to the file "ProfileControllerVr" and the class "VRProfileController".
std::optional<std::string> gSuffixString = std::string("Vr");
// The override pair is tried before the standard one. Screens and cells use it only when both
// strings are set, views need just the suffix, and class lookups need just the prefix.
std::optional<std::string> gOverrideClassNamePrefixString;
std::optional<std::string> gOverrideSuffixString;

BundleLookup& bundleLookup()
{
    // An empty function here means that the device's own resource search is used.
    static BundleLookup s_lookup;
    return s_lookup;
}

using SelectorRegistry = std::map<const ClassInfo*, std::set<Selector>>;

SelectorRegistry& parameterSetters()
{
    // A function-local static is built on first use. Classes register their setters before main
    // from other source files, whose initialization order is not fixed, so a plain global might
    // not exist yet.
    static SelectorRegistry s_setters;
    return s_setters;
}

SelectorRegistry& externalActions()
{
    // Kept apart from the parameter setters, so registering a selector for one purpose does not
    // open it for the other.
    static SelectorRegistry s_actions;
    return s_actions;
}

// Registered for the class or one it derives from.
bool isRegistered(const SelectorRegistry& registry, const ClassInfo& screenClass, Selector selector)
{
    // The walk up the parents lets a derived screen inherit its base's registrations: a setter
    // registered for VRTableSingleControllerHelper also counts for each page derived from it.
    for (const ClassInfo* cls = &screenClass; cls != nullptr; cls = cls->parent()) {
        auto it = registry.find(cls);
        if (it != registry.end() && it->second.count(selector) != 0)
            return true;
    }
    return false;
}

std::string resourcePath(const std::string& name, const std::string& type)
{
    // An installed lookup replaces the device's search entirely; when it finds nothing, the device
    // is not asked as well.
    if (bundleLookup())
        return bundleLookup()(name, type);
    return platform::DeviceInfo::current().pathForResource(name, type);
}

// The first top-level object of the interface file that is of the wanted kind, or null when the
// file is missing, malformed (one log line) or has no such object.
Ref<Object> loadObjectFromNib(const std::string& fileName, const ClassInfo& kind, Object* owner)
{
    const std::string path = resourcePath(fileName, "nib");
    // A missing file is not logged, because callers try several names in turn and most of the
    // misses are expected.
    if (path.empty())
        return nullptr;
    std::string error;
    const std::vector<Ref<Object>> objects = InterfaceFile::load(path, owner, &error);
    if (objects.empty()) {
        VRLog("%s", error.c_str());
        return nullptr;
    }
    // The order in the file decides when several objects fit. The other top-level objects are
    // released with the list unless something else holds them.
    for (const Ref<Object>& object : objects)
        if (object->isKindOf(kind))
            return object;
    return nullptr;
}

// A class of the registry by name that is of the wanted kind, or null.
const ClassInfo* classOfKind(const std::string& className, const ClassInfo& kind)
{
    // The toolkit's classes are registered before the search, so that a name can also match one of
    // them whatever ran earlier.
    ViewController::staticClass();
    registerToolkitClasses();
    const ClassInfo* cls = ClassRegistry::instance().find(className);
    // The kind test stops a name from yielding an unrelated registered class, and it is what makes
    // the cell cast in tryLoadCell valid.
    if (cls == nullptr || !cls->isSubclassOf(kind))
        return nullptr;
    return cls;
}

// Gives a null reference for a null object or one of another type.
template <class T>
Ref<T> as(Ref<Object> object)
{
    return Ref<T>(dynamic_cast<T*>(object.get()));
}

// Tries names from the most specific to the most general. For "Profile" with suffix "Vr" and
// prefix "VR" on a large screen, these are the file "ProfileControllerIPadVr", the file
// "ProfileControllerVr", and then the class "VRProfileController". The landscape file is tried
// only when the screen is not large.
Ref<ViewController> tryLoadController(const std::string& name, const std::string& suffix, const std::string& prefix,
                                      Object* owner)
{
    const VRDashboardScreen::Facts screen = VRDashboardScreen::facts();
    Ref<Object> found;
    if (screen.bLargeScreen)
        found = loadObjectFromNib(name + "ControllerIPad" + suffix, ViewController::staticClass(), owner);
    else if (screen.bLandscape)
        found = loadObjectFromNib(name + "ControllerLandscape" + suffix, ViewController::staticClass(), owner);
    if (!found)
        found = loadObjectFromNib(name + "Controller" + suffix, ViewController::staticClass(), owner);
    // A screen without an interface file is created from its class alone, and the owner is not
    // passed to it.
    if (!found)
        if (const ClassInfo* cls = classOfKind(prefix + name + "Controller", ViewController::staticClass()))
            found = cls->create();
    return as<ViewController>(std::move(found));
}

// Follows the same steps as tryLoadController, but the device word comes before "Cell":
// "ProfileIPadCell" plus the suffix, not "ProfileCellIPad".
Ref<TableViewCell> tryLoadCell(const std::string& name, const std::string& suffix, const std::string& prefix,
                               Object* owner)
{
    const VRDashboardScreen::Facts screen = VRDashboardScreen::facts();
    Ref<Object> found;
    if (screen.bLargeScreen)
        found = loadObjectFromNib(name + "IPadCell" + suffix, TableViewCell::staticClass(), owner);
    else if (screen.bLandscape)
        found = loadObjectFromNib(name + "LandscapeCell" + suffix, TableViewCell::staticClass(), owner);
    if (!found)
        found = loadObjectFromNib(name + "Cell" + suffix, TableViewCell::staticClass(), owner);
    if (!found)
        if (const ClassInfo* cls = classOfKind(prefix + name + "Cell", TableViewCell::staticClass()))
            if (Ref<Object> cell = cls->create()) {
                const Ref<platform::String> identifier = platform::String::make(name);
                // A cell made from its class has no interface file to give it a reuse identifier,
                // so the short name becomes the identifier, through the cell's own initializer if
                // it has one.
                if (cell->respondsTo(Selector::named("initVRTableCellHelper:")))
                    cell->perform("initVRTableCellHelper:", identifier.get());
                else
                    static_cast<TableViewCell&>(*cell).setReuseIdentifier(name);
                // The owner is set after the initializer has run, and only on cells that accept
                // one.
                if (cell->respondsTo(Selector::named("setOwner:")))
                    cell->perform("setOwner:", owner);
                found = std::move(cell);
            }
    return as<TableViewCell>(std::move(found));
}

// Unlike screens and cells, a large landscape screen tries both the "IPad" and the "Landscape"
// file before the general one. There is no class to fall back on, so without a file the result is
// null.
Ref<View> tryLoadView(const std::string& name, const std::string& suffix, Object* owner)
{
    const VRDashboardScreen::Facts screen = VRDashboardScreen::facts();
    Ref<Object> found;
    if (screen.bLargeScreen)
        found = loadObjectFromNib(name + "IPad" + suffix, View::staticClass(), owner);
    if (!found && screen.bLandscape)
        found = loadObjectFromNib(name + "Landscape" + suffix, View::staticClass(), owner);
    if (!found)
        found = loadObjectFromNib(name + suffix, View::staticClass(), owner);
    return as<View>(std::move(found));
}

const ClassInfo* classByName(const std::string& name, const char* ending, const ClassInfo& kind)
{
    if (!isPlainName(name))
        return nullptr;
    // An override prefix without a matching class falls through to the standard prefix, so an
    // override needs to supply only the classes it changes.
    if (gOverrideClassNamePrefixString)
        if (const ClassInfo* cls = classOfKind(*gOverrideClassNamePrefixString + name + ending, kind))
            return cls;
    return classOfKind(gClassNamePrefixString.value_or("") + name + ending, kind);
}

} // namespace

// Accepts letters, digits and underscores only. Names become parts of file names and class names,
// so this keeps dots and path separators out of both: "Profile_2" passes, "../Profile" does not.
bool isPlainName(std::string_view name)
{
    if (name.empty())
        return false;
    for (char ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_')
            return false;
    return true;
}

// Returns null for a name that is not plain or that matches nothing. Each pair of strings is tried
// in full, files and class, before the next pair, so an override class wins over a standard
// interface file.
Ref<ViewController> load(const std::string& name, Object* owner)
{
    if (!isPlainName(name))
        return nullptr;
    if (gOverrideClassNamePrefixString && gOverrideSuffixString)
        if (Ref<ViewController> controller = tryLoadController(name, *gOverrideSuffixString, *gOverrideClassNamePrefixString, owner))
            return controller;
    return tryLoadController(name, gSuffixString.value_or(""), gClassNamePrefixString.value_or(""), owner);
}

Ref<TableViewCell> loadCell(const std::string& name, Object* owner)
{
    if (!isPlainName(name))
        return nullptr;
    Ref<TableViewCell> cell;
    if (gOverrideClassNamePrefixString && gOverrideSuffixString)
        cell = tryLoadCell(name, *gOverrideSuffixString, *gOverrideClassNamePrefixString, owner);
    // Reached both when no override pair is set and when the pair produced no cell.
    if (!cell)
        cell = tryLoadCell(name, gSuffixString.value_or(""), gClassNamePrefixString.value_or(""), owner);
    // Rows on a large screen are at least 60 points high.
    if (cell && VRDashboardScreen::isLargeScreen() && cell->frame().size.height < 60) {
        // Only the height changes; a cell of 44 points becomes 60, and one of 80 does not get
        // here.
        Rect frame = cell->frame();
        frame.size.height = 60;
        cell->setFrame(frame);
    }
    return cell;
}

Ref<View> loadView(const std::string& name, Object* owner)
{
    if (!isPlainName(name))
        return nullptr;
    // The suffix alone is enough here, since views are not created from prefixed class names.
    if (gOverrideSuffixString)
        if (Ref<View> view = tryLoadView(name, *gOverrideSuffixString, owner))
            return view;
    return tryLoadView(name, gSuffixString.value_or(""), owner);
}

// Only the first letter changes, so "resourceId" gives "setResourceId:". An empty key gives
// "set:", which parameterSelector avoids by testing the key first.
std::string buildSetterSelector(std::string_view key)
{
    std::string name = "set";
    if (!key.empty()) {
        name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(key[0]))));
        name.append(key.substr(1));
    }
    name.push_back(':');
    return name;
}

Selector parameterSelector(std::string_view key)
{
    // The empty selector returned for a bad key tests false in loadWithParamsDictionary, where the
    // key is then logged as unknown.
    if (!isPlainName(key))
        return {};
    return Selector::named(buildSetterSelector(key));
}

// Loads a screen and then hands it the parameters, either all at once to its own loader or one by
// one through registered setters. Null means that the screen itself was not found; an unknown key
// does not make the load fail.
Ref<ViewController> loadWithParamsDictionary(const std::string& name, const platform::Dictionary& params, Object* owner)
{
    Ref<ViewController> controller = load(name, owner);
    if (!controller)
        return nullptr;
    const Selector customLoader = Selector::named("customLoader:");
    // A screen with a custom loader gets every key, known or not, and the setter loop below is
    // skipped.
    if (controller->respondsTo(customLoader)) {
        Ref<platform::Dictionary> copy = platform::Dictionary::make();
        // The loader gets a dictionary of its own, so keys it adds or removes do not affect the
        // caller's.
        for (const auto& [key, value] : params)
            copy->set(key, value);
        controller->perform(customLoader, copy.get());
        return controller;
    }
    for (const auto& [key, value] : params) {
        const Selector setter = parameterSelector(key);
        // Having the method is not enough: it must also be registered for the class or a parent.
        // Keys often come from outside the code, such as a link, and this keeps them from reaching
        // other setters.
        if (setter && controller->respondsTo(setter) && isParameterSetter(controller->classInfo(), setter)) {
            controller->perform(setter, value.get());
            continue;
        }
        VRLog("ControllerLoader received unknown key %s = %s", key.c_str(),
              value ? value->description().c_str() : "(null)");
    }
    return controller;
}

const ClassInfo* getControllerClass(const std::string& name)
{
    return classByName(name, "Controller", ViewController::staticClass());
}

const ClassInfo* getViewClass(const std::string& name)
{
    return classByName(name, "View", View::staticClass());
}

// Without a value the standard prefix counts as empty, so classes are then looked up by the bare
// name and ending.
void setClassNamePrefix(std::optional<std::string> prefix)
{
    gClassNamePrefixString = std::move(prefix);
}

void setAssetFileSuffix(std::optional<std::string> suffix)
{
    gSuffixString = std::move(suffix);
}

// Without a value the override is switched off, which differs from an empty string: that still
// makes a first attempt with no prefix.
void setOverrideClassNamePrefix(std::optional<std::string> prefix)
{
    gOverrideClassNamePrefixString = std::move(prefix);
}

void setOverrideAssetFileSuffix(std::optional<std::string> suffix)
{
    gOverrideSuffixString = std::move(suffix);
}

const std::optional<std::string>& classNamePrefix()
{
    return gClassNamePrefixString;
}

const std::optional<std::string>& assetFileSuffix()
{
    return gSuffixString;
}

const std::optional<std::string>& overrideClassNamePrefix()
{
    return gOverrideClassNamePrefixString;
}

const std::optional<std::string>& overrideAssetFileSuffix()
{
    return gOverrideSuffixString;
}

void registerParameterSetter(ClassInfo& screenClass, std::string_view selector)
{
    // The selector is stored as given, so it must be the full form with its colon, as
    // "setResourceId:", to match what parameterSelector builds.
    parameterSetters()[&screenClass].insert(Selector::named(selector));
}

bool isParameterSetter(const ClassInfo& screenClass, Selector selector)
{
    return isRegistered(parameterSetters(), screenClass, selector);
}

void registerExternalAction(ClassInfo& screenClass, std::string_view selector)
{
    // A plain name has no colon, so only actions whose selector takes no argument can be
    // registered; others are dropped without a message.
    if (isPlainName(selector))
        externalActions()[&screenClass].insert(Selector::named(selector));
}

bool isExternalAction(const ClassInfo& screenClass, std::string_view selector)
{
    // The name is tested before a selector is made from it, so text from outside with other
    // characters is refused at once.
    return isPlainName(selector) && isRegistered(externalActions(), screenClass, Selector::named(selector));
}

void setBundleLookup(BundleLookup lookup)
{
    // Passing an empty function brings back the device's own search. Objects that are already
    // loaded are not affected.
    bundleLookup() = std::move(lookup);
}

} // namespace VRControllerLoader

using platform::ClassInfo;
using platform::Object;
using platform::Ref;
using platform::Selector;

namespace {

std::string textOf(Object* value)
{
    // Null or a value that is not a string becomes an empty name, which isPlainName refuses, so
    // the load calls then return null.
    auto* text = dynamic_cast<platform::String*>(value);
    return text != nullptr ? text->value() : std::string();
}

std::optional<std::string> optionalTextOf(Object* value)
{
    // Null stays distinct from an empty string here, so a caller by name can unset a prefix or
    // suffix as well as empty it.
    auto* text = dynamic_cast<platform::String*>(value);
    return text != nullptr ? std::optional<std::string>(text->value()) : std::nullopt;
}

} // namespace

// Offers the loader's functions as class actions, for callers that know only the class name and
// selectors. Arguments and results pass as objects: text as strings, a found class as its name,
// and a yes or no as a number.
const ClassInfo& VRControllerLoaderClass::staticClass()
{
    return platform::defineClassOnce<VRControllerLoaderClass, Object>("VRControllerLoader", [](ClassInfo& cls) {
        auto add = [&cls](const char* selector, std::function<Ref<Object>(Object*, Object*)> action) {
            // The action is captured by value because the registered function is called long after
            // add has returned.
            cls.addClassAction(Selector::named(selector),
                               [action](const ClassInfo&, Object* first, Object* second) { return action(first, second); });
        };
        add("load:", [](Object* name, Object* owner) { return Ref<Object>(VRControllerLoader::load(textOf(name), owner)); });
        add("loadCell:", [](Object* name, Object* owner) { return Ref<Object>(VRControllerLoader::loadCell(textOf(name), owner)); });
        add("loadView:", [](Object* name, Object* owner) { return Ref<Object>(VRControllerLoader::loadView(textOf(name), owner)); });
        add("getControllerClass:", [](Object* name, Object*) -> Ref<Object> {
            const ClassInfo* found = VRControllerLoader::getControllerClass(textOf(name));
            // The full registered name is returned, prefix included, and null when there is no
            // such class.
            return found != nullptr ? Ref<Object>(platform::String::make(found->name())) : nullptr;
        });
        add("getViewClass:", [](Object* name, Object*) -> Ref<Object> {
            const ClassInfo* found = VRControllerLoader::getViewClass(textOf(name));
            return found != nullptr ? Ref<Object>(platform::String::make(found->name())) : nullptr;
        });
        add("isExternalAction:ofController:", [](Object* selector, Object* controller) -> Ref<Object> {
            // A null controller gives false, and the test keeps it from being asked for its class.
            return platform::Number::fromBool(controller != nullptr &&
                                              VRControllerLoader::isExternalAction(controller->classInfo(), textOf(selector)));
        });
        add("setClassNamePrefix:", [](Object* value, Object*) {
            VRControllerLoader::setClassNamePrefix(optionalTextOf(value));
            return Ref<Object>();
        });
        add("setAssetFileSuffix:", [](Object* value, Object*) {
            VRControllerLoader::setAssetFileSuffix(optionalTextOf(value));
            return Ref<Object>();
        });
        add("setOverrideClassNamePrefix:", [](Object* value, Object*) {
            VRControllerLoader::setOverrideClassNamePrefix(optionalTextOf(value));
            return Ref<Object>();
        });
        add("setOverrideAssetFileSuffix:", [](Object* value, Object*) {
            VRControllerLoader::setOverrideAssetFileSuffix(optionalTextOf(value));
            return Ref<Object>();
        });
    });
}

namespace {
// Registered before main: the session and the notices find the loader by name.
const bool s_bLoaderRegistered = (VRControllerLoaderClass::staticClass(), true);
} // namespace

