// The table section model as tables of cases: which cell type and data index each row gets, the
// row counts, and merging later pages into a section.
#include "ControllerHelpers/VRTableSectionDescription.h"
#include "Services/Bases/VRResource.h"

#include "objects/ClassDefinition.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// A resource that names itself, so that merges compare ids.
class Row final : public VRResource {
    PLATFORM_OBJECT_CLASS()
public:
    std::string getResourceName() const override { return "row"; }
};

const platform::ClassInfo& Row::staticClass()
{
    return platform::defineClassOnce<Row, VRResource>("TestSectionRow");
}

// Each call makes new objects, so two lists built from the same ids share no pointers, and a merge
// can only recognise a duplicate by its resource id.
VRPaginatedSeries::Objects rows(const std::vector<const char*>& ids)
{
    VRPaginatedSeries::Objects objects;
    for (const char* id : ids) {
        platform::Ref<Row> row = platform::makeRef<Row>();
        row->setResourceId(id);
        objects.push_back(row);
    }
    return objects;
}

// A section without a page gives an empty list, just as an empty page does, so tests that care
// about the difference check page() themselves. The cast is to a reference, so an object that is
// not a VRResource throws std::bad_cast instead of being skipped.
std::vector<std::string> idsOf(const VRTableSectionDescription& section)
{
    std::vector<std::string> ids;
    if (section.page() != nullptr) {
        for (const auto& object : *section.page())
            ids.push_back(dynamic_cast<const VRResource&>(*object).resourceId());
    }
    return ids;
}

// "type:index" for each row from 0 to count - 1.
std::vector<std::string> layout(VRTableSectionDescription& section, size_t count)
{
    std::vector<std::string> cells;
    for (size_t row = 0; row < count; ++row) {
        // Starts at a value that no expected row uses, so an index left unwritten by
        // gatherDataForRow shows up as ":99" in the comparison.
        size_t dataRow = 99;
        VRTableCellType type = VRTableCellTypeNone;
        section.gatherDataForRow(row, dataRow, type);
        // The type is printed as its number, so the expected strings also pin the numeric values
        // of the enumerators.
        cells.push_back(std::to_string(type) + ":" + std::to_string(dataRow));
    }
    return cells;
}

TEST(VRTableSectionDescription, RowsMapToCellTypesAndDataIndices)
{
    struct Case {
        const char* name;
        std::string leading, trailing;
        size_t staticCells;
        std::vector<const char*> objects;
        // Indices of objects within the page, not table rows.
        std::vector<size_t> expanded;
        std::vector<std::string> rows;  // leading 0, static 1, resource 2, action 3, trailing 4, none 5
        // Leading, static and trailing cells, plus the objects, plus one action row for each
        // expanded object; the first case gives 1 + 2 + 1 + 1 = 5.
        size_t pageItems;
    };
    // The index restarts for each kind of cell, and an action row repeats the index of its object.
    // In the first case row 1 is object 0, row 2 its action row "3:0", and row 3 object 1.
    // Trailing and none rows carry the number of objects, static cells not included: "4:2" after
    // two objects, but "4:0" after three static cells and no objects.
    const Case cases[] = {
        {"leading, two objects of which the first is expanded, trailing", "Lead", "Trail", 0, {"1", "2"}, {0},
         {"0:0", "2:0", "3:0", "2:1", "4:2", "5:2"}, 5},
        {"three static cells and a trailing cell", "", "Trail", 3, {}, {}, {"1:0", "1:1", "1:2", "4:0", "5:0"}, 4},
        {"no trailing cell: past the last object is none", "", "", 0, {"1", "2"}, {}, {"2:0", "2:1", "5:2", "5:2"}, 2},
        {"both objects expanded", "", "", 0, {"1", "2"}, {0, 1}, {"2:0", "3:0", "2:1", "3:1", "5:2"}, 4},
        {"leading and static cells before the page", "Lead", "", 1, {"1"}, {}, {"0:0", "1:0", "2:0", "5:1"}, 3},
        {"empty section", "", "", 0, {}, {}, {"5:0", "5:0"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Ref<VRTableSectionDescription> section =
            VRTableSectionDescription::sectionWithTitle("T", VRPaginatedSeries::paginatedSeriesFromArray(rows(c.objects)));
        section->setLeadingCellName(c.leading);
        section->setTrailingCellName(c.trailing);
        VRPaginatedSeries::Objects cells;
        for (size_t i = 0; i < c.staticCells; ++i)
            cells.push_back(platform::makeRef<Row>());
        section->setStaticCells(cells);
        // Flags are set once the page is in place, because they belong to the page's objects and a
        // new page resets them.
        for (size_t index : c.expanded)
            section->setExpanded(index, true);
        // The expected list decides how many rows are asked for, so most cases run past the last
        // real row to cover the none type.
        EXPECT_EQ(layout(*section, c.rows.size()), c.rows);
        EXPECT_EQ(section->countPageItems(), c.pageItems);
    }
}

TEST(VRTableSectionDescription, FirstAndLastObjectRowsFollowTheEntireSet)
{
    platform::Ref<VRPaginatedSeries> page = VRPaginatedSeries::paginatedSeriesFromArray(rows({"1", "2", "3"}));
    platform::Ref<VRPaginatedSeriesHeader> header = platform::makeRef<VRPaginatedSeriesHeader>();
    // The page holds three objects but its header announces ten, so the expected rows below can
    // only come from the header's total.
    header->m_nTotalObjects = 10;
    page->setHeader(header);
    const struct {
        bool leading, trailing;
        // A leading cell shifts both rows by one, so the last of ten objects moves from row 9 to
        // row 10. A trailing cell comes after the objects and moves neither.
        size_t first, last;
    } cases[] = {{false, false, 0, 9}, {true, false, 1, 10}, {false, true, 0, 9}, {true, true, 1, 10}};
    for (const auto& c : cases) {
        platform::Ref<VRTableSectionDescription> section = VRTableSectionDescription::sectionWithTitle("T", page);
        section->setLeadingCellName(c.leading ? "Lead" : "");
        section->setTrailingCellName(c.trailing ? "Trail" : "");
        EXPECT_EQ(section->countEntireItemSet(), 10u + (c.leading ? 1 : 0) + (c.trailing ? 1 : 0));
        // The largest set has 1 + 10 + 1 = 12 rows, so row 12 is past the end in every case.
        for (size_t row = 0; row < 13; ++row) {
            EXPECT_EQ(section->isRowFirstObject(row), row == c.first) << row << " " << c.leading << c.trailing;
            EXPECT_EQ(section->isRowLastObject(row), row == c.last) << row << " " << c.leading << c.trailing;
        }
    }
}

TEST(VRTableSectionDescription, SettingAPageStartsNewExpandedFlags)
{
    platform::Ref<VRTableSectionDescription> section =
        VRTableSectionDescription::sectionWithTitle("T", VRPaginatedSeries::paginatedSeriesFromArray(rows({"1", "2"})));
    section->setExpanded(1, true);
    EXPECT_EQ(section->countPageItems(), 3u);
    // The flag at index 1 is dropped even though an object with id "2" is again at that position:
    // flags are not carried over by id.
    section->setPage(VRPaginatedSeries::paginatedSeriesFromArray(rows({"1", "2", "3"})));
    EXPECT_EQ(section->expandedViews(), std::vector<bool>({false, false, false}));
    // The object goes straight into the page, bypassing the section, which still has three flags
    // for four objects until it catches up.
    section->page()->addObject(rows({"4"})[0]);
    EXPECT_EQ(section->countPageItems(), 4u);
    EXPECT_EQ(section->expandedViews().size(), 4u) << "padded before counting";
    platform::Ref<VRTableSectionDescription> single = VRTableSectionDescription::sectionWithTitleAndCell("S", rows({"5"})[0]);
    EXPECT_EQ(idsOf(*single), std::vector<std::string>{"5"});
    EXPECT_EQ(single->title(), "S");
    // This overload takes a plain list of objects and makes them static cells, so they count as
    // items although there is no page.
    platform::Ref<VRTableSectionDescription> statics = VRTableSectionDescription::sectionWithTitle("C", rows({"a", "b"}));
    EXPECT_EQ(statics->page(), nullptr);
    EXPECT_EQ(statics->countPageItems(), 2u);
}

TEST(VRTableSectionDescription, MergingKeepsOnlyNewObjects)
{
    struct Case {
        const char* name;
        std::vector<const char*> existing;  // empty with hasPage false: no page at all
        bool hasPage;
        std::vector<const char*> incoming;
        bool sorted, prepend;
        size_t added;
        std::vector<std::string> after;
    };
    // New objects go in as a block, at the end or the front, and are not sorted into place: 9
    // lands after 6 unless prepended. A known first id rejects the whole result, even the unknown
    // 5 and 4, while a known id later on is only left out itself. Without a page nothing is
    // compared, so the repeated 3 stays and counts twice.
    const Case cases[] = {
        {"newest first, sorted", {"8", "7", "6"}, true, {"9", "8", "7"}, true, false, 1, {"8", "7", "6", "9"}},
        {"newest first, sorted, prepended", {"8", "7", "6"}, true, {"9", "8", "7"}, true, true, 1, {"9", "8", "7", "6"}},
        {"unsorted, neither known", {"8", "7", "6"}, true, {"5", "4"}, false, false, 2, {"8", "7", "6", "5", "4"}},
        {"unsorted, the second known", {"8", "7", "6"}, true, {"5", "7"}, false, false, 1, {"8", "7", "6", "5"}},
        {"a result starting with a known id adds nothing", {"8", "7", "6"}, true, {"8", "5", "4"}, false, false, 0,
         {"8", "7", "6"}},
        {"an id of 0 is always new", {"8", "0"}, true, {"0", "x"}, false, true, 2, {"0", "x", "8", "0"}},
        {"no page: the other page whole", {}, false, {"3", "3", "2"}, true, false, 3, {"3", "3", "2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A default-made section has no page at all, which is not the same as a section whose page
        // is empty.
        platform::Ref<VRTableSectionDescription> section =
            c.hasPage ? VRTableSectionDescription::sectionWithTitle("T", VRPaginatedSeries::paginatedSeriesFromArray(rows(c.existing)))
                      : platform::makeRef<VRTableSectionDescription>();
        platform::Ref<VRPaginatedSeries> incomingPage = VRPaginatedSeries::paginatedSeriesFromArray(rows(c.incoming));
        platform::Ref<VRPaginatedSeriesHeader> header = platform::makeRef<VRPaginatedSeriesHeader>();
        // Only the incoming page is given this number, so finding it in the merged section shows
        // which header was kept.
        header->m_nCurrentPage = 2;
        incomingPage->setHeader(header);
        platform::Ref<VRTableSectionDescription> other = VRTableSectionDescription::sectionWithTitle("O", incomingPage);
        EXPECT_EQ(section->addContentsOfSectionWhereUnique(*other, c.sorted, c.prepend), c.added);
        EXPECT_EQ(idsOf(*section), c.after);
        // Also covers the case that began without a page. The assertion ends the whole test on
        // failure, before the null page is dereferenced below.
        ASSERT_NE(section->page(), nullptr);
        // When nothing was added, the test makes no demand on the header.
        if (c.added > 0) {
            ASSERT_NE(section->page()->header(), nullptr);
            EXPECT_EQ(section->page()->header()->m_nCurrentPage, 2u) << "the other page's header comes along";
        }
        // Flags are looked up by object index, so a merge must leave exactly one for each object
        // in the page.
        EXPECT_EQ(section->expandedViews().size(), section->page()->count());
    }
}

} // namespace
