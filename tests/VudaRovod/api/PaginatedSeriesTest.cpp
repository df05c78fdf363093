// Result lists, their pagination headers and the delegates container.
#include "SampleResources.h"
#include "VRDelegatesContainer.h"
#include "VRPaginatedSeries.h"

#include "Kernel/Xml/VRXmlDocument.h"

#include <gtest/gtest.h>

namespace vrtest {
namespace {

// Sets nothing but the id, so that tests can tell tags apart by casting them back to VRResource.
// The result is a plain Object reference because that is the element type the series takes.
platform::Ref<platform::Object> tagWithId(const std::string& id)
{
    platform::Ref<SampleTag> tag = platform::makeRef<SampleTag>();
    tag->setResourceId(id);
    return tag;
}

// Status -1 stands for a series that no HTTP reply has filled in yet, and header and metadata
// start as null instead of as empty objects, so readers must check them.
TEST(VRPaginatedSeries, ANewSeriesIsEmptyWithoutHeaderAndStatusMinusOne)
{
    platform::Ref<VRPaginatedSeries> series = VRPaginatedSeries::paginatedSeries();
    EXPECT_EQ(series->count(), 0u);
    EXPECT_EQ(series->header(), nullptr);
    EXPECT_EQ(series->tableMetaDataObjects(), nullptr);
    EXPECT_EQ(series->httpResponseStatusCode(), -1);
    // Index 0 is already past the end of an empty series; the lookup answers with null instead of
    // failing.
    EXPECT_EQ(series->objectAtIndex(0), nullptr);
}

TEST(VRPaginatedSeries, CopiesKeepTheHeaderValuesButNotTheSourcesLaterChanges)
{
    platform::Ref<VRPaginatedSeries> source = VRPaginatedSeries::paginatedSeriesFromArray({tagWithId("1"), tagWithId("2")});
    platform::Ref<VRPaginatedSeriesHeader> header = platform::makeRef<VRPaginatedSeriesHeader>();
    header->m_nCurrentPage = 2;
    header->m_nTotalPages = 5;
    source->setHeader(header);
    source->setTableMetaDataObjects({tagWithId("m")});
    // The copy is taken while the source holds two objects and its header says page 2. The object
    // added and the page number changed right after this must not show up in it.
    platform::Ref<VRPaginatedSeries> copy = VRPaginatedSeries::paginatedSeriesFromSeries(*source);
    source->addObject(tagWithId("3"));
    header->m_nCurrentPage = 3;
    ASSERT_EQ(copy->count(), 2u);
    ASSERT_NE(copy->header(), nullptr);
    // The copied series owns a header of its own. If it shared the source's pointer, the page
    // would read 3 below instead of 2.
    EXPECT_NE(copy->header(), header.get());
    EXPECT_EQ(copy->header()->m_nCurrentPage, 2u);
    EXPECT_EQ(copy->header()->m_nTotalPages, 5u);
    EXPECT_EQ(copy->tableMetaDataObjects(), nullptr) << "metadata is not copied";
    EXPECT_EQ(VRPaginatedSeries::paginatedSeriesFromSeries(*VRPaginatedSeries::paginatedSeries())->header(), nullptr);

    // The source holds 1, 2 and 3 by now, so a prepended object has to push them back and land at
    // index 0.
    source->prependObject(tagWithId("0"));
    EXPECT_EQ(dynamic_cast<const VRResource&>(*source->objectAtIndex(0)).resourceId(), "0");
    // Replacing the list takes the count from four to one and drops the header with its page
    // numbers. A caller that still needs the header has to set it again after setObjects.
    source->setObjects({tagWithId("9")});
    EXPECT_EQ(source->header(), nullptr) << "new objects drop the old header";
    EXPECT_EQ(source->count(), 1u);
    EXPECT_EQ(VRPaginatedSeries::paginatedSeriesWithObject(tagWithId("4"))->count(), 1u);
}

// The caller's state carries the position from one call to the next. Twenty objects through a
// buffer of 16 come out as 16, then 4, then 0, and the zero is the end signal.
TEST(VRPaginatedSeries, EnumerationHandsOutBatchesFromTheCallersPosition)
{
    VRPaginatedSeries::Objects objects;
    for (int i = 0; i < 20; ++i)
        objects.push_back(tagWithId(std::to_string(i)));
    platform::Ref<VRPaginatedSeries> series = VRPaginatedSeries::paginatedSeriesFromArray(objects);
    VRPaginatedSeries::EnumerationState state;
    // The buffer holds plain pointers; the objects vector above keeps the tags alive while they
    // are compared.
    platform::Object* buffer[16];
    EXPECT_EQ(series->enumerate(state, buffer, 16), 16u);
    EXPECT_EQ(buffer[15], objects[15].get());
    EXPECT_EQ(series->enumerate(state, buffer, 16), 4u);
    // The second batch is written from slot 0 again, so slot 0 now holds object 16. Only as many
    // slots as the call returned belong to the current batch.
    EXPECT_EQ(buffer[0], objects[16].get());
    EXPECT_EQ(series->enumerate(state, buffer, 16), 0u);
    size_t seen = 0;
    // The range loop has to visit the same 20 objects without the caller handling a buffer or a
    // state.
    for (const auto& object : *series)
        seen += object ? 1 : 0;
    EXPECT_EQ(seen, 20u);
}

TEST(VRPaginatedSeriesHeader, ReadsItsFiveValuesAndConsumesThem)
{
    // The first row is complete; the second shows that absent elements read as 0. In the third,
    // page 0 of 0 counts as loaded, just as page 3 of 3 does. The last row covers bad numbers: -4
    // becomes 0, a total too large for 32 bits stops at UINT32_MAX, and text that is no number
    // becomes 0.
    const struct {
        const char* xml;
        uint32_t offset, page, pages, perPage, total;
        bool lastLoaded;
    } cases[] = {
        {"<pagination_header><current_offset>20</current_offset><current_page>3</current_page><total_pages>3</total_pages>"
         "<per_page>10</per_page><total_entries>27</total_entries></pagination_header>",
         20, 3, 3, 10, 27, true},
        {"<pagination_header><current_page>1</current_page><total_pages>2</total_pages></pagination_header>", 0, 1, 2, 0, 0, false},
        {"<pagination_header><total_pages>0</total_pages></pagination_header>", 0, 0, 0, 0, 0, true},
        {"<pagination_header><current_page>-4</current_page><total_pages>99999999999</total_pages><per_page>x</per_page>"
         "</pagination_header>",
         0, 0, UINT32_MAX, 0, 0, false},
    };
    for (const auto& c : cases) {
        platform::Ref<VRXmlDocument> document = VRXmlDocument::xmlDocumentWithString(c.xml);
        ASSERT_TRUE(document) << c.xml;
        VRXmlElement& element = *document->getDocumentRoot();
        platform::Ref<VRPaginatedSeriesHeader> header = VRPaginatedSeriesHeader::paginationHeaderWithXmlElement(element);
        EXPECT_EQ(header->m_nCurrentOffset, c.offset) << c.xml;
        EXPECT_EQ(header->m_nCurrentPage, c.page) << c.xml;
        EXPECT_EQ(header->m_nTotalPages, c.pages) << c.xml;
        EXPECT_EQ(header->m_nPerPage, c.perPage) << c.xml;
        EXPECT_EQ(header->m_nTotalObjects, c.total) << c.xml;
        EXPECT_EQ(header->isLastPageLoaded(), c.lastLoaded) << c.xml;
        // Values that could not be read as numbers are consumed too, as the last row's "x" shows,
        // so the element is left with no unread children.
        EXPECT_EQ(element.countUnreadChildren(), 0u) << "the values are consumed";
    }
    EXPECT_EQ(VRPaginatedSeriesHeader::paginationHeaderClonedFrom(nullptr), nullptr);
    EXPECT_STREQ(VRPaginatedSeriesHeader::getElementName(), "pagination_header");
}

TEST(VRDelegatesContainer, HoldsItsThreeDelegatesWithoutKeepingThem)
{
    platform::Ref<platform::Object> game = platform::makeRef<SampleTag>();
    platform::Ref<platform::Object> challenges = platform::makeRef<SampleTag>();
    platform::Ref<platform::Object> notices = platform::makeRef<SampleTag>();
    platform::Ref<VRDelegatesContainer> all =
        VRDelegatesContainer::containerWithVudaRovodDelegate(game.get(), challenges.get(), notices.get());
    EXPECT_EQ(all->vudaRovodDelegate(), game.get());
    EXPECT_EQ(all->challengeDelegate(), challenges.get());
    EXPECT_EQ(all->notificationDelegate(), notices.get());
    // A count of 1 means that the test's own reference is the only one: the container does not
    // retain its delegates. Whoever sets them must keep them alive for as long as the container is
    // used.
    EXPECT_EQ(game->retainCount(), 1);
    // With the short form the delegates that were not given stay null.
    platform::Ref<VRDelegatesContainer> one = VRDelegatesContainer::containerWithVudaRovodDelegate(game.get());
    EXPECT_EQ(one->vudaRovodDelegate(), game.get());
    EXPECT_EQ(one->notificationDelegate(), nullptr);
    EXPECT_EQ(platform::makeRef<VRDelegatesContainer>()->vudaRovodDelegate(), nullptr);
}

} // namespace
} // namespace vrtest
