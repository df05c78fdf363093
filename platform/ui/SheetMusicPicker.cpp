// The music picker's sheet, presented.
#include "ui/SheetMusicPicker.h"

#include "ui/UiHost.h"

namespace platform::ui {

namespace {

// Presents the sheet: no picture and no touches of its own, so the game stays seen and touched
// around it; it leaves the window when the sheet has gone.
class SheetPresenter final : public ViewController {
public:
    void loadView() override
    {
        ViewController::loadView();
        view()->setBackgroundColour(Colour::clear());
        view()->setOpaque(false);
        view()->setUserInteractionEnabled(false);
    }
    void viewDidAppear(bool bAnimated) override
    {
        ViewController::viewDidAppear(bAnimated);
        if (m_bLeaving)
            removeFromWindow();
    }
    void viewDidDisappear(bool bAnimated) override
    {
        ViewController::viewDidDisappear(bAnimated);
        m_bLeaving = false;
    }
    void leaveWhenBack() { m_bLeaving = true; }

private:
    bool m_bLeaving = false;  // the sheet is being dismissed: leave the window when it is down
};

} // namespace

SheetMusicPicker::SheetMusicPicker(SongReader& reader, Window* window) : m_Reader(reader), m_pWindow(window) {}

SheetMusicPicker::~SheetMusicPicker()
{
    if (m_pSheet)
        m_pSheet->setDelegate(nullptr);
    if (m_pPresenter) {
        m_pPresenter->finishModalTransition();
        if (m_pPresenter->modalViewController() != nullptr)
            m_pPresenter->dismissModalViewControllerAnimated(false);
        m_pPresenter->removeFromWindow();
    }
}

void SheetMusicPicker::present(const MusicPickerRequest& request, MusicPickerDelegate* delegate, bool bAnimated)
{
    Window* window = m_pWindow != nullptr ? m_pWindow : UiHost::shared().window();
    if (window == nullptr || m_pSheet)
        return;
    if (!m_pPresenter)
        m_pPresenter = makeRef<SheetPresenter>();
    m_pPresenter->finishModalTransition();  // a sheet still sliding down is gone at once
    m_pPresenter->showInWindow(*window);
    m_pSheet = makeRef<MediaPickerController>(m_Reader);
    m_pSheet->setPrompt(request.m_sPrompt);
    m_pSheet->setAllowsPickingMultipleItems(request.m_bAllowsMultiple);
    if (!request.m_sFolder.empty())
        m_pSheet->setMusicFolder(request.m_sFolder);
    m_pSheet->setDelegate(this);
    m_pDelegate = delegate;
    m_pPresenter->presentModalViewController(m_pSheet.get(), bAnimated);
}

void SheetMusicPicker::dismiss(bool bAnimated)
{
    if (!m_pSheet)
        return;
    m_pSheet->setDelegate(nullptr);
    m_pSheet = nullptr;
    m_pDelegate = nullptr;
    static_cast<SheetPresenter&>(*m_pPresenter).leaveWhenBack();
    m_pPresenter->dismissModalViewControllerAnimated(bAnimated);
}

void SheetMusicPicker::mediaPickerDidPickMediaItems(MediaPickerController&, const MediaItemCollection& items)
{
    if (m_pDelegate != nullptr)
        m_pDelegate->musicPickerDidPick(*this, items);
}

void SheetMusicPicker::mediaPickerDidCancel(MediaPickerController&)
{
    if (m_pDelegate != nullptr)
        m_pDelegate->musicPickerDidCancel(*this);
}

} // namespace platform::ui
