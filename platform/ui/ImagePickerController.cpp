// The image picker.
#include "ui/ImagePickerController.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/SheetBar.h"
#include "ui/Camera.h"
#include "ui/GraphicsContext.h"
#include "ui/PaintedImage.h"
#include "ui/PictureFolder.h"

#include <algorithm>
#include <filesystem>

namespace platform::ui {

namespace {

// A thumbnail of the grid: the picture filling its square (cut to it), picked by a tap.
class PictureThumbnail final : public View {
public:
    // index is the picture's position in the picker's m_paths when fillGrid() ran. A null image is
    // allowed and leaves a plain grey square.
    PictureThumbnail(ImagePickerController& picker, size_t index, Ref<Image> image)
        : m_pPicker(&picker), m_nIndex(index), m_pImage(std::move(image))
    {
        setBackgroundColour(Colour::grey(0.25));
    }
    bool drawsContent() const override { return true; }
    // The square is painted grey first, so a picture with no image still shows as a tappable cell.
    void drawRect(GraphicsContext& context, const Rect&) override
    {
        const Rect b = bounds();
        context.setFillColour(Colour::grey(0.25));
        context.fillRect(b);
        if (m_pImage)
            context.drawImage(*m_pImage, b);
    }
    void touchesBegan(const TouchList&) override {}
    // The tap counts only if the finger lifts inside the square. Nothing here may touch members
    // after pickPictureAt(): the delegate may let go of the picker, and the grid with it.
    void touchesEnded(const TouchList& touches) override
    {
        if (!touches.empty() && bounds().contains(touches.front()->locationInView(this)))
            m_pPicker->pickPictureAt(m_nIndex);
    }

private:
    ImagePickerController* m_pPicker;  // borrowed; the picker holds the grid
    size_t m_nIndex;
    Ref<Image> m_pImage;
};

// The picture cut to a square from its middle and drawn at the thumbnail's size.
Ref<Image> thumbnailOf(const Image& image, int side)
{
    // The shorter side is scaled to the square and the longer one overhangs equally at both ends.
    // For a 300x200 picture and a side of 75, s is 200 and k is 0.375, so it is drawn 112.5 wide
    // from x = -18.75 and 75 high from y = 0.
    const double s = std::min(image.width(), image.height());
    const double k = side / s;
    return paintedImage(side, side, [&](GraphicsContext& context) {
        context.drawImage(image, {-(image.width() - s) / 2 * k, -(image.height() - s) / 2 * k, image.width() * k, image.height() * k});
    });
}

} // namespace

// The two actions are registered under the names loadView() gives to the buttons through
// Selector::named(), so the strings in both places must stay equal.
const ClassInfo& ImagePickerController::staticClass()
{
    return platform::defineClassOnce<ImagePickerController, ViewController>(
        "ImagePickerController", [](ClassInfo& cls) {
            cls.action<&ImagePickerController::choose>("choose");
            cls.action<&ImagePickerController::cancel>("cancel");
        });
}

ImagePickerController::ImagePickerController() : m_sFolder(PictureFolder::defaultPath()) {}

// Being static, it looks at the default folder and not at one given to setPicturesFolder(). With
// the error_code overload, a folder that can't be examined answers false instead of throwing.
bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType type)
{
    if (type == ImagePickerSourceType::Camera)
        return Camera::current().isAvailable();
    std::error_code error;
    return std::filesystem::is_directory(PictureFolder::defaultPath(), error);
}

void ImagePickerController::loadView()
{
    Ref<View> root = View::make({0, 0, 320, 480});
    root->setBackgroundColour(Colour::rgb255(24, 26, 32));
    root->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    Ref<View> bar = View::make({0, 0, 320, BAR_HEIGHT});
    bar->setBackgroundColour(Colour::rgb255(40, 46, 60));
    bar->setAutoresizingMask(FlexibleWidth);
    m_pTitle = View::make<Label>({84, 10, 152, 24});
    m_pTitle->setFont(Font::boldSystemFont(17));
    m_pTitle->setTextColour(Colour::white());
    m_pTitle->setTextAlignment(TextAlignment::Center);
    m_pTitle->setAutoresizingMask(FlexibleWidth);
    m_pTitle->setBackgroundColour(Colour::clear());
    m_pTitle->setOpaque(false);
    m_pCancel = sheetBarButton("Cancel", 6);
    m_pCancel->addTarget(this, Selector::named("cancel"), TouchUpInside);
    m_pChoose = sheetBarButton("Choose", 244);
    // The left margin takes up added width, so the button keeps its distance from the right edge
    // when the bar widens.
    m_pChoose->setAutoresizingMask(FlexibleLeftMargin);
    m_pChoose->addTarget(this, Selector::named("choose"), TouchUpInside);
    bar->addSubview(m_pTitle.get());
    bar->addSubview(m_pCancel.get());
    bar->addSubview(m_pChoose.get());
    m_pGrid = View::make<ScrollView>({0, BAR_HEIGHT, 320, 480 - BAR_HEIGHT});
    m_pGrid->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    m_pEmpty = View::make<Label>({20, BAR_HEIGHT + 40, 280, 80});
    m_pEmpty->setTextColour(Colour::grey(0.8));
    m_pEmpty->setTextAlignment(TextAlignment::Center);
    m_pEmpty->setNumberOfLines(0);
    m_pEmpty->setAutoresizingMask(FlexibleWidth);
    m_pEmpty->setBackgroundColour(Colour::clear());
    m_pEmpty->setOpaque(false);
    m_pCrop = View::make<ImageCropView>({0, BAR_HEIGHT, 320, 480 - BAR_HEIGHT});
    m_pCrop->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    // The order of adding is the stacking order: the crop covers the grid and the empty label, and
    // the bar comes last so that its buttons stay above all three.
    root->addSubview(m_pGrid.get());
    root->addSubview(m_pEmpty.get());
    root->addSubview(m_pCrop.get());
    root->addSubview(bar.get());
    setView(root.get());
    // Must follow the creation of the title, Choose button, grid, label and crop, since showGrid()
    // uses them all unchecked.
    showGrid();
}

// Each appearance lists the folder afresh and starts from the grid, so a crop left open earlier is
// dropped.
void ImagePickerController::viewWillAppear(bool bAnimated)
{
    ViewController::viewWillAppear(bAnimated);
    fillGrid();
    showGrid();
}

void ImagePickerController::fillGrid()
{
    m_paths = PictureFolder::pictures(m_sFolder);
    // Walks a copy of the list, because removeFromSuperview() changes the grid's own list during
    // the loop. The cast spares any subview that is not a thumbnail.
    for (const Ref<View>& old : std::vector<Ref<View>>(m_pGrid->subviews()))
        if (dynamic_cast<PictureThumbnail*>(old.get()) != nullptr)
            old->removeFromSuperview();
    const int side = static_cast<int>(THUMBNAIL_SIDE);
    for (size_t i = 0; i < m_paths.size(); ++i) {
        // A file that can't be read still gets a thumbnail, which keeps each index in step with
        // m_paths. Only the small painted copy is kept; the full picture goes at the end of each
        // turn.
        const Ref<Image> picture = Image::fromFile(m_paths[i]);
        auto thumbnail = makeRef<PictureThumbnail>(*this, i, picture ? thumbnailOf(*picture, side) : nullptr);
        m_pGrid->addSubview(thumbnail.get());
    }
    m_pEmpty->setText(m_paths.empty() ? "There are no pictures in " + m_sFolder : "");
    layoutGrid();
}

void ImagePickerController::layoutGrid()
{
    const double width = m_pGrid->bounds().size.width;
    // At least one column, which also keeps n % columns and n / columns from dividing by zero in a
    // very narrow grid. A width of 320 gives (320 - 4) / 79 = 4 columns.
    const int columns = std::max(1, static_cast<int>((width - GAP) / (THUMBNAIL_SIDE + GAP)));
    // Centres the columns: the last one needs no gap after it, hence the + GAP. For 320 and 4
    // columns, left is (320 - 316 + 4) / 2 = 4.
    const double left = (width - columns * (THUMBNAIL_SIDE + GAP) + GAP) / 2;
    // Counts thumbnails only, so other subviews of the scroll view leave no holes in the grid.
    size_t n = 0;
    for (const Ref<View>& child : m_pGrid->subviews()) {
        if (dynamic_cast<PictureThumbnail*>(child.get()) == nullptr)
            continue;
        const double x = left + static_cast<double>(n % columns) * (THUMBNAIL_SIDE + GAP);
        const double y = GAP + static_cast<double>(n / columns) * (THUMBNAIL_SIDE + GAP);
        child->setFrame({x, y, THUMBNAIL_SIDE, THUMBNAIL_SIDE});
        ++n;
    }
    // Rounds up so that a part-filled row counts: 9 pictures in 4 columns make (9 + 3) / 4 = 3
    // rows, and a content height of 4 + 3 * 79 = 241.
    const size_t rows = (n + columns - 1) / columns;
    m_pGrid->setContentSize({width, GAP + static_cast<double>(rows) * (THUMBNAIL_SIDE + GAP)});
}

void ImagePickerController::showGrid()
{
    m_pPicked = nullptr;
    // Hiding the crop is what makes isCropping() false, and choose() and cancel() branch on that.
    m_pCrop->setHidden(true);
    m_pGrid->setHidden(false);
    m_pEmpty->setHidden(false);
    m_pChoose->setHidden(true);
    m_pTitle->setText(m_sourceType == ImagePickerSourceType::Camera ? "Camera" : "Photos");
}

void ImagePickerController::pickPictureAt(size_t index)
{
    if (index >= m_paths.size())
        return;
    // The full picture is read again, as the grid holds only thumbnails. If the file has become
    // unreadable since, the tap is ignored.
    Ref<Image> picture = Image::fromFile(m_paths[index]);
    if (!picture)
        return;
    const Ref<ImagePickerController> keep(this);  // the delegate may dismiss and let go of the picker
    if (!m_bAllowsEditing) {
        if (m_pDelegate != nullptr)
            m_pDelegate->imagePickerDidFinishPicking(*this, {picture, nullptr});
        return;
    }
    // choose() needs both this picture and a visible crop view.
    m_pPicked = picture;
    m_pGrid->setHidden(true);
    m_pEmpty->setHidden(true);
    m_pCrop->setHidden(false);
    m_pCrop->setImage(picture);
    m_pChoose->setHidden(false);
    m_pTitle->setText("Move and Scale");
}

void ImagePickerController::choose()
{
    if (!isCropping() || !m_pPicked)
        return;
    // Holds the picker through the delegate's call, which may drop the last other reference.
    const Ref<ImagePickerController> keep(this);
    const PickedImage picked{m_pPicked, m_pCrop->croppedImage()};
    if (m_pDelegate != nullptr)
        m_pDelegate->imagePickerDidFinishPicking(*this, picked);
}

void ImagePickerController::cancel()
{
    if (isCropping()) {
        showGrid();
        return;
    }
    const Ref<ImagePickerController> keep(this);
    if (m_pDelegate != nullptr)
        m_pDelegate->imagePickerDidCancel(*this);
}

namespace {
// Registers the class during static initialisation, as registerToolkitClasses() does not list it.
// The comma expression only supplies a value for the constant.
const bool s_bImagePickerControllerRegistered = (ImagePickerController::staticClass(), true);
} // namespace

} // namespace platform::ui
