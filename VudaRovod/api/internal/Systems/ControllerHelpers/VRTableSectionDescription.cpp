// Table sections: row layout and merging.
#include "VRTableSectionDescription.h"

#include "Services/Bases/VRResource.h"

#include "objects/ClassDefinition.h"

#include <cerrno>
#include <cstdlib>

// Lays out one table section and merges newly loaded objects into it. Rows run in a fixed order:
// the leading cell, the static cells, the page's objects, each followed by an action row while
// expanded, and the trailing cell. The expansion flags run parallel to the page's objects, so each
// change to the objects must change the flags in the same places. matchupExpandedViews adds
// missing flags and is called before they are relied on. Counting and row lookup share this layout
// and must be changed together.
const platform::ClassInfo& VRTableSectionDescription::staticClass()
{
    return platform::defineClassOnce<VRTableSectionDescription, platform::Object>("VRTableSectionDescription");
}

namespace {

// A resource's id as a 64-bit number; 0 for anything that is not a resource or has no number.
int64_t identifierOf(const platform::Object* object)
{
    const auto* resource = dynamic_cast<const VRResource*>(object);
    if (resource == nullptr)
        return 0;
    // strtoll sets errno only on failure, so an old value has to be cleared first.
    errno = 0;
    const long long value = std::strtoll(resource->resourceId().c_str(), nullptr, 10);
    // A number too large for the type counts as no id, as strtoll would otherwise give the same
    // limit value for all such ids and make them look equal.
    return errno == ERANGE ? 0 : static_cast<int64_t>(value);
}

} // namespace

platform::Ref<VRTableSectionDescription> VRTableSectionDescription::sectionWithTitle(std::string title,
                                                                                     platform::Ref<VRPaginatedSeries> page)
{
    return platform::makeRef<VRTableSectionDescription>(std::move(title), std::move(page));
}

// A section made this way has no page, so its rows come from the given cells alone until a page is
// set.
platform::Ref<VRTableSectionDescription> VRTableSectionDescription::sectionWithTitle(std::string title, Objects staticCells)
{
    platform::Ref<VRTableSectionDescription> section = platform::makeRef<VRTableSectionDescription>(std::move(title), nullptr);
    section->m_staticCells = std::move(staticCells);
    return section;
}

// The object is wrapped in a series of one, so its row is a resource row that can be expanded or
// removed, not a static cell.
platform::Ref<VRTableSectionDescription> VRTableSectionDescription::sectionWithTitleAndCell(std::string title,
                                                                                            platform::Ref<platform::Object> cell)
{
    return sectionWithTitle(std::move(title), VRPaginatedSeries::paginatedSeriesWithObject(std::move(cell)));
}

void VRTableSectionDescription::initWithTitle(std::string title, platform::Ref<VRPaginatedSeries> page)
{
    m_sTitle = std::move(title);
    setPage(std::move(page));
}

// Flags belong to positions in the old page, so they are dropped and all objects of the new page
// start collapsed.
void VRTableSectionDescription::setPage(platform::Ref<VRPaginatedSeries> page)
{
    m_pPage = std::move(page);
    m_expandedViews.clear();
    matchupExpandedViews();
}

// An index past the loaded objects is ignored.
void VRTableSectionDescription::setExpanded(size_t index, bool expanded)
{
    matchupExpandedViews();
    if (index < m_expandedViews.size())
        m_expandedViews[index] = expanded;
}

// Only grows the flags, with new ones collapsed. It never shrinks them, so code that removes
// objects must erase their flags itself.
void VRTableSectionDescription::matchupExpandedViews()
{
    const size_t count = m_pPage ? m_pPage->count() : 0;
    if (m_expandedViews.size() < count)
        m_expandedViews.resize(count, false);
}

// Takes an object out together with its flag, so later objects keep their own expansion state.
// Gives null when there is no page or the index is out of range.
platform::Ref<platform::Object> VRTableSectionDescription::removeObjectAtIndex(size_t index)
{
    if (!m_pPage || index >= m_pPage->count())
        return nullptr;
    // Makes sure a flag exists at this index, without which the erase below would go past the end.
    matchupExpandedViews();
    Objects& objects = m_pPage->mutableObjects();
    platform::Ref<platform::Object> removed = objects[index];
    objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(index));
    m_expandedViews.erase(m_expandedViews.begin() + static_cast<std::ptrdiff_t>(index));
    return removed;
}

size_t VRTableSectionDescription::expandedCount() const
{
    const size_t count = m_pPage ? m_pPage->count() : 0;
    size_t expanded = 0;
    // Stops at the object count, as there may be more flags than objects.
    for (size_t i = 0; i < count && i < m_expandedViews.size(); ++i)
        expanded += m_expandedViews[i] ? 1 : 0;
    return expanded;
}

// Counts the rows for what is loaded. Two static cells, five objects with one expanded, and a
// leading cell give 2 + 5 + 1 + 1 = 9.
size_t VRTableSectionDescription::countPageItems()
{
    matchupExpandedViews();
    return m_staticCells.size() + (m_pPage ? m_pPage->count() : 0) + (m_sLeadingCellName.empty() ? 0 : 1) +
           (m_sTrailingCellName.empty() ? 0 : 1) + expandedCount();
}

// Takes the object count from the page header, so items not yet loaded are included; without a
// header that part is 0.
size_t VRTableSectionDescription::countEntireItemSet()
{
    matchupExpandedViews();
    const VRPaginatedSeriesHeader* header = m_pPage ? m_pPage->header() : nullptr;
    return (header != nullptr ? header->m_nTotalObjects : 0) + (m_sLeadingCellName.empty() ? 0 : 1) +
           (m_sTrailingCellName.empty() ? 0 : 1) + expandedCount();
}

// Walks the objects from the first, as each expanded one shifts the rest by a row. With a leading
// cell, three objects, the first expanded, and a trailing cell, rows 0 to 5 are leading, object 0,
// its action row, object 1, object 2 and trailing. For row 3, two rows remain after the leading
// cell, object 0 uses both, and the walk stops at object 1.
void VRTableSectionDescription::gatherDataForRow(size_t row, size_t& dataRow, VRTableCellType& cellType)
{
    matchupExpandedViews();
    if (!m_sLeadingCellName.empty()) {
        if (row == 0) {
            dataRow = 0;
            cellType = VRTableCellTypeLeading;
            return;
        }
        --row;
    }
    if (row < m_staticCells.size()) {
        dataRow = row;
        cellType = VRTableCellTypeStatic;
        return;
    }
    // Page rows follow the static cells; an expanded object takes two rows.
    size_t remaining = row - m_staticCells.size();
    const size_t count = m_pPage ? m_pPage->count() : 0;
    size_t index = 0;
    while (remaining > 0 && index < count) {
        if (m_expandedViews[index]) {
            if (remaining == 1) {
                dataRow = index;
                cellType = VRTableCellTypeAction;
                return;
            }
            // At least 2 remain here, since 1 was handled above, so this cannot wrap.
            remaining -= 2;
        } else {
            remaining -= 1;
        }
        ++index;
    }
    dataRow = index;
    // Past the last object, only the very next row can be the trailing cell; rows beyond it have
    // no type.
    if (index == count)
        cellType = remaining == 0 && !m_sTrailingCellName.empty() ? VRTableCellTypeTrailing : VRTableCellTypeNone;
    else
        cellType = VRTableCellTypeResource;
}

bool VRTableSectionDescription::isRowFirstObject(size_t row) const
{
    return row == (m_sLeadingCellName.empty() ? 0u : 1u);
}

// Compares by adding, so an empty section cannot wrap below zero. For a total of 10 with a
// trailing cell, or 9 without one, the last object is row 8. The total covers the whole set, not
// just the loaded part.
bool VRTableSectionDescription::isRowLastObject(size_t row)
{
    return row + 2 == countEntireItemSet() + (m_sTrailingCellName.empty() ? 1u : 0u);
}

// Collects the other section's objects up to the first whose id is already here, and looks no
// further. With 9, 8, 7 here and 11, 10, 9, 8 there, the result is 11 and 10. Objects without a
// numeric id cannot be compared and are taken as new.
VRTableSectionDescription::Objects VRTableSectionDescription::arrayWithoutDuplicates(const VRTableSectionDescription& other,
                                                                                     bool areSortedDescending) const
{
    Objects result;
    if (!other.m_pPage)
        return result;
    static const Objects s_none;
    const Objects& existing = m_pPage ? m_pPage->objects() : s_none;
    for (const platform::Ref<platform::Object>& candidate : other.m_pPage->objects()) {
        const int64_t id = identifierOf(candidate.get());
        if (id != 0) {
            for (const platform::Ref<platform::Object>& present : existing) {
                const int64_t presentId = identifierOf(present.get());
                if (areSortedDescending && presentId < id)
                    break;  // newer than everything from here on: new
                if (presentId == id)
                    return result;
            }
        }
        result.push_back(candidate);
    }
    return result;
}

// Merges the other section's new objects at the front or back and returns how many came in. When
// nothing is new, the page and its header stay as they were.
size_t VRTableSectionDescription::addContentsOfSectionWhereUnique(const VRTableSectionDescription& other,
                                                                  bool areSortedDescending, bool shouldPrependContents)
{
    if (!m_pPage) {
        // With no page yet, this section takes the other's series itself, not a copy, so both then
        // refer to the same objects.
        setPage(platform::Ref<VRPaginatedSeries>(other.m_pPage));
        return m_pPage ? m_pPage->count() : 0;
    }
    Objects added = arrayWithoutDuplicates(other, areSortedDescending);
    if (added.empty())
        return 0;
    Objects& objects = m_pPage->mutableObjects();
    if (shouldPrependContents)
        objects.insert(objects.begin(), added.begin(), added.end());
    else
        objects.insert(objects.end(), added.begin(), added.end());
    m_pPage->setHeader(platform::Ref<VRPaginatedSeriesHeader>(other.m_pPage ? other.m_pPage->header() : nullptr));
    // The flags belong to positions: prepended objects start collapsed in front.
    if (shouldPrependContents)
        m_expandedViews.insert(m_expandedViews.begin(), added.size(), false);
    matchupExpandedViews();
    return added.size();
}
