// The stand-in pictures the social client's screens and notices load: every one a PNG of the
// generated bundle under its name, in sizes that make its screen's layout work (stretchable
// pictures wider than twice their caps, badges at most 29 high, segments as high as their bar),
// and patterns that tile without a seam.
#include "ImageManagement/VRImageLoader.h"
#include "device/DeviceInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace platform;
using namespace platform::ui;

const char* const kPictures[] = {
    // Navigation bar and table cells.
    "VRNavBar.png", "VRLeadingCellBackground.png", "VRTableCellDefaultBackground.png",
    "VRTableCellDefaultBackgroundOdd.png", "VRTableCellDefaultBackgroundSelected.png",
    "VRTableCellDefaultBackgroundOddSelected.png",
    // Badges.
    "VRBadgeLeftRed.png", "VRBadgeRightRed.png", "VRBadgeCenterRed.png", "VRBadgeLeftGreen.png", "VRBadgeRightGreen.png",
    "VRBadgeCenterGreen.png",
    // Buttons.
    "VRButtonGreen.png", "VRButtonGreenHit.png", "VRButtonRed.png", "VRButtonRedHit.png", "VRButtonGreenIPad.png",
    "VRButtonGreenHitIPad.png", "VRButtonRedIPad.png", "VRButtonRedHitIPad.png", "VRButtonGrey.png",
    "VRButtonSmallGreen.png", "VRButtonSmallGreenHit.png", "VRButtonSmallGrey.png", "VRButtonSmallGreyHit.png",
    "VRButtonShadowGreen.png", "VRButtonShadowGrey.png", "VRButtonBevel.png", "VRButtonBevelHit.png",
    // Segments.
    "VRTabBarOverlappingSegment.png", "VRTabBarOverlappingSegmentActive.png", "VRTabBarOverlappingSegmentIPad.png",
    "VRTabBarOverlappingSegmentActiveIPad.png",
    // Pictures of players and marks.
    "VRProfilePhotoFrame.png", "VRProfilePictureFacebookIcon.png", "VRFacebookIcon.png", "VRTwitterIcon.png",
    "VRProfileIconDefault.png", "VRProfileIconDefaultSelf.png", "VRFriendshipIndicatorFollowedByLocalUser.png",
    "VRChallengeIconWon.png", "VRChallengeIconLost.png", "VRChallengeIconTied.png",
    // Backgrounds and borders.
    "VRIntroPattern.png", "VRButtonPanelBackgroundPattern.png", "VRProfileBackgroundPattern.png",
    "VRRoundedRectBorder.png", "VRTextViewFrame.png",
    // The notices.
    "VRNotificationBackground.png", "VudaRovodStatusIconNotificationFailure.png", "VRAchievementNotificationBackground.png",
    "VRVarodPointsWhite.png", "VRUnlockedAchievementIcon.png", "VRDefaultChallengeIcon.png",
    "VudaRovodDashboardNotificationBackground.png", "VudaRovodNotificationDisclosureArrow.png",
};

Ref<Image> picture(const std::string& name)
{
    Ref<Image> image = VRImageLoader::loadImage(name);
    EXPECT_TRUE(image) << name << " is not in the bundle";
    return image;
}

TEST(DashboardPictures, EveryNamedPictureIsAPngOfTheBundle)
{
    for (const char* name : kPictures) {
        const std::string base(name, std::string(name).size() - 4);
        const std::string path = DeviceInfo::current().pathForResource(base, "png");
        ASSERT_FALSE(path.empty()) << name;
        std::ifstream file(path, std::ios::binary);
        char signature[8] = {};
        file.read(signature, 8);
        EXPECT_EQ(std::string(signature, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << name;
        Ref<Image> image = picture(name);
        ASSERT_TRUE(image);
        EXPECT_GT(image->width(), 0) << name;
    }
}

TEST(DashboardPictures, SizesSuitTheirLayouts)
{
    // Badge parts: one height, at most the badge's minimum.
    for (const char* colour : {"Red", "Green"}) {
        const std::string c = colour;
        Ref<Image> left = picture("VRBadgeLeft" + c + ".png"), right = picture("VRBadgeRight" + c + ".png"),
                   centre = picture("VRBadgeCenter" + c + ".png");
        ASSERT_TRUE(left && right && centre);
        EXPECT_LE(centre->height(), 29) << colour;
        EXPECT_EQ(left->height(), centre->height()) << colour;
        EXPECT_EQ(right->size(), left->size()) << colour;
    }
    // Segments: wider than their 27-pixel cap, as high as the segmented bar (33, or 40 large).
    for (const char* name : {"VRTabBarOverlappingSegment", "VRTabBarOverlappingSegmentActive"}) {
        for (const char* suffix : {"", "IPad"}) {
            Ref<Image> segment = picture(std::string(name) + suffix + ".png");
            ASSERT_TRUE(segment);
            EXPECT_GT(segment->width(), 28) << name << suffix;
            EXPECT_EQ(segment->height(), *suffix ? 40 : 33) << name << suffix;
        }
    }
    // A pressed picture matches its normal one.
    for (const char* style : {"Green", "Red", "GreenIPad", "RedIPad", "SmallGreen", "SmallGrey", "Bevel"}) {
        std::string s = style;
        std::string hit = s;
        const size_t pad = hit.find("IPad");
        hit = pad == std::string::npos ? hit + "Hit" : hit.insert(pad, "Hit");
        Ref<Image> normal = picture("VRButton" + s + ".png"), pressed = picture("VRButton" + hit + ".png");
        ASSERT_TRUE(normal && pressed) << style;
        EXPECT_EQ(normal->size(), pressed->size()) << style;
    }
    // Stretchable pictures: at least one column (and row) beyond their caps.
    struct Caps {
        const char* name;
        int left;
        int top;
    } caps[] = {
        {"VRNavBar.png", 5, 0},          {"VRRoundedRectBorder.png", 10, 10}, {"VRTextViewFrame.png", 7, 7},
        {"VRButtonShadowGreen.png", 20, 20}, {"VRButtonShadowGrey.png", 20, 20}, {"VRButtonBevel.png", 0, 1},
    };
    for (const Caps& c : caps) {
        Ref<Image> image = picture(c.name);
        ASSERT_TRUE(image);
        EXPECT_GE(image->width(), 2 * c.left + 1) << c.name;
        EXPECT_GE(image->height(), 2 * c.top + 1) << c.name;
    }
    // The photo frame leaves the picture it frames (7 left, 5 right and top, 9 below) clear.
    Ref<Image> frame = picture("VRProfilePhotoFrame.png");
    ASSERT_TRUE(frame);
    uint8_t rgba[4];
    frame->pixel(frame->width() / 2, frame->height() / 2, rgba);
    EXPECT_EQ(rgba[3], 0);
    frame->pixel(2, frame->height() / 2, rgba);
    EXPECT_EQ(rgba[3], 255);
}

// The mean difference of two columns (or rows) of a picture, all four channels.
double difference(const Image& image, bool bColumns, int a, int b)
{
    const int n = bColumns ? image.height() : image.width();
    double sum = 0;
    for (int k = 0; k < n; ++k) {
        uint8_t p[4], q[4];
        image.pixel(bColumns ? a : k, bColumns ? k : a, p);
        image.pixel(bColumns ? b : k, bColumns ? k : b, q);
        for (int c = 0; c < 4; ++c)
            sum += std::abs(p[c] - q[c]);
    }
    return sum / n;
}

TEST(DashboardPictures, PatternsTileWithoutSeams)
{
    for (const char* name : {"VRIntroPattern.png", "VRButtonPanelBackgroundPattern.png", "VRProfileBackgroundPattern.png"}) {
        Ref<Image> pattern = picture(name);
        ASSERT_TRUE(pattern);
        for (bool bColumns : {true, false}) {
            const int size = bColumns ? pattern->width() : pattern->height();
            double largestInside = 0;
            for (int k = 0; k + 1 < size; ++k)
                largestInside = std::max(largestInside, difference(*pattern, bColumns, k, k + 1));
            // Where one tile meets the next, the step is no larger than one inside a tile.
            EXPECT_LE(difference(*pattern, bColumns, size - 1, 0), largestInside) << name << (bColumns ? " across" : " down");
        }
    }
}

} // namespace
