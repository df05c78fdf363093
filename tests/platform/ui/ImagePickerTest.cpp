// The image picker and its pieces: the crop's arithmetic (the frame always covered, the cut-out
// rectangle) as a table against the formulas written out, a host pinch reaching the crop view,
// the cut-out's pixels, the pictures folder (XDG variable, the user's folder list, ~/Pictures;
// only PNG and JPEG, sorted), the camera's availability from the installed camera, the picker's
// grid, pick, crop and cancel as the delegate hears them, and a popover beside its rectangle,
// dismissed by a tap outside.
#include "UiTestSupport.h"

#include "clock/Clock.h"
#include "events/HostEvent.h"
#include "ui/Animation.h"
#include "ui/Camera.h"
#include "ui/GraphicsContext.h"
#include "ui/ImageCropView.h"
#include "ui/ImagePickerController.h"
#include "ui/Pinch.h"
#include "ui/PictureFolder.h"
#include "ui/PopoverController.h"
#include "ui/UiClock.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace platform::ui {
namespace {

// A picture of the size: blue, with a red square of side `corner` at its top-left corner.
Ref<Image> marked(int width, int height, int corner)
{
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            const bool red = x < corner && y < corner;
            p[0] = red ? 255 : 0;
            p[2] = red ? 0 : 255;
            p[3] = 255;
        }
    return Image::fromRgba(width, height, rgba.data());
}

using test::ScopedEnv;

class ImagePickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setUiClock(&m_clock);
        m_dir = std::filesystem::temp_directory_path() / ("ravelmoor-picker-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        m_pPrevious = Camera::install(&m_camera);
    }
    void TearDown() override
    {
        Camera::install(m_pPrevious);
        std::filesystem::remove_all(m_dir);
        setUiClock(nullptr);
    }
    void settle()
    {
        for (int i = 0; i < 100; ++i) {
            m_clock.advanceMicros(10'000);
            Animator::shared().update();
        }
        m_window->layoutIfNeeded();
    }
    // A JPEG file of a marked picture of the size.
    void writeJpeg(const std::string& name, int width, int height)
    {
        std::ofstream out(m_dir / name, std::ios::binary);
        const std::vector<uint8_t> jpeg = marked(width, height, 4)->jpegData(0.9);
        out.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    }

    FakeClock m_clock{1'000'000};
    FakeCamera m_camera{false};
    Camera* m_pPrevious = nullptr;
    std::filesystem::path m_dir;
    Ref<Window> m_window = makeRef<Window>();
};

TEST_F(ImagePickerTest, TheCropKeepsTheFrameCoveredAndCutsWhatItShows)
{
    struct Case {
        int width, height;
        Point drag;            // moved by
        double zoom;           // then scaled by, about the view's centre
        Rect expected;         // the cut-out in the picture's pixels
    };
    // The view is 300 x 300: the frame is 280 points square at (10, 10).
    const Case cases[] = {
        {560, 280, {0, 0}, 1.0, {140, 0, 280, 280}},        // fitted: the middle square
        {560, 280, {1000, 0}, 1.0, {0, 0, 280, 280}},       // dragged right: the left square
        {560, 280, {-1000, -50}, 1.0, {280, 0, 280, 280}},  // dragged left: the right square, no room up or down
        {280, 560, {0, 1000}, 1.0, {0, 0, 280, 280}},       // a tall picture dragged down: the top square
        {560, 280, {0, 0}, 2.0, {210, 70, 140, 140}},       // zoomed in about the middle
        {560, 280, {0, 0}, 0.5, {140, 0, 280, 280}},        // never smaller than the frame
        {560, 280, {0, 0}, 100.0, {262.5, 122.5, 35, 35}},  // at most eight times
        {140, 70, {0, 0}, 1.0, {35, 0, 70, 70}},            // a small picture is enlarged to cover
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " zoom " + std::to_string(c.zoom));
        auto crop = View::make<ImageCropView>({0, 0, 300, 300});
        crop->setImage(marked(c.width, c.height, 10));
        crop->moveBy(c.drag);
        crop->zoomBy(c.zoom, {150, 150});
        const Rect frame = crop->cropFrame();
        EXPECT_EQ(frame.origin.x, 10.0);
        EXPECT_EQ(frame.size.width, 280.0);
        const Rect cut = crop->cropRectInImage();
        EXPECT_NEAR(cut.origin.x, c.expected.origin.x, 1e-6);
        EXPECT_NEAR(cut.origin.y, c.expected.origin.y, 1e-6);
        EXPECT_NEAR(cut.size.width, c.expected.size.width, 1e-6);
        EXPECT_NEAR(cut.size.height, c.expected.size.height, 1e-6);
        // Whatever happened, the picture covers the frame.
        const double s = crop->scale();
        const Point o = crop->imageOrigin();
        EXPECT_LE(o.x, frame.minX() + 1e-9);
        EXPECT_LE(o.y, frame.minY() + 1e-9);
        EXPECT_GE(o.x + c.width * s, frame.maxX() - 1e-9);
        EXPECT_GE(o.y + c.height * s, frame.maxY() - 1e-9);
    }
}

TEST_F(ImagePickerTest, AHostPinchReachesTheCropUnderItsCentreAndADragMovesIt)
{
    auto crop = View::make<ImageCropView>({0, 0, 300, 300});
    m_window->addSubview(crop.get());
    crop->setImage(marked(560, 280, 10));
    const double fitted = crop->scale();
    // The screen shows the portrait window upright: its point (px, py) is the host's pixel (px - 0.5, py - 0.5).
    const auto host = [](double px, double py) {
        return std::pair<int, int>{static_cast<int>(px - 0.5), static_cast<int>(py - 0.5)};
    };
    const Point centre{149.5, 150.5};
    const auto p = [&](Point q) { return Point{(q.x - crop->imageOrigin().x) / crop->scale(), (q.y - crop->imageOrigin().y) / crop->scale()}; };
    const Point under = p(centre);
    // Two fingers about the centre, drawing apart from 40 to 80 points.
    HostEvent pinch;
    pinch.m_nKind = HostEvent::DRAG;
    const auto a = host(centre.x - 40, centre.y), b = host(centre.x + 40, centre.y);
    const auto pa = host(centre.x - 20, centre.y), pb = host(centre.x + 20, centre.y);
    pinch.m_Touches.push_back({a.first, a.second, pa.first, pa.second});
    pinch.m_Touches.push_back({b.first, b.second, pb.first, pb.second});
    EXPECT_TRUE(m_window->handleHostEvent(pinch));
    EXPECT_NEAR(crop->scale(), fitted * 2, 1e-9);
    EXPECT_NEAR(p(centre).x, under.x, 1e-6) << "the picture's point under the fingers stays there";
    EXPECT_NEAR(p(centre).y, under.y, 1e-6);
    // A pinch over no receiver goes on as a move of the first finger.
    auto plain = View::make({0, 300, 300, 100});
    m_window->addSubview(plain.get());
    EXPECT_FALSE(deliverPinch(*m_window, {150, 350}, 2.0));

    const Rect before = crop->cropRectInImage();
    m_window->touchDown(crop->convertPointTo({150, 150}, nullptr));
    m_window->touchMove(crop->convertPointTo({170, 150}, nullptr));
    m_window->touchUp(crop->convertPointTo({170, 150}, nullptr));
    EXPECT_NEAR(crop->cropRectInImage().origin.x, before.origin.x - 20 / crop->scale(), 1e-6) << "the picture follows the finger";
}

TEST_F(ImagePickerTest, TheCutOutHoldsThePixelsTheFrameShows)
{
    auto crop = View::make<ImageCropView>({0, 0, 300, 300});
    crop->setImage(marked(200, 100, 40));
    crop->moveBy({1000, 1000});
    const Ref<Image> cut = crop->croppedImage();
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->width(), 100);
    EXPECT_EQ(cut->height(), 100);
    uint8_t px[4];
    cut->pixel(10, 10, px);
    EXPECT_GT(px[0], 200);
    EXPECT_LT(px[2], 60);
    cut->pixel(10, 90, px);
    EXPECT_LT(px[0], 60) << "below the mark";
    cut->pixel(90, 10, px);
    EXPECT_LT(px[0], 60) << "beside the mark";
}

TEST_F(ImagePickerTest, TheFolderListsItsPngAndJpegPicturesByName)
{
    for (const char* name : {"b.png", "a.JPG", "c.jpeg", "notes.txt", "d.gif"})
        std::ofstream(m_dir / name) << "x";
    std::filesystem::create_directories(m_dir / "sub.png");
    const std::vector<std::string> found = PictureFolder::pictures(m_dir.string());
    std::vector<std::string> names;
    for (const std::string& path : found)
        names.push_back(std::filesystem::path(path).filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"a.JPG", "b.png", "c.jpeg"}));
    EXPECT_TRUE(PictureFolder::pictures((m_dir / "missing").string()).empty());
}

TEST_F(ImagePickerTest, TheCameraIsAvailableOnlyWhenTheInstalledCameraOpens)
{
    EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera));
    m_camera.setAvailable(true);
    EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera));
    ScopedEnv pictures("XDG_PICTURES_DIR", m_dir.string());
    EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::PhotoLibrary));
    ScopedEnv missing("XDG_PICTURES_DIR", (m_dir / "missing").string());
    EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::PhotoLibrary));
}

// A delegate that writes down what it hears.
class Recorder final : public ImagePickerControllerDelegate {
public:
    void imagePickerDidFinishPicking(ImagePickerController&, const PickedImage& picked) override { m_picked.push_back(picked); }
    void imagePickerDidCancel(ImagePickerController&) override { ++m_nCancels; }
    std::vector<PickedImage> m_picked;
    int m_nCancels = 0;
};

TEST_F(ImagePickerTest, ThePickerShowsTheGridThenTheCropAndTellsItsDelegate)
{
    writeJpeg("one.jpg", 120, 80);
    writeJpeg("two.jpg", 60, 90);
    Recorder recorder;
    for (const bool editing : {false, true}) {
        SCOPED_TRACE(editing ? "editing" : "no editing");
        auto picker = makeRef<ImagePickerController>();
        picker->setPicturesFolder(m_dir.string());
        picker->setAllowsEditing(editing);
        picker->setDelegate(&recorder);
        picker->view()->setFrame({0, 0, 320, 480});
        picker->showInWindow(*m_window);
        settle();
        ASSERT_EQ(picker->picturePaths().size(), 2u);
        size_t thumbnails = 0;
        for (const Ref<View>& child : picker->gridView()->subviews())
            if (child->frame().size.width == ImagePickerController::THUMBNAIL_SIDE)
                ++thumbnails;
        EXPECT_EQ(thumbnails, 2u);
        EXPECT_EQ(picker->titleLabel()->text(), "Photos");
        recorder.m_picked.clear();
        picker->pickPictureAt(1);
        if (!editing) {
            ASSERT_EQ(recorder.m_picked.size(), 1u);
            EXPECT_EQ(recorder.m_picked[0].original->width(), 60);
            EXPECT_FALSE(recorder.m_picked[0].edited);
        } else {
            EXPECT_TRUE(recorder.m_picked.empty());
            EXPECT_TRUE(picker->isCropping());
            EXPECT_EQ(picker->titleLabel()->text(), "Move and Scale");
            picker->cancel();
            EXPECT_FALSE(picker->isCropping()) << "cancel goes back to the grid";
            EXPECT_EQ(recorder.m_nCancels, 0);
            picker->pickPictureAt(0);
            picker->choose();
            ASSERT_EQ(recorder.m_picked.size(), 1u);
            EXPECT_EQ(recorder.m_picked[0].original->width(), 120);
            ASSERT_TRUE(recorder.m_picked[0].edited);
            EXPECT_EQ(recorder.m_picked[0].edited->width(), recorder.m_picked[0].edited->height());
            EXPECT_EQ(recorder.m_picked[0].edited->width(), 80);
            picker->cancel();
            EXPECT_FALSE(picker->isCropping());
            EXPECT_EQ(recorder.m_nCancels, 0);
            picker->cancel();
            EXPECT_EQ(recorder.m_nCancels, 1) << "from the grid the delegate hears it";
        }
        picker->removeFromWindow();
    }
}

class PopoverRecorder final : public PopoverControllerDelegate {
public:
    void popoverControllerDidDismissPopover(PopoverController&) override { ++m_nDismissed; }
    int m_nDismissed = 0;
};

TEST_F(ImagePickerTest, APopoverShowsBesideItsRectangleAndATapOutsideDismissesIt)
{
    auto host = View::make({0, 0, 320, 480});
    m_window->addSubview(host.get());
    auto popover = makeRef<PopoverController>();
    auto content = makeRef<ViewController>();
    popover->setContentViewController(content.get());
    popover->setPopoverContentSize({200, 150});
    PopoverRecorder recorder;
    popover->setDelegate(&recorder);
    const Rect target{20, 40, 60, 30};
    popover->presentPopoverFromRect(target, *host, PopoverController::ArrowAny, true);
    ASSERT_TRUE(popover->isPopoverVisible());
    const Rect panel = popover->panelView()->frame();
    EXPECT_EQ(popover->arrowDirection(), PopoverController::ArrowUp) << "the most room is below";
    EXPECT_GE(panel.minY(), target.maxY());
    EXPECT_GE(panel.minX(), 0);
    EXPECT_LE(panel.maxX(), m_window->bounds().maxX());
    EXPECT_EQ(content->view()->superview(), popover->panelView());
    EXPECT_EQ(content->appearance(), ViewController::Appearance::Appeared);
    // A tap inside the panel keeps it.
    m_window->touchDown({panel.midX(), panel.midY()});
    m_window->touchUp({panel.midX(), panel.midY()});
    EXPECT_TRUE(popover->isPopoverVisible());
    m_window->touchDown({300, 460});
    m_window->touchUp({300, 460});
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(recorder.m_nDismissed, 1);
    EXPECT_EQ(content->appearance(), ViewController::Appearance::Disappeared);
}

} // namespace
} // namespace platform::ui
