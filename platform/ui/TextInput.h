// What a view that edits text offers to the window: typed text and editing keys reach the first
// responder through this interface. Editing works on whole characters, never bytes.
#pragma once

#include <string>
#include <string_view>

namespace platform::ui {

// A range of characters (not bytes) of a text.
struct TextRange {
    size_t location = 0;
    size_t length = 0;
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

enum class EditingKey { Backspace, Delete, Return, Tab, Left, Right, Up, Down, Home, End };

class TextInput {
public:
    virtual ~TextInput() = default;
    // UTF-8 typed at the cursor; invalid sequences are dropped.
    virtual void insertText(std::string_view utf8) = 0;
    virtual void editingKey(EditingKey key) = 0;
};

} // namespace platform::ui
