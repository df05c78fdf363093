// Result lists and their pagination headers.
#include "VRPaginatedSeries.h"

#include "Kernel/Xml/VRXmlElement.h"

#include "objects/ClassDefinition.h"

#include <cerrno>
#include <cstdlib>
#include <string>

// Builds request results, a list of objects with an optional header read from the reply's XML.
// Header values pass through one helper that forces any text into the unsigned 32-bit range.
// Copying a series shares the objects but clones the header, so paging fields can change in one
// without touching the other. Enumeration keeps its position with the caller, so several can run
// over one series.
const platform::ClassInfo& VRPaginatedSeriesHeader::staticClass()
{
    return platform::defineClassOnce<VRPaginatedSeriesHeader, platform::Object>("VRPaginatedSeriesHeader");
}

const platform::ClassInfo& VRPaginatedSeries::staticClass()
{
    return platform::defineClassOnce<VRPaginatedSeries, platform::Object>("VRPaginatedSeries");
}

namespace {

// Text is forced into range: "7" gives 7, "-3" and "abc" give 0, and "5000000000" gives
// 4294967295.
uint32_t unsignedValue(VRXmlElement& element, const char* name)
{
    std::string text;
    if (!element.getValueWithName(name, text, true))
        return 0;
    // strtoll sets errno on overflow but does not clear it on success, so a leftover ERANGE would
    // turn a valid number into UINT32_MAX.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    // Tested before ERANGE because a number too negative for long long also sets it; strtoll then
    // returns the smallest value, which must end as 0 and not as the maximum.
    if (value <= 0)
        return 0;
    if (errno == ERANGE || value > static_cast<long long>(UINT32_MAX))
        return UINT32_MAX;
    return static_cast<uint32_t>(value);
}

} // namespace

platform::Ref<VRPaginatedSeriesHeader> VRPaginatedSeriesHeader::paginationHeaderWithXmlElement(VRXmlElement& element)
{
    platform::Ref<VRPaginatedSeriesHeader> header = platform::makeRef<VRPaginatedSeriesHeader>();
    header->m_nCurrentOffset = unsignedValue(element, "current_offset");
    header->m_nCurrentPage = unsignedValue(element, "current_page");
    header->m_nTotalPages = unsignedValue(element, "total_pages");
    header->m_nPerPage = unsignedValue(element, "per_page");
    header->m_nTotalObjects = unsignedValue(element, "total_entries");
    return header;
}

platform::Ref<VRPaginatedSeriesHeader> VRPaginatedSeriesHeader::paginationHeaderClonedFrom(const VRPaginatedSeriesHeader* header)
{
    // Lets paginatedSeriesFromSeries pass on a source's header without testing it first.
    if (header == nullptr)
        return nullptr;
    platform::Ref<VRPaginatedSeriesHeader> copy = platform::makeRef<VRPaginatedSeriesHeader>();
    copy->m_nCurrentOffset = header->m_nCurrentOffset;
    copy->m_nCurrentPage = header->m_nCurrentPage;
    copy->m_nTotalPages = header->m_nTotalPages;
    copy->m_nPerPage = header->m_nPerPage;
    copy->m_nTotalObjects = header->m_nTotalObjects;
    return copy;
}

platform::Ref<VRPaginatedSeries> VRPaginatedSeries::paginatedSeriesWithObject(platform::Ref<platform::Object> object)
{
    platform::Ref<VRPaginatedSeries> series = paginatedSeries();
    series->addObject(std::move(object));
    return series;
}

platform::Ref<VRPaginatedSeries> VRPaginatedSeries::paginatedSeriesFromArray(const Objects& objects)
{
    platform::Ref<VRPaginatedSeries> series = paginatedSeries();
    // Copies the references, not the objects: both lists point to the same resources.
    series->m_objects = objects;
    return series;
}

platform::Ref<VRPaginatedSeries> VRPaginatedSeries::paginatedSeriesFromSeries(const VRPaginatedSeries& source)
{
    platform::Ref<VRPaginatedSeries> series = paginatedSeries();
    series->m_objects.reserve(source.m_objects.size());
    series->m_objects = source.m_objects;
    // The HTTP status is not carried over, so the copy reports -1.
    series->m_pHeader = VRPaginatedSeriesHeader::paginationHeaderClonedFrom(source.m_pHeader.get());
    return series;
}

void VRPaginatedSeries::setObjects(Objects objects)
{
    // Table metadata and HTTP status stay as they were.
    m_pHeader = nullptr;
    m_objects = std::move(objects);
}

// With 5 objects and a capacity of 2, successive calls answer 2, 2, 1 and 0. The buffer receives
// borrowed pointers, and the position is a plain index, so prepending between batches makes an
// object come out twice.
size_t VRPaginatedSeries::enumerate(EnumerationState& state, platform::Object** buffer, size_t capacity) const
{
    size_t handed = 0;
    while (handed < capacity && state.m_nPosition < m_objects.size())
        buffer[handed++] = m_objects[state.m_nPosition++].get();
    return handed;
}
