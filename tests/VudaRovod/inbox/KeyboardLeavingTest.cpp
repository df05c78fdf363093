// Pages that raise the keyboard and are left with it up (Back while typing): the page behind
// is laid out and drawn whole again, to the bottom of the screen, as it was before; the frame
// keeps no room for a keyboard that has gone. A conversation, a chat room, a new forum post, the
// player search and the account forms, each over My Inbox, drawn headless as the player sees them.
#include "HeadlessScreen.h"
#include "InboxTestSupport.h"

#include "PageControllers/Chat/VRChatRoomController.h"
#include "PageControllers/Inbox/VRConversationController.h"

#include "Chat/VRChatServices.h"

#include "ui/Keyboard.h"
#include "ui/TextInput.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace platform;
using namespace platform::ui;

class KeyboardLeavingTest : public vrtest::InboxTest {
protected:
    void SetUp() override
    {
        vrtest::InboxTest::SetUp();
        world({{"9", "101", 0, {{"301", "101", "Hi Aster"}, {"302", "42", "Hi Ann"}}}});
    }
    // The first text input of the view tree that shows, depth first.
    static View* firstTextInput(View& view)
    {
        if (view.isHidden() || view.alpha() <= 0.0)
            return nullptr;
        if (dynamic_cast<TextInput*>(&view) != nullptr && view.window() != nullptr)
            return &view;
        for (const Ref<View>& child : view.subviews())
            if (View* found = firstTextInput(*child))
                return found;
        return nullptr;
    }
    // Pixels of the rows from..to (exclusive) that are black.
    static int blackPixels(const gl::Picture& picture, int from, int to)
    {
        int black = 0;
        for (int y = from; y < to; ++y)
            for (int x = 0; x < picture.nWidth; ++x)
                black += vrtest::isNear(picture.at(x, y), 0, 0, 0, 8) ? 1 : 0;
        return black;
    }
};

TEST_F(KeyboardLeavingTest, BackWhileTypingLeavesThePageBehindWholeToTheBottom)
{
    vrtest::HeadlessScreen screen;
    if (!screen.isReady())
        GTEST_SKIP() << "no headless surface: " << screen.error();
    struct Case {
        const char* what;
        std::function<Ref<ViewController>()> make;
    };
    const Case cases[] = {
        {"conversation",
         [] { return Ref<ViewController>(VRConversationController::conversationWithId("9", user("101", "Ann").get())); }},
        {"chat room",
         [] {
             // As the room list pushes a room it joined.
             Ref<ViewController> room = VRControllerLoader::load("ChatRoom", nullptr);
             Ref<VRChatRoomInstance> instance = makeRef<VRChatRoomInstance>();
             instance->setResourceId("i1");
             if (room)
                 room->perform("setRoomInstance:", instance.get());
             return room;
         }},
        {"new post", [] { return VRControllerLoader::load("PostNewMessage", nullptr); }},
        {"player search", [] { return VRControllerLoader::load("FindUser", nullptr); }},
        {"name form", [] { return VRControllerLoader::load("ChangeName", nullptr); }},
        {"e-mail form", [] { return VRControllerLoader::load("ChangeEmail", nullptr); }},
        {"password form", [] { return VRControllerLoader::load("ChangePassword", nullptr); }},
    };
    open<VRInboxTopLevelController>("InboxTopLevel");
    ViewController* inbox = top();
    ASSERT_NE(inbox, nullptr);
    const gl::Picture before = screen.draw(*m_pWindow);
    const double height = m_pFrame->view()->bounds().size.height;
    ASSERT_EQ(height, 480.0);
    ASSERT_EQ(m_pFrame->frameView()->frame().maxY(), height);
    const int keyboardTop = static_cast<int>(height - Keyboard::sizeFor(false).height);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<ViewController> page = c.make();
        ASSERT_TRUE(page);
        show(page.get());
        runUntilQuiet();
        dismissAlerts();
        // The page's own field, or its message box's, which the frame holds below the page.
        View* field = firstTextInput(*m_pWindow);
        ASSERT_NE(field, nullptr);
        const Rect inWindow = field->convertRectTo(field->bounds(), nullptr);
        m_pWindow->touchDown({inWindow.midX(), inWindow.midY()});
        m_pWindow->touchUp({inWindow.midX(), inWindow.midY()});
        settle();
        ASSERT_TRUE(m_pWindow->keyboard().isShown());
        dynamic_cast<TextInput*>(m_pWindow->firstResponder())->insertText("Leaving now");
        // Back, as its button does, with the keyboard up.
        m_pFrame->popViewControllerAnimated(true);
        settle(1.0);
        ASSERT_EQ(top(), inbox);
        EXPECT_FALSE(m_pWindow->keyboard().isShown());
        EXPECT_FALSE(m_pFrame->isKeyboardShown());
        EXPECT_EQ(m_pFrame->frameView()->frame().maxY(), height);
        EXPECT_EQ(inbox->view()->frame().maxY(), height);
        const gl::Picture after = screen.draw(*m_pWindow);
        // Where the keyboard was, the inbox shows again as it did before: no black band.
        EXPECT_EQ(blackPixels(after, keyboardTop, static_cast<int>(height)),
                  blackPixels(before, keyboardTop, static_cast<int>(height)));
        int differing = 0;
        for (int y = keyboardTop; y < static_cast<int>(height); ++y)
            for (int x = 0; x < after.nWidth; ++x)
                differing += vrtest::isNear(after.at(x, y), before.at(x, y)[0], before.at(x, y)[1], before.at(x, y)[2], 8) ? 0 : 1;
        EXPECT_EQ(differing, 0) << "of the bottom " << Keyboard::sizeFor(false).height << " rows";
    }
}

} // namespace
