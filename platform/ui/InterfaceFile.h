// Interface files: views, controllers and other objects made by name, described in a small text
// format, set through their registered setters and connected to each other and to an owner.
//
//   # A comment (a line whose first non-blank character is #)
//   ViewController id=screen view=@root title=Scores
//   View id=root frame="0 0 320 416" backgroundColor=white autoresizingMask="flexibleWidth|flexibleHeight"
//     Label tag=1 frame="20 20 280 21" text="Name" font="bold 17" outlet=nameLabel
//     Button tag=2 frame="20 60 120 37" title=Save action=onSave: events=touchUpInside
//     ImageView image="VRNavBar.png 5 0"
//   end
//
// The last line is "end" with its line break, so a cut file is told from a whole one. One object a line: its class name, then key=value pairs; a value is a bare word or a quoted
// string (\" \\ \n inside). A line indented (with spaces) deeper than the one before is a
// subview of it. Each key k is sent as the setter "setK:" with the value as a text, which the
// setter parses (numbers, "YES"/"NO", rectangles "x y w h", colours "#rrggbb" or names, fonts
// "bold 17", bundle pictures "name.png" with optional left and top caps, enumerations by name).
// A bare value @name is a reference: to the object whose id=name, or @owner to the owner; it is
// connected once every object exists. Keys with a meaning of their own:
//   id=name         names the object for references and error messages
//   outlet=name     the owner's outlet: the owner is sent "setName:" with the object
//   action=sel:     a control's action; target=@name (the owner by default), events=a|b
//                   (touchUpInside by default)
// Every object is made with its interface-file initialiser (a view's applyInterfaceDefaults, or
// the action "initFromInterfaceFile" of a class that has one), added to its parent and set; then
// every connection is made; then a view controller that the file gave its view (view=@name) has
// that view loaded and is sent viewDidLoad, once; only then is every object sent awakeFromNib,
// in file order.
// Connections to the owner are skipped when there is no owner.
#pragma once

#include "objects/Values.h"

#include <cstddef>
#include <string>
#include <vector>

namespace platform::ui {

class InterfaceFile {
public:
    // Where and why a file was refused; line and column count from 1.
    struct Error {
        int nLine = 0;
        int nColumn = 0;
        std::string sReason;
        // "LINE:COLUMN: reason".
        std::string text() const;
    };
    // One object of the file as it was read, in file order.
    struct Node {
        int nDepth = 0;                    // 0 at the top level
        std::string sClass;
        int nTag = 0;                      // a view's tag
        std::vector<std::string> outlets;  // outlets this object is connected into, in file order
        Ref<Object> object;
    };
    struct Result {
        std::vector<Ref<Object>> objects;  // the top-level objects; empty on an error
        std::vector<Node> nodes;           // every object; empty on an error
        Error error;                       // set when objects is empty because of a mistake
        bool ok() const { return error.sReason.empty(); }
    };

    // Reads a file's text. On a mistake (syntax, unknown class or property, a value the setter
    // cannot use, a reference to no object, an outlet the owner does not have) nothing is
    // connected or woken and the result holds the first mistake.
    static Result read(const std::string& text, Object* owner);

    // The objects at the top of the file, in file order; empty with "LINE:COLUMN: reason" in
    // pError when the text is malformed.
    static std::vector<Ref<Object>> parse(const std::string& text, Object* owner, std::string* pError = nullptr);
    // Largest interface file read, in bytes; the dashboard's are a few kilobytes.
    static constexpr size_t MAX_FILE_SIZE = 1u << 20;
    // An interface file's text: a regular file of at most MAX_FILE_SIZE bytes, read without waiting
    // (a pipe or a device is refused); false with the reason naming the path.
    static bool readFile(const std::string& path, std::string& text, std::string* pError);
    // The same as parse() for a file; the error is "PATH:LINE:COLUMN: reason", or readFile's.
    static std::vector<Ref<Object>> load(const std::string& path, Object* owner, std::string* pError = nullptr);
    // The bundle's interface file "name.nib", or nothing (and no message) when there is none. A
    // malformed file gives nothing too, with one log line naming the file, line and column.
    static std::vector<Ref<Object>> loadNamed(const std::string& name, Object* owner, std::string* pError = nullptr);
};

// Makes sure every class of the toolkit is in the class registry (a static archive would
// otherwise drop the ones nobody names in code).
void registerToolkitClasses();

} // namespace platform::ui
