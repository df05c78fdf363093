// The multi-line text view: a tap starts editing, typed UTF-8 lands by whole characters, Return
// starts a new line, Backspace removes one character, the delegate can refuse, the cursor moves
// between lines and stays in view as the text grows, a read-only view takes no typing, and a
// delegate may take the view away while it is asked.
#include "clock/Clock.h"
#include "ui/Animation.h"
#include "ui/Keyboard.h"
#include "ui/TextView.h"
#include "ui/UiClock.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::ui {
namespace {

// Refuses the letter x; records the questions and news.
struct Watcher : TextViewDelegate {
    std::vector<std::string> log;
    bool shouldChangeTextInRange(TextView&, TextRange range, const std::string& text) override
    {
        log.push_back(std::to_string(range.location) + "+" + std::to_string(range.length) + ":" + text);
        return text.find('x') == std::string::npos;
    }
    void textViewDidBeginEditing(TextView&) override { log.push_back("begin"); }
    void textViewDidChange(TextView&) override { log.push_back("changed"); }
    void textViewDidEndEditing(TextView&) override { log.push_back("end"); }
};

class TextViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setUiClock(&m_clock);
        m_pView->setDelegate(&m_watcher);
        m_pWindow->addSubview(m_pView.get());
        m_pWindow->layoutIfNeeded();
    }
    void TearDown() override
    {
        m_pWindow->makeFirstResponder(nullptr);
        m_clock.advanceMillis(1000);
        Animator::shared().update();
        setUiClock(nullptr);
    }
    void key(HostEvent::Key k) { m_pWindow->handleHostEvent(HostEvent::key(k)); }
    void type(const std::string& text) { m_pWindow->handleHostEvent(HostEvent::text(text)); }
    FakeClock m_clock{1'000'000};
    Watcher m_watcher;
    Ref<Window> m_pWindow = makeRef<Window>();
    Ref<TextView> m_pView = View::make<TextView>({10, 10, 300, 120});
};

TEST_F(TextViewTest, TypingLandsByWholeCharactersAndReturnStartsALine)
{
    m_pWindow->touchDown({100, 50});
    m_pWindow->touchUp({100, 50});
    ASSERT_TRUE(m_pView->isFirstResponder());
    EXPECT_TRUE(m_pWindow->keyboard().isShown());
    type("Zo\xC3\xAB");
    const Rect firstLine = m_pView->caretRect();
    key(HostEvent::KEY_RETURN);
    type("\xE6\x97\xA5\xE6\x9C\xAC");  // two three-byte characters
    EXPECT_EQ(m_pView->text(), "Zo\xC3\xAB\n\xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_EQ(m_pView->selectedRange().location, 6u);
    // The cursor went down one line.
    EXPECT_EQ(m_pView->caretRect().minY(), firstLine.minY() + m_pView->font().lineHeight());
    key(HostEvent::KEY_BACKSPACE);
    EXPECT_EQ(m_pView->text(), "Zo\xC3\xAB\n\xE6\x97\xA5");
    type("x");  // refused by the delegate
    EXPECT_EQ(m_pView->text(), "Zo\xC3\xAB\n\xE6\x97\xA5");
    type("\xFF\xFE" "a");  // invalid bytes are dropped
    EXPECT_EQ(m_pView->text(), "Zo\xC3\xAB\n\xE6\x97\xA5" "a");
    EXPECT_EQ(m_watcher.log, (std::vector<std::string>{"begin", "0+0:Zo\xC3\xAB", "changed", "3+0:\n", "changed",
                                                       "4+0:\xE6\x97\xA5\xE6\x9C\xAC", "changed", "5+1:", "changed", "5+0:x",
                                                       "5+0:a", "changed"}));
    m_pWindow->makeFirstResponder(nullptr);
    EXPECT_EQ(m_watcher.log.back(), "end");
}

TEST_F(TextViewTest, TheCursorMovesBetweenLinesAndStaysInViewAsTheTextGrows)
{
    m_pView->becomeFirstResponder();
    for (int i = 0; i < 12; ++i) {
        type("line " + std::to_string(i));
        key(HostEvent::KEY_RETURN);
    }
    type("last");
    const double lineHeight = m_pView->font().lineHeight();
    EXPECT_GT(m_pView->contentSize().height, 12 * lineHeight);
    // The cursor's line shows.
    const Rect caret = m_pView->caretRect();
    EXPECT_GE(caret.minY(), m_pView->contentOffset().y);
    EXPECT_LE(caret.maxY(), m_pView->contentOffset().y + 120);
    // Up goes to the line above, near the same column; Down comes back.
    key(HostEvent::KEY_UP);
    EXPECT_EQ(m_pView->caretRect().minY(), caret.minY() - lineHeight);
    const size_t above = m_pView->selectedRange().location;
    EXPECT_EQ(m_pView->text().substr(above - 4, 4), "line");
    key(HostEvent::KEY_DOWN);
    EXPECT_EQ(m_pView->caretRect().minY(), caret.minY());
    key(HostEvent::KEY_HOME);
    EXPECT_EQ(m_pView->selectedRange().location, 0u);
    // Long words wrap inside the width.
    m_pView->setText(std::string(200, 'w'));
    EXPECT_GT(m_pView->layout().lines.size(), 3u);
    for (const TextLine& line : m_pView->layout().lines)
        EXPECT_LE(line.width, 300 - 2 * TextView::INSET);
}

TEST_F(TextViewTest, AReadOnlyViewTakesNoTyping)
{
    m_pView->setText("fixed");
    m_pView->setEditable(false);
    m_pWindow->touchDown({100, 50});
    m_pWindow->touchUp({100, 50});
    EXPECT_FALSE(m_pView->isFirstResponder());
    m_pView->insertText("more");
    m_pView->editingKey(EditingKey::Backspace);
    EXPECT_EQ(m_pView->text(), "fixed");
}

TEST_F(TextViewTest, ADelegateThatTakesTheViewAwayWhileAskedLeavesTheTypingSafe)
{
    // Asked about a change, it closes the page: the view leaves the window, its only owner.
    struct Closer : Watcher {
        bool shouldChangeTextInRange(TextView& view, TextRange range, const std::string& text) override
        {
            view.removeFromSuperview();
            return Watcher::shouldChangeTextInRange(view, range, text);
        }
    } closer;
    ASSERT_TRUE(m_pView->becomeFirstResponder());
    m_pView->setDelegate(&closer);
    m_pView = nullptr;
    type("bye");
    EXPECT_EQ(closer.log, (std::vector<std::string>{"end", "0+0:bye", "changed"}));
    EXPECT_EQ(m_pWindow->firstResponder(), nullptr);
}

} // namespace
} // namespace platform::ui
