// The result of a request: the resources of the reply in reply order, with its optional
// pagination header, table metadata and HTTP status.
#pragma once

#include "objects/Object.h"
#include "objects/Ref.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class VRXmlElement;

class VRPaginatedSeriesHeader final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    VRPaginatedSeriesHeader() = default;

    static const char* getElementName() { return "pagination_header"; }
    // Reads the five values from the element's unread children of their names, consuming them; a
    // missing child or one without digits gives 0, a negative value 0, a value past 32 bits the
    // largest one.
    static platform::Ref<VRPaginatedSeriesHeader> paginationHeaderWithXmlElement(VRXmlElement& element);
    // A copy of the five values; null for null.
    static platform::Ref<VRPaginatedSeriesHeader> paginationHeaderClonedFrom(const VRPaginatedSeriesHeader* header);

    // The current page is at or past the last one (so a header of 0 pages counts as loaded).
    bool isLastPageLoaded() const { return m_nCurrentPage >= m_nTotalPages; }

    uint32_t m_nCurrentOffset = 0;  // "current_offset": objects before this page
    uint32_t m_nCurrentPage = 0;    // "current_page", counted from 1
    uint32_t m_nTotalPages = 0;     // "total_pages"
    uint32_t m_nPerPage = 0;        // "per_page"
    uint32_t m_nTotalObjects = 0;   // "total_entries"
};

class VRPaginatedSeries final : public platform::Object {
    PLATFORM_OBJECT_CLASS()
public:
    using Objects = std::vector<platform::Ref<platform::Object>>;

    // Where an enumeration stands; the caller keeps it between batches, starting from {}.
    struct EnumerationState {
        size_t m_nPosition = 0;
    };

    VRPaginatedSeries() { m_objects.reserve(8); }

    static platform::Ref<VRPaginatedSeries> paginatedSeries() { return platform::makeRef<VRPaginatedSeries>(); }
    static platform::Ref<VRPaginatedSeries> paginatedSeriesWithObject(platform::Ref<platform::Object> object);
    static platform::Ref<VRPaginatedSeries> paginatedSeriesFromArray(const Objects& objects);
    // The source's objects in a list of their own and a copy of its header; not its metadata.
    static platform::Ref<VRPaginatedSeries> paginatedSeriesFromSeries(const VRPaginatedSeries& series);

    size_t count() const { return m_objects.size(); }
    // The object at the index, or null past the end.
    platform::Object* objectAtIndex(size_t index) const { return index < m_objects.size() ? m_objects[index].get() : nullptr; }
    void addObject(platform::Ref<platform::Object> object) { m_objects.push_back(std::move(object)); }
    void prependObject(platform::Ref<platform::Object> object) { m_objects.insert(m_objects.begin(), std::move(object)); }
    // Replaces the objects and drops the header, which described the old ones.
    void setObjects(Objects objects);
    const Objects& objects() const { return m_objects; }
    Objects& mutableObjects() { return m_objects; }

    VRPaginatedSeriesHeader* header() const { return m_pHeader.get(); }
    void setHeader(platform::Ref<VRPaginatedSeriesHeader> header) { m_pHeader = std::move(header); }
    // The objects of the reply's "table_meta_data", or null when it had none.
    const Objects* tableMetaDataObjects() const { return m_pTableMetaData ? &*m_pTableMetaData : nullptr; }
    void setTableMetaDataObjects(Objects objects) { m_pTableMetaData = std::move(objects); }
    // The reply's HTTP status; -1 until the request layer sets it.
    int httpResponseStatusCode() const { return m_nHttpResponseStatusCode; }
    void setHttpResponseStatusCode(int status) { m_nHttpResponseStatusCode = status; }

    // Hands out up to capacity objects from the state's position into buffer and moves the
    // position on; answers how many, 0 at the end.
    size_t enumerate(EnumerationState& state, platform::Object** buffer, size_t capacity) const;

    Objects::const_iterator begin() const { return m_objects.begin(); }
    Objects::const_iterator end() const { return m_objects.end(); }

private:
    Objects m_objects;
    platform::Ref<VRPaginatedSeriesHeader> m_pHeader;  // null when the reply had none
    std::optional<Objects> m_pTableMetaData;
    int m_nHttpResponseStatusCode = -1;
};
