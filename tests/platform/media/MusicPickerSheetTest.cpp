// The music picker below the audio engine: the music and pictures folders (XDG variable, the
// user's folder list, else the home folder's), a folder's sub-folders and songs as a reader
// describes them, the picker sheet sliding up over the game, marking songs by touches in the
// order the player marks them, greyed songs that take no mark, folders and the Back row, Done and
// Cancel as the delegate hears them, "No songs found" drawn when there is no folder, the window
// empty again afterwards, and the scripted twin's answers.
#include "UiTestSupport.h"
#include "../../support/ChildStatus.h"

#include "clock/Clock.h"
#include "media/MusicFolder.h"
#include "media/MusicPicker.h"
#include "ui/Animation.h"
#include "ui/PictureFolder.h"
#include "ui/SheetMusicPicker.h"
#include "ui/UiClock.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform::ui {
namespace {

using test::ScopedEnv;

// Songs as the test says: a title by file name, or a reason for those that cannot play.
class StandInSongReader final : public SongReader {
public:
    // The answer depends on the file name, not the folder it lies in. A reason is looked up first,
    // so a name in both maps counts as unplayable; a name in neither is playable with an empty
    // title, which leaves the caller to choose what to show.
    SongInfo read(const std::string& path) override
    {
        ++m_nReads;
        const std::string name = std::filesystem::path(path).filename().string();
        if (const auto found = m_reasons.find(name); found != m_reasons.end())
            return {false, "", found->second};
        const auto title = m_titles.find(name);
        return {true, title != m_titles.end() ? title->second : "", ""};
    }
    std::map<std::string, std::string> m_titles;
    std::map<std::string, std::string> m_reasons;
    int m_nReads = 0;
};

// Turns each delegate call into one line: "pick" followed by the titles in the order handed over,
// or "cancel". Done with no marks gives a bare "pick", so the two endings stay distinguishable.
class PickRecorder final : public MusicPickerDelegate {
public:
    void musicPickerDidPick(MusicPicker& picker, const MediaItemCollection& items) override
    {
        std::string line = "pick";
        for (const MediaItem& item : items)
            line += " " + item.m_sTitle;
        m_lines.push_back(line);
        // Dismissing from inside the callback means the picker has to cope with being taken down
        // while it is still telling its delegate. Tests that check isPresented() straight after
        // Done or an answer depend on this.
        if (m_bDismiss)
            picker.dismiss(true);
    }
    void musicPickerDidCancel(MusicPicker& picker) override
    {
        m_lines.push_back("cancel");
        if (m_bDismiss)
            picker.dismiss(true);
    }
    std::vector<std::string> m_lines;
    bool m_bDismiss = true;
};

// Each test gets its own fake clock, temporary folder, window and song reader. No real time passes
// in the animations: they move when a test advances m_clock and then updates the shared Animator.
class MusicPickerSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setUiClock(&m_clock);
        // The process id keeps test processes running side by side out of each other's folders.
        // Clearing the folder first removes what an earlier process with the same id may have left
        // behind.
        m_dir = std::filesystem::temp_directory_path() / ("ravelmoor-music-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_dir);
        // m_clock is a member of the fixture and dies after TearDown, so the UI must let go of the
        // pointer here.
        setUiClock(nullptr);
    }
    // One byte is enough, because StandInSongReader goes by the name and does not open the file.
    // The temporary stream closes at the end of the statement, so the file is complete when touch
    // returns.
    void touch(const std::string& name) { std::ofstream(m_dir / name) << "x"; }
    void settle()
    {
        // A hundred steps of 10 ms make one second of fake time, enough for the sheet's slide to
        // end. Updating at every step runs the animation through its course instead of jumping to
        // its end.
        for (int i = 0; i < 100; ++i) {
            m_clock.advanceMicros(10'000);
            Animator::shared().update();
        }
        m_window->layoutIfNeeded();
    }
    // A tap on the sheet's row, through the window as the host's touches come.
    void tapRow(size_t row)
    {
        // Aims at the middle of the row: row 3 lies 3.5 row heights below the bar and the prompt.
        // The sheet must be at its final place and its list not scrolled, and a Back row counts as
        // row 0.
        const Point at{160, MediaPickerController::BAR_HEIGHT + MediaPickerController::PROMPT_HEIGHT +
                                (static_cast<double>(row) + 0.5) * MediaPickerController::ROW_HEIGHT};
        EXPECT_TRUE(m_window->touchDown(at));
        EXPECT_TRUE(m_window->touchUp(at));
    }
    // The height of 22 falls inside the top bar; x chooses the button, 40 for Cancel and 280 for
    // Done.
    void tapBar(double x)
    {
        EXPECT_TRUE(m_window->touchDown({x, 22}));
        EXPECT_TRUE(m_window->touchUp({x, 22}));
    }

    FakeClock m_clock{1'000'000};
    std::filesystem::path m_dir;
    Ref<Window> m_window = makeRef<Window>();
    StandInSongReader m_reader;
};

TEST_F(MusicPickerSheetTest, TheMusicAndPicturesFoldersComeFromTheVariableTheFolderListOrHome)
{
    const std::string home = m_dir.string();
    std::filesystem::create_directories(m_dir / "config");
    struct Folder {
        const char* key;
        std::string (*defaultPath)();
        const char* fallback;
    };
    const Folder folders[] = {{"XDG_MUSIC_DIR", &MusicFolder::defaultPath, "/Music"},
                              {"XDG_PICTURES_DIR", &PictureFolder::defaultPath, "/Pictures"}};
    struct Case {
        std::optional<std::string> variable;
        std::optional<std::string> listValue;  // the value in user-dirs.dirs, none for no file
        std::string expected;                  // "~" for the home folder, "." for the fallback name
    };
    // The cases run down the order of precedence: the variable beats the list, the list beats the
    // fallback. The two in the middle show $HOME being expanded in a list value and an absolute
    // path being taken as it stands.
    const Case cases[] = {
        {std::string("/srv/kept"), std::string("\"$HOME/Other\""), "/srv/kept"},
        {std::nullopt, std::string("\"$HOME/Other\""), "~/Other"},
        {std::nullopt, std::string("\"/data/kept\""), "/data/kept"},
        {std::nullopt, std::nullopt, "~."},
    };
    for (const Folder& folder : folders) {
        for (const Case& c : cases) {
            std::string expected = c.expected;
            // With the home folder written as H, "~/Other" becomes "H/Other", and "~." becomes
            // "H/Music" or "H/Pictures" depending on the folder under test. "/srv/kept" has no
            // tilde and stays as it is.
            if (expected.front() == '~')
                expected = home + (expected == "~." ? folder.fallback : expected.substr(1));
            SCOPED_TRACE(folder.key + (" " + expected));
            // The list written for the previous case must go, or the last case, which expects the
            // fallback, would still find one.
            std::filesystem::remove(m_dir / "config" / "user-dirs.dirs");
            if (c.listValue)
                std::ofstream(m_dir / "config" / "user-dirs.dirs")
                    << "# made by a test\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n" << folder.key << "=" << *c.listValue << "\n";
            // These three live for one pass of the loop. Together they point the lookup at the
            // test's own folder, so the result does not depend on the settings of whoever runs the
            // tests.
            ScopedEnv variable(folder.key, c.variable);
            ScopedEnv config("XDG_CONFIG_HOME", (m_dir / "config").string());
            ScopedEnv homeDir("HOME", home);
            EXPECT_EQ(folder.defaultPath(), expected);
        }
    }
}

// A folder list that is no file to read (a pipe with no writer, a link to a device without end)
// is passed over at once: the folder is the fallback under home. The lookup runs in a child that
// is given a few seconds, so that one waiting for good fails here instead of holding the tests.
TEST_F(MusicPickerSheetTest, AFolderListThatIsNoFileIsPassedOverAtOnce)
{
    const std::string home = m_dir.string();
    const std::filesystem::path list = m_dir / "config" / "user-dirs.dirs";
    std::filesystem::create_directories(m_dir / "config");
    // The lambdas capture nothing, so they convert to plain function pointers, and they return
    // void as ASSERT_EQ requires. A failed assertion inside one leaves that lambda, not the test.
    const std::pair<const char*, void (*)(const std::filesystem::path&)> kinds[] = {
        {"pipe", [](const std::filesystem::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"link to /dev/zero", [](const std::filesystem::path& path) { std::filesystem::create_symlink("/dev/zero", path); }},
    };
    for (const auto& [name, make] : kinds) {
        SCOPED_TRACE(name);
        // Removing a symbolic link takes away the link itself and leaves /dev/zero alone. On the
        // first pass there is nothing to remove, which is no error.
        std::filesystem::remove(list);
        make(list);
        ScopedEnv variable("XDG_MUSIC_DIR", std::nullopt);
        ScopedEnv config("XDG_CONFIG_HOME", (m_dir / "config").string());
        ScopedEnv homeDir("HOME", home);
        // Opening a pipe for reading can block until a writer comes, and reading /dev/zero meets
        // no end. The child reports through its exit code: 0 for the expected fallback, 1 for any
        // other path.
        const std::optional<int> status =
            testing_support::statusOfChild([&home] { return MusicFolder::defaultPath() == home + "/Music" ? 0 : 1; });
        if (!status) {
            // No status means there is nothing to dereference below; going on with the loop still
            // tries the other kind.
            ADD_FAILURE() << "the lookup still waited after 10 s";
            continue;
        }
        // A child ended by a signal has not exited normally, so a crash in the lookup fails here
        // as well as a wrong path.
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "not the fallback (status " << *status << ")";
    }
}

TEST_F(MusicPickerSheetTest, AFolderListsItsFoldersThenItsSongsByNameWithTitlesOrReasons)
{
    // "a.MP3" checks that the case of the extension does not matter. The text file, the picture
    // and the hidden song must all stay out of the list.
    for (const char* name : {"b.ogg", "a.MP3", "c.flac", "d.wav", "e.aiff", "f.mod", "g.s3m", "h.xm", "i.it", "notes.txt",
                             "cover.jpg", ".hidden.mp3"})
        touch(name);
    // Made in the opposite order to the one expected, so that the listing has to sort them. The
    // hidden folder must not appear.
    std::filesystem::create_directories(m_dir / "Zed");
    std::filesystem::create_directories(m_dir / "Albums");
    std::filesystem::create_directories(m_dir / ".cache");
    m_reader.m_titles["b.ogg"] = "Bee";
    m_reader.m_reasons["c.flac"] = "unsupported file format";
    std::string error;
    const std::vector<MusicFolder::Entry> entries = MusicFolder::list(m_dir.string(), m_reader, &error);
    EXPECT_TRUE(error.empty());
    std::vector<std::string> lines;
    // Flattens each entry into one line, for example: song c.flac "c.flac" greyed: unsupported
    // file format. Songs for which the reader gives no title are expected under their file name,
    // greyed ones included.
    for (const MusicFolder::Entry& e : entries)
        lines.push_back((e.m_bFolder ? "folder " : "song ") + e.m_sName + (e.m_bFolder ? "" : " \"" + e.m_sTitle + "\"") +
                        (e.m_bReadable ? "" : " greyed: " + e.m_sReason));
    EXPECT_EQ(lines, (std::vector<std::string>{"folder Albums", "folder Zed", "song a.MP3 \"a.MP3\"", "song b.ogg \"Bee\"",
                                               "song c.flac \"c.flac\" greyed: unsupported file format", "song d.wav \"d.wav\"",
                                               "song e.aiff \"e.aiff\"", "song f.mod \"f.mod\"", "song g.s3m \"g.s3m\"",
                                               "song h.xm \"h.xm\"", "song i.it \"i.it\""}));
    // An empty list alone could also mean a folder with nothing in it; the error text tells a
    // missing folder apart.
    EXPECT_TRUE(MusicFolder::list((m_dir / "missing").string(), m_reader, &error).empty());
    EXPECT_FALSE(error.empty());
}

TEST_F(MusicPickerSheetTest, TheSheetSlidesUpAndTheTouchesMarkSongsInTheOrderTheyAreMarked)
{
    for (const char* name : {"one.mp3", "two.ogg", "three.flac", "broken.ogg"})
        touch(name);
    std::filesystem::create_directories(m_dir / "More");
    std::ofstream(m_dir / "More" / "four.wav") << "x";
    m_reader.m_titles = {{"one.mp3", "One"}, {"two.ogg", "Two"}, {"three.flac", "Three"}, {"four.wav", "Four"}};
    m_reader.m_reasons["broken.ogg"] = "file is damaged";
    SheetMusicPicker picker(m_reader, m_window.get());
    PickRecorder recorder;
    picker.present({"Add songs to play", true, m_dir.string()}, &recorder, true);
    ASSERT_TRUE(picker.isPresented());
    MediaPickerController* sheet = picker.sheet();
    ASSERT_NE(sheet, nullptr);
    // A tenth of a second into the slide the centre must still be more than a point below 240, its
    // resting place in a window 480 high.
    m_clock.advanceMicros(100'000);
    Animator::shared().update();
    EXPECT_GT(sheet->view()->presentationCenter().y, 240.0 + 1.0) << "sliding up from below";
    settle();
    EXPECT_EQ(sheet->view()->frame(), (Rect{0, 0, 320, 480}));
    EXPECT_EQ(sheet->promptLabel()->text(), "Add songs to play");
    // Rows: More, broken, one, three, two (folders first, then by file name).
    tapRow(3);  // three
    tapRow(1);  // broken: greyed, no mark
    tapRow(4);  // two
    tapRow(2);  // one
    tapRow(3);  // three again: the mark comes off
    tapRow(3);  // and on, now last
    tapRow(0);  // into More
    EXPECT_TRUE(sheet->hasBackRow());
    // Inside More the Back row takes row 0, which moves the folder's one song to row 1.
    tapRow(1);  // four
    tapRow(0);  // Back
    EXPECT_FALSE(sheet->hasBackRow());
    EXPECT_TRUE(recorder.m_lines.empty());
    tapBar(280);  // Done
    // The marks grow as three; three, two; three, two, one. Unmarking three leaves two, one, and
    // marking it again puts it last. Four joins from inside More, and going Back loses none of
    // them.
    EXPECT_EQ(recorder.m_lines, (std::vector<std::string>{"pick Two One Three Four"}));
    // The picker counts as dismissed at once, while its views may still be sliding away; hence the
    // settle before the window is checked for being empty.
    EXPECT_FALSE(picker.isPresented());
    settle();
    EXPECT_TRUE(m_window->subviews().empty()) << "sheet and presenter gone, the game gets the touches again";
    EXPECT_FALSE(m_window->touchDown({160, 240}));
}

TEST_F(MusicPickerSheetTest, CancelAndAnEmptyDoneAreHeardAndTheSheetPresentsAgain)
{
    touch("one.mp3");
    SheetMusicPicker picker(m_reader, m_window.get());
    PickRecorder recorder;
    picker.present({"Add songs to play", true, m_dir.string()}, &recorder, true);
    settle();
    // Marks a song before cancelling, so that the check for no marks on the next sheet has
    // something to catch.
    tapRow(0);
    tapBar(40);  // Cancel
    settle();
    // Presented without animation, the sheet is in place at once and can be tapped without
    // settling first.
    picker.present({"Add songs to play", true, m_dir.string()}, &recorder, false);
    EXPECT_TRUE(picker.sheet()->pickedItems().empty()) << "a new sheet starts with no marks";
    tapBar(280);
    EXPECT_EQ(recorder.m_lines, (std::vector<std::string>{"cancel", "pick"}));
    settle();
    EXPECT_TRUE(m_window->subviews().empty());
}

TEST_F(MusicPickerSheetTest, WithoutAMusicFolderTheSheetSaysNoSongsFound)
{
    SheetMusicPicker picker(m_reader, m_window.get());
    PickRecorder recorder;
    picker.present({"Add songs to play", true, (m_dir / "missing").string()}, &recorder, false);
    MediaPickerController* sheet = picker.sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->entries().empty());
    Label* empty = sheet->emptyLabel();
    EXPECT_EQ(empty->text(), MediaPickerController::NO_SONGS_TEXT);
    // The words are drawn: light text on the label's clear ground.
    const test::Pixels pixels = test::renderView(*empty);
    int nLit = 0;
    // A pixel counts when it is more than half opaque and its red value is above 150. The clear
    // ground fails the first test and dark text the second, and asking for more than 50 rules out
    // a few stray pixels.
    for (int y = 0; y < pixels.nHeight; ++y)
        for (int x = 0; x < pixels.nWidth; ++x)
            if (pixels.at(x, y)[3] > 128 && pixels.at(x, y)[0] > 150)
                ++nLit;
    EXPECT_GT(nLit, 50);
    tapBar(280);
    EXPECT_EQ(recorder.m_lines, (std::vector<std::string>{"pick"}));
}

TEST_F(MusicPickerSheetTest, AGreyedSongIsDrawnDarkerThanAPlayableOne)
{
    touch("good.mp3");
    touch("bad.mp3");
    m_reader.m_reasons["bad.mp3"] = "file is damaged";
    SheetMusicPicker picker(m_reader, m_window.get());
    PickRecorder recorder;
    picker.present({"", true, m_dir.string()}, &recorder, false);
    // The brightest pixel of each row's title, as drawn.
    std::vector<int> brightest;
    // Rows without subviews hold no song and are skipped. In the others the title must be the
    // first subview; a change to the order inside a row would make the cast below fail.
    for (const Ref<View>& row : picker.sheet()->listView()->subviews()) {
        if (row->subviews().empty())
            continue;
        auto* title = dynamic_cast<Label*>(row->subviews().front().get());
        ASSERT_NE(title, nullptr);
        const test::Pixels pixels = test::renderView(*title);
        int best = 0;
        // Nearly opaque pixels alone are compared, so the soft edges of the letters do not count
        // towards the brightness.
        for (int y = 0; y < pixels.nHeight; ++y)
            for (int x = 0; x < pixels.nWidth; ++x)
                if (pixels.at(x, y)[3] > 200)
                    best = std::max(best, static_cast<int>(pixels.at(x, y)[0]));
        brightest.push_back(best);
    }
    // Guards the two lookups that follow. The order comes from sorting by file name, which puts
    // bad.mp3 before good.mp3.
    ASSERT_EQ(brightest.size(), 2u);  // bad, good
    EXPECT_LT(brightest[0], 140);
    EXPECT_GT(brightest[1], 220);
    recorder.m_bDismiss = false;
    // No button is tapped here, so the test takes the sheet down itself. It does so while the
    // recorder is still alive: declared after the picker, the recorder is destroyed before it.
    picker.dismiss(false);
}

TEST(ScriptedMusicPickerTest, AnswersInTheOrderScriptedOnlyWhilePresented)
{
    ScriptedMusicPicker picker;
    PickRecorder recorder;
    picker.willPick({"/music/a.mp3", "/music/b.ogg"});
    picker.willCancel();
    // A refused answer uses up nothing from the script: the pick queued above is still the first
    // one given once the picker is presented.
    EXPECT_FALSE(picker.answer()) << "nothing shows yet";
    picker.present({"Add songs to play", true, "/music"}, &recorder, true);
    EXPECT_EQ(picker.lastRequest().m_sPrompt, "Add songs to play");
    EXPECT_TRUE(picker.answer());
    EXPECT_FALSE(picker.isPresented()) << "the delegate dismissed it";
    picker.present({}, &recorder, true);
    EXPECT_TRUE(picker.answer());
    picker.present({}, &recorder, true);
    EXPECT_FALSE(picker.answer()) << "no answer left";
    // The scripted picks carry no titles of their own, so "/music/a.mp3" is heard as "a.mp3".
    EXPECT_EQ(recorder.m_lines, (std::vector<std::string>{"pick a.mp3 b.ogg", "cancel"}));
    // The third presentation counts although it got no answer.
    EXPECT_EQ(picker.presentCount(), 3);
}

} // namespace
} // namespace platform::ui
