// A multi-line text view: text wrapped by word in a scroll view, editable (a tap makes it first
// responder; Return types a line feed) or read-only, with a delegate asked before beginning,
// each change and ending. The cursor stays in view as the text grows.
#pragma once

#include "ui/Font.h"
#include "ui/ScrollView.h"
#include "ui/TextEditor.h"
#include "ui/TextInput.h"
#include "ui/TextLayout.h"

#include <string>

namespace platform::ui {

class TextView;

// Every question has the platform's default answer (yes).
class TextViewDelegate : public ScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(TextView&) { return true; }
    virtual void textViewDidBeginEditing(TextView&) {}
    // range is in characters of the current text; replacement is UTF-8 ("" for a deletion).
    virtual bool shouldChangeTextInRange(TextView&, TextRange, const std::string&) { return true; }
    virtual void textViewDidChange(TextView&) {}
    virtual void textViewDidChangeSelection(TextView&) {}
    virtual bool textViewShouldEndEditing(TextView&) { return true; }
    virtual void textViewDidEndEditing(TextView&) {}
};

class TextView : public ScrollView, public TextInput {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double INSET = 8.0;  // points between the edges and the text

    // Made in code: editable, system font 17, black on white, left aligned.
    TextView();

    std::string text() const { return m_editor.text(); }
    void setText(const std::string& text);
    Font& font() const { return *m_pFont; }
    void setFont(const Ref<Font>& font);
    Colour textColour() const { return m_textColour; }
    void setTextColour(const Colour& colour);
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment alignment);
    bool isEditable() const { return m_bEditable; }
    void setEditable(bool b);
    // Borrowed; clear it before the delegate goes.
    void setDelegate(TextViewDelegate* delegate);
    TextViewDelegate* delegate() const { return m_pDelegate; }

    bool isEditing() const { return m_bEditing; }
    // The cursor, in characters; moving it tells the delegate the selection changed.
    TextRange selectedRange() const { return {m_editor.cursor(), 0}; }
    void setSelectedRange(TextRange range);
    // The cursor's rectangle in content coordinates (a line high, 2 points wide).
    Rect caretRect() const;
    // The text laid out in the view's width less the insets.
    TextLayout layout() const;
    // Scrolls the least that shows the characters of range.
    void scrollRangeToVisible(TextRange range);

    bool canBecomeFirstResponder() const override { return m_bEditable; }
    bool becomeFirstResponder() override;
    bool canResignFirstResponder() const override;
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;
    void insertText(std::string_view utf8) override;
    void editingKey(EditingKey key) override;

    void setBounds(const Rect& bounds) override;
    void layoutSubviews() override;
    void touchesEnded(const TouchList& touches) override;
    void applyInterfaceDefaults() override;

private:
    TextEditor::ChangeCheck check();
    void changed();
    void relayout();
    // The caret's place (content coordinates) when the cursor stands after n characters.
    Point caretAt(size_t n) const;
    void moveVertically(int direction);

    TextEditor m_editor;
    Ref<Font> m_pFont;
    Colour m_textColour = Colour::black();
    TextAlignment m_alignment = TextAlignment::Left;
    bool m_bEditable = true;
    bool m_bEditing = false;
    TextViewDelegate* m_pDelegate = nullptr;  // borrowed
    Ref<View> m_pText;                         // draws the text and the caret
    double m_dLaidOutWidth = -1;               // the width the text view was last laid out at
};

} // namespace platform::ui
