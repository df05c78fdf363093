// The editing state shared by the text field and the text view: the characters, the cursor,
// and the changes typed text and keys make (each one offered to a check first).
#pragma once

#include "ui/TextInput.h"

#include <algorithm>
#include <functional>
#include <string>

namespace platform::ui {

class TextEditor {
public:
    // Asked before every change: replace the characters of range with text (UTF-8); false
    // refuses it. A check that sets the text itself has made its own edit: the one asked about
    // is dropped.
    using ChangeCheck = std::function<bool(TextRange range, const std::string& replacement)>;

    std::string text() const;
    void setText(std::string_view utf8);  // the cursor goes to the end
    size_t length() const { return m_text.size(); }
    size_t cursor() const { return m_nCursor; }
    void setCursor(size_t n) { m_nCursor = std::min(n, m_text.size()); }
    const std::u32string& characters() const { return m_text; }

    // Each returns true when the text changed.
    bool insert(std::string_view utf8, const ChangeCheck& check);
    bool deleteBackward(const ChangeCheck& check);
    bool deleteForward(const ChangeCheck& check);
    // Cursor keys: left, right, home, end (the others do nothing here).
    void move(EditingKey key);

private:
    bool replace(TextRange range, const std::u32string& with, const ChangeCheck& check);

    std::u32string m_text;
    size_t m_nCursor = 0;  // characters before the cursor
    unsigned m_nRevision = 0;  // counts every change of the text, to see one made during a check
};

} // namespace platform::ui
