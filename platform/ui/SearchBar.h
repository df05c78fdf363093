// A search bar: a rounded text field on a tinted strip, with a placeholder and the Search return
// key. Its delegate hears the search key, which also ends the editing.
#pragma once

#include "ui/TextField.h"
#include "ui/View.h"

#include <string>

namespace platform::ui {

class SearchBar;

class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;
    virtual void searchBarSearchButtonClicked(SearchBar&) {}
};

class SearchBar : public View, private TextFieldDelegate {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kFieldInset = 6.0;  // points around the field

    SearchBar();
    ~SearchBar() override;

    std::string text() const;
    void setText(const std::string& text);
    std::string placeholder() const;
    void setPlaceholder(const std::string& text);
    // Borrowed; clear it before the delegate goes. From an interface file, delegate=@name sets
    // an object that is a SearchBarDelegate.
    void setDelegate(SearchBarDelegate* delegate) { m_pDelegate = delegate; }
    SearchBarDelegate* delegate() const { return m_pDelegate; }
    TextField& textField() const { return *m_pField; }

    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    // As the search key does: the delegate hears it and the editing ends.
    void pressSearchButton();

    void layoutSubviews() override;

private:
    bool textFieldShouldReturn(TextField&) override;

    Ref<TextField> m_pField;
    SearchBarDelegate* m_pDelegate = nullptr;  // borrowed
};

} // namespace platform::ui
