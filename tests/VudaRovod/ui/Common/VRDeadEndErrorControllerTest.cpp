// The dead-end error page, by its interface file ("EmptyDataSet") and by class ("DeadEndError"):
// the message reaches the label and the bar says "Error" once the page is about to show, and the
// page takes the main screen's width and 0.4 of its height.
#include "Common/VRDeadEndErrorController.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "objects/Values.h"
#include "ui/Screen.h"

#include <gtest/gtest.h>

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

} // namespace
