// The profile picture page against the stand-in service: its rows and the check mark of the
// current choice, choosing a linked network or the default icon, an unlinked network's log-in
// and the refresh after it, the refresh's downloads three seconds apart on the virtual clock (and
// its end when the pictures changed), the own photo through the image picker (grid, crop, and a
// 50 x 50 upright JPEG upload judged by ImageMagick), the popover on a large screen, and the
// requests of a whole walk through the settings and account pages.
#include "GamePagesTestSupport.h"

#include "CommandOutput.h"

#include "PageControllers/Settings/VRCustomImagePickerController.h"
#include "PageControllers/Settings/VRProfilePictureCell.h"
#include "PageControllers/Settings/VRRemoveCredentialController.h"
#include "PageControllers/Settings/VRRemoveDeviceFromAccountController.h"
#include "PageControllers/Settings/VRSelectProfilePictureController.h"
#include "PageControllers/Settings/VRUserSettingCells.h"
#include "PageControllers/Settings/VRUserSettingController.h"

#include "AccountSetup/VRAccountSetupBaseController.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "USer/VRUser.h"

#include "ui/Camera.h"
#include "ui/Screen.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace platform;
using namespace platform::ui;

// Drives the picture page as a player would and judges it by its cells, the local user it leaves
// behind and the requests the service received. A test scripts the service and the local user,
// opens the page through the loader, taps a row by its credential type and waits. The refresh
// tests depend on two separate waits: m_loop.run() moves the virtual clock, while waitForReplies()
// lets network replies in without moving it. SetUp starts each test with the default icon chosen,
// no camera and an empty pictures folder.
class ProfilePicturePageTest : public vrtest::GamePagesTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the lines below use its directory, its client and
        // its navigation frame.
        vrtest::GamePagesTest::SetUp();
        m_pPreviousCamera = Camera::install(&m_camera);
        VudaRovod::setLoggedInUserHasHttpBasicCredential(true);
        VudaRovod::setLoggedInUserHasTwitterCredential(true);
        setSource("Upload", "");
        m_folder = m_dir / "Pictures";
        std::filesystem::create_directories(m_folder);
        // The picker finds its pictures through this variable, so a test sees just the files it
        // wrote. The variable belongs to the whole process, hence the unsetenv in TearDown.
        setenv("XDG_PICTURES_DIR", m_folder.c_str(), 1);
        m_pFrame->view()->setFrame({0, 0, 320, 800});
    }
    void TearDown() override
    {
        unsetenv("XDG_PICTURES_DIR");
        Camera::install(m_pPreviousCamera);
        // The main screen is shared between tests. Resetting it here also covers a test that
        // enlarged it and then stopped at a failed assertion.
        Screen::main().resetSize();
        vrtest::GamePagesTest::TearDown();
    }
    // The source and the url together decide which row is checked: "Upload" with a url is the
    // player's own photo, and "Upload" with an empty url is the default icon.
    static void setSource(const std::string& source, const std::string& url)
    {
        Ref<VRUser> local = VudaRovod::localUser();
        local->setProfilePictureSource(source);
        local->setProfilePictureUrl(url);
        VudaRovod::setLocalUser(local.get());
    }
    VRSelectProfilePictureController* openPicturePage()
    {
        // The pointer returned owns nothing. After the page is popped, a test has to open it again
        // and use the new pointer, as the loops below do. The wait lets the service's list arrive,
        // so the rows are there on return.
        Ref<ViewController> page = VRControllerLoader::load("SelectProfilePicture", nullptr);
        auto* typed = dynamic_cast<VRSelectProfilePictureController*>(page.get());
        EXPECT_NE(typed, nullptr);
        show(page.get());
        runUntilQuiet();
        return typed;
    }
    // The rows as "type: what it shows [check] [>]".
    std::vector<std::string> rows(VRSelectProfilePictureController& page)
    {
        std::vector<std::string> shown;
        for (TableViewCell* cell : cells(page)) {
            auto* row = dynamic_cast<VRProfilePictureCell*>(cell);
            if (row == nullptr)
                continue;
            const auto* credential = dynamic_cast<const VRUsersCredential*>(row->resource());
            // A credential without a type gives an empty text, which marks the default icon's row:
            // ": Default VudaRovod Icon". A "?" means the row's resource is not a credential at
            // all.
            std::string line = (credential != nullptr ? credential->m_sCredentialType.value_or("") : "?") + ": ";
            // A row shows either words or a logo, so a hidden text label is read as the logo being
            // shown.
            line += row->credentialTextLabel()->isHidden() ? "logo" : row->credentialTextLabel()->text();
            if (!row->checkmark()->isHidden())
                line += " [check]";
            if (row->accessoryType() == TableViewCellAccessory::DisclosureIndicator)
                line += " [>]";
            shown.push_back(line);
        }
        return shown;
    }
    // Finds the row whose credential has this type; an empty type finds the default icon. The
    // index counts through cells(page), and tap() uses it as a row of section 0. When nothing
    // matches, the test is marked as failed but goes on with row 0.
    size_t rowOf(VRSelectProfilePictureController& page, const std::string& type)
    {
        const std::vector<TableViewCell*> all = cells(page);
        for (size_t i = 0; i < all.size(); ++i)
            if (const auto* c = dynamic_cast<const VRUsersCredential*>(dynamic_cast<VRTableCellHelper*>(all[i])->resource());
                c != nullptr && c->m_sCredentialType.value_or("") == type)
                return i;
        ADD_FAILURE() << "no row " << type;
        return 0;
    }
    void tap(VRSelectProfilePictureController& page, const std::string& type)
    {
        // Calls the page's selection method directly, without a touch on the window, so what is
        // tested starts at the page's reaction to the row.
        page.didSelectRow(*page.tableView(), {0, static_cast<int>(rowOf(page, type))});
        settle();
    }
    // Waits for the replies without moving the virtual clock.
    void waitForReplies()
    {
        // Returns at once when nothing is pending, so it has to come after the action that sends
        // the request.
        runUntilReal([] { return VudaRovod::provider()->pendingRequestCount() == 0; });
    }
    void runUntilReal(const std::function<bool()>& done)
    {
        // At most 2000 turns of 5,000 microseconds, ten seconds in all. The check that follows
        // records a failure when the time runs out, but does not end the test.
        for (int i = 0; i < 2000 && !done(); ++i)
            m_loop.loop().runFor(5'000);
        EXPECT_TRUE(done());
    }
    // Counts since the service was last reset, not since the page opened, so the tests compare it
    // with a count taken earlier.
    size_t downloads() { return requests("GET", "/profile_picture").size(); }
    // The signed requests from the index on, as "METHOD /path" (the rows' pictures are plain
    // downloads, left out).
    std::vector<std::string> signedLines(size_t from)
    {
        // The index is a position in the service's list of requests: a test notes the list's size
        // before an action and passes it here to see what the action sent.
        std::vector<std::string> kept;
        for (const std::string& line : requestLines(from))
            if (line.find("/account_pictures/") == std::string::npos)
                kept.push_back(line);
        return kept;
    }
    // A 200 x 100 picture, blue with a red 40 x 40 square in its top-left corner.
    std::string markedPicture(const std::string& name)
    {
        const std::string path = (m_folder / name).string();
        // Both corners of the rectangle are included, so 0 to 39 makes 40 pixels a side. The path
        // stands in single quotes for the shell, so the name must not hold one. The command's
        // output is dropped; the check below is what notices a missing tool.
        capture("convert -size 200x100 xc:'#0000ff' -fill '#ff0000' -draw 'rectangle 0,0 39,39' '" + path + "' 2>&1");
        EXPECT_TRUE(std::filesystem::exists(path)) << "ImageMagick's convert made no picture";
        return path;
    }
    // ImageMagick's reading of a pixel of the file: r, g, b.
    static std::vector<int> pixelOf(const std::string& file, int x, int y)
    {
        // The fx values run from 0 to 1, so they are scaled by 255 and cut to whole numbers; a
        // full red pixel reads "255 0 0".
        std::string text = capture("convert '" + file + "' -format '%[fx:int(255*p{" + std::to_string(x) + "," + std::to_string(y) +
                                   "}.r)] %[fx:int(255*p{" + std::to_string(x) + "," + std::to_string(y) + "}.g)] %[fx:int(255*p{" +
                                   std::to_string(x) + "," + std::to_string(y) + "}.b)]' info: 2>&1");
        std::istringstream in(text);
        // Output without numbers leaves the last value at -1 and the first one low, so it counts
        // as neither red nor blue in the colour checks below.
        std::vector<int> rgb(3, -1);
        in >> rgb[0] >> rgb[1] >> rgb[2];
        return rgb;
    }

    FakeCamera m_camera{false};
    Camera* m_pPreviousCamera = nullptr;
    std::filesystem::path m_folder;
};

TEST_F(ProfilePicturePageTest, TheRowsShowEachSourceAndCheckTheCurrentChoice)
{
    struct Case {
        const char* source;
        const char* url;
        const char* checked;  // the type of the checked row ("" the default icon's)
    };
    for (const Case& c : {Case{"Upload", "", ""}, Case{"Upload", "http://pics/me.jpg", "http_basic"},
                          Case{"TwitterCredential", "http://pics/t.png", "twitter"},
                          Case{"FbconnectCredential", "http://pics/f.png", "fbconnect"}}) {
        SCOPED_TRACE(std::string(c.source) + " " + c.url);
        setSource(c.source, c.url);
        // Takes the previous round's page off the frame, so the next one is built anew from the
        // source just set.
        m_pFrame->popToRootViewControllerAnimated(false);
        auto* page = openPicturePage();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->title(), "Change Profile Picture");
        const std::string check = " [check]";
        // Adds the mark to the one row whose type equals the case's checked type. For the first
        // case that type is empty, so the mark lands on the default icon.
        const auto mark = [&](const char* type) { return std::string(c.checked) == type ? check : ""; };
        // An arrow on a network's row means it is not linked: here Twitter is linked and has none,
        // while Facebook has one. The own photo's row has its arrow in every case.
        EXPECT_EQ(rows(*page), (std::vector<std::string>{"http_basic: Choose your own!" + mark("http_basic") + " [>]",
                                                         "twitter: logo" + mark("twitter"),
                                                         "fbconnect: logo" + mark("fbconnect") + " [>]",
                                                         ": Default VudaRovod Icon" + mark("")}));
    }
}

// A network's row shows its button picture as its logo, at the picture's size from the logo
// view's left: the picture fits the view the page leaves it, stops short of the check mark, and
// says which network it is in words (dark ink right of the network's mark, not pale bars).
TEST_F(ProfilePicturePageTest, EachNetworksLogoShowsWholeWithItsWordsClearOfTheCheckMark)
{
    auto* page = openPicturePage();
    ASSERT_NE(page, nullptr);
    for (const char* type : {"twitter", "fbconnect"}) {
        SCOPED_TRACE(type);
        auto* row = dynamic_cast<VRProfilePictureCell*>(cells(*page)[rowOf(*page, type)]);
        ASSERT_NE(row, nullptr);
        ImageView* logo = row->credentialImageView();
        ASSERT_FALSE(logo->isHidden());
        const Image* picture = logo->image();
        ASSERT_NE(picture, nullptr);
        EXPECT_LE(picture->width(), logo->bounds().size.width) << "the picture is cut at the logo view's edge";
        // The picture's own width is added, not the logo view's, because an empty part of the view
        // may reach under the check mark without harm.
        EXPECT_LE(logo->frame().origin.x + picture->width(), row->checkmark()->frame().origin.x)
            << "the picture runs under the check mark";
        int ink = 0;  // the words' dark pixels right of the mark (the mark takes the first 40 columns)
        for (int y = 0; y < picture->height(); ++y) {
            for (int x = 40; x < picture->width(); ++x) {
                uint8_t rgba[4];
                picture->pixel(x, y, rgba);
                // A pixel counts when it is fully opaque and its brightest channel is below 80:
                // (60, 60, 60) counts, (0, 0, 90) does not.
                ink += rgba[3] == 255 && std::max({rgba[0], rgba[1], rgba[2]}) < 80 ? 1 : 0;
            }
        }
        EXPECT_GT(ink, 40) << "no words on the picture";
    }
}

TEST_F(ProfilePicturePageTest, ALinkedNetworkIsChosenAndTheDefaultIconClearsTheUpload)
{
    auto* page = openPicturePage();
    ASSERT_NE(page, nullptr);
    tap(*page, "twitter");
    runUntilQuiet();
    EXPECT_EQ(VudaRovod::localUser()->profilePictureSource(), "TwitterCredential");
    EXPECT_EQ(VudaRovod::localUser()->profilePictureUrl().value_or(""), m_server.url("/account_pictures/twitter.png"));
    EXPECT_EQ(rows(*page)[1], "twitter: logo [check]");

    // Taken after the first choice has gone quiet, so the lines from here on belong to the default
    // icon alone.
    const size_t before = m_server.requests().size();
    tap(*page, "");
    runUntilQuiet();
    // Guards the indexes used below, which would otherwise read past the end when too few requests
    // were sent.
    ASSERT_GE(signedLines(before).size(), 3u);
    EXPECT_EQ(signedLines(before)[0], "POST /profile_picture/select/http_basic");
    // The default icon goes out through the same request as an own photo. The empty parameter is
    // what tells the two apart.
    EXPECT_EQ(params(requests("POST", "/profile_picture/select/http_basic").back())["uploaded_profile_picture"], "");
    EXPECT_EQ(signedLines(before)[1], "POST /profile_picture/refresh");
}

TEST_F(ProfilePicturePageTest, AnUnlinkedNetworkOpensItsLogInAndBackFromItThePicturesAreFetchedAgain)
{
    // Set before the page opens, because the rows are built from the list the service gives then.
    m_server.settingsState("{\"linked\": {\"twitter\": false}}");
    auto* page = openPicturePage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(rows(*page)[1], "twitter: logo [>]");
    tap(*page, "twitter");
    // Checked while the log-in is still on top: the flag is set on the way out, and the fetch it
    // asks for happens when the page shows again.
    EXPECT_TRUE(page->redownloadOnNextAppear());
    auto* login = dynamic_cast<VRAccountSetupBaseController*>(top());
    ASSERT_NE(login, nullptr) << (top() != nullptr ? top()->classInfo().name() : "no page");
    EXPECT_EQ(login->classInfo().name(), "VRTwitterAccountLoginController");
    EXPECT_TRUE(login->addingAdditionalCredential());
    // The log-in form is never filled in. The service is told that the network is linked now, and
    // popping the page plays the return from a log-in.
    m_server.settingsState("{\"linked\": {\"twitter\": true}}");
    const size_t before = m_server.requests().size();
    m_pFrame->popViewControllerAnimated(false);
    settle();
    runUntilQuiet();
    const std::vector<std::string> lines = signedLines(before);
    ASSERT_GE(lines.size(), 3u);
    // The first fetch brings the new link, the refresh asks for new pictures, and the second fetch
    // reads them.
    EXPECT_EQ(lines[0], "GET /profile_picture");
    EXPECT_EQ(lines[1], "POST /profile_picture/refresh");
    EXPECT_EQ(lines[2], "GET /profile_picture");
    // The arrow is gone and no check mark has come: linking a network does not choose its picture.
    EXPECT_EQ(rows(*page)[1], "twitter: logo");
    EXPECT_TRUE(page->refreshButton()->isEnabled());
}

TEST_F(ProfilePicturePageTest, ARefreshDownloadsThreeTimesThreeSecondsApartThenSaysItFailed)
{
    auto* page = openPicturePage();
    ASSERT_NE(page, nullptr);
    // Pictures that never change.
    answer("GET", "/profile_picture",
           "<users_credential><id>c1</id><credential_type>twitter</credential_type><profile_picture_url></profile_picture_url>"
           "<profile_picture_updated_at>2010-03-14 09:30:00</profile_picture_updated_at><is_linked>true</is_linked></users_credential>");
    // The page is opened again so that its rows come from the fixed answer. Otherwise the
    // refresh's first download could differ from the list already shown and pass for new pictures,
    // ending the refresh early.
    m_pFrame->popToRootViewControllerAnimated(false);
    page = openPicturePage();
    // Counted after the page was opened again, so the downloads made by opening are not taken for
    // the refresh's own.
    const size_t first = downloads();
    page->refreshButton()->activate();
    EXPECT_FALSE(page->refreshButton()->isEnabled());
    waitForReplies();
    EXPECT_EQ(downloads(), first + 1);
    for (size_t n = 2; n <= 3; ++n) {
        // The two steps close in on the three seconds from both sides. For n = 2 the count is
        // still first + 1 after 2.95 seconds and has become first + 2 after 3.05.
        m_loop.run(2.95);
        waitForReplies();
        EXPECT_EQ(downloads(), first + n - 1) << "not before three seconds";
        m_loop.run(0.1);
        waitForReplies();
        EXPECT_EQ(downloads(), first + n) << "download " << n;
    }
    EXPECT_EQ(page->refreshCount(), 3);
    // Longer than one more gap of three seconds, so a fourth download would show in the count.
    m_loop.run(5.0);
    waitForReplies();
    EXPECT_EQ(downloads(), first + 3) << "three at most";
    AlertView* alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), VRSelectProfilePictureController::kRefreshFailed);
    EXPECT_TRUE(page->refreshButton()->isEnabled());
    EXPECT_FALSE(page->isWaitingForUpdate());
}

TEST_F(ProfilePicturePageTest, ARefreshEndsAtTheDownloadThatShowsTheNewPictures)
{
    // With a lag of 2 the first download still brings the old pictures and the second the new
    // ones.
    m_server.settingsState("{\"refresh_lag\": 2}");
    auto* page = openPicturePage();
    ASSERT_NE(page, nullptr);
    const size_t first = downloads();
    page->refreshButton()->activate();
    waitForReplies();
    EXPECT_TRUE(page->isWaitingForUpdate());
    // Just past the three seconds, so exactly one more download has run: first + 2, and with it
    // the wait is over.
    m_loop.run(3.05);
    waitForReplies();
    EXPECT_EQ(downloads(), first + 2);
    EXPECT_FALSE(page->isWaitingForUpdate());
    EXPECT_EQ(page->refreshCount(), 2);
    // Time enough for a third download, which must not come once the pictures have changed. No
    // alert may show either, since this refresh succeeded.
    m_loop.run(5.0);
    waitForReplies();
    EXPECT_EQ(downloads(), first + 2);
    EXPECT_EQ(shownAlert(), nullptr);
    EXPECT_TRUE(page->refreshButton()->isEnabled());
}

TEST_F(ProfilePicturePageTest, ARefreshKeepsTheChosenNetworkPictureWhateverOrderTheCredentialsComeIn)
{
    // Facebook linked and chosen, Twitter not linked: the refresh waits for the Facebook and the
    // e-mail pictures, which both change at the first download.
    const std::string facebook = m_server.url("/account_pictures/fbconnect.png");
    for (const char* order : {R"(["http_basic", "twitter", "fbconnect"])", R"(["fbconnect", "http_basic", "twitter"])",
                              R"(["twitter", "fbconnect", "http_basic"])"}) {
        SCOPED_TRACE(order);
        m_server.settingsState(std::string(R"({"linked": {"twitter": false, "fbconnect": true}, "order": )") + order + "}");
        // Set in each round, so a choice that one order spoiled does not carry over into the next.
        setSource("FbconnectCredential", facebook);
        m_pFrame->popToRootViewControllerAnimated(false);
        auto* page = openPicturePage();
        ASSERT_NE(page, nullptr);
        page->refreshButton()->activate();
        waitForReplies();
        EXPECT_FALSE(page->isWaitingForUpdate());
        EXPECT_EQ(VudaRovod::localUser()->profilePictureSource(), "FbconnectCredential");
        EXPECT_EQ(VudaRovod::localUser()->profilePictureUrl().value_or(""), facebook);
        // Gathers the checked rows instead of reading one index. The order of the rows may differ
        // from round to round, and a second check mark elsewhere fails the comparison too.
        std::vector<std::string> checked;
        for (const std::string& row : rows(*page))
            if (row.find("[check]") != std::string::npos)
                checked.push_back(row);
        EXPECT_EQ(checked, (std::vector<std::string>{"fbconnect: logo [check]"}));
    }
}

TEST_F(ProfilePicturePageTest, TheOwnPhotoIsPickedCutSquareAndUploadedUprightAsA50By50Jpeg)
{
    markedPicture("marked.png");
    std::ofstream(m_folder / "notes.txt") << "not a picture";
    auto* page = openPicturePage();
    ASSERT_NE(page, nullptr);
    tap(*page, "http_basic");
    EXPECT_EQ(page->customImageSheet(), nullptr) << "no camera: no sheet, straight to the pictures";
    // Held here: the page lets go of the picker once it was dismissed, before the last checks.
    const platform::Ref<VRCustomImagePickerController> picker(page->imagePicker());
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->isPresentedModally());
    EXPECT_TRUE(picker->allowsEditing());
    EXPECT_EQ(picker->sourceType(), ImagePickerSourceType::PhotoLibrary);
    ASSERT_EQ(picker->picturePaths().size(), 1u) << "the PNG, not the text";
    picker->pickPictureAt(0);
    settle();
    ASSERT_TRUE(picker->isCropping());
    // Dragged as far right and down as it goes: the crop holds the picture's left square.
    ImageCropView* crop = picker->cropView();
    // The drag goes 300 points right and down, further than the picture can follow, so the crop
    // stops at the picture's edge.
    m_pWindow->touchDown(crop->convertPointTo({100, 100}, nullptr));
    m_pWindow->touchMove(crop->convertPointTo({400, 400}, nullptr));
    m_pWindow->touchUp(crop->convertPointTo({400, 400}, nullptr));
    // The square's side is the picture's shorter one, 100 of 200 x 100. Held against the left edge
    // it covers x from 0 to 100 and so contains the whole red corner.
    const Rect square = crop->cropRectInImage();
    EXPECT_NEAR(square.origin.x, 0.0, 1e-6);
    EXPECT_NEAR(square.origin.y, 0.0, 1e-6);
    EXPECT_NEAR(square.size.width, 100.0, 1e-6);
    const size_t before = m_server.requests().size();
    picker->choose();
    settle();
    runUntilQuiet();
    EXPECT_EQ(page->imagePicker(), nullptr);
    EXPECT_FALSE(picker->isPresentedModally());
    ASSERT_GE(signedLines(before).size(), 3u);
    EXPECT_EQ(signedLines(before)[0], "POST /profile_picture/select/http_basic");
    EXPECT_EQ(signedLines(before)[1], "POST /profile_picture/refresh");

    const std::string upload = m_server.upload("uploaded_profile_picture");
    ASSERT_FALSE(upload.empty());
    const std::string file = (m_dir / "upload.jpg").string();
    // Binary mode keeps the JPEG's bytes as they are on platforms that translate line ends.
    std::ofstream(file, std::ios::binary) << upload;
    EXPECT_EQ(capture("identify -format '%m %w %h' '" + file + "' 2>&1"), "JPEG 50 50");
    // The limits are loose because JPEG is lossy and the colours come back slightly changed.
    const auto isRed = [](const std::vector<int>& p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; };
    const auto isBlue = [](const std::vector<int>& p) { return p[0] < 60 && p[1] < 60 && p[2] > 200; };
    // Scaling 100 pixels to 50 halves the red square to about 20 x 20, so (5, 5) lies well inside
    // it and the other three corners lie well outside. A turned or mirrored upload would put the
    // red in one of those.
    EXPECT_TRUE(isRed(pixelOf(file, 5, 5))) << "the marked corner stays top left";
    EXPECT_TRUE(isBlue(pixelOf(file, 5, 44))) << "bottom left";
    EXPECT_TRUE(isBlue(pixelOf(file, 44, 5))) << "top right";
    EXPECT_TRUE(isBlue(pixelOf(file, 44, 44)));
    // The upload is the player's picture once the refresh shows it.
    EXPECT_EQ(VudaRovod::localUser()->profilePictureSource(), "Upload");
    EXPECT_EQ(VudaRovod::localUser()->profilePictureUrl().value_or(""), m_server.url("/account_pictures/upload-1.jpg"));
    EXPECT_EQ(rows(*page)[0], "http_basic: Choose your own! [check] [>]");
}

TEST_F(ProfilePicturePageTest, CancellingThePickerUploadsNothingAndALargeScreenShowsItInAPopover)
{
    markedPicture("a.png");
    auto* page = openPicturePage();
    ASSERT_NE(page, nullptr);
    tap(*page, "http_basic");
    VRCustomImagePickerController* picker = page->imagePicker();
    ASSERT_NE(picker, nullptr);
    // Taken with the picker already open, so that any signed request after it could only follow
    // from the cancelling.
    const size_t before = m_server.requests().size();
    picker->cancel();
    settle();
    EXPECT_EQ(page->imagePicker(), nullptr);
    EXPECT_TRUE(signedLines(before).empty());

    // The size decides between the two ways of showing the picker, so it has to be set before the
    // row is tapped. The check after it makes sure that the client sees a large screen.
    Screen::main().setSize({768, 1024});
    ASSERT_TRUE(VudaRovod::isLargeScreen());
    tap(*page, "http_basic");
    ASSERT_NE(page->imagePickerPopoverController(), nullptr);
    EXPECT_TRUE(page->imagePickerPopoverController()->isPopoverVisible());
    EXPECT_FALSE(page->imagePicker()->isPresentedModally());
    page->imagePicker()->cancel();
    // Checked without a settle(): the page must let go of the popover within the cancel call
    // itself.
    EXPECT_EQ(page->imagePickerPopoverController(), nullptr);
}

TEST_F(ProfilePicturePageTest, AWalkThroughTheSettingsAndAccountPagesSendsTheseRequests)
{
    markedPicture("walk.png");
    // Everything from here on is compared as one list at the end. Each step therefore waits for
    // its replies before the next one begins, or the order could vary.
    const size_t start = m_server.requests().size();
    Ref<ViewController> loaded = VRControllerLoader::load("UserSetting", nullptr);
    auto* settings = dynamic_cast<VRUserSettingController*>(loaded.get());
    ASSERT_NE(settings, nullptr);
    show(settings);
    runUntilQuiet();
    auto* location = dynamic_cast<VRUserSettingCell*>(cells(*settings)[0]);
    ASSERT_NE(location, nullptr);
    location->booleanSwitch()->setOn(false);
    // Called by hand after the switch is set, to run the cell's own reaction, which sends the
    // changed setting.
    location->switchToggled();
    runUntilQuiet();
    auto* page = openPicturePage();
    // A linked network's choice sends its select request and nothing more, while the own photo
    // chosen next is followed by a refresh and a new list.
    tap(*page, "twitter");
    runUntilQuiet();
    tap(*page, "http_basic");
    page->imagePicker()->pickPictureAt(0);
    page->imagePicker()->choose();
    runUntilQuiet();
    m_pFrame->popViewControllerAnimated(false);
    settle();
    // Back on the settings, they are asked for again: that reply comes before the removal's
    // request goes, or the two could arrive in either order.
    runUntil([&] {
        // The first of the two came from opening the settings and the second from returning to
        // them.
        const std::vector<std::string> lines = signedLines(start);
        return std::count(lines.begin(), lines.end(), "GET /users/@me/settings.xml") >= 2;
    });
    runUntilQuiet();
    Ref<ViewController> removal = VRControllerLoader::load("RemoveCredential", nullptr);
    // Prepares the page for the Twitter credential before it is shown; the parameter checked at
    // the end of the test shows that it took effect.
    removal->perform("setupForTwitter");
    show(removal.get());
    dynamic_cast<VRRemoveCredentialController*>(removal.get())->onSubmitPressed();
    // Back on the settings, they are asked for again a turn after the removal's reply: wait for
    // that request, or the next page's could come before it.
    runUntil([&] {
        const std::vector<std::string> lines = signedLines(start);
        return std::count(lines.begin(), lines.end(), "GET /users/@me/settings.xml") >= 3;
    });
    runUntilQuiet();
    Ref<ViewController> device = VRControllerLoader::load("RemoveDeviceFromAccount", nullptr);
    show(device.get());
    // The form's handler is called directly, with no form data.
    dynamic_cast<VRRemoveDeviceFromAccountController*>(device.get())->onSubmitForm(nullptr);
    runUntilQuiet();
    // The settings are read again each time they show.
    EXPECT_EQ(signedLines(start), (std::vector<std::string>{
                               "GET /users/@me/settings.xml", "POST /users/@me/settings.xml", "GET /profile_picture",
                               "POST /profile_picture/select/twitter", "POST /profile_picture/select/http_basic",
                               "POST /profile_picture/refresh", "GET /profile_picture", "GET /users/@me/settings.xml",
                               "GET /users_credentials/remove.xml", "GET /users/@me/settings.xml",
                               "GET /users/remove_from_device.xml"}));
    // The list above holds only methods and paths, so which credential was removed has to be read
    // from the request's parameters.
    const std::vector<vrtest::ServiceFixture::Request> removed = requests("GET", "/users_credentials/remove.xml");
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(params(removed[0])["credential_type"], "TwitterCredential");
}

} // namespace
