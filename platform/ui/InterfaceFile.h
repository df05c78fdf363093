// Interface files: views (and other objects made by name) described in a small text format,
// made through the class registry and set through their setter actions.
//
//   # A comment
//   View frame="0 0 320 416" backgroundColor=white autoresizingMask="flexibleWidth|flexibleHeight"
//     Label tag=1 frame="20 20 280 21" text="Name" font="bold 17" outlet=nameLabel
//     Button tag=2 frame="20 60 120 37" title=Save action=onSave: events=touchUpInside
//
// One object a line: its class name, then key=value pairs; a value is a bare word or a quoted
// string (\" \\ \n inside). A line indented deeper than the one before is a subview of it. Each
// key k is sent as the setter "setK:" with the value as a string; the setter parses it. Three
// keys are special: outlet=name sends "setName:" to the owner with the object, action=selector
// (with events=..., by default touchUpInside) makes the owner the control's target, and
// id=name only labels the object in error messages.
#pragma once

#include "objects/Values.h"

#include <string>
#include <vector>

namespace platform::ui {

class InterfaceFile {
public:
    // The objects at the top of the file, in file order; empty with the reason in pError when the
    // text is malformed or names a class that cannot be made. Objects are made with their
    // interface defaults, set, and then every one is sent awakeFromNib, in file order.
    static std::vector<Ref<Object>> parse(const std::string& text, Object* owner, std::string* pError = nullptr);
    static std::vector<Ref<Object>> load(const std::string& path, Object* owner, std::string* pError = nullptr);
    // The bundle's interface file "name.nib", or nothing (and no message) when there is none.
    static std::vector<Ref<Object>> loadNamed(const std::string& name, Object* owner, std::string* pError = nullptr);
};

// Makes sure every class of the toolkit is in the class registry (a static archive would
// otherwise drop the ones nobody names in code).
void registerToolkitClasses();

} // namespace platform::ui
