// One section of a dashboard table: a title, an identifier, and either ready-made static cells
// or a page of resources with optional leading and trailing cells and expandable rows; with the
// row layout that maps table rows to cell types and the merging of later pages into the section.
#pragma once

#include "VRPaginatedSeries.h"

#include "objects/Object.h"
#include "objects/Ref.h"

#include <cstddef>
#include <string>
#include <vector>

// What a row shows.
enum VRTableCellType : int {
    VRTableCellTypeLeading = 0,
    VRTableCellTypeStatic = 1,
    VRTableCellTypeResource = 2,
    VRTableCellTypeAction = 3,   // the action row under an expanded resource
    VRTableCellTypeTrailing = 4,
    VRTableCellTypeNone = 5,
};

class VRTableSectionDescription final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    using Objects = VRPaginatedSeries::Objects;

    VRTableSectionDescription() = default;
    VRTableSectionDescription(std::string title, platform::Ref<VRPaginatedSeries> page) { initWithTitle(std::move(title), std::move(page)); }

    static platform::Ref<VRTableSectionDescription> sectionWithTitle(std::string title, platform::Ref<VRPaginatedSeries> page);
    static platform::Ref<VRTableSectionDescription> sectionWithTitle(std::string title, Objects staticCells);
    static platform::Ref<VRTableSectionDescription> sectionWithTitleAndCell(std::string title, platform::Ref<platform::Object> cell);
    void initWithTitle(std::string title, platform::Ref<VRPaginatedSeries> page);

    const std::string& title() const { return m_sTitle; }
    void setTitle(std::string title) { m_sTitle = std::move(title); }
    const std::string& identifier() const { return m_sIdentifier; }
    void setIdentifier(std::string identifier) { m_sIdentifier = std::move(identifier); }
    VRPaginatedSeries* page() const { return m_pPage.get(); }
    // Keeps the page and starts new expanded flags, one NO per object.
    void setPage(platform::Ref<VRPaginatedSeries> page);
    const std::string& leadingCellName() const { return m_sLeadingCellName; }
    void setLeadingCellName(std::string name) { m_sLeadingCellName = std::move(name); }
    const std::string& trailingCellName() const { return m_sTrailingCellName; }
    void setTrailingCellName(std::string name) { m_sTrailingCellName = std::move(name); }
    platform::Object* headerView() const { return m_pHeaderView.get(); }
    void setHeaderView(platform::Ref<platform::Object> view) { m_pHeaderView = std::move(view); }
    platform::Object* footerView() const { return m_pFooterView.get(); }
    void setFooterView(platform::Ref<platform::Object> view) { m_pFooterView = std::move(view); }
    const Objects& staticCells() const { return m_staticCells; }
    void setStaticCells(Objects cells) { m_staticCells = std::move(cells); }

    // One flag per page object; the row under an expanded object is its action row.
    const std::vector<bool>& expandedViews() const { return m_expandedViews; }
    void setExpanded(size_t index, bool expanded);
    // Pads the flags with NO up to the page's object count.
    void matchupExpandedViews();
    // Takes the page object at the index out together with its expanded flag, so the flags keep
    // following their objects; null past the end.
    platform::Ref<platform::Object> removeObjectAtIndex(size_t index);

    // Rows of what is loaded: static cells, page objects, leading and trailing cells and the
    // action rows of expanded objects.
    size_t countPageItems();
    // Rows of the entire set: the header's total objects instead of the loaded ones.
    size_t countEntireItemSet();
    // The cell type of a row and the index of its data (static cell or page object).
    void gatherDataForRow(size_t row, size_t& dataRow, VRTableCellType& cellType);
    bool isRowFirstObject(size_t row) const;
    bool isRowLastObject(size_t row);

    // The other section's page objects that are new here, in its order, compared by resource id
    // as a 64-bit number. An id of 0 is always new. With the sorted flag (newest first), an
    // object newer than an existing one is new at once; an object whose id is already here ends
    // the scan with what was collected before it.
    Objects arrayWithoutDuplicates(const VRTableSectionDescription& other, bool areSortedDescending) const;
    // Merges the other section's new objects in front of (prepend) or after the existing ones and
    // takes its page header when there were any; a section without a page takes the other's page
    // whole. Answers the number of objects added.
    size_t addContentsOfSectionWhereUnique(const VRTableSectionDescription& other, bool areSortedDescending,
                                           bool shouldPrependContents);

private:
    size_t expandedCount() const;

    std::string m_sTitle;
    std::string m_sIdentifier;
    platform::Ref<VRPaginatedSeries> m_pPage;     // null for a section of static cells
    std::string m_sLeadingCellName;               // short cell names; "" for none
    std::string m_sTrailingCellName;
    platform::Ref<platform::Object> m_pHeaderView;
    platform::Ref<platform::Object> m_pFooterView;
    Objects m_staticCells;
    std::vector<bool> m_expandedViews;            // at least one per page object once padded
};
