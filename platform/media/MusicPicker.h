// The picker of the player's music: a sheet over the game where the player chooses songs of the
// music folder. The delegate hears the songs picked (possibly none) or the cancel, and dismisses
// the picker itself. The toolkit's sheet is ui/SheetMusicPicker; ScriptedMusicPicker answers as
// a test tells it to.
#pragma once

#include "media/MediaItem.h"

#include <deque>
#include <optional>
#include <string>

namespace platform {

class MusicPicker;

class MusicPickerDelegate {
public:
    virtual ~MusicPickerDelegate() = default;
    virtual void musicPickerDidPick(MusicPicker& picker, const MediaItemCollection& items) = 0;
    virtual void musicPickerDidCancel(MusicPicker& picker) = 0;
};

struct MusicPickerRequest {
    std::string m_sPrompt;               // shown above the songs
    bool m_bAllowsMultiple = true;       // several songs may be picked
    std::string m_sFolder;               // where the picker starts
};

class MusicPicker {
public:
    virtual ~MusicPicker() = default;
    // Shows the picker; the delegate (borrowed, until dismissed) hears the answer.
    virtual void present(const MusicPickerRequest& request, MusicPickerDelegate* delegate, bool bAnimated) = 0;
    virtual void dismiss(bool bAnimated) = 0;
    virtual bool isPresented() const = 0;
};

// The twin for tests: shows nothing; answer() gives the delegate the next scripted answer.
class ScriptedMusicPicker final : public MusicPicker {
public:
    // The next answers, in order: songs picked (paths; titles are the file names) or a cancel.
    void willPick(const std::vector<std::string>& paths);
    void willCancel();

    void present(const MusicPickerRequest& request, MusicPickerDelegate* delegate, bool bAnimated) override;
    void dismiss(bool bAnimated) override;
    bool isPresented() const override { return m_bPresented; }

    // Delivers the next answer while presented; false when there is none or nothing shows.
    bool answer();
    // The last request presented.
    const MusicPickerRequest& lastRequest() const { return m_request; }
    int presentCount() const { return m_nPresented; }

private:
    std::deque<std::optional<MediaItemCollection>> m_answers;  // nullopt: cancel
    MusicPickerRequest m_request;
    MusicPickerDelegate* m_pDelegate = nullptr;  // borrowed while presented
    bool m_bPresented = false;
    int m_nPresented = 0;
};

} // namespace platform
