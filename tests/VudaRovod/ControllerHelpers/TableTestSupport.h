// What the table screen tests share: a recording assertion handler, cells made by name that
// write down what they are given ("TestRow", "TestConstant", "TestLead", "TestTail", "TestAction",
// "TestStream", and "TestPlain", which is not a cell helper), items, and a screen in a navigation
// controller of a window on fake clocks.
#pragma once

#include "SampleResources.h"

#include "ControllerHelpers/VRNavigationController.h"
#include "ControllerHelpers/VRTableCellHelper.h"
#include "ControllerHelpers/VRTableControllerHelper.h"
#include "VRPaginatedSeries.h"
#include "clock/Clock.h"
#include "runloop/RunLoop.h"
#include "ui/Assertion.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vrtest {

// Records what the assertion handler is told while it lives, instead of ending the process.
class AssertionRecorder {
public:
    AssertionRecorder();
    ~AssertionRecorder();
    AssertionRecorder(const AssertionRecorder&) = delete;
    AssertionRecorder& operator=(const AssertionRecorder&) = delete;
    std::vector<std::string> m_messages;

private:
    platform::ui::AssertionHandler::Handler m_previous;
};

// A cell that writes down every object it is given; an item's title becomes its text.
class RecordingCell : public VRTableCellHelper {
    PLATFORM_OBJECT_CLASS()
public:
    void onResourceChanged(platform::Object* resource) override;
    void onResourceChangedWithCellIndex(platform::Object* resource, int cellIndex) override;
    int m_nChanges = 0;                 // onResourceChanged calls
    std::vector<int> m_cellIndexes;     // rows given with changeResourceWithCellIndex
};

// Cells by name (the class VR + name + Cell): 44 points high unless said.
class TestRowCell : public RecordingCell {
    PLATFORM_OBJECT_CLASS()
};
class TestConstantCell : public RecordingCell {  // 30 high, the same for every resource
    PLATFORM_OBJECT_CLASS()
public:
    TestConstantCell();
    bool hasConstantHeight() const override { return true; }
};
class TestLeadCell : public RecordingCell {  // 60 high
    PLATFORM_OBJECT_CLASS()
public:
    TestLeadCell();
};
class TestTailCell : public RecordingCell {
    PLATFORM_OBJECT_CLASS()
};
class TestStreamCell : public RecordingCell {
    PLATFORM_OBJECT_CLASS()
};
// An action row with one button, tagged 7, that sends buttonPressed:.
class TestActionCell : public VRTableCellHelperActionCell {
    PLATFORM_OBJECT_CLASS()
public:
    TestActionCell();
    platform::Ref<platform::ui::Button> m_pButton;
};
class TestPlainCell : public platform::ui::TableViewCell {
    PLATFORM_OBJECT_CLASS()
};

// Registers the cells above (before the loader looks for them).
void registerTestCells();

platform::Ref<SampleItem> makeItem(int id, const std::string& title = "");
// Items with the ids in order.
platform::Ref<VRPaginatedSeries> itemSeries(const std::vector<int>& ids);
platform::Ref<VRPaginatedSeriesHeader> pageHeader(uint32_t offset, uint32_t page, uint32_t pages, uint32_t perPage,
                                                  uint32_t total);
// The ids of a section's page objects.
std::vector<int> idsOf(const VRTableSectionDescription& section);
// The resource id of a cell's object as a number (-1 for none).
int idOfCell(const platform::ui::TableViewCell* cell);

// A test on fake clocks (the toolkit's and the main run loop's) with a window.
class FakeClockTableTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Pushes the screen as the root of a dashboard navigation controller shown in the window.
    void show(platform::ui::ViewController& screen);
    // Moves both clocks on and lets timers, animations and layout run.
    void run(double seconds);
    platform::ui::TableView& tableOf(VRTableControllerHelper& screen);

    platform::FakeClock m_clock{1'000'000};
    platform::RunLoop m_loop{m_clock};
    platform::RunLoop* m_pPreviousLoop = nullptr;
    platform::Ref<platform::ui::Window> m_pWindow = platform::makeRef<platform::ui::Window>();
    platform::Ref<VRNavigationController> m_pNav;
};

} // namespace vrtest
