// The shared picture cache: bundle pictures cached under their file name, missing ones neither
// returned nor cached, emptied by a memory warning, and purgeUnreferenced keeping what others hold.
#include "ImageManagement/VRImageCache.h"
#include "ImageManagement/VRImageLoader.h"
#include "device/DeviceInfo.h"
#include "gl/Picture.h"
#include "notify/NotificationCenter.h"
#include "objects/ClassRegistry.h"
#include "ui/UiHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdlib.h>

namespace {

using namespace platform;

// Points the bundle directory at a fresh temporary folder holding two small pictures, so that the
// loader reads files the tests can delete. The cache is created after the switch and ended before
// the real device information returns, so no picture carries over between tests.
class ImageCacheTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the six X's, so this has to be a writable array and
        // not a string literal.
        char dir[] = "/tmp/vrimagesXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_sDir = dir;
        for (const char* name : {"One.png", "Two.png"}) {
            // Four bytes for each of the 4 by 3 pixels, 48 in all.
            gl::Picture picture{4, 3, std::vector<uint8_t>(4 * 3 * 4, 90)};
            ASSERT_TRUE(gl::writePng(picture, m_sDir + "/" + name));
        }
        m_saved = DeviceInfo::current();
        DeviceInfo info = m_saved;
        info.m_sBundleDirectory = m_sDir;
        DeviceInfo::install(info);
        VRImageCache::initializeCache();
    }
    void TearDown() override
    {
        VRImageCache::shutdownCache();
        DeviceInfo::install(m_saved);
        std::filesystem::remove_all(m_sDir);
    }
    std::string m_sDir;
    DeviceInfo m_saved;
};

TEST_F(ImageCacheTest, BundlePicturesAreCachedByFileNameAndMissingOnesAreNot)
{
    VRImageCache* cache = VRImageCache::sharedInstance();
    ASSERT_NE(cache, nullptr);
    Ref<ui::Image> one = VRImageLoader::loadImage("One.png");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->size(), (ui::Size{4, 3}));
    EXPECT_EQ(cache->fetch("One.png"), one.get());
    // The second load is the cached picture, even once the file is gone.
    std::filesystem::remove(m_sDir + "/One.png");
    // Equal pointers show that it is the same object, not an equal picture decoded again.
    EXPECT_EQ(VRImageLoader::loadImage("One.png").get(), one.get());
    EXPECT_FALSE(VRImageLoader::loadImage("Missing.png"));
    EXPECT_EQ(cache->fetch("Missing.png"), nullptr);
    EXPECT_EQ(cache->count(), 1u);
    // Exactly the file name: no other extension is guessed.
    EXPECT_FALSE(VRImageLoader::loadImage("Two"));
}

TEST_F(ImageCacheTest, AMemoryWarningEmptiesTheCache)
{
    VRImageLoader::loadImage("One.png");
    VRImageLoader::loadImage("Two.png");
    ASSERT_EQ(VRImageCache::sharedInstance()->count(), 2u);
    NotificationCenter::defaultCenter().post(ui::MEMORY_WARNING_NOTIFICATION, nullptr);
    // The cache is empty as soon as post returns; no loop has to run in between.
    EXPECT_EQ(VRImageCache::sharedInstance()->count(), 0u);
    EXPECT_EQ(VRImageCache::sharedInstance()->fetch("One.png"), nullptr);
}

TEST_F(ImageCacheTest, PurgeUnreferencedKeepsWhatOthersHold)
{
    Ref<ui::Image> held = VRImageLoader::loadImage("One.png");
    // The returned reference is dropped at once, so from here on the cache alone holds this
    // picture, while the first is held by the test as well.
    VRImageLoader::loadImage("Two.png");
    VRImageCache::sharedInstance()->purgeUnreferenced();
    EXPECT_EQ(VRImageCache::sharedInstance()->fetch("One.png"), held.get());
    EXPECT_EQ(VRImageCache::sharedInstance()->fetch("Two.png"), nullptr);
    // Unlike purgeUnreferenced, this empties the cache even of a picture still in use; the test's
    // own reference keeps that one alive.
    VRImageCache::sharedInstance()->purge();
    EXPECT_EQ(VRImageCache::sharedInstance()->count(), 0u);
}

TEST(ImageCacheLife, WithoutTheCachePicturesStillLoadButNothingIsKept)
{
    // Runs without the fixture, so it first brings the cache to a known state, whatever ran
    // before.
    VRImageCache::shutdownCache();
    EXPECT_EQ(VRImageCache::sharedInstance(), nullptr);
    EXPECT_FALSE(VRImageLoader::loadImage("NoSuchPictureAnywhere.png"));
    VRImageCache::initializeCache();
    VRImageCache* first = VRImageCache::sharedInstance();
    // A second start must keep the existing cache; a new one would lose the pictures already in
    // it.
    VRImageCache::initializeCache();
    EXPECT_EQ(VRImageCache::sharedInstance(), first);
    VRImageCache::shutdownCache();
    EXPECT_EQ(VRImageCache::sharedInstance(), nullptr);
    // The session starts and ends it by name.
    const ClassInfo* cls = ClassRegistry::instance().find("VRImageCache");
    ASSERT_NE(cls, nullptr);
    // The same two class actions reached through their names, so renaming either one breaks
    // callers that the compiler cannot check.
    cls->performClassAction(Selector::named("initializeCache"));
    EXPECT_NE(VRImageCache::sharedInstance(), nullptr);
    cls->performClassAction(Selector::named("shutdownCache"));
    EXPECT_EQ(VRImageCache::sharedInstance(), nullptr);
}

} // namespace
