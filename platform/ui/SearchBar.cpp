// The search bar.
#include "ui/SearchBar.h"

#include "objects/ClassDefinition.h"
#include "ui/Colour.h"
#include "ui/Properties.h"

#include "objects/ClassRegistry.h"
#include "objects/Values.h"

#include <algorithm>

namespace platform::ui {

// Wraps one text field in a tinted strip and passes text, placeholder and first-responder calls on
// to it, so the field holds that state and the bar adds only a borrowed delegate. The bar is the
// field's own delegate: the return key arrives in textFieldShouldReturn(), and pressSearchButton()
// tells the search delegate before it ends the editing.
const ClassInfo& SearchBar::staticClass()
{
    return platform::defineClassOnce<SearchBar, View>("SearchBar", [](ClassInfo& cls) {
        addSetter(cls, "setText:", &SearchBar::setText);
        addSetter(cls, "setPlaceholder:", &SearchBar::setPlaceholder);
        cls.addAction(Selector::named("setDelegate:"), [](Object& self, Object* delegate, Object*) {
            // An object that is not a SearchBarDelegate casts to null and so clears the delegate.
            static_cast<SearchBar&>(self).setDelegate(dynamic_cast<SearchBarDelegate*>(delegate));
            return Ref<Object>();
        });
    });
}

SearchBar::SearchBar() : m_pField(makeRef<TextField>())
{
    setBackgroundColour(Colour::rgb255(88, 112, 104));
    m_pField->setBorderStyle(BorderStyle::RoundedRect);
    m_pField->setReturnKeyType(ReturnKeyType::Search);
    m_pField->setFont(Font::systemFont(15));
    m_pField->setDelegate(this);
    m_pField->setAutoresizingMask(FlexibleWidth);
    addSubview(m_pField.get());
}

SearchBar::~SearchBar()
{
    // The field is reference-counted and may outlive the bar, so its pointer back must go.
    m_pField->setDelegate(nullptr);
}

std::string SearchBar::text() const
{
    return m_pField->text();
}

void SearchBar::setText(const std::string& text)
{
    m_pField->setText(text);
}

std::string SearchBar::placeholder() const
{
    return m_pField->placeholder();
}

void SearchBar::setPlaceholder(const std::string& text)
{
    m_pField->setPlaceholder(text);
}

bool SearchBar::becomeFirstResponder()
{
    return m_pField->becomeFirstResponder();
}

bool SearchBar::resignFirstResponder()
{
    return m_pField->resignFirstResponder();
}

void SearchBar::pressSearchButton()
{
    // The delegate may drop the last other reference to the bar, whose field is still needed after
    // the call.
    const Ref<SearchBar> keep(this);
    if (m_pDelegate != nullptr)
        m_pDelegate->searchBarSearchButtonClicked(*this);
    m_pField->resignFirstResponder();
}

bool SearchBar::textFieldShouldReturn(TextField&)
{
    pressSearchButton();
    return false;
}

void SearchBar::layoutSubviews()
{
    View::layoutSubviews();
    const Rect bounds = this->bounds();
    // A bar of 320 x 44 gives a field of 308 x 32; one under 12 points gives zero, not a negative
    // size.
    m_pField->setFrame({kFieldInset, kFieldInset, std::max(0.0, bounds.size.width - 2 * kFieldInset),
                        std::max(0.0, bounds.size.height - 2 * kFieldInset)});
}

} // namespace platform::ui
