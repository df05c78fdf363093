// The music picker as this platform shows it: the toolkit's picker sheet (MediaPickerController)
// presented modally, sliding up over the game in the window the host draws over the game's
// frame. A presenter without touches or picture stands in the window only while the sheet is up.
#pragma once

#include "media/MusicPicker.h"
#include "ui/MediaPickerController.h"

namespace platform::ui {

class Window;

class SheetMusicPicker final : public MusicPicker, private MediaPickerControllerDelegate {
public:
    // reader: borrowed, opens the songs for their titles. window: where the sheet shows
    // (borrowed); null: the toolkit host's window at the time of each present.
    explicit SheetMusicPicker(SongReader& reader, Window* window = nullptr);
    ~SheetMusicPicker() override;

    void present(const MusicPickerRequest& request, MusicPickerDelegate* delegate, bool bAnimated) override;
    void dismiss(bool bAnimated) override;
    bool isPresented() const override { return m_pSheet != nullptr; }

    // The sheet while it is presented (for tests and the host), else null.
    MediaPickerController* sheet() const { return m_pSheet.get(); }

private:
    void mediaPickerDidPickMediaItems(MediaPickerController&, const MediaItemCollection& items) override;
    void mediaPickerDidCancel(MediaPickerController&) override;

    SongReader& m_Reader;
    Window* m_pWindow;                          // borrowed, or null
    Ref<ViewController> m_pPresenter;           // made on first use
    Ref<MediaPickerController> m_pSheet;        // while presented
    MusicPickerDelegate* m_pDelegate = nullptr; // borrowed while presented
};

} // namespace platform::ui
