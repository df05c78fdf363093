// The editing state shared by the text field and the text view.
#include "ui/TextEditor.h"

#include "ui/Utf8.h"

namespace platform::ui {

std::string TextEditor::text() const
{
    return encodeUtf8(m_text);
}

void TextEditor::setText(std::string_view utf8)
{
    m_text = decodeUtf8(utf8);
    m_nCursor = m_text.size();
    ++m_nRevision;
}

bool TextEditor::replace(TextRange range, const std::u32string& with, const ChangeCheck& check)
{
    if (range.location > m_text.size() || range.length > m_text.size() - range.location)
        return false;
    const unsigned revision = m_nRevision;
    if (check && !check(range, encodeUtf8(with)))
        return false;
    // The check edited the text itself (a delegate that formats what is typed): the range no
    // longer describes the text, and its edit stands instead.
    if (m_nRevision != revision)
        return false;
    m_text.replace(range.location, range.length, with);
    m_nCursor = range.location + with.size();
    ++m_nRevision;
    return true;
}

bool TextEditor::insert(std::string_view utf8, const ChangeCheck& check)
{
    const std::u32string typed = decodeUtf8(utf8);
    if (typed.empty())
        return false;
    return replace({m_nCursor, 0}, typed, check);
}

bool TextEditor::deleteBackward(const ChangeCheck& check)
{
    if (m_nCursor == 0)
        return false;
    return replace({m_nCursor - 1, 1}, U"", check);
}

bool TextEditor::deleteForward(const ChangeCheck& check)
{
    if (m_nCursor >= m_text.size())
        return false;
    const size_t at = m_nCursor;
    const bool bChanged = replace({at, 1}, U"", check);
    if (bChanged)
        m_nCursor = at;
    return bChanged;
}

void TextEditor::move(EditingKey key)
{
    switch (key) {
    case EditingKey::Left:
        if (m_nCursor > 0)
            --m_nCursor;
        break;
    case EditingKey::Right:
        if (m_nCursor < m_text.size())
            ++m_nCursor;
        break;
    case EditingKey::Home:
        m_nCursor = 0;
        break;
    case EditingKey::End:
        m_nCursor = m_text.size();
        break;
    default:
        break;
    }
}

} // namespace platform::ui
