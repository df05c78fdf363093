// Screens, cells and views of the dashboard by short name ("Leaderboard", "HighScore"): an
// interface file of the bundle when one exists (with large-screen and landscape variants), else
// a class whose name is built from the same short name. Two process-wide strings drive the
// naming, the class-name prefix ("VR") and the interface-file suffix ("Vr"), each with an
// override a game may give in its settings. Main thread only.
//
// Names may come from outside (a web page's link, a server's settings screen), so a name is a
// plain word (letters, digits, underscore) or nothing is loaded, a class made by name must be a
// screen, cell or view of the wanted kind, and parameters reach only the setters a screen class
// registered as parameters.
#pragma once

#include "objects/ClassRegistry.h"
#include "objects/Values.h"
#include "ui/TableViewCell.h"
#include "ui/View.h"
#include "ui/ViewController.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace VRControllerLoader {

using platform::Object;
using platform::Ref;

// A controller: the interface files NControllerIPadS (large screen) or NControllerLandscapeS
// (landscape, not large), then NControllerS, then the class PNController; the override pair
// first when both overrides are set. The owner becomes the interface file's owner (a class-made
// controller does not get it). Null when nothing was found.
Ref<platform::ui::ViewController> load(const std::string& name, Object* owner);
// A cell: NIPadCellS, NLandscapeCellS, NCellS, then the class PNCell made with the short name as
// reuse identifier and told setOwner: when it has it. On a large screen a cell lower than 60
// points is made 60 high.
Ref<platform::ui::TableViewCell> loadCell(const std::string& name, Object* owner);
// A view, from interface files only: NIPadS (large), NLandscapeS (landscape), NS, with the
// override suffix first whenever it is set.
Ref<platform::ui::View> loadView(const std::string& name, Object* owner);
// Loads the controller and applies the parameters: a controller with the action customLoader:
// gets the whole dictionary; otherwise each key k goes to its parameter setter "setK:" and an
// unknown key is logged ("ControllerLoader received unknown key K = V") and skipped.
Ref<platform::ui::ViewController> loadWithParamsDictionary(const std::string& name, const platform::Dictionary& params,
                                                           Object* owner);
// The screen class PNController (override prefix first), or null; a class that is not a screen
// is null.
const platform::ClassInfo* getControllerClass(const std::string& name);
// The view class PNView (override prefix first), or null; a class that is not a view is null.
const platform::ClassInfo* getViewClass(const std::string& name);

// Null (nullopt) is a valid value and clears an override.
void setClassNamePrefix(std::optional<std::string> prefix);
void setAssetFileSuffix(std::optional<std::string> suffix);
void setOverrideClassNamePrefix(std::optional<std::string> prefix);
void setOverrideAssetFileSuffix(std::optional<std::string> suffix);
const std::optional<std::string>& classNamePrefix();
const std::optional<std::string>& assetFileSuffix();
const std::optional<std::string>& overrideClassNamePrefix();
const std::optional<std::string>& overrideAssetFileSuffix();

// "set" + the key with its first letter capitalised + ":" ("userId" gives "setUserId:").
std::string buildSetterSelector(std::string_view key);

// Marks an action of a screen class (and its subclasses) as a setter that parameters from
// outside may call, as "setUser:". Call while building the class record.
void registerParameterSetter(platform::ClassInfo& screenClass, std::string_view selector);
bool isParameterSetter(const platform::ClassInfo& screenClass, platform::Selector selector);
// Marks an action of a screen class (and its subclasses) that a name from outside (an entry of
// the server's settings list) may call without arguments, as "showFriends". Only plain names
// (letters, digits, underscore: no arguments) are taken.
void registerExternalAction(platform::ClassInfo& screenClass, std::string_view selector);
// The name is plain and was registered for the screen's class or one it derives from.
bool isExternalAction(const platform::ClassInfo& screenClass, std::string_view selector);

// Where interface files are looked up: the path of the resource "name.type", or "" when there is
// none. By default the bundle's; tests install one that records the look-ups (null restores).
using BundleLookup = std::function<std::string(const std::string& name, const std::string& type)>;
void setBundleLookup(BundleLookup lookup);

// The selector a parameter key builds, or null when the key is not a plain name.
platform::Selector parameterSelector(std::string_view key);
// True for a short name that may be turned into file and class names.
bool isPlainName(std::string_view name);

} // namespace VRControllerLoader

// The loader by name for code that does not link it: the class "VRControllerLoader" answers the
// class actions load:, loadCell:, loadView: (a name, and the owner as the second argument),
// getControllerClass: and getViewClass: (the class's name as a string, or null),
// isExternalAction:ofController: (a name and a screen; a boolean Number), and the four
// setters setClassNamePrefix:, setAssetFileSuffix:, setOverrideClassNamePrefix: and
// setOverrideAssetFileSuffix: (a string, or null to clear). Registered before main.
class VRControllerLoaderClass final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    VRControllerLoaderClass() = delete;
};
