// Shared pieces of the table screen tests.
#include "TableTestSupport.h"

#include "ImageManagement/VRImageCache.h"
#include "objects/ClassDefinition.h"
#include "ui/Animation.h"
#include "ui/Button.h"
#include "ui/UiClock.h"

#include <cstdlib>

namespace vrtest {

using namespace platform;
using namespace platform::ui;

// install hands back the handler it replaces, which is kept for the destructor. The lambda
// captures this, so the recorder must stay at one address while installed; the deleted copy
// operations in the header ensure that.
AssertionRecorder::AssertionRecorder()
{
    m_previous = AssertionHandler::install(
        [this](const char*, int, const std::string& message) { m_messages.push_back(message); });
}

AssertionRecorder::~AssertionRecorder()
{
    // Recorders that nest must end in reverse order, since this puts back whatever was installed
    // when the recorder was made.
    AssertionHandler::install(m_previous);
}

const ClassInfo& RecordingCell::staticClass()
{
    return defineClassOnce<RecordingCell, VRTableCellHelper>("TestRecordingCell");
}

// A null resource, another type of object or an item without a title clears the text, so a reused
// cell does not keep an old title. The call is counted in those cases too.
void RecordingCell::onResourceChanged(Object* resource)
{
    ++m_nChanges;
    auto* item = dynamic_cast<SampleItem*>(resource);
    textLabel().setText(item != nullptr && item->m_sTitle ? *item->m_sTitle : std::string());
}

void RecordingCell::onResourceChangedWithCellIndex(Object* resource, int cellIndex)
{
    m_cellIndexes.push_back(cellIndex);
    VRTableCellHelper::onResourceChangedWithCellIndex(resource, cellIndex);
}

// Parent must be the C++ base of Class, and Name is the string the cell is registered under, which
// need not match the C++ class name.
#define TEST_CELL_CLASS(Class, Name, Parent) \
    const ClassInfo& Class::staticClass() { return defineClassOnce<Class, Parent>(Name); }

TEST_CELL_CLASS(TestRowCell, "VRTestRowCell", RecordingCell)
TEST_CELL_CLASS(TestConstantCell, "VRTestConstantCell", RecordingCell)
TEST_CELL_CLASS(TestLeadCell, "VRTestLeadCell", RecordingCell)
TEST_CELL_CLASS(TestTailCell, "VRTestTailCell", RecordingCell)
TEST_CELL_CLASS(TestStreamCell, "VRTestStreamCell", RecordingCell)
TEST_CELL_CLASS(TestActionCell, "VRTestActionCell", VRTableCellHelperActionCell)
TEST_CELL_CLASS(TestPlainCell, "VRTestPlainCell", TableViewCell)

TestConstantCell::TestConstantCell()
{
    setFrame({0, 0, 320, 30});
}

TestLeadCell::TestLeadCell()
{
    setFrame({0, 0, 320, 60});
}

TestActionCell::TestActionCell()
{
    m_pButton = Button::withType(ButtonType::RoundedRect);
    m_pButton->setFrame({10, 5, 80, 34});
    m_pButton->setTag(7);
    m_pButton->addTarget(this, Selector::named("buttonPressed:"), TouchUpInside);
    contentView().addSubview(m_pButton.get());
}

void registerTestCells()
{
    // Taking the address calls staticClass(), and that call does the registration; the loop body
    // merely uses the variable. SetUp comes here before each test, so repeated calls have to be
    // harmless, which is why the definitions go through defineClassOnce.
    for (const ClassInfo* cls : {&TestRowCell::staticClass(), &TestConstantCell::staticClass(), &TestLeadCell::staticClass(),
                                 &TestTailCell::staticClass(), &TestStreamCell::staticClass(),
                                 &TestActionCell::staticClass(), &TestPlainCell::staticClass()})
        (void)cls;
}

Ref<SampleItem> makeItem(int id, const std::string& title)
{
    Ref<SampleItem> item = makeRef<SampleItem>();
    item->setResourceId(std::to_string(id));
    // makeItem(7) is titled "Item 7", so an empty title cannot be asked for here.
    item->m_sTitle = title.empty() ? "Item " + std::to_string(id) : title;
    return item;
}

Ref<VRPaginatedSeries> itemSeries(const std::vector<int>& ids)
{
    Ref<VRPaginatedSeries> series = VRPaginatedSeries::paginatedSeries();
    for (int id : ids)
        series->addObject(makeItem(id));
    return series;
}

Ref<VRPaginatedSeriesHeader> pageHeader(uint32_t offset, uint32_t page, uint32_t pages, uint32_t perPage, uint32_t total)
{
    Ref<VRPaginatedSeriesHeader> header = makeRef<VRPaginatedSeriesHeader>();
    header->m_nCurrentOffset = offset;
    header->m_nCurrentPage = page;
    header->m_nTotalPages = pages;
    header->m_nPerPage = perPage;
    header->m_nTotalObjects = total;
    return header;
}

std::vector<int> idsOf(const VRTableSectionDescription& section)
{
    // A section without a page gives an empty list, and objects that are not resources are
    // skipped, so positions here can differ from those in the page.
    std::vector<int> ids;
    if (section.page() != nullptr)
        for (const Ref<Object>& object : *section.page())
            if (auto* resource = dynamic_cast<VRResource*>(object.get()))
                ids.push_back(std::atoi(resource->resourceId().c_str()));
    return ids;
}

int idOfCell(const TableViewCell* cell)
{
    // A null cell, a cell that is not a helper and a helper without a resource all end as -1,
    // because dynamic_cast of a null pointer is null.
    auto* helper = dynamic_cast<const VRTableCellHelper*>(cell);
    auto* resource = helper != nullptr ? dynamic_cast<VRResource*>(helper->resource()) : nullptr;
    return resource != nullptr ? std::atoi(resource->resourceId().c_str()) : -1;
}

void FakeClockTableTest::SetUp()
{
    registerTestCells();
    VRImageCache::initializeCache();  // as a running session has it
    // The toolkit and m_loop read the same m_clock, so one advance moves both.
    setUiClock(&m_clock);
    m_pPreviousLoop = RunLoop::installMain(&m_loop);
}

void FakeClockTableTest::TearDown()
{
    if (m_pNav)
        m_pNav->removeFromWindow();
    // Pending timers and animations run out while the controller is still held and the fake clock
    // and loop are still installed. After that the globals must be reset, because m_clock and
    // m_loop are members of the fixture.
    run(1);
    m_pNav = nullptr;
    RunLoop::installMain(m_pPreviousLoop);
    setUiClock(nullptr);
    VRImageCache::shutdownCache();
}

void FakeClockTableTest::show(ViewController& screen)
{
    m_pNav = makeRef<VRNavigationController>();
    m_pNav->pushViewController(&screen, false);
    m_pNav->showInWindow(*m_pWindow);
    run(0.1);
}

void FakeClockTableTest::run(double seconds)
{
    // Time moves in 10 ms slices: 0.1 gives 10 of them, 0.025 is cut to 2, and 0 still gives one.
    // Layout comes last in a slice so that it sees what timers and animations changed.
    const int slices = std::max(1, static_cast<int>(seconds * 100));
    for (int i = 0; i < slices; ++i) {
        m_clock.advanceMicros(10'000);
        m_loop.pump();
        Animator::shared().update();
        m_pWindow->layoutIfNeeded();
    }
}

TableView& FakeClockTableTest::tableOf(VRTableControllerHelper& screen)
{
    // The screen must already have its table view, as the pointer is used unchecked.
    return *screen.tableView();
}

} // namespace vrtest
