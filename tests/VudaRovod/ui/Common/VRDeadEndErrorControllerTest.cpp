// The dead-end error page, by its interface file ("EmptyDataSet") and by class ("DeadEndError"):
// the message reaches the label and the bar says "Error" once the page is about to show, and the
// page takes the main screen's width and 0.4 of its height.
#include "Common/VRDeadEndErrorController.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "objects/Values.h"
#include "ui/Screen.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace platform;
using namespace platform::ui;

TEST(DeadEndErrorTest, BothWaysOfMakingThePageShowTheMessageSetByNameBeforeItAppears)
{
    const Rect screen = Screen::main().bounds();
    for (const char* name : {"EmptyDataSet", "DeadEndError"}) {
        Ref<ViewController> loaded = VRControllerLoader::load(name, nullptr);
        auto* page = dynamic_cast<VRDeadEndErrorController*>(loaded.get());
        ASSERT_NE(page, nullptr) << name;
        Ref<String> message = String::make("No scores yet");
        page->perform("setMessage:", message.get());
        EXPECT_EQ(page->message(), "No scores yet") << name;
        View* view = page->view();
        ASSERT_NE(page->messageView(), nullptr) << name;
        EXPECT_EQ(page->messageView()->tag(), 1) << name;
        EXPECT_TRUE(page->messageView()->isDescendantOf(view)) << name;
        EXPECT_EQ(page->messageView()->text(), "") << name << ": nothing shows before the page appears";
        page->viewWillAppear(false);
        EXPECT_EQ(page->messageView()->text(), "No scores yet") << name;
        EXPECT_EQ(page->title(), "Error") << name;
        EXPECT_EQ(view->frame(), (Rect{0, 0, screen.size.width, screen.size.height * 0.4})) << name;
        Ref<Object> asked = page->perform("message");
        ASSERT_NE(dynamic_cast<String*>(asked.get()), nullptr) << name;
        EXPECT_EQ(static_cast<String&>(*asked).value(), "No scores yet") << name;
    }
}

// The words of a text.
std::vector<std::string> wordsOf(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The words the label draws, line after line.
std::vector<std::string> drawnWords(const Label& label)
{
    std::string all;
    for (const TextLine& line : label.layout().lines)
        all += line.text + " ";
    return wordsOf(all);
}

TEST(DeadEndErrorTest, ALongMessageIsDrawnWholeAndOneTooLongForThePageEndsWithAnEllipsis)
{
    // The empty lists' longest texts, in a footer as wide as a framed table's page.
    const char* const texts[] = {
        "You don't have any active IM conversations. Send a message to a friend by pressing the compose button.",
        "Here's where you'll find any pending friend requests.  You can choose to either add them to your Friends "
        "list or delete the request.",
        "You don't have any favorite games. To favorite this game go to the game tab and press the Fan Club button.",
        "Short."};
    for (const char* name : {"EmptyDataSet", "DeadEndError"})
        for (const char* text : texts) {
            Ref<ViewController> loaded = VRControllerLoader::load(name, nullptr);
            auto* page = dynamic_cast<VRDeadEndErrorController*>(loaded.get());
            ASSERT_NE(page, nullptr) << name;
            page->setMessage(text);
            page->viewWillAppear(false);
            page->view()->setFrame({0, 0, 308, 380});
            page->view()->layoutIfNeeded();
            Label& label = *page->messageView();
            EXPECT_EQ(drawnWords(label), wordsOf(text)) << name;
            EXPECT_LE(label.frame().maxY(), 380.0) << name;
        }
    // A page too low for the text: the lines that fit, the last one shortened with an ellipsis.
    Ref<ViewController> loaded = VRControllerLoader::load("EmptyDataSet", nullptr);
    auto* page = dynamic_cast<VRDeadEndErrorController*>(loaded.get());
    ASSERT_NE(page, nullptr);
    page->setMessage(texts[0]);
    page->viewWillAppear(false);
    page->view()->setFrame({0, 0, 160, 80});
    page->view()->layoutIfNeeded();
    const TextLayout drawn = page->messageView()->layout();
    ASSERT_FALSE(drawn.lines.empty());
    EXPECT_LE(page->messageView()->frame().maxY(), 80.0);
    const std::string& last = drawn.lines.back().text;
    EXPECT_EQ(last.substr(last.size() - 3), "\xE2\x80\xA6") << last;
}

} // namespace
