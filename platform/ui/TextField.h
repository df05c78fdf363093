// A one-line text field: placeholder, font, alignment, border styles, secure entry drawn as
// bullets, return-key type and the keyboard and correction flags (kept for the code that asks),
// and a delegate asked before beginning, each change, return, clearing and ending.
#pragma once

#include "ui/Control.h"
#include "ui/Font.h"
#include "ui/TextEditor.h"
#include "ui/TextInput.h"
#include "ui/TextLayout.h"

#include <string>

namespace platform::ui {

class TextField;

// Every question has the platform's default answer (yes).
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) {}
    // range is in characters of the current text; replacement is UTF-8 ("" for a deletion).
    virtual bool shouldChangeCharacters(TextField&, TextRange, const std::string&) { return true; }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
    virtual bool textFieldShouldClear(TextField&) { return true; }
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) {}
};

enum class BorderStyle { None = 0, Line, Bezel, RoundedRect };
enum class ReturnKeyType { Default = 0, Go, Google, Join, Next, Route, Search, Send, Yahoo, Done, EmergencyCall };

class TextField : public Control, public TextInput {
    PLATFORM_OBJECT_CLASS()
public:
    // Made in code: no border, system font 12, black, left aligned. From an interface file the
    // border is the rounded rectangle.
    TextField();

    std::string text() const { return m_editor.text(); }
    void setText(const std::string& text);
    const std::string& placeholder() const { return m_sPlaceholder; }
    void setPlaceholder(const std::string& text);
    Font& font() const { return *m_pFont; }
    void setFont(const Ref<Font>& font);
    Colour textColour() const { return m_textColour; }
    void setTextColour(const Colour& colour);
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment alignment);
    BorderStyle borderStyle() const { return m_border; }
    void setBorderStyle(BorderStyle style);
    bool isSecureTextEntry() const { return m_bSecure; }
    void setSecureTextEntry(bool b);
    ReturnKeyType returnKeyType() const { return m_returnKey; }
    void setReturnKeyType(ReturnKeyType type) { m_returnKey = type; }
    // Kept for the code that sets and reads them; the stand-in keyboard has one layout.
    int keyboardType() const { return m_nKeyboardType; }
    void setKeyboardType(int type) { m_nKeyboardType = type; }
    int autocorrectionType() const { return m_nAutocorrection; }
    void setAutocorrectionType(int type) { m_nAutocorrection = type; }
    int autocapitalizationType() const { return m_nAutocapitalization; }
    void setAutocapitalizationType(int type) { m_nAutocapitalization = type; }
    bool clearsOnBeginEditing() const { return m_bClearsOnBegin; }
    void setClearsOnBeginEditing(bool b) { m_bClearsOnBegin = b; }

    // Borrowed; clear it before the delegate goes.
    void setDelegate(TextFieldDelegate* delegate) { m_pDelegate = delegate; }
    TextFieldDelegate* delegate() const { return m_pDelegate; }

    bool isEditing() const { return m_bEditing; }
    size_t cursor() const { return m_editor.cursor(); }
    // Empties the field when the delegate agrees.
    bool clear();
    // What is drawn for the text: the text itself, or one bullet a character when secure.
    std::string displayedText() const;
    // Where the text is drawn inside the border.
    Rect textRect() const;
    // How far the text is moved left so that the caret shows while a text wider than the field
    // is edited, in points (0 when it fits or is not being edited).
    double scrollOffset() const { return m_dScrollX; }

    // Editing.
    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool becomeFirstResponder() override;
    bool canResignFirstResponder() const override;
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;
    void insertText(std::string_view utf8) override;
    void editingKey(EditingKey key) override;

    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& context, const Rect& rect) override;
    void applyInterfaceDefaults() override;
    void endTracking(const Touch& touch) override;

private:
    TextEditor::ChangeCheck check();
    // Moves the text the least that shows the caret with some of the text on each side of it.
    void scrollToCaret();

    TextEditor m_editor;
    std::string m_sPlaceholder;
    Ref<Font> m_pFont;
    Colour m_textColour = Colour::black();
    TextAlignment m_alignment = TextAlignment::Left;
    BorderStyle m_border = BorderStyle::None;
    bool m_bSecure = false;
    ReturnKeyType m_returnKey = ReturnKeyType::Default;
    int m_nKeyboardType = 0;
    int m_nAutocorrection = 0;
    int m_nAutocapitalization = 0;
    bool m_bClearsOnBegin = false;
    bool m_bEditing = false;
    double m_dScrollX = 0.0;  // points the text is moved left while editing, 0..its overflow
    TextFieldDelegate* m_pDelegate = nullptr;  // borrowed
};

extern const char* const BORDER_STYLE_NAMES[4];
extern const char* const RETURN_KEY_NAMES[11];

} // namespace platform::ui
