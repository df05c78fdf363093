// Replies read into resources and result lists, and resources written back: pagination headers,
// table metadata, sections, server notices between resources, unknown elements at every level,
// nested resources and lists, empty elements, and the writer's round trip.
#include "ApiTestSupport.h"
#include "SampleResources.h"

#include "ControllerHelpers/VRTableSectionDescription.h"
#include "Notifications/VRNotification.h"
#include "Notifications/VRServerNotification.h"
#include "Services/Bases/VRXmlResourceWriter.h"

#include "Kernel/Xml/VRXmlDocument.h"

#include <gmock/gmock.h>

namespace vrtest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Malformed XML is recorded as a failure but does not stop the test; the caller gets a null series
// and has to assert on it before using it.
platform::Ref<VRPaginatedSeries> read(const std::string& xml)
{
    platform::Ref<VRXmlDocument> document = VRXmlDocument::xmlDocumentWithString(xml);
    EXPECT_TRUE(document) << xml;
    return document ? VRResource::resourcesFromXml(*document, sampleNameMap()) : nullptr;
}

using ResourceTest = PipelineTest;

TEST_F(ResourceTest, ResourcesWithHeaderMetadataNoticesAndUnknownElementsMapInReplyOrder)
{
    // The notice, the unknown gadget and the pagination header stand between the two resources on
    // purpose: none of them may end the reading or take up a place in the series.
    platform::Ref<VRPaginatedSeries> series = read(
        "<resources>"
        "<table_meta_data><user><id>1</id><name>Meta</name></user><unknown><id>2</id></unknown></table_meta_data>"
        "<user><id>10</id><name>First</name><shoe_size>44</shoe_size><online>1</online></user>"
        "<server_notification><text>Server says hi</text><detail>more</detail><inputTab></inputTab></server_notification>"
        "<gadget><id>99</id><name>skipped</name></gadget>"
        "<pagination_header><current_page>2</current_page><total_pages>3</total_pages><per_page>2</per_page>"
        "<total_entries>5</total_entries><current_offset>2</current_offset></pagination_header>"
        "<item><id>11</id><title>Second</title></item>"
        "</resources>");
    ASSERT_TRUE(series);
    // Only mapped resources are counted, so item 11 is at index 1 although it is the sixth child
    // of the root.
    EXPECT_THAT(describe(*series), ElementsAre("user 10", "item 11"));
    ASSERT_NE(series->tableMetaDataObjects(), nullptr);
    // The unknown element inside the metadata is dropped there as well, leaving one object, and
    // that user does not show up among the ordinary results.
    ASSERT_EQ(series->tableMetaDataObjects()->size(), 1u);
    EXPECT_EQ(dynamic_cast<SampleUser&>(*series->tableMetaDataObjects()->at(0)).m_sName, "Meta");
    // The header is found even though it comes after the first user rather than at the start of
    // the reply.
    ASSERT_NE(series->header(), nullptr);
    EXPECT_EQ(series->header()->m_nCurrentOffset, 2u);
    EXPECT_EQ(series->header()->m_nCurrentPage, 2u);
    EXPECT_EQ(series->header()->m_nTotalPages, 3u);
    EXPECT_EQ(series->header()->m_nPerPage, 2u);
    EXPECT_EQ(series->header()->m_nTotalObjects, 5u);
    // The series was read straight from a string, so no HTTP status was ever set and the value
    // stays at -1.
    EXPECT_EQ(series->httpResponseStatusCode(), -1);
    const auto& user = dynamic_cast<const SampleUser&>(*series->objectAtIndex(0));
    EXPECT_EQ(user.m_sName, "First") << "an unknown child leaves the other fields";
    EXPECT_EQ(user.m_sOnline, "1");
    // The notice was shown once, as it was read, with category 8.
    EXPECT_THAT(m_pNoticeDelegate->m_calls, ElementsAre("asked Server says hi", "shows Server says hi"));
    const auto& notice = dynamic_cast<const VRNotificationData&>(*m_pNoticeDelegate->m_data.at(0));
    EXPECT_EQ(notice.notificationCategory(), 8);
    EXPECT_EQ(notice.notificationType(), 0);
}

TEST_F(ResourceTest, ServerNotificationFillsItsTwelveFields)
{
    // A map holding just this class is enough, because the notification is itself the root element
    // and is parsed directly, without a surrounding list. Its fields can then be inspected on the
    // object.
    VRResourceNameMap map;
    map.addResource(VRServerNotification::kResourceName, VRServerNotification::staticClass());
    platform::Ref<VRXmlDocument> document = VRXmlDocument::xmlDocumentWithString(
        "<server_notification><showDefaultNotification>1</showDefaultNotification><text>T</text><detail>D</detail>"
        "<backDefaultImage>bd.png</backDefaultImage><backImage>http://b</backImage><iconDefaultImage>id.png</iconDefaultImage>"
        "<iconImage>http://i</iconImage><statusDefaultImage>sd.png</statusDefaultImage><statusImage>http://s</statusImage>"
        "<score>12</score><inputTab>MyVarod</inputTab><inputControllerName>Inbox</inputControllerName></server_notification>");
    ASSERT_TRUE(document);
    platform::Ref<VRResource> resource = VRResource::parseResource(*document->getDocumentRoot(), map);
    auto* notice = dynamic_cast<VRServerNotification*>(resource.get());
    ASSERT_NE(notice, nullptr);
    // The values follow the order of the elements in the XML, and the member pointers below must
    // keep the same order, since the two arrays are compared index by index.
    const std::optional<std::string> expected[] = {"1", "T", "D", "bd.png", "http://b", "id.png",
                                                   "http://i", "sd.png", "http://s", "12", "MyVarod", "Inbox"};
    // Element and member names differ in places: backDefaultImage, for example, fills
    // m_sBackgroundDefaultImage. A swapped mapping shows up as a mismatch at its index, because
    // all twelve values are different.
    const std::optional<std::string>* fields[] = {
        &notice->m_sShowDefaultNotification, &notice->m_sText, &notice->m_sDetail, &notice->m_sBackgroundDefaultImage,
        &notice->m_sBackgroundImage, &notice->m_sIconDefaultImage, &notice->m_sIconImage, &notice->m_sStatusDefaultImage,
        &notice->m_sStatusImage, &notice->m_sScore, &notice->m_sInputTab, &notice->m_sInputControllerName};
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ(*fields[i], expected[i]) << i;
    EXPECT_EQ(notice->getResourceDiscoveredNotification(), "vudarovod_server_notification_received");
}

TEST_F(ResourceTest, SectionsEachHaveTheirTitleIdentifierPageAndHeader)
{
    // The second section gives its identifier before its name, so the reading may not depend on
    // the order of a section's children. The metadata belongs to the outer series, not to a
    // section.
    platform::Ref<VRPaginatedSeries> series = read(
        "<resource_sections>"
        "<table_meta_data><tag><id>5</id><label>meta</label></tag></table_meta_data>"
        "<resource_section><name>Friends</name><identifier>friends</identifier><resources>"
        "<pagination_header><current_page>1</current_page><total_pages>4</total_pages></pagination_header>"
        "<user><id>1</id></user><user><id>2</id></user></resources></resource_section>"
        "<resource_section><identifier>others</identifier><name>Others</name><resources>"
        "<server_notification><text>between</text></server_notification><item><id>3</id></item></resources>"
        "</resource_section>"
        "</resource_sections>");
    ASSERT_TRUE(series);
    // The outer series holds the sections themselves as its objects; the users and the item are in
    // each section's own page.
    ASSERT_EQ(series->count(), 2u);
    ASSERT_NE(series->tableMetaDataObjects(), nullptr);
    EXPECT_EQ(series->tableMetaDataObjects()->size(), 1u);
    const auto& friends = dynamic_cast<VRTableSectionDescription&>(*series->objectAtIndex(0));
    const auto& others = dynamic_cast<VRTableSectionDescription&>(*series->objectAtIndex(1));
    EXPECT_EQ(friends.title(), "Friends");
    EXPECT_EQ(friends.identifier(), "friends");
    ASSERT_NE(friends.page(), nullptr);
    EXPECT_THAT(describe(*friends.page()), ElementsAre("user 1", "user 2"));
    ASSERT_NE(friends.page()->header(), nullptr);
    EXPECT_EQ(friends.page()->header()->m_nTotalPages, 4u);
    EXPECT_EQ(others.title(), "Others");
    EXPECT_EQ(others.identifier(), "others");
    EXPECT_THAT(describe(*others.page()), ElementsAre("item 3"));
    // The first section's header must not carry over: a section without one has a null header, not
    // a header of zeros.
    EXPECT_EQ(others.page()->header(), nullptr);
    // A notice inside a section is shown like one at the top level, and it stays out of the page,
    // which holds only item 3.
    EXPECT_THAT(m_pNoticeDelegate->m_calls, ElementsAre("asked between", "shows between"));
}

TEST_F(ResourceTest, NestedResourcesAndListsUseTheNameMapAndSkipWhatTheyDoNotKnow)
{
    // The owner element has no entry in the name map; its class comes from the item's data map.
    // List children are looked up by element name instead, so the widget is skipped while a user
    // among the tags is accepted.
    platform::Ref<VRPaginatedSeries> series = read(
        "<resources><item><id>1</id><title>T</title>"
        "<owner><id>2</id><name>Owner</name><mood>odd</mood></owner>"
        "<tags><tag><id>3</id><label>a</label></tag><widget><id>4</id></widget><user><id>5</id></user>"
        "<tag><id>6</id><label>b</label></tag></tags>"
        "<colour>red</colour></item>"
        "<item><id>7</id><tags></tags></item>"
        "</resources>");
    ASSERT_TRUE(series);
    ASSERT_EQ(series->count(), 2u);
    const auto& item = dynamic_cast<const SampleItem&>(*series->objectAtIndex(0));
    EXPECT_EQ(item.m_sTitle, "T");
    ASSERT_TRUE(item.m_pOwner);
    EXPECT_EQ(item.m_pOwner->resourceId(), "2");
    EXPECT_EQ(item.m_pOwner->m_sName, "Owner");
    ASSERT_TRUE(item.m_pTags);
    std::vector<std::string> tags;
    for (const auto& tag : *item.m_pTags)
        tags.push_back(dynamic_cast<const VRResource&>(*tag).getResourceName() + " " +
                       dynamic_cast<const VRResource&>(*tag).resourceId());
    // The skipped widget leaves no gap, and the children that are kept stay in document order
    // whatever their class.
    EXPECT_THAT(tags, ElementsAre("tag 3", "user 5", "tag 6"));
    const auto& empty = dynamic_cast<const SampleItem&>(*series->objectAtIndex(1));
    // An empty list element still calls the setter, and with an empty array rather than null. That
    // keeps "no tags" apart from an item whose reply had no tags element.
    EXPECT_TRUE(empty.m_bTagsSet);
    ASSERT_TRUE(empty.m_pTags);
    EXPECT_TRUE(empty.m_pTags->empty());
}

TEST_F(ResourceTest, AnEmptyElementCallsTheSetterWithNoValue)
{
    // Both spellings of an empty element are covered, the self-closing one and the open and close
    // pair; they must give the same result.
    platform::Ref<VRPaginatedSeries> series = read("<resources><user><id>1</id><name/><online></online></user></resources>");
    ASSERT_TRUE(series);
    const auto& user = dynamic_cast<const SampleUser&>(*series->objectAtIndex(0));
    // The call count is what tells a setter called without a value from one never called, since
    // the name is unset in either case.
    EXPECT_EQ(user.m_nNameSetterCalls, 1);
    EXPECT_EQ(user.m_sName, std::nullopt);
    EXPECT_EQ(user.m_sOnline, std::nullopt);
}

TEST_F(ResourceTest, RepliesWithoutResourcesGiveAnEmptySeries)
{
    // A root with no children, one with only white space and an empty section list all give zero
    // objects. So does an unknown root, even though it contains a user that would map elsewhere.
    // Each must still give a series, not null.
    for (const char* xml : {"<resources/>", "<resources>  </resources>", "<other><user><id>1</id></user></other>",
                            "<resource_sections/>"}) {
        platform::Ref<VRPaginatedSeries> series = read(xml);
        ASSERT_TRUE(series) << xml;
        EXPECT_EQ(series->count(), 0u) << xml;
        EXPECT_EQ(series->header(), nullptr) << xml;
    }
}

TEST_F(ResourceTest, ClassesThatAreNotResourcesOrOverrideNothingGiveNoResource)
{
    // The three cases are a class outside the resource hierarchy, a resource that overrides
    // nothing, and a name registered twice.
    VRResourceNameMap map;
    map.addResource("odd", SampleNotAResource::staticClass());
    map.addResource("bare", SampleBareResource::staticClass());
    map.addResource("user", SampleUser::staticClass());
    map.addResource("user", SampleTag::staticClass());  // a second entry of a name is never reached
    // The complaint about the missing data map goes to stderr, so the capture has to be in place
    // before the reply is read.
    testing::internal::CaptureStderr();
    platform::Ref<VRXmlDocument> document = VRXmlDocument::xmlDocumentWithString(
        "<resources><odd><id>1</id></odd><bare><id>2</id><name>x</name></bare><user><id>3</id></user></resources>");
    ASSERT_TRUE(document);
    platform::Ref<VRPaginatedSeries> series = VRResource::resourcesFromXml(*document, map);
    const std::string errors = testing::internal::GetCapturedStderr();
    // The odd element is dropped because its class is no resource. The bare one keeps its id, and
    // its empty name leaves just the space in " 2". User 3 shows that the first entry for a
    // repeated name wins.
    EXPECT_THAT(describe(*series), ElementsAre(" 2", "user 3")) << "a bare resource is kept, though its name is empty";
    EXPECT_THAT(errors, HasSubstr("Controller 'TestSampleBareResource' forgot to override 'getDataMap'"));
}

TEST_F(ResourceTest, WrittenResourcesReadBackWithTheSameFieldsAlsoWithMarkupInValues)
{
    platform::Ref<SampleItem> item = platform::makeRef<SampleItem>();
    item->setResourceId("70");
    // The title contains all five characters that XML reserves, so an unescaped one would break
    // the document or change the value.
    item->m_sTitle = "Fish & <Chips> \"a\" 'b'";
    item->m_pOwner = platform::makeRef<SampleUser>();
    item->m_pOwner->setResourceId("71");
    item->m_pOwner->m_sName = "R&D <lab>";
    item->m_pTags = platform::Array::make();
    for (const char* label : {"x<y", "a&b"}) {
        platform::Ref<SampleTag> tag = platform::makeRef<SampleTag>();
        // The ids take the first letter of the label, giving "7x" and "7a", so each tag can be
        // recognized in the written text.
        tag->setResourceId(std::string("7") + label[0]);
        tag->m_sLabel = label;
        item->m_pTags->add(tag);
    }
    platform::Ref<SampleUser> user = platform::makeRef<SampleUser>();
    user->setResourceId("72");

    const std::string xml = VRResource::resourcesToXml({item, user});
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix check: declaration, root, then the item with its id ahead of its other fields.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><resources><item><id>70</id>", 0), 0u) << xml;
    EXPECT_THAT(xml, HasSubstr("<tags><tag><id>7x</id><label>x&lt;y</label></tag>"));
    platform::Ref<VRPaginatedSeries> series = read(xml);
    ASSERT_TRUE(series);
    ASSERT_EQ(series->count(), 2u);
    const auto& back = dynamic_cast<const SampleItem&>(*series->objectAtIndex(0));
    EXPECT_EQ(back.resourceId(), "70");
    EXPECT_EQ(back.m_sTitle, item->m_sTitle);
    ASSERT_TRUE(back.m_pOwner);
    EXPECT_EQ(back.m_pOwner->resourceId(), "71");
    EXPECT_EQ(back.m_pOwner->m_sName, "R&D <lab>");
    ASSERT_TRUE(back.m_pTags);
    ASSERT_EQ(back.m_pTags->size(), 2u);
    EXPECT_EQ(dynamic_cast<const SampleTag&>(*back.m_pTags->at(0)).m_sLabel, "x<y");
    EXPECT_EQ(dynamic_cast<const SampleTag&>(*back.m_pTags->at(1)).m_sLabel, "a&b");
    const auto& backUser = dynamic_cast<const SampleUser&>(*series->objectAtIndex(1));
    EXPECT_EQ(backUser.resourceId(), "72");
    // A name that was never set must come back unset, not as an empty string.
    EXPECT_EQ(backUser.m_sName, std::nullopt);
}

TEST_F(ResourceTest, WritingAResourceWithoutFieldsGivesOnlyItsId)
{
    platform::Ref<SampleBareResource> bare = platform::makeRef<SampleBareResource>();
    bare->setResourceId("9");
    // The capture keeps anything this class reports about its missing overrides out of the test
    // output; the text is dropped, as only the XML matters here.
    testing::internal::CaptureStderr();
    const std::string xml = bare->toResourceArrayXml();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(xml, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><resources><><id>9</id></></resources>")
        << "a class that does not name itself writes an empty name";
    platform::Ref<SampleTag> tag = platform::makeRef<SampleTag>();
    tag->setResourceId("3");
    // A field that is declared but has no value is still written, as an empty element, unlike the
    // bare class above, which has no fields to write.
    EXPECT_EQ(tag->toResourceArrayXml(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><resources><tag><id>3</id><label></label></tag></resources>");
}

TEST_F(ResourceTest, DeepNestingIsCutOffInsteadOfExhaustingTheStack)
{
    std::string xml = "<resources>";
    // Each level adds an item and its tags list, so the elements nest about 10000 deep. The root
    // still holds a single item, and everything else hangs below it.
    const int depth = 5000;
    for (int i = 0; i < depth; ++i)
        xml += "<item><id>" + std::to_string(i) + "</id><tags>";
    for (int i = 0; i < depth; ++i)
        xml += "</tags></item>";
    xml += "</resources>";
    platform::Ref<VRPaginatedSeries> series = read(xml);
    ASSERT_TRUE(series);
    ASSERT_EQ(series->count(), 1u);
    int levels = 0;
    const SampleItem* item = dynamic_cast<const SampleItem*>(series->objectAtIndex(0));
    // The walk follows the first tag of each item, counting the items that hold a child, and stops
    // at a missing or empty list or at a child that is not an item.
    while (item != nullptr && item->m_pTags && !item->m_pTags->empty()) {
        ++levels;
        item = dynamic_cast<const SampleItem*>(item->m_pTags->at(0));
    }
    // The lower bound catches a limit that would cut ordinary nesting short; the upper one shows
    // that reading stopped at the limit and not at the full 5000.
    EXPECT_GT(levels, 10);
    EXPECT_LE(levels, VRResource::kMaxNestingDepth);
}

} // namespace
} // namespace vrtest
