// The music picker's sheet: a modal screen over the player's music folder. Under a bar with
// Cancel, the folder's name and Done, the prompt, then the folder's sub-folders (a tap opens one;
// a Back row leads up again, never above the starting folder) and its songs by title. A tap on a
// song marks it (several songs when allowed, else one) and a second tap takes the mark off; songs
// the audio engine cannot play are greyed with the reason and take no mark. Done hands the
// delegate the marked songs in the order they were marked (possibly none); Cancel says so. The
// delegate dismisses the picker itself.
#pragma once

#include "media/MediaItem.h"
#include "media/MusicFolder.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"
#include "ui/ViewController.h"

#include <string>
#include <vector>

namespace platform::ui {

class MediaPickerController;

class MediaPickerControllerDelegate {
public:
    virtual ~MediaPickerControllerDelegate() = default;
    virtual void mediaPickerDidPickMediaItems(MediaPickerController&, const MediaItemCollection&) {}
    virtual void mediaPickerDidCancel(MediaPickerController&) {}
};

class MediaPickerController : public ViewController {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double BAR_HEIGHT = 44.0;
    static constexpr double PROMPT_HEIGHT = 26.0;
    static constexpr double ROW_HEIGHT = 44.0;
    static constexpr const char* NO_SONGS_TEXT = "No songs found";

    // reader: borrowed, must outlive the picker; opens the songs for their titles.
    explicit MediaPickerController(SongReader& reader);

    const std::string& prompt() const { return m_sPrompt; }
    void setPrompt(const std::string& prompt) { m_sPrompt = prompt; }
    bool allowsPickingMultipleItems() const { return m_bMultiple; }
    void setAllowsPickingMultipleItems(bool bMultiple) { m_bMultiple = bMultiple; }
    // The folder the picker starts in (MusicFolder::defaultPath() unless set), read when it appears.
    const std::string& musicFolder() const { return m_sRoot; }
    void setMusicFolder(const std::string& folder) { m_sRoot = folder; }
    // Borrowed.
    MediaPickerControllerDelegate* delegate() const { return m_pDelegate; }
    void setDelegate(MediaPickerControllerDelegate* delegate) { m_pDelegate = delegate; }

    // The folder shown and its rows: a Back row first (below the starting folder), then the
    // entries. A tap on a row: Back goes up, a folder opens, a playable song toggles its mark.
    const std::string& currentFolder() const { return m_sFolder; }
    const std::vector<MusicFolder::Entry>& entries() const { return m_entries; }
    bool hasBackRow() const { return m_sFolder != m_sRoot; }
    void tapRow(size_t row);
    void openFolder(const std::string& folder);
    // The marked songs, in the order they were marked.
    const MediaItemCollection& pickedItems() const { return m_picked; }
    bool isPicked(const std::string& path) const;
    void done();
    void cancel();

    Label* titleLabel() const { return m_pTitle.get(); }
    Label* promptLabel() const { return m_pPrompt.get(); }
    Label* emptyLabel() const { return m_pEmpty.get(); }
    ScrollView* listView() const { return m_pList.get(); }

    void loadView() override;
    void viewWillAppear(bool bAnimated) override;

private:
    void fillList();
    void refreshMarks();

    SongReader& m_Reader;
    std::string m_sPrompt;
    bool m_bMultiple = false;
    std::string m_sRoot;
    std::string m_sFolder;
    MediaPickerControllerDelegate* m_pDelegate = nullptr;  // borrowed
    std::vector<MusicFolder::Entry> m_entries;
    MediaItemCollection m_picked;
    Ref<Label> m_pTitle;
    Ref<Label> m_pPrompt;
    Ref<Button> m_pCancel;
    Ref<Button> m_pDone;
    Ref<ScrollView> m_pList;
    Ref<Label> m_pEmpty;
};

} // namespace platform::ui
