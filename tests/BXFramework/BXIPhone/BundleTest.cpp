// The bundle: files are found in the first folder that has them, and read whole or not at all.
#include "GLBundle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Runs GLBundle over real files in a fresh temporary folder with two subfolders, searched in the
// order first, second. Each test writes its own files there and then asks for them by bare name
// through readBlock, readFile or pathOf. The search list and the record of missing names belong to
// GLBundle as a whole and outlive a test, so the fixture puts the old list back and the test of
// the record clears it before it counts.
class BundleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X's in place with a unique suffix, so it needs this writable
        // string, which holds the real path afterwards.
        std::string pattern = (fs::temp_directory_path() / "ravelmoor-bundle-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        fs::create_directories(m_root / "first");
        fs::create_directories(m_root / "second");
        // The old list has to be taken before setDirectories replaces it, or TearDown would have
        // nothing to restore.
        m_saved = GLBundle::directories();
        GLBundle::setDirectories({(m_root / "first").string(), (m_root / "second").string()});
    }
    void TearDown() override
    {
        GLBundle::setDirectories(m_saved);
        fs::remove_all(m_root);
    }
    void write(const char* pFolder, const char* pName, const std::string& bytes)
    {
        // The stream is a temporary that closes at the end of this statement, so the bytes are on
        // disk before the caller's next read.
        std::ofstream(m_root / pFolder / pName, std::ios::binary) << bytes;
    }

    fs::path m_root;
    std::vector<std::string> m_saved;
};

TEST_F(BundleTest, TheFirstFolderWinsAndBothReadersAgree)
{
    write("first", "both.txt", "first");
    write("second", "both.txt", "second");
    // The length 3 is given because a string built from the bare literal would stop at the zero
    // byte and hold just "a".
    write("second", "only.bin", std::string("a\0b", 3));
    struct Case {
        const char* pName;
        std::string expected;
    };
    for (const Case& c : {Case{"both.txt", "first"}, Case{"only.bin", std::string("a\0b", 3)}}) {
        // Starting from 99 shows that the reader sets the size itself.
        size_t nSize = 99;
        const std::unique_ptr<uint8_t[]> pBlock = GLBundle::readBlock(c.pName, nSize);
        ASSERT_NE(pBlock, nullptr) << c.pName;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(pBlock.get()), nSize), c.expected) << c.pName;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(GLBundle::readFile(c.pName, bytes)) << c.pName;
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.expected) << c.pName;
    }
}

TEST_F(BundleTest, AnEmptyFileIsABlockOfNoBytesAndAMissingOneIsNone)
{
    write("first", "empty.txt", "");
    size_t nSize = 99;
    const std::unique_ptr<uint8_t[]> pEmpty = GLBundle::readBlock("empty.txt", nSize);
    EXPECT_NE(pEmpty, nullptr);
    EXPECT_EQ(nSize, 0u);
    std::vector<uint8_t> bytes = {1, 2};
    EXPECT_TRUE(GLBundle::readFile("empty.txt", bytes));
    EXPECT_TRUE(bytes.empty());

    // An unknown name, an empty name and a null pointer must end alike: no block, a size of 0, and
    // the two old bytes gone from the vector.
    for (const char* pName : {"missing.txt", "", static_cast<const char*>(nullptr)}) {
        nSize = 99;
        EXPECT_EQ(GLBundle::readBlock(pName, nSize), nullptr);
        EXPECT_EQ(nSize, 0u);
        bytes = {1, 2};
        EXPECT_FALSE(GLBundle::readFile(pName, bytes));
        EXPECT_TRUE(bytes.empty());
    }
}

TEST_F(BundleTest, AFileLargerThanTheLimitIsNotRead)
{
    // The limit is inclusive: ten bytes are refused at 9 and read at 10.
    write("first", "ten.txt", "0123456789");
    size_t nSize = 99;
    EXPECT_EQ(GLBundle::readBlock("ten.txt", nSize, 9), nullptr);
    EXPECT_EQ(nSize, 0u);
    EXPECT_NE(GLBundle::readBlock("ten.txt", nSize, 10), nullptr);
    EXPECT_EQ(nSize, 10u);
    std::vector<uint8_t> bytes = {1};
    EXPECT_FALSE(GLBundle::readFile("ten.txt", bytes, 9));
    EXPECT_TRUE(bytes.empty());
}

} // namespace

// Every name that no folder holds is recorded once, in the order first asked; found names and
// a cleared record leave it empty.
TEST_F(BundleTest, MissingNamesAreRecordedOnceInOrder)
{
    write("second", "found.png", "x");
    GLBundle::clearMissingNames();
    std::vector<uint8_t> bytes;
    size_t nSize = 0;
    EXPECT_FALSE(GLBundle::readFile("gone.png", bytes));
    EXPECT_TRUE(GLBundle::pathOf("found.png").size() > 0);
    EXPECT_EQ(GLBundle::readBlock("lost.wav", nSize), nullptr);
    // This second request for gone.png comes through pathOf instead of readFile and must not add a
    // second entry.
    EXPECT_TRUE(GLBundle::pathOf("gone.png").empty());
    EXPECT_EQ(GLBundle::missingNames(), (std::vector<std::string>{"gone.png", "lost.wav"}));
    GLBundle::clearMissingNames();
    EXPECT_TRUE(GLBundle::missingNames().empty());
    EXPECT_TRUE(GLBundle::readFile("found.png", bytes));
    EXPECT_TRUE(GLBundle::missingNames().empty());
}
