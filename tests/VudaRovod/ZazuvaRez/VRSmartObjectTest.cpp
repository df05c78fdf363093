// Reference counting through VRPointer, and the type registry's lookups and kind-of test.
#include "Common/VRPointer.h"
#include "Common/VRRTTI.h"
#include "Common/VRSdbmHashedString.h"

#include <gtest/gtest.h>

namespace {

// Counts deletions so that a double delete or a leak shows.
class Counted : public VRSmartObject {
public:
    explicit Counted(int* deletions) : m_pDeletions(deletions) {}
    ~Counted() override { ++*m_pDeletions; }

private:
    // The counter belongs to the test and must outlive the object, because the destructor writes
    // to it.
    int* m_pDeletions; // borrowed
};

// Counted has no type record of its own, so the record of this class names VRSmartObject as its
// parent and skips the class between them.
class DerivedCounted : public Counted {
    VR_DECLARE_RTTI
public:
    using Counted::Counted;
};
VR_IMPLEMENT_RTTI(DerivedCounted, VRSmartObject)

TEST(VRPointerTest, NewObjectStartsUnheldAndEachHolderAddsOne)
{
    int deletions = 0;
    auto* object = new Counted(&deletions);
    // A new object belongs to nobody until the first VRPointer takes it; that one raises the count
    // to 1 and from then on the last holder deletes it.
    EXPECT_EQ(object->GetRefCount(), 0);
    {
        VRPointer<Counted> first(object);
        EXPECT_EQ(object->GetRefCount(), 1);
        VRPointer<Counted> second(first);
        EXPECT_EQ(object->GetRefCount(), 2);
        // A pointer to the base class shares the same count, which lives in the object. The three
        // holders together cause a single deletion.
        VRPointer<VRSmartObject> base(first);
        EXPECT_EQ(object->GetRefCount(), 3);
    }
    EXPECT_EQ(deletions, 1);
}

// With a count of 1, releasing the old object before retaining the new one would delete the very
// object being assigned. This is tried with a raw pointer, with the pointer itself and through
// reset.
TEST(VRPointerTest, AssigningTheHeldObjectKeepsTheCount)
{
    int deletions = 0;
    VRPointer<Counted> p(new Counted(&deletions));
    Counted* raw = p.get();
    p = raw;
    EXPECT_EQ(raw->GetRefCount(), 1);
    const VRPointer<Counted>& same = p;  // assigning a pointer to itself
    p = same;
    EXPECT_EQ(raw->GetRefCount(), 1);
    p.reset(raw);
    EXPECT_EQ(raw->GetRefCount(), 1);
    EXPECT_EQ(deletions, 0);
    p = nullptr;
    EXPECT_EQ(deletions, 1);
    EXPECT_TRUE(p == nullptr);
}

TEST(VRPointerTest, ReassignmentReleasesTheOldObjectOnce)
{
    int deletions = 0;
    VRPointer<Counted> a(new Counted(&deletions));
    VRPointer<Counted> b(new Counted(&deletions));
    // The first object loses its only holder and dies, while the second now has two. Moving from a
    // hands over its share, so the count stays at 2 and a is left null.
    a = b;
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(a.get()->GetRefCount(), 2);
    VRPointer<Counted> moved(std::move(a));
    EXPECT_TRUE(a == nullptr);
    EXPECT_EQ(moved->GetRefCount(), 2);
    b = nullptr;
    moved = nullptr;
    EXPECT_EQ(deletions, 2);
}

// Builds a chain of three links, each holding the next, to test assignment from a member of the
// object that the assignment destroys.
TEST(VRPointerTest, ObjectOwningAPointerToItselfViaAChainIsReleasedInOrder)
{
    // A holder that drops the last reference to an object which holds the next one.
    struct Link : VRSmartObject {
        explicit Link(int* deletions) : m_pDeletions(deletions) {}
        ~Link() override { ++*m_pDeletions; }
        VRPointer<Link> m_pNext;
        int* m_pDeletions;
    };
    int deletions = 0;
    VRPointer<Link> head(new Link(&deletions));
    head->m_pNext = new Link(&deletions);
    head->m_pNext->m_pNext = new Link(&deletions);
    // The right-hand side lives inside the old head. The next link must be retained before the old
    // head is released, or it would die with it. One link is deleted here; clearing head then
    // takes the second, whose own pointer releases the third.
    head = head->m_pNext; // the old head dies while its next is being taken over
    EXPECT_EQ(deletions, 1);
    head = nullptr;
    EXPECT_EQ(deletions, 3);
}

// Each step is h * 65599 + c, kept to 32 bits. "abc" goes from 97 to 97 * 65599 + 98 = 6363201,
// and then to 417419622498, which leaves 807794786 after the wrap.
TEST(VRSdbmHashedStringTest, KnownValues)
{
    const std::pair<const char*, uint32_t> cases[] = {
        {"a", 97u},
        {"abc", 807794786u},
        {"", 0u},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(VRSdbmHashedString(text).getHash(), expected) << '"' << text << '"';
    // A null pointer counts as an empty string and gives the null hash instead of being read.
    EXPECT_EQ(VRSdbmHashedString(static_cast<const char*>(nullptr)).getHash(), 0u);
    EXPECT_TRUE(VRSdbmHashedString("") == VRSdbmHashedString::sNullHash);
    // h * 65599 + c, computed a second way.
    uint32_t h = 0;
    for (char c : std::string("num_elements"))
        h = h * 65599u + static_cast<uint8_t>(c);
    EXPECT_EQ(VRSdbmHashedString("num_elements").getHash(), h);
    // The same value as in the table, in hex. The static_assert requires the hash to be computable
    // at compile time.
    static_assert(VRSdbmHashedString::hash("abc") == 0x3025F862u);
    // High bytes are taken unsigned.
    EXPECT_EQ(VRSdbmHashedString("\xe9").getHash(), 0xe9u);
}

// Lookup returns the class's own static record, so addresses can be compared, and null for an
// unknown name.
TEST(VRRTTITest, LookupByNameAndKindOf)
{
    auto* repository = VRRTTIRepository::Instance();
    EXPECT_EQ(repository->getType("VRSmartObject"), &VRSmartObject::s_RTTI);
    EXPECT_EQ(repository->getType("DerivedCounted"), &DerivedCounted::s_RTTI);
    EXPECT_EQ(repository->getType("NoSuchClassAnywhere"), nullptr);

    int deletions = 0;
    VRPointer<DerivedCounted> derived(new DerivedCounted(&deletions));
    EXPECT_TRUE(derived->IsKindOf(&VRSmartObject::s_RTTI));
    EXPECT_TRUE(derived->IsKindOf(&DerivedCounted::s_RTTI));
    VRPointer<Counted> plain(new Counted(&deletions));
    // Counted answers with the record inherited from VRSmartObject, which is the parent of
    // DerivedCounted's record. The kind-of test climbs towards the base and never down.
    EXPECT_FALSE(plain->IsKindOf(&DerivedCounted::s_RTTI));
}

// The registry is keyed by hash, so two names with one hash share a slot. The record registered
// first keeps it, and both names then lead to that one.
TEST(VRRTTITest, ASecondRecordWithTheSameHashIsIgnored)
{
    // Two different names with one sdbm hash (924816088).
    ASSERT_EQ(VRSdbmHashedString("Typeyictiexy"), VRSdbmHashedString("Typeznlhayrh"));
    // Constructing a record registers it, so the order of these two lines decides which wins. They
    // are static because the registry hands out their addresses, which must stay valid after the
    // test returns.
    static const VRRTTI first("Typeyictiexy", &VRSmartObject::s_RTTI, nullptr);
    static const VRRTTI second("Typeznlhayrh", &VRSmartObject::s_RTTI, nullptr);
    EXPECT_EQ(VRRTTIRepository::Instance()->getType("Typeznlhayrh"), &first);
    EXPECT_EQ(VRRTTIRepository::Instance()->getType("Typeyictiexy"), &first);
}

} // namespace
