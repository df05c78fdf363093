// Cells of the table screens: what a cell is told when its object changes, with and without a
// table; the rounded backgrounds read back pixel by pixel for each edge style; the load-more
// row's texts and sizes from its interface file; the dashboard table's hit test.
#include "TableTestSupport.h"

#include "ControllerHelpers/VRTableSectionCellDescription.h"
#include "ControllerHelpers/VRTableSequenceControllerLoadMoreCell.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "CustomViews/VRTableCellBackgroundView.h"
#include "CustomViews/VRTableView.h"
#include "ui/Button.h"
#include "ui/GraphicsContext.h"

#include <cstring>

#include <cairo.h>
#include <gmock/gmock.h>

namespace {

using namespace platform;
using namespace platform::ui;
using namespace vrtest;

// A screen that counts what its cells tell it.
class ListeningPage : public VRTableControllerHelper {
public:
    // Both pointers are kept bare, so an entry is only good for comparison while the test itself
    // still holds the cell and the object.
    void onCellResourceChanged(VRTableCellHelper* cell, Object* resource) override { heard.emplace_back(cell, resource); }
    std::vector<std::pair<VRTableCellHelper*, Object*>> heard;
};

TEST(TableCellTest, ChangingTheObjectOfACellWithoutATableOnlyTellsTheCell)
{
    registerTestCells();
    auto cell = makeRef<TestRowCell>();
    Ref<SampleItem> item = makeItem(9, "Nine");
    cell->changeResource(item.get());
    EXPECT_EQ(cell->m_nChanges, 1);
    EXPECT_EQ(cell->resource(), item.get());
    EXPECT_EQ(cell->textLabel().text(), "Nine");

    auto page = makeRef<ListeningPage>();
    cell->setOwningTable(page.get());
    // Null counts as a change like any other: the cell's counter goes from 1 to 2 and the table
    // hears of it with a null object.
    cell->changeResource(nullptr);
    EXPECT_EQ(cell->m_nChanges, 2);
    ASSERT_EQ(page->heard.size(), 1u) << "with a table, the table hears it after the cell";
    EXPECT_EQ(page->heard[0].first, cell.get());
    EXPECT_EQ(page->heard[0].second, nullptr);

    // Refilled by row, the table is not told.
    cell->changeResourceWithCellIndex(item.get(), 12);
    // The cell hears of the new object here too and also notes the row it was given, 12, while the
    // table's list stays at its one earlier entry.
    EXPECT_EQ(cell->m_nChanges, 3);
    EXPECT_THAT(cell->m_cellIndexes, testing::ElementsAre(12));
    EXPECT_EQ(page->heard.size(), 1u);
}

// Both orders of destruction run in one test. Locals go in reverse order, so at the end of the
// inner block `other` drops out before its page, and the page then drops out while `cell` is still
// alive. The page must not reach for the first, and the second must not keep a dangling table
// pointer.
TEST(TableCellTest, ACellAndItsTableForgetEachOtherWhicheverGoesFirst)
{
    registerTestCells();
    auto cell = makeRef<TestRowCell>();
    {
        auto page = makeRef<ListeningPage>();
        cell->setOwningTable(page.get());
        auto other = makeRef<TestRowCell>();
        other->setOwningTable(page.get());
    }
    EXPECT_EQ(cell->owningTable(), nullptr);
    cell->changeResource(makeItem(1).get());  // nothing left to tell
    // The cell still hears of its own change after its table has gone; only the second step,
    // telling the table, falls away.
    EXPECT_EQ(cell->m_nChanges, 1);
}

TEST(TableCellTest, TheInitialiserTakesTheNameAsReuseIdentifierAndCellsByClassGetIt)
{
    registerTestCells();
    Ref<TableViewCell> loaded = VRControllerLoader::loadCell("TestRow", nullptr);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->reuseIdentifier(), "TestRow");
    EXPECT_EQ(loaded->frame().size.height, 44);
}

TEST(TableCellTest, AnActionCellOutsideATableReportsNothing)
{
    registerTestCells();
    auto cell = makeRef<TestActionCell>();
    cell->m_pButton->sendActionsForControlEvents(TouchUpInside);  // no table: nothing happens
    auto page = makeRef<ListeningPage>();
    cell->setOwningTable(page.get());
    // The recorder starts after the first press, so the empty list speaks for the second one; the
    // first press only has to pass without using the missing table.
    AssertionRecorder asserts;
    cell->m_pButton->sendActionsForControlEvents(TouchUpInside);  // a table that does not show it
    EXPECT_TRUE(asserts.m_messages.empty());
}

TEST(TableCellTest, ACellDescriptionNamesItsCellAndResource)
{
    Ref<SampleItem> item = makeItem(4);
    Ref<VRTableSectionCellDescription> description = VRTableSectionCellDescription::cellController("TestRow", item);
    EXPECT_EQ(description->controllerName(), "TestRow");
    EXPECT_EQ(description->resource(), item.get());
}

// The picture an edge style leaves: a 60 x 40 background of a solid picture, read back.
struct Readback {
    // Four bytes for each pixel in the order red, green, blue, alpha, as render() writes them,
    // with no padding between rows.
    std::vector<uint8_t> argb;
    // Stays 0 when the view gave no surface. Tests therefore assert the width before they call
    // alphaAt(), which would otherwise index an empty buffer.
    int width = 0;
    // Makes no range check, so x and y must lie inside the picture. In a picture 60 wide, (2, 2)
    // is pixel 2 * 60 + 2 = 122, whose alpha is byte 122 * 4 + 3 = 491.
    uint8_t alphaAt(int x, int y) const { return argb[static_cast<size_t>(y * width + x) * 4 + 3]; }
};

// Draws the view directly rather than waiting for a display pass, then copies the surface into
// packed bytes. The surface is this function's to release, which it does once the copy is
// complete.
Readback render(VRTableCellBackgroundView& view)
{
    cairo_surface_t* surface = view.renderContent();
    Readback out;
    if (surface == nullptr)
        return out;
    // Cairo requires a flush before its pixels are read from memory, since drawing may still be
    // pending.
    cairo_surface_flush(surface);
    out.width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    // A surface row can be longer than width * 4 bytes. Source rows are therefore found by the
    // stride, while the copy is packed by width.
    const int stride = cairo_image_surface_get_stride(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    out.argb.resize(static_cast<size_t>(out.width * height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < out.width; ++x) {
            // Cairo keeps a 32-bit pixel as one number in the machine's byte order, alpha in the
            // top eight bits. Copying it whole and shifting gives the same bytes on either byte
            // order: 0xFFC80000 becomes 200, 0, 0, 255. The memcpy also avoids reading through a
            // cast pointer.
            uint32_t pixel = 0;
            std::memcpy(&pixel, data + y * stride + x * 4, 4);
            uint8_t* to = &out.argb[static_cast<size_t>(y * out.width + x) * 4];
            to[0] = static_cast<uint8_t>(pixel >> 16);
            to[1] = static_cast<uint8_t>(pixel >> 8);
            to[2] = static_cast<uint8_t>(pixel);
            to[3] = static_cast<uint8_t>(pixel >> 24);
        }
    cairo_surface_destroy(surface);
    return out;
}

TEST(TableCellBackgroundTest, TheFourEdgeStylesClipTheirCornersWithRadiusTen)
{
    std::vector<uint8_t> red(8 * 8 * 4);
    // Green and blue keep the zero the vector gave them. Alpha is full everywhere, so a lower
    // alpha in the readback comes from the clipping and not from the picture.
    for (size_t i = 0; i < red.size(); i += 4) {
        red[i] = 200;
        red[i + 3] = 255;
    }
    Ref<Image> picture = Image::fromRgba(8, 8, red.data());
    struct Case {
        int style;
        bool topRounded;
        bool bottomRounded;
    };
    // The last row passes a number outside the named styles and expects the same square corners as
    // kEdgeStyleNone.
    const Case cases[] = {{VRTableCellBackgroundView::kEdgeStyleTop, true, false},
                          {VRTableCellBackgroundView::kEdgeStyleBottom, false, true},
                          {VRTableCellBackgroundView::kEdgeStyleAll, true, true},
                          {VRTableCellBackgroundView::kEdgeStyleNone, false, false},
                          {7, false, false}};
    for (const Case& c : cases) {
        // Each style gets a new view, so no shape drawn for the previous one can carry over.
        Ref<VRTableCellBackgroundView> view = VRTableCellBackgroundView::initWithFrame({0, 0, 60, 40}, "", c.style);
        view->setImage(picture);
        const Readback back = render(*view);
        ASSERT_EQ(back.width, 60) << c.style;
        // The very corners are outside a radius-10 curve, and most of the pixel at (2, 2) (its
        // centre is 10.6 from the curve's centre at (10, 10)); the edges' middles and the centre
        // are inside.
        const int corners[4][2] = {{0, 0}, {59, 0}, {0, 39}, {59, 39}};
        for (int i = 0; i < 4; ++i) {
            // Entries 0 and 1 are the upper corners, 2 and 3 the lower ones, so the index alone
            // picks which flag applies.
            const bool rounded = i < 2 ? c.topRounded : c.bottomRounded;
            EXPECT_EQ(back.alphaAt(corners[i][0], corners[i][1]), rounded ? 0 : 255)
                << "style " << c.style << " corner " << i;
        }
        // The pixel's centre, (1.5, 1.5), is 8.5 * 1.414 = 12.0 from (10, 10), far enough outside
        // the radius of 10 for the whole pixel to be clear.
        EXPECT_EQ(back.alphaAt(1, 1), c.topRounded ? 0 : 255) << c.style;
        // The curve crosses this pixel, so its alpha is a fraction and only a bound can be
        // checked. For square corners the bound of 256 admits every byte value.
        EXPECT_LT(back.alphaAt(2, 2), c.topRounded ? 128 : 256) << c.style;
        // Even the outermost point of this pixel, (4, 4), is 6 * 1.414 = 8.5 from the curve's
        // centre, so it is fully covered whether or not the corner is rounded.
        EXPECT_EQ(back.alphaAt(4, 4), 255) << c.style;
        // The mirror of (1, 1) at the lower right, where the curve's centre is (50, 30): again
        // 12.0 away.
        EXPECT_EQ(back.alphaAt(58, 38), c.bottomRounded ? 0 : 255) << c.style;
        // The last two points lie just past the places where the curve runs into the straight
        // edges; a larger radius than 10 would start to eat into them.
        for (const auto& [x, y] : {std::pair{30, 0}, std::pair{30, 39}, std::pair{0, 20}, std::pair{59, 20}, std::pair{30, 20},
                                   std::pair{10, 1}, std::pair{1, 10}})
            EXPECT_EQ(back.alphaAt(x, y), 255) << "style " << c.style << " at " << x << "," << y;
    }
}

TEST(TableCellBackgroundTest, WithoutAPictureNothingIsDrawnAndChangesRedrawOnlyWhenTheyChangeSomething)
{
    Ref<VRTableCellBackgroundView> view = VRTableCellBackgroundView::defaultBackgroundView();
    EXPECT_EQ(view->frame(), Rect{});
    EXPECT_EQ(view->edgeStyle(), VRTableCellBackgroundView::kEdgeStyleNone);
    EXPECT_EQ(view->image(), nullptr);
    EXPECT_FALSE(view->isOpaque());
    EXPECT_EQ(view->backgroundColour(), Colour::clear());
    // The default view has an empty frame, so it needs a size before there is a surface to read.
    view->setFrame({0, 0, 20, 20});
    const Readback back = render(*view);
    ASSERT_EQ(back.width, 20);
    EXPECT_EQ(back.alphaAt(10, 10), 0);
    // Drawing has left no redraw pending. That is the baseline for the three setters below, each
    // given the value the view already holds.
    EXPECT_FALSE(view->needsDisplay());
    view->setEdgeStyle(VRTableCellBackgroundView::kEdgeStyleNone);
    view->setTileImage(false);
    view->setImage(nullptr);
    EXPECT_FALSE(view->needsDisplay());
    view->setTileImage(true);
    EXPECT_TRUE(view->needsDisplay());
}

TEST(TableCellBackgroundTest, ATiledPictureRepeatsAndAStretchedOneCovers)
{
    // 2 x 1: a red pixel then a blue one.
    const uint8_t pixels[] = {255, 0, 0, 255, 0, 0, 255, 255};
    Ref<Image> picture = Image::fromRgba(2, 1, pixels);
    Ref<VRTableCellBackgroundView> view = VRTableCellBackgroundView::initWithFrame({0, 0, 8, 4}, "", 3);
    view->setImage(picture);
    view->setTileImage(true);
    Readback tiled = render(*view);
    // The same view draws both pictures, so the tile flag is the only difference between them.
    view->setTileImage(false);
    Readback stretched = render(*view);
    ASSERT_EQ(tiled.width, 8);
    // Looks at the top row only, where the offset is just x * 4.
    auto red = [](const Readback& r, int x) { return r.argb[static_cast<size_t>(x) * 4]; };
    // Tiled, one picture pixel covers one view pixel, so even columns are red and odd ones blue.
    // Stretched, each covers 8 / 2 = 4 columns: 0 to 3 red, 4 to 7 blue. Column 1 tells the two
    // modes apart. The loose limits leave room for smoothing at the seams.
    EXPECT_GT(red(tiled, 0), 200);
    EXPECT_LT(red(tiled, 1), 50);
    EXPECT_GT(red(tiled, 2), 200) << "the pattern starts again";
    EXPECT_GT(red(stretched, 1), 200) << "the red half covers the left half";
    EXPECT_LT(red(stretched, 7), 50);
}

TEST(TableCellBackgroundTest, ACellPassesItsEdgeStyleToBothBackgrounds)
{
    registerTestCells();
    auto cell = makeRef<TestRowCell>();
    cell->setEdgeStyle(VRTableCellBackgroundView::kEdgeStyleAll);  // no backgrounds yet: nothing happens
    cell->setBackgroundView(VRTableCellBackgroundView::defaultBackgroundView());
    cell->setSelectedBackgroundView(VRTableCellBackgroundView::defaultBackgroundView());
    // Both backgrounds started as kEdgeStyleNone, so finding the top style's number, 0, in each
    // shows that this call reached them both.
    cell->setEdgeStyle(VRTableCellBackgroundView::kEdgeStyleTop);
    EXPECT_EQ(static_cast<VRTableCellBackgroundView*>(cell->backgroundView())->edgeStyle(), 0);
    EXPECT_EQ(static_cast<VRTableCellBackgroundView*>(cell->selectedBackgroundView())->edgeStyle(), 0);
}

// The load-more row of its interface file, given a section whose page carries the header.
Ref<VRTableSequenceControllerLoadMoreCell> loadMoreCellFor(Ref<VRPaginatedSeriesHeader> header)
{
    Ref<TableViewCell> loaded = VRControllerLoader::loadCell("TableSequenceControllerLoadMore", nullptr);
    // The cast gives null when nothing was loaded or the class is another one, and the null is
    // passed on for the calling test to assert on.
    Ref<VRTableSequenceControllerLoadMoreCell> cell(dynamic_cast<VRTableSequenceControllerLoadMoreCell*>(loaded.get()));
    if (!cell)
        return nullptr;
    // The page holds a single item whatever the header says, so a text such as "Showing 25 of 60"
    // can only come from the header's numbers.
    Ref<VRPaginatedSeries> page = itemSeries({1});
    page->setHeader(std::move(header));
    cell->changeResource(VRTableSectionDescription::sectionWithTitle("", page).get());
    return cell;
}

TEST(LoadMoreCellTest, TheInterfaceFileHasItsTaggedViewsAndBackground)
{
    Ref<VRTableSequenceControllerLoadMoreCell> cell = loadMoreCellFor(pageHeader(0, 1, 3, 25, 60));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), "TableSequenceControllerLoadMore");
    EXPECT_NE(cell->indicator(), nullptr);
    EXPECT_NE(cell->mainLabel(), nullptr);
    EXPECT_NE(cell->countLabel(), nullptr);
    ASSERT_NE(cell->backgroundImageView(), nullptr);
    // A view that is merely set would not be drawn; it also has to sit somewhere inside the cell.
    EXPECT_TRUE(cell->backgroundImageView()->isDescendantOf(cell.get()));
}

TEST(LoadMoreCellTest, TheTextsFollowThePageHeader)
{
    struct Case {
        uint32_t page, pages, perPage, total;
        const char* main;
        const char* count;
        bool selectable;
    };
    // Shown is page * perPage, capped at the total, and the next load is the smaller of perPage
    // and what is left. For page 2 of 3: 2 * 25 = 50 shown, 60 - 50 = 10 to load. Page 3 would
    // give 75 and is capped at 60. Whether there is more to load depends on page < pages alone,
    // which is why 1 of 2 with a total of 20 stays selectable with 0 to load.
    const Case cases[] = {
        {1, 3, 25, 60, "Load 25 More", "Showing 25 of 60", true},
        {2, 3, 25, 60, "Load 10 More", "Showing 50 of 60", true},
        {3, 3, 25, 60, "No More To Load", "Showing 60 of 60", false},
        {1, 2, 25, 50, "Load 25 More", "Showing 25 of 50", true},
        {0, 0, 25, 0, "No More To Load", "Showing 0 of 0", false},
        // Numbers from a confused server: never a negative count, never more shown than there are.
        {1, 2, 25, 20, "Load 0 More", "Showing 20 of 20", true},
        {5, 3, 25, 60, "No More To Load", "Showing 60 of 60", false},
    };
    for (const Case& c : cases) {
        Ref<VRTableSequenceControllerLoadMoreCell> cell = loadMoreCellFor(pageHeader(0, c.page, c.pages, c.perPage, c.total));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->mainLabel()->text(), c.main) << c.page << "/" << c.pages;
        EXPECT_EQ(cell->countLabel()->text(), c.count) << c.page << "/" << c.pages;
        EXPECT_EQ(cell->mainLabel()->frame().size.height, 15);
        // The row refuses taps through its selection style, so this has to agree with the text:
        // "No More To Load" goes with a style of None.
        EXPECT_EQ(cell->selectionStyle() != TableViewCellSelectionStyle::None, c.selectable) << c.page;
        EXPECT_FALSE(cell->indicator()->isAnimating());
    }
    // Without a header all numbers count as zero, although the page still holds its one item.
    Ref<VRTableSequenceControllerLoadMoreCell> headerless = loadMoreCellFor(nullptr);
    EXPECT_EQ(headerless->mainLabel()->text(), "No More To Load");
    EXPECT_EQ(headerless->countLabel()->text(), "Showing 0 of 0");
}

TEST(LoadMoreCellTest, LoadingShowsTheSpinnerAndOneTallLabel)
{
    Ref<VRTableSequenceControllerLoadMoreCell> cell = loadMoreCellFor(pageHeader(0, 1, 3, 25, 60));
    ASSERT_TRUE(cell);
    // Selected beforehand, as after a tap, so that the later check shows loading clears the
    // selection.
    cell->setSelected(true, false);
    cell->setIsLoading(true);
    EXPECT_TRUE(cell->indicator()->isAnimating());
    EXPECT_EQ(cell->mainLabel()->text(), "Loading");
    EXPECT_EQ(cell->mainLabel()->frame().size.height, 26);
    EXPECT_EQ(cell->countLabel()->text(), "");
    EXPECT_FALSE(cell->isSelected());
    // No object is handed over again: the cell must go back to its texts from the section it was
    // given at the start.
    cell->setIsLoading(false);
    EXPECT_FALSE(cell->indicator()->isAnimating());
    EXPECT_EQ(cell->mainLabel()->text(), "Load 25 More");
    EXPECT_EQ(cell->mainLabel()->frame().size.height, 15);
}

TEST(DashboardTableViewTest, ARestingTableGivesTouchesOnARowToTheRowsContentView)
{
    registerTestCells();
    // Rows with a button over their whole content.
    class Rows : public TableViewDataSource {
    public:
        int numberOfRowsInSection(TableView&, int) override { return 3; }
        Ref<TableViewCell> cellForRow(TableView&, IndexPath) override
        {
            // The button is 200 wide, so a touch at x = 100 lies on it and would go to it if the
            // table did not step in.
            Ref<TableViewCell> cell = TableViewCell::make(TableViewCellStyle::Default, "row");
            auto button = View::make<Button>({0, 0, 200, 44});
            cell->contentView().addSubview(button.get());
            return cell;
        }
    } rows;
    auto table = View::make<VRTableView>({0, 0, 320, 200});
    table->setDataSource(&rows);
    table->reloadData();
    // The rows must be laid out before one can be fetched or hit.
    table->layoutIfNeeded();
    TableViewCell* second = table->cellForRow({0, 1});
    ASSERT_NE(second, nullptr);
    // y = 50 falls in the second row. The answer is the content view itself and not the button
    // lying over that point.
    EXPECT_EQ(table->hitTest({100, 50}), &second->contentView());
    EXPECT_EQ(table->hitTest({100, 190}), table.get()) << "below the rows: the table itself";
    table->setEditing(true, false);
    EXPECT_EQ(dynamic_cast<Button*>(table->hitTest({100, 50})), second->contentView().subviews().back().get())
        << "while editing, the row's own controls answer";
    // The table was given a bare pointer to a local object, so the link is cut before both leave
    // scope.
    table->setDataSource(nullptr);
}

} // namespace
