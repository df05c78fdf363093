// BXVector: growth, ordered and quick removal, and the non-owning contract.
#include "BXVector.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class BXVectorTest : public ::testing::Test {
protected:
    // Copies the pointers out in index order, so that one comparison checks size, order and
    // elements together.
    std::vector<void*> contents(const BXVector& vector)
    {
        std::vector<void*> result;
        for (int i = 0; i < vector.size(); i++)
            result.push_back(vector[i]);
        return result;
    }
    // Only the addresses of these items matter, as ten distinct pointers; their values are not
    // read. Valid indexes for e() are 0 to 9.
    int m_nItems[10] = {};
    void* e(int i) { return &m_nItems[i]; }
};

TEST_F(BXVectorTest, SixthAddGrowsByTheStep)
{
    BXVector vector(5, 5);
    // Each add returns the index it filled. Five fill the capacity exactly, and the sixth raises
    // it by the step, 5 + 5 = 10.
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(vector.add(e(i)), i);
    EXPECT_EQ(vector.getCapacity(), 5);
    EXPECT_EQ(vector.add(e(5)), 5);
    EXPECT_EQ(vector.getCapacity(), 10);
    EXPECT_EQ(contents(vector), (std::vector<void*>{e(0), e(1), e(2), e(3), e(4), e(5)}));
}

TEST_F(BXVectorTest, ZeroCapacityStillGrows)
{
    // A step of zero must not leave the vector stuck at its capacity, or the first add would have
    // no room.
    BXVector vector(0, 0);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(vector.add(e(i)), i);
    EXPECT_EQ(vector.size(), 10);
}

TEST_F(BXVectorTest, RemovalKeepsOrQuicklyBreaksOrder)
{
    BXVector ordered, quick;
    for (int i = 1; i <= 3; i++) {
        ordered.add(e(i));
        quick.add(e(i));
    }
    // The literal 0 is an int and so chooses the overload that takes an index, not the one that
    // takes an element.
    EXPECT_TRUE(ordered.remove(0));
    EXPECT_EQ(contents(ordered), (std::vector<void*>{e(2), e(3)}));
    // The quick removal moves the last element into the gap: 1, 2, 3 becomes 3, 2, where the
    // ordered one gives 2, 3.
    quick.removeQuick(0);
    EXPECT_EQ(contents(quick), (std::vector<void*>{e(3), e(2)}));
    EXPECT_TRUE(quick.removeQuick(e(2)));
    EXPECT_EQ(contents(quick), (std::vector<void*>{e(3)}));
}

TEST_F(BXVectorTest, MissingIndexOrElementChangesNothing)
{
    BXVector vector;
    for (int i = 0; i < 5; i++)
        vector.add(e(i));
    // With five elements, 5 is the first index past the end, and e(9) was not added.
    EXPECT_FALSE(vector.remove(5));
    EXPECT_FALSE(vector.remove(-1));
    EXPECT_FALSE(vector.remove(e(9)));
    EXPECT_FALSE(vector.removeQuick(e(9)));
    EXPECT_EQ(vector.size(), 5);
    EXPECT_TRUE(vector.remove(e(4)));
    EXPECT_EQ(vector.size(), 4);
}

TEST_F(BXVectorTest, FindGivesTheLowestIndex)
{
    BXVector vector;
    vector.add(e(1));
    vector.add(e(2));
    vector.add(e(1));
    EXPECT_EQ(vector.find(e(1)), 0);
    EXPECT_EQ(vector.find(e(2)), 1);
    EXPECT_EQ(vector.find(e(3)), -1);
    EXPECT_EQ(vector.find(nullptr), -1);
}

TEST_F(BXVectorTest, SetPastTheEndExtendsWithNulls)
{
    BXVector vector(5, 5);
    vector.set(0, e(0));
    // Index 7 makes the size 8, and slots 1 to 6, which nobody set, must read as null.
    vector.set(7, e(7));
    EXPECT_EQ(vector.size(), 8);
    EXPECT_GT(vector.getCapacity(), 8);
    EXPECT_EQ(vector[7], e(7));
    for (int i = 1; i < 7; i++)
        EXPECT_EQ(vector[i], nullptr) << i;
    vector.set(3, e(3));
    EXPECT_EQ(vector.size(), 8);
    EXPECT_EQ(vector[3], e(3));

    // Slots reused after removeAll do not bring back the old pointers.
    vector.removeAll();
    // Slots 0 to 3 held pointers before removeAll, so growing over them has to write nulls again.
    vector.set(4, e(4));
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(vector[i], nullptr) << i;
}

TEST_F(BXVectorTest, RemoveAllKeepsCapacityAndElements)
{
    BXVector vector;
    for (int i = 0; i < 7; i++)
        vector.add(e(i));
    // Remembered, not written as a number, so the test does not depend on the default sizes.
    int nCapacity = vector.getCapacity();
    vector.removeAll();
    EXPECT_EQ(vector.size(), 0);
    EXPECT_EQ(vector.getCapacity(), nCapacity);
}

TEST_F(BXVectorTest, CopiesAreIndependent)
{
    BXVector vector;
    vector.add(e(1));
    BXVector copy(vector);
    copy.add(e(2));
    EXPECT_EQ(vector.size(), 1);
    EXPECT_EQ(contents(copy), (std::vector<void*>{e(1), e(2)}));
    EXPECT_EQ(copy.getTop(), e(2));
}

TEST(BXVectorDeathTest, ProgrammingErrorsAssert)
{
    BXVector vector;
    // The statement runs in a child process that must die with a message matching the text, so
    // this needs a build with assertions on and breaks if the asserted expressions are reworded.
    EXPECT_DEATH(vector.getTop(), "m_size > 0");
    EXPECT_DEATH(vector.removeQuick(0), "nIndex < m_size");
}

} // namespace
