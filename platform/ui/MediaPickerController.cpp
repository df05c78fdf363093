// The music picker's sheet.
#include "ui/MediaPickerController.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/SheetBar.h"

#include <algorithm>
#include <filesystem>

namespace platform::ui {

namespace {

// Shows one folder at a time as a column of rows built from m_entries. A row knows just its
// number, which tapRow and refreshMarks turn back into an entry, less one when a Back row stands
// first. Opening a folder replaces the entries and all the rows, while a tap on a playable song
// changes m_picked and then repaints the marks on the rows there are. Songs are matched by path,
// so marks outlast a move between folders until the picker next appears.
const Colour kGround = Colour::rgb255(24, 26, 32);
const Colour kText = Colour::white();
const Colour kDetail = Colour::grey(0.7);
const Colour kGreyed = Colour::grey(0.42);
const Colour kMarked = Colour::rgb255(40, 70, 120);

// The label is see-through so that the row's mark colour shows behind the text. It stretches with
// its parent; a caller that wants a fixed width replaces the mask.
Ref<Label> rowLabel(const Rect& frame, double size, bool bBold, const Colour& colour, const std::string& text)
{
    Ref<Label> label = View::make<Label>(frame);
    label->setFont(bBold ? Font::boldSystemFont(size) : Font::systemFont(size));
    label->setTextColour(colour);
    label->setBackgroundColour(Colour::clear());
    label->setOpaque(false);
    label->setText(text);
    label->setAutoresizingMask(FlexibleWidth);
    return label;
}

// One row of the list: a title, a detail line under it and a sign at the right (a mark, or the
// arrow of a folder); a tap tells the picker.
class MediaRow final : public View {
public:
    MediaRow(MediaPickerController& picker, size_t row) : m_pPicker(&picker), m_nRow(row) {}

    // Lays out from bounds(), so the row needs its frame first. At a width of 320 the title spans
    // 12 to 280 and the sign 284 to 308.
    void build(const std::string& title, const std::string& detail, const std::string& sign, bool bGreyed)
    {
        const double width = bounds().size.width;
        // A lone title sits at 12 to 32 in the 44-point row, centred; with a detail line it moves
        // up to 4 to 24 and the detail takes 24 to 40.
        const double titleTop = detail.empty() ? 12 : 4;
        addSubview(rowLabel({12, titleTop, width - 52, 20}, 15, true, bGreyed ? kGreyed : kText, title).get());
        if (!detail.empty())
            addSubview(rowLabel({12, 24, width - 52, 16}, 11, false, bGreyed ? kGreyed : kDetail, detail).get());
        m_pSign = rowLabel({width - 36, 12, 24, 20}, 16, true, kText, sign);
        m_pSign->setAutoresizingMask(FlexibleLeftMargin);
        m_pSign->setTextAlignment(TextAlignment::Center);
        addSubview(m_pSign.get());
        Ref<View> line = View::make({0, MediaPickerController::ROW_HEIGHT - 1, width, 1});
        line->setBackgroundColour(Colour::grey(0.2));
        line->setAutoresizingMask(FlexibleWidth);
        addSubview(line.get());
    }
    // Overwrites the sign, so a folder's arrow would be lost here; refreshMarks calls it for songs
    // alone.
    void setMarked(bool bMarked)
    {
        setBackgroundColour(bMarked ? kMarked : Colour::clear());
        m_pSign->setText(bMarked ? "\u2713" : "");
    }
    void touchesBegan(const TouchList&) override {}
    // Counts as a tap only if the first touch lifts inside the row. tapRow comes last because
    // opening a folder takes this row out of the list, and the row may not outlive that.
    void touchesEnded(const TouchList& touches) override
    {
        if (!touches.empty() && bounds().contains(touches.front()->locationInView(this)))
            m_pPicker->tapRow(m_nRow);
    }
    size_t row() const { return m_nRow; }

private:
    MediaPickerController* m_pPicker;  // borrowed; the picker holds the list
    size_t m_nRow;
    Ref<Label> m_pSign;
};

// A path with no last part, such as "/" or one ending in a slash, is shown whole; "/music/rock"
// gives "rock".
std::string nameOf(const std::string& folder)
{
    const std::string name = std::filesystem::path(folder).filename().string();
    return name.empty() ? folder : name;
}

} // namespace

const ClassInfo& MediaPickerController::staticClass()
{
    return platform::defineClassOnce<MediaPickerController, ViewController>(
        "MediaPickerController", [](ClassInfo& cls) {
            // These names must match the selectors loadView gives the two bar buttons.
            cls.action<&MediaPickerController::done>("done");
            cls.action<&MediaPickerController::cancel>("cancel");
        });
}

MediaPickerController::MediaPickerController(SongReader& reader)
    : m_Reader(reader), m_sRoot(MusicFolder::defaultPath())
{
}

void MediaPickerController::loadView()
{
    // The frames are for a 320 by 480 screen; the autoresizing masks fit them to the real one.
    Ref<View> root = View::make({0, 0, 320, 480});
    root->setBackgroundColour(kGround);
    root->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    Ref<View> bar = View::make({0, 0, 320, BAR_HEIGHT});
    bar->setBackgroundColour(Colour::rgb255(40, 46, 60));
    bar->setAutoresizingMask(FlexibleWidth);
    m_pTitle = rowLabel({84, 10, 152, 24}, 17, true, kText, "");
    m_pTitle->setTextAlignment(TextAlignment::Center);
    m_pCancel = sheetBarButton("Cancel", 6);
    m_pCancel->addTarget(this, Selector::named("cancel"), TouchUpInside);
    m_pDone = sheetBarButton("Done", 244);
    m_pDone->setAutoresizingMask(FlexibleLeftMargin);
    m_pDone->addTarget(this, Selector::named("done"), TouchUpInside);
    bar->addSubview(m_pTitle.get());
    bar->addSubview(m_pCancel.get());
    bar->addSubview(m_pDone.get());
    m_pPrompt = rowLabel({0, BAR_HEIGHT, 320, PROMPT_HEIGHT}, 13, false, kDetail, "");
    m_pPrompt->setTextAlignment(TextAlignment::Center);
    m_pPrompt->setBackgroundColour(Colour::rgb255(32, 36, 46));
    // 44 + 26 = 70, which leaves the list 410 points of the 480.
    const double top = BAR_HEIGHT + PROMPT_HEIGHT;
    m_pList = View::make<ScrollView>({0, top, 320, 480 - top});
    m_pList->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    m_pEmpty = rowLabel({20, top + 40, 280, 60}, 17, false, Colour::grey(0.8), "");
    m_pEmpty->setTextAlignment(TextAlignment::Center);
    m_pEmpty->setNumberOfLines(0);
    root->addSubview(m_pList.get());
    root->addSubview(m_pEmpty.get());
    root->addSubview(m_pPrompt.get());
    root->addSubview(bar.get());
    setView(root.get());
}

// Each appearance starts afresh: no marks, the starting folder, and its contents read again.
void MediaPickerController::viewWillAppear(bool bAnimated)
{
    ViewController::viewWillAppear(bAnimated);
    m_picked.clear();
    openFolder(m_sRoot);
}

void MediaPickerController::openFolder(const std::string& folder)
{
    m_sFolder = folder;
    m_entries = MusicFolder::list(folder, m_Reader);
    fillList();
}

void MediaPickerController::fillList()
{
    // Called for its effect: the labels and the list used below are made in loadView.
    view();
    m_pPrompt->setText(m_sPrompt);
    m_pTitle->setText(hasBackRow() ? nameOf(m_sFolder) : "Songs");
    // Walks a copy, since removing a row changes the list's own subviews. The cast spares children
    // that are not rows.
    for (const Ref<View>& old : std::vector<Ref<View>>(m_pList->subviews()))
        if (dynamic_cast<MediaRow*>(old.get()) != nullptr)
            old->removeFromSuperview();
    const double width = m_pList->bounds().size.width;
    // With a Back row and three entries there are four rows: row 0 is Back, row 2 is m_entries[1],
    // and the content is 176 points high.
    const size_t first = hasBackRow() ? 1 : 0;
    const size_t rows = first + m_entries.size();
    for (size_t row = 0; row < rows; ++row) {
        auto view = makeRef<MediaRow>(*this, row);
        // The frame must be set before build, which reads the width from it.
        view->setFrame({0, static_cast<double>(row) * ROW_HEIGHT, width, ROW_HEIGHT});
        view->setAutoresizingMask(FlexibleWidth);
        if (row < first) {
            view->build("\u2039 " + nameOf(std::filesystem::path(m_sFolder).parent_path().string()), "", "", false);
        } else {
            const MusicFolder::Entry& entry = m_entries[row - first];
            if (entry.m_bFolder)
                view->build(entry.m_sName, "", "\u203A", false);
            else
                view->build(entry.m_sTitle, entry.m_bReadable ? entry.m_sName : entry.m_sName + ": " + entry.m_sReason, "",
                            !entry.m_bReadable);
        }
        m_pList->addSubview(view.get());
    }
    m_pList->setContentSize({width, static_cast<double>(rows) * ROW_HEIGHT});
    m_pList->setContentOffset({0, 0});
    // Depends on the entries alone, so an empty sub-folder shows the text below its Back row, and
    // a folder holding just sub-folders does not.
    m_pEmpty->setText(m_entries.empty() ? NO_SONGS_TEXT : "");
    // The rows are new and unmarked, but songs in this folder may have been marked on an earlier
    // visit.
    refreshMarks();
}

void MediaPickerController::refreshMarks()
{
    const size_t first = hasBackRow() ? 1 : 0;
    for (const Ref<View>& child : m_pList->subviews()) {
        auto* row = dynamic_cast<MediaRow*>(child.get());
        // Without this the Back row's 0 - 1 would wrap round to a huge index.
        if (row == nullptr || row->row() < first)
            continue;
        const MusicFolder::Entry& entry = m_entries[row->row() - first];
        if (!entry.m_bFolder)
            row->setMarked(isPicked(entry.m_sPath));
    }
}

bool MediaPickerController::isPicked(const std::string& path) const
{
    return std::any_of(m_picked.begin(), m_picked.end(), [&](const MediaItem& item) { return item.m_sPath == path; });
}

// Back is tested before the subtraction, so row - first cannot wrap; a number past the last entry
// is ignored.
void MediaPickerController::tapRow(size_t row)
{
    const size_t first = hasBackRow() ? 1 : 0;
    if (row < first) {
        openFolder(std::filesystem::path(m_sFolder).parent_path().string());
        return;
    }
    if (row - first >= m_entries.size())
        return;
    // A copy, because openFolder replaces m_entries while the path is still its argument.
    const MusicFolder::Entry entry = m_entries[row - first];
    if (entry.m_bFolder) {
        openFolder(entry.m_sPath);
        return;
    }
    if (!entry.m_bReadable)
        return;
    const auto found = std::find_if(m_picked.begin(), m_picked.end(), [&](const MediaItem& item) { return item.m_sPath == entry.m_sPath; });
    if (found != m_picked.end()) {
        m_picked.erase(found);
    } else {
        // When one song is allowed, a new mark replaces whatever was marked before.
        if (!m_bMultiple)
            m_picked.clear();
        m_picked.push_back({entry.m_sPath, entry.m_sTitle});
    }
    refreshMarks();
}

void MediaPickerController::done()
{
    const Ref<MediaPickerController> keep(this);  // the delegate may dismiss and let go of the picker
    // The delegate gets a copy, so its collection stays whole even if the call makes the picker
    // appear again, which clears m_picked.
    const MediaItemCollection picked = m_picked;
    if (m_pDelegate != nullptr)
        m_pDelegate->mediaPickerDidPickMediaItems(*this, picked);
}

// Leaves the marks as they are; viewWillAppear clears them.
void MediaPickerController::cancel()
{
    const Ref<MediaPickerController> keep(this);
    if (m_pDelegate != nullptr)
        m_pDelegate->mediaPickerDidCancel(*this);
}

namespace {
// The comma expression runs staticClass() for its effect during static initialisation, so the
// class is defined without an instance being made.
const bool s_bMediaPickerControllerRegistered = (MediaPickerController::staticClass(), true);
} // namespace

} // namespace platform::ui
