// The element tree of a reply and the scoped walk over it; malformed replies give no document.
#include "Kernel/Xml/VRXmlDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

platform::Ref<VRXmlDocument> parse(const std::string& text)
{
    std::string error;
    auto document = VRXmlDocument::xmlDocumentWithString(text, &error);
    EXPECT_TRUE(document) << error;
    return document;
}

const char kReply[] =
    "<?xml version='1.0' encoding='UTF-8'?>\n"
    "<users total='2'>\n"
    "  <pagination_header><total_entries>2</total_entries></pagination_header>\n"
    "  <user><id>7</id><name>Ann</name><name>Second</name></user>\n"
    "  <user><id>8</id><name>Bo &amp; co</name><online/></user>\n"
    "  <note>before <b>child</b> after</note>\n"
    "  <blank>   </blank>\n"
    "  <p:tagged xmlns:p='urn:p'>x</p:tagged>\n"
    "</users>\n";

TEST(VRXmlDocumentTest, TreeHoldsNamesValuesAndAttributes)
{
    auto document = parse(kReply);
    ASSERT_TRUE(document);
    VRPointer<VRXmlElement> root = document->getDocumentRoot();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->getName(), "users");
    ASSERT_NE(root->getAttribute("total"), nullptr);
    EXPECT_EQ(*root->getAttribute("total"), "2");
    EXPECT_EQ(root->getChildCount(), 6u);
    EXPECT_EQ(root->getChildWithName("note", false)->getValue(), "before  after");
    EXPECT_EQ(root->getChildWithName("blank", false)->getValue(), "");
    EXPECT_TRUE(root->getChildWithName("blank", false)->hasValue());
    EXPECT_EQ(root->getChildAt(2)->getChildWithName("online", false)->getValue(), "");
    // Prefixed names are kept as written.
    EXPECT_TRUE(root->getChildWithName("p:tagged", false));
    EXPECT_FALSE(root->getChildWithName("tagged", false));
}

TEST(VRXmlDocumentTest, ListItemsAreTakenOneAfterTheOther)
{
    auto document = parse(kReply);
    document->pushNextScope("users");
    std::vector<std::string> ids, names;
    while (document->pushNextUnreadScopeWithNameIfAvailable("user")) {
        std::string id, name;
        EXPECT_TRUE(document->nextValueAtCurrentScopeWithKey("id", id));
        EXPECT_TRUE(document->nextValueAtCurrentScopeWithKey("name", name));
        ids.push_back(id);
        names.push_back(name);
        document->popScope();
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"7", "8"}));
    EXPECT_EQ(names, (std::vector<std::string>{"Ann", "Bo & co"}));
    EXPECT_FALSE(document->pushNextUnreadScopeWithNameIfAvailable("user"));
    document->popScope();
}

TEST(VRXmlDocumentTest, SameKeyTwiceGivesFirstThenSecondThenNothing)
{
    auto document = parse(kReply);
    document->pushNextScope("users");
    document->pushNextScope("user");
    std::string value = "untouched";
    EXPECT_TRUE(document->nextValueAtCurrentScopeWithKey("name", value));
    EXPECT_EQ(value, "Ann");
    EXPECT_TRUE(document->nextValueAtCurrentScopeWithKey("name", value));
    EXPECT_EQ(value, "Second");
    EXPECT_FALSE(document->nextValueAtCurrentScopeWithKey("name", value));
    EXPECT_EQ(value, "Second");
}

TEST(VRXmlDocumentTest, MissingScopeIsNullAndEverythingBelowFindsNothing)
{
    auto document = parse(kReply);
    document->pushNextScope("users");
    document->pushNextScope("nothing_here");
    EXPECT_EQ(document->activeElement(), nullptr);
    EXPECT_EQ(document->getCurrentScopeShortName(), "");
    document->pushNextScope("deeper");
    std::string value;
    EXPECT_FALSE(document->nextValueAtCurrentScopeWithKey("id", value));
    EXPECT_FALSE(document->readNextElement());
    EXPECT_FALSE(document->pushNextUnreadScopeWithNameIfAvailable("user"));
    document->popScope();
    document->popScope();
    EXPECT_EQ(document->getCurrentScopeShortName(), "users");
}

TEST(VRXmlDocumentTest, ElementValueByDottedPath)
{
    auto document = parse(kReply);
    const std::pair<const char*, const char*> cases[] = {
        {"users.pagination_header.total_entries", "2"},
        {"whatever.pagination_header.total_entries", "2"}, // the first component is not checked
        {"users.user.name", "Ann"},
        {"users.missing.total_entries", ""},
        {"users.user.id.deeper", ""},
        {"users.note", "before  after"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(document->getElementValue(path), expected) << path;
    // Read flags are neither used nor changed by the path lookup.
    document->pushNextScope("users");
    document->pushNextScope("user");
    std::string name;
    EXPECT_TRUE(document->nextValueAtCurrentScopeWithKey("name", name));
    EXPECT_EQ(document->getElementValue("users.user.name"), "Ann");
}

TEST(VRXmlDocumentTest, TruncatedReplyIsAFailureAtEveryLength)
{
    const std::string reply = kReply;
    const size_t end = reply.rfind('>') + 1; // only trailing whitespace may go
    for (size_t length = 0; length < end; ++length) {
        std::string error;
        EXPECT_FALSE(VRXmlDocument::xmlDocumentWithString(reply.substr(0, length), &error)) << "cut at " << length;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_TRUE(VRXmlDocument::xmlDocumentWithString(reply.substr(0, end)));
}

TEST(VRXmlDocumentTest, MalformedRepliesNameTheirError)
{
    std::string error;
    EXPECT_FALSE(VRXmlDocument::xmlDocumentWithString("<a><b></a>", &error));
    EXPECT_EQ(error, "Expected 'b', found 'a' at line 1, column 11");
    EXPECT_FALSE(VRXmlDocument::xmlDocumentWithString("", &error));
    EXPECT_FALSE(VRXmlDocument::xmlDocumentWithString("not xml at all", &error));
}

TEST(VRXmlDocumentTest, DeeplyNestedReplyIsBuiltAndReleasedWithoutRecursion)
{
    const int depth = 300000;
    std::string reply;
    reply.reserve(depth * 8);
    for (int i = 0; i < depth; ++i)
        reply += "<d>";
    reply += "x";
    for (int i = 0; i < depth; ++i)
        reply += "</d>";
    auto document = parse(reply);
    ASSERT_TRUE(document);
    VRPointer<VRXmlElement> kept = document->getDocumentRoot()->getChildAt(0); // outlives the document
    document = nullptr;
    ASSERT_EQ(kept->getChildCount(), 1u);
    EXPECT_EQ(kept->getChildAt(0)->getName(), "d");
}

// Long lists are searched from where the last search stopped: every way of taking children -
// by name, any name, values, marking a child read behind the element's back, children added
// later - must still give exactly the child a search from the first one gives. A seeded walk of
// random operations over lists long and short, checked against that plain search.
TEST(VRXmlDocumentTest, TakingChildrenInAnyOrderFindsWhatASearchFromTheFirstChildFinds)
{
    struct Model {
        std::vector<std::string> m_names;
        std::vector<bool> m_read;
        // The index of the first child of that name (any name when empty), or the count.
        size_t find(const std::string& name, bool skipRead) const
        {
            size_t i = 0;
            while (i < m_names.size() && ((skipRead && m_read[i]) || (!name.empty() && m_names[i] != name)))
                ++i;
            return i;
        }
    };
    const char* const names[] = {"item", "id", "pagination_header", "num_elements"};
    std::mt19937 random(9106);
    for (const size_t count : {0u, 3u, 17u, 40u, 400u}) {
        SCOPED_TRACE(count);
        VRPointer<VRXmlElement> parent(new VRXmlElement("resources"));
        std::vector<VRXmlElement*> children;
        Model model;
        const auto add = [&] {
            // Mostly one name, as a list is, with a few others among them.
            const std::string name = names[random() % 8 < 5 ? 0 : random() % 4];
            VRXmlElement* child = new VRXmlElement(name);
            child->appendValue(std::to_string(children.size()));
            child->endValue();
            parent->addChild(child);
            children.push_back(child);
            model.m_names.push_back(name);
            model.m_read.push_back(false);
        };
        for (size_t i = 0; i < count; ++i)
            add();
        const auto indexOf = [&](const VRPointer<VRXmlElement>& child) {
            return child ? static_cast<size_t>(std::find(children.begin(), children.end(), child.get()) - children.begin())
                         : children.size();
        };
        for (int step = 0; step < 3000; ++step) {
            const std::string name = names[random() % 4];
            const int operation = static_cast<int>(random() % 9);
            SCOPED_TRACE("step " + std::to_string(step) + " operation " + std::to_string(operation) + " " + name);
            size_t expected = model.find(operation == 0 ? std::string() : name, true);
            switch (operation) {
            case 0:
                ASSERT_EQ(indexOf(parent->dequeueNextUnreadChild()), expected);
                break;
            case 1:
            case 2:
                ASSERT_EQ(indexOf(parent->dequeueNextUnreadChild(name)), expected);
                break;
            case 3: {
                std::string value = "untouched";
                ASSERT_EQ(parent->getValueWithName(name, value, true), expected < children.size());
                ASSERT_EQ(value, expected < children.size() ? std::to_string(expected) : "untouched");
                break;
            }
            case 4:
                ASSERT_EQ(indexOf(parent->getChildWithName(name, true)), expected);
                expected = children.size();  // found, not taken
                break;
            case 5:
                ASSERT_EQ(indexOf(parent->getChildWithName(name, false)), model.find(name, false));
                expected = children.size();
                break;
            case 6:
                if (!children.empty()) {
                    const size_t marked = random() % children.size();
                    children[marked]->markRead();
                    model.m_read[marked] = true;
                }
                expected = children.size();
                break;
            case 7:
                ASSERT_EQ(parent->countUnreadChildren(),
                          static_cast<size_t>(std::count(model.m_read.begin(), model.m_read.end(), false)));
                expected = children.size();
                break;
            default:
                add();
                expected = children.size();
                break;
            }
            if (expected < children.size())
                model.m_read[expected] = true;
            ASSERT_EQ(parent->countUnreadChildren(), static_cast<size_t>(std::count(model.m_read.begin(), model.m_read.end(), false)));
        }
    }
}

// Reading a list costs a few looks at children per child taken, however long the list: ten
// thousand siblings taken one after the other in each way a reader takes them (through the
// document's scopes as the resource layer reads a list, by name, in document order, values by
// key), and a list of two names read one name after the other. A search from the first child
// each time looks at about fifty million.
TEST(VRXmlDocumentTest, TakingTenThousandSiblingsLooksAtAboutOneChildEach)
{
    constexpr int kSiblings = 10'000;
    std::string plain = "<items>";
    std::string paired = "<items>";
    for (int i = 0; i < kSiblings; ++i) {
        plain += "<item><id>" + std::to_string(i) + "</id></item>";
        paired += "<item>" + std::to_string(i) + "</item><id>" + std::to_string(i) + "</id>";
    }
    plain += "</items>";
    paired += "</items>";
    struct Way {
        const char* what;
        const std::string* reply;
        int taken; // children the way takes
        // Takes every child it is meant to from the document (the list element's scope pushed),
        // checking the order; answers how many it took.
        int (*take)(VRXmlDocument&);
    };
    const Way ways[] = {
        {"through the scopes", &plain, kSiblings,
         [](VRXmlDocument& document) {
             int n = 0;
             for (std::string id; document.pushNextUnreadScopeWithNameIfAvailable("item"); document.popScope(), ++n)
                 if (!document.nextValueAtCurrentScopeWithKey("id", id) || id != std::to_string(n))
                     return -1;
             return n;
         }},
        {"by name", &plain, kSiblings,
         [](VRXmlDocument& document) {
             int n = 0;
             while (document.activeElement()->dequeueNextUnreadChild("item"))
                 ++n;
             return n;
         }},
        {"in document order", &plain, kSiblings,
         [](VRXmlDocument& document) {
             int n = 0;
             while (document.readNextElement())
                 ++n;
             return n;
         }},
        {"one name after the other", &paired, 2 * kSiblings,
         [](VRXmlDocument& document) {
             int n = 0;
             for (const char* key : {"item", "id"})
                 for (std::string value; document.nextValueAtCurrentScopeWithKey(key, value); ++n)
                     if (value != std::to_string(n % kSiblings))
                         return -1;
             return n;
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        auto document = parse(*way.reply);
        ASSERT_TRUE(document);
        document->pushNextScope("items");
        const uint64_t before = VRXmlElement::childrenLookedAt();
        EXPECT_EQ(way.take(*document), way.taken);
        const uint64_t looked = VRXmlElement::childrenLookedAt() - before;
        // A handful of looks for each child taken (through the scopes: three in the list, two in
        // the item for its id), whatever its place in the list.
        EXPECT_GE(looked, static_cast<uint64_t>(way.taken));
        EXPECT_LE(looked, 6u * static_cast<uint64_t>(way.taken) + 16u);
    }
}

} // namespace
