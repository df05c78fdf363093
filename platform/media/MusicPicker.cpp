// The scripted music picker.
#include "media/MusicPicker.h"

#include <filesystem>

namespace platform {

// Plays back a queue of prepared answers in place of a user. Each answer is consumed by one
// successful answer() call, which needs a presented picker and a delegate; presenting alone
// reports nothing.
void ScriptedMusicPicker::willPick(const std::vector<std::string>& paths)
{
    MediaItemCollection items;
    for (const std::string& path : paths)
        items.push_back({path, std::filesystem::path(path).filename().string()});
    m_answers.emplace_back(std::move(items));
}

void ScriptedMusicPicker::willCancel()
{
    m_answers.emplace_back(std::nullopt);
}

void ScriptedMusicPicker::present(const MusicPickerRequest& request, MusicPickerDelegate* delegate, bool)
{
    m_request = request;
    m_pDelegate = delegate;
    m_bPresented = true;
    m_nPresented++;
}

void ScriptedMusicPicker::dismiss(bool)
{
    m_bPresented = false;
}

bool ScriptedMusicPicker::answer()
{
    if (!m_bPresented || m_answers.empty() || m_pDelegate == nullptr)
        return false;
    const std::optional<MediaItemCollection> next = std::move(m_answers.front());
    // Removed before the delegate is called, so a delegate that calls answer() again gets the
    // following entry. The picker stays presented until dismiss().
    m_answers.pop_front();
    MusicPickerDelegate* delegate = m_pDelegate;
    if (next)
        delegate->musicPickerDidPick(*this, *next);
    else
        delegate->musicPickerDidCancel(*this);
    return true;
}

} // namespace platform
