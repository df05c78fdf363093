// Text input: UTF-8 typed through SDL events and scripted lines lands in the focused field by
// whole characters, the delegate can refuse a change, keys edit, return asks the delegate,
// secure fields draw bullets, and the keyboard stand-in slides in and out with its
// notifications in both orientations. A delegate may move the focus, take the field away or set
// the text while it is asked.
#include "UiTestSupport.h"
#include "clock/Clock.h"
#include "events/ScriptedInput.h"
#include "events/SdlEventSource.h"
#include "notify/NotificationCenter.h"
#include "ui/Keyboard.h"
#include "ui/TextLayout.h"
#include "ui/Properties.h"
#include "ui/TextField.h"
#include "ui/UiClock.h"
#include "ui/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace platform::ui {
namespace {

// Refuses digits; records what it was asked.
struct Checker : TextFieldDelegate {
    std::vector<std::string> log;
    bool bReturn = true;
    bool shouldChangeCharacters(TextField&, TextRange range, const std::string& text) override
    {
        log.push_back(std::to_string(range.location) + "+" + std::to_string(range.length) + ":" + text);
        return text.find_first_of("0123456789") == std::string::npos;
    }
    bool textFieldShouldReturn(TextField&) override
    {
        log.push_back("return?");
        return bReturn;
    }
    void textFieldDidBeginEditing(TextField&) override { log.push_back("begin"); }
    void textFieldDidEndEditing(TextField&) override { log.push_back("end"); }
};

class TextInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setUiClock(&m_clock);
        m_pWindow->addSubview(m_pField.get());
    }
    void TearDown() override
    {
        m_pWindow->makeFirstResponder(nullptr);
        m_clock.advanceMillis(1000);
        Animator::shared().update();
        setUiClock(nullptr);
    }
    // Lets the keyboard's slide finish.
    void settle()
    {
        m_clock.advanceMillis(301);
        Animator::shared().update();
    }
    FakeClock m_clock{5'000'000};
    Ref<Window> m_pWindow = makeRef<Window>();
    Ref<TextField> m_pField = View::make<TextField>({20, 20, 200, 31});
};

TEST_F(TextInputTest, TextTypedThroughSdlLandsInTheFocusedField)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    for (const char* typed : {"Caf\xC3\xA9", " \xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x98\x80", "\xFF!"}) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        std::snprintf(event.text.text, sizeof event.text.text, "%s", typed);
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    SdlEventSource source([] { return platform::gl::Letterbox::fit(480, 320, 480, 320); });
    std::vector<HostEvent> events;
    source.poll(events);
    ASSERT_EQ(events.size(), 4u);
    // Nobody is editing: the window takes none of it.
    EXPECT_FALSE(m_pWindow->handleHostEvent(events[0]));
    EXPECT_EQ(m_pField->text(), "");
    std::vector<bool> textInput;
    m_pWindow->setTextInputHandler([&](bool b) { textInput.push_back(b); });
    // A tap on the field gives it the keyboard.
    m_pWindow->touchDown({100, 30});
    m_pWindow->touchUp({100, 30});
    ASSERT_TRUE(m_pField->isFirstResponder());
    EXPECT_EQ(textInput, std::vector<bool>{true});
    for (const HostEvent& e : events)
        EXPECT_TRUE(m_pWindow->handleHostEvent(e));
    EXPECT_EQ(m_pField->text(), "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\xF0\x9F\x98\x80!");  // the invalid byte dropped
    EXPECT_EQ(m_pField->cursor(), 9u);  // characters, not bytes
    m_pField->resignFirstResponder();
    EXPECT_EQ(textInput, (std::vector<bool>{true, false}));
    SDL_Quit();
}

TEST_F(TextInputTest, KeysEditWholeCharactersAndTheDelegateDecides)
{
    Checker checker;
    m_pField->setDelegate(&checker);
    std::vector<std::string> events;
    m_pField->addHandler([&](Control&, ControlEvent e) { events.push_back(std::to_string(e)); },
                         AllEditingEvents);
    ASSERT_TRUE(m_pField->becomeFirstResponder());
    ScriptedInput script;
    std::string error;
    ASSERT_TRUE(script.parse("0 text ab\xE6\x97\xA5\n"
                             "0 text 42\n"
                             "0 key backspace\n"
                             "0 key home\n"
                             "0 text X\n"
                             "0 key delete\n"
                             "0 key end\n"
                             "0 key return\n",
                             &error))
        << error;
    for (const HostEvent& e : script.eventsAt(0))
        m_pWindow->handleHostEvent(e);
    EXPECT_EQ(m_pField->text(), "Xb");
    EXPECT_EQ(checker.log, (std::vector<std::string>{"begin", "0+0:ab\xE6\x97\xA5", "3+0:42", "2+1:", "0+0:X", "1+1:",
                                                     "return?"}));
    // Begin, four changes (the digits were refused), then return's end-on-exit.
    EXPECT_EQ(events, (std::vector<std::string>{std::to_string(EditingDidBegin), std::to_string(EditingChanged),
                                                std::to_string(EditingChanged), std::to_string(EditingChanged),
                                                std::to_string(EditingChanged), std::to_string(EditingDidEndOnExit)}));
    checker.bReturn = false;
    m_pWindow->handleHostEvent(HostEvent::key(HostEvent::KEY_RETURN));
    EXPECT_EQ(events.size(), 6u);
    // Return left the field editing; ending it is told to both, while they are still here.
    ASSERT_TRUE(m_pField->resignFirstResponder());
    EXPECT_EQ(checker.log.back(), "end");
    EXPECT_EQ(events.back(), std::to_string(EditingDidEnd));
    m_pField->setDelegate(nullptr);
}

// Shared: a field may outlive the test that failed to take it away.
using FieldLog = std::shared_ptr<std::vector<std::string>>;

// A field that notes when it goes.
class NotedField : public TextField {
public:
    FieldLog pLog;
    std::string sName;
    ~NotedField() override { pLog->push_back("gone " + sName); }
};

// A form of two fields whose delegate does what forms do: return moves on from the first field
// and sends the form from the second, taking the whole form off the window, its fields'
// last owner, in the middle of the key.
struct Form : TextFieldDelegate {
    FieldLog pLog;
    NotedField* pFirst = nullptr;
    NotedField* pSecond = nullptr;
    static const std::string& name(TextField& field) { return static_cast<NotedField&>(field).sName; }
    bool textFieldShouldReturn(TextField& field) override
    {
        pLog->push_back("return " + name(field));
        if (&field == pFirst) {
            pSecond->becomeFirstResponder();
        } else {
            pLog->push_back("send " + pFirst->text() + "/" + pSecond->text());
            field.superview()->removeFromSuperview();
        }
        return true;
    }
    void textFieldDidEndEditing(TextField& field) override { pLog->push_back("end " + name(field)); }
};

TEST_F(TextInputTest, AReturnThatMovesOnOrTakesTheFormAwayLeavesTypingSafeAndTheRestFollowsTheFocus)
{
    const FieldLog log = std::make_shared<std::vector<std::string>>();
    Form form;
    form.pLog = log;
    {
        auto box = View::make<View>({0, 60, 320, 80});
        auto first = View::make<NotedField>({10, 0, 200, 31});
        auto second = View::make<NotedField>({10, 40, 200, 31});
        for (auto* field : {first.get(), second.get()}) {
            field->pLog = log;
            field->sName = field == first.get() ? "first" : "second";
            field->setDelegate(&form);
            field->addHandler(
                [log](Control& c, ControlEvent) { log->push_back("exit " + Form::name(static_cast<TextField&>(c))); },
                EditingDidEndOnExit);
            box->addSubview(field);
        }
        form.pFirst = first.get();
        form.pSecond = second.get();
        m_pWindow->addSubview(box.get());
        EXPECT_TRUE(first->becomeFirstResponder());
    }  // the window owns the form now, and the form its fields
    // Pasted lines: each line feed is a return press in whichever field has the focus by then.
    EXPECT_TRUE(m_pWindow->handleHostEvent(HostEvent::text("alice\nsec")));
    EXPECT_EQ(*log, (std::vector<std::string>{"return first", "end first", "exit first"}));
    // The second field's return takes the form away: the first field goes at once, the second,
    // handling the key, when it is done; what follows the return is typed nowhere.
    EXPECT_TRUE(m_pWindow->handleHostEvent(HostEvent::text("ret\nlost")));
    EXPECT_EQ(*log, (std::vector<std::string>{"return first", "end first", "exit first", "return second",
                                             "send alice/secret", "end second", "gone first", "exit second",
                                             "gone second"}));
    EXPECT_EQ(m_pWindow->firstResponder(), nullptr);
    m_pWindow->makeFirstResponder(nullptr);  // should a field still edit, while its form is here
}

// The delegate may set the text itself while asked about a change; its own edit stands, and the
// change it was asked about, whose range no longer fits, is dropped.
TEST_F(TextInputTest, ADelegateThatSetsTheTextWhileAskedKeepsItsOwnEdit)
{
    struct Shouter : TextFieldDelegate {
        bool shouldChangeCharacters(TextField& field, TextRange, const std::string& text) override
        {
            if (text == "!")
                field.setText("OK");
            return true;
        }
    } shouter;
    m_pField->setDelegate(&shouter);
    std::vector<ControlEvent> events;
    m_pField->addHandler([&events](Control&, ControlEvent e) { events.push_back(e); }, EditingChanged);
    ASSERT_TRUE(m_pField->becomeFirstResponder());
    for (const char* typed : {"hello", "!", "?"})
        m_pWindow->handleHostEvent(HostEvent::text(typed));
    EXPECT_EQ(m_pField->text(), "OK?");
    EXPECT_EQ(events, (std::vector<ControlEvent>{EditingChanged, EditingChanged}));
    ASSERT_TRUE(m_pField->resignFirstResponder());
    m_pField->setDelegate(nullptr);
}

TEST_F(TextInputTest, SecureFieldsDrawBullets)
{
    m_pField->setText("pass");
    m_pField->setSecureTextEntry(true);
    EXPECT_EQ(m_pField->displayedText(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
    const test::Pixels secure = test::renderView(*m_pField);
    auto plain = View::make<TextField>({20, 20, 200, 31});
    plain->setText("\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
    const test::Pixels bullets = test::renderView(*plain);
    EXPECT_EQ(secure.rgba, bullets.rgba);
    plain->setText("pass");
    EXPECT_NE(test::renderView(*plain).rgba, secure.rgba);
}

// The caret's column in a field's drawing (-1 when it is not drawn), and whether dark text ink
// lies in the columns [from, to).
int caretColumn(const test::Pixels& pixels)
{
    for (int x = 0; x < pixels.nWidth; ++x)
        for (int y = 0; y < pixels.nHeight; ++y) {
            const uint8_t* p = pixels.at(x, y);
            if (p[3] == 255 && p[0] == 66 && p[1] == 107 && p[2] == 242)
                return x;
        }
    return -1;
}

bool inkBetween(const test::Pixels& pixels, int from, int to)
{
    for (int x = std::max(0, from); x < std::min(to, pixels.nWidth); ++x)
        for (int y = 0; y < pixels.nHeight; ++y) {
            const uint8_t* p = pixels.at(x, y);
            if (p[3] > 200 && p[0] < 100 && p[1] < 100 && p[2] < 100)
                return true;
        }
    return false;
}

TEST_F(TextInputTest, AFieldTypedPastItsWidthScrollsSoTheCaretAndTheTextAroundItShow)
{
    const Rect text = m_pField->textRect();
    const int left = static_cast<int>(text.origin.x);
    const int right = static_cast<int>(text.maxX());
    m_pWindow->makeFirstResponder(m_pField.get());
    m_pField->insertText("START the quick brown fox jumps over the lazy dog and on to the END");
    // Typed past its width: the caret stands at the field's right edge with the typed end before it.
    test::Pixels drawn = test::renderView(*m_pField);
    int caret = caretColumn(drawn);
    ASSERT_GE(caret, right - 4) << "the caret is hidden past the field's edge";
    ASSERT_LE(caret, right);
    EXPECT_TRUE(inkBetween(drawn, caret - 8, caret)) << "the typed end does not show before the caret";
    const double scrolled = m_pField->scrollOffset();
    EXPECT_GT(scrolled, 0.0);
    // One step left keeps the text where it is; home shows the start with the caret before it.
    m_pField->editingKey(EditingKey::Left);
    EXPECT_EQ(m_pField->scrollOffset(), scrolled);
    m_pField->editingKey(EditingKey::Home);
    drawn = test::renderView(*m_pField);
    caret = caretColumn(drawn);
    EXPECT_GE(caret, left);
    EXPECT_LE(caret, left + 2);
    EXPECT_TRUE(inkBetween(drawn, caret + 2, caret + 10)) << "START does not show after the caret";
    EXPECT_EQ(m_pField->scrollOffset(), 0.0);
    // A caret moved right past the edge brings a quarter of the field's text after it along.
    for (int i = 0; i < 40; ++i)
        m_pField->editingKey(EditingKey::Right);
    drawn = test::renderView(*m_pField);
    caret = caretColumn(drawn);
    EXPECT_GT(caret, left);
    EXPECT_LE(caret, right - static_cast<int>(text.size.width / 4) + 1);
    EXPECT_TRUE(inkBetween(drawn, caret + 2, right)) << "no text shows after the caret";
    // Typing in the middle keeps the caret in sight too.
    m_pField->insertText(" and more and more and more");
    caret = caretColumn(test::renderView(*m_pField));
    EXPECT_GE(caret, left);
    EXPECT_LE(caret, right);
    // Deleting back to a text that fits lays it from the start again; so does ending the editing.
    m_pField->editingKey(EditingKey::End);
    for (int i = 0; i < 83; ++i)
        m_pField->editingKey(EditingKey::Backspace);
    EXPECT_EQ(m_pField->text(), "START the q");
    EXPECT_EQ(m_pField->scrollOffset(), 0.0);
    m_pField->insertText("uick brown fox jumps over the lazy dog");
    EXPECT_GT(m_pField->scrollOffset(), 0.0);
    m_pWindow->makeFirstResponder(nullptr);
    EXPECT_EQ(m_pField->scrollOffset(), 0.0);
    drawn = test::renderView(*m_pField);
    EXPECT_EQ(caretColumn(drawn), -1);
    EXPECT_TRUE(inkBetween(drawn, left, left + 8)) << "the start does not show once the editing ended";
}

TEST_F(TextInputTest, ACentredOrSecureFieldTypedPastItsWidthShowsItsCaretToo)
{
    for (const bool bSecure : {false, true}) {
        Ref<TextField> field = View::make<TextField>({20, 60, 120, 31});
        field->setBorderStyle(BorderStyle::RoundedRect);
        field->setTextAlignment(TextAlignment::Center);
        field->setSecureTextEntry(bSecure);
        m_pWindow->addSubview(field.get());
        m_pWindow->makeFirstResponder(field.get());
        field->insertText("a rather long secret typed into a narrow field");
        const test::Pixels drawn = test::renderView(*field);
        const int caret = caretColumn(drawn);
        EXPECT_GE(caret, static_cast<int>(field->textRect().maxX()) - 4) << bSecure;
        EXPECT_LE(caret, static_cast<int>(field->textRect().maxX())) << bSecure;
        EXPECT_TRUE(inkBetween(drawn, caret - 8, caret)) << bSecure;
        m_pWindow->makeFirstResponder(nullptr);
        field->removeFromSuperview();
    }
}

TEST_F(TextInputTest, TheKeyboardSlidesWithItsNotificationsInBothOrientations)
{
    struct Seen {
        std::string name;
        Rect begin, end, bounds;
    };
    std::vector<Seen> seen;
    auto& centre = NotificationCenter::defaultCenter();
    for (const char* name : {KEYBOARD_WILL_SHOW_NOTIFICATION, KEYBOARD_DID_SHOW_NOTIFICATION,
                             KEYBOARD_WILL_HIDE_NOTIFICATION, KEYBOARD_DID_HIDE_NOTIFICATION})
        centre.addObserver(this, name, nullptr, [&](const Notification& n) {
            Seen s{n.name(), {}, {}, {}};
            propertyValue(n.userInfo()->get(KEYBOARD_FRAME_BEGIN_KEY), s.begin);
            propertyValue(n.userInfo()->get(KEYBOARD_FRAME_END_KEY), s.end);
            propertyValue(n.userInfo()->get("UIKeyboardBoundsUserInfoKey"), s.bounds);
            seen.push_back(s);
        });
    struct Case {
        InterfaceOrientation orientation;
        Rect below, shown;
    } cases[] = {
        {InterfaceOrientation::Portrait, {0, 480, 320, 216}, {0, 264, 320, 216}},
        {InterfaceOrientation::Landscape, {0, 320, 480, 162}, {0, 158, 480, 162}},
    };
    for (const Case& c : cases) {
        seen.clear();
        m_pWindow->setOrientation(c.orientation);
        ASSERT_TRUE(m_pField->becomeFirstResponder());
        Keyboard& keyboard = m_pWindow->keyboard();
        EXPECT_EQ(keyboard.superview(), m_pWindow.get());
        ASSERT_EQ(seen.size(), 1u);
        m_clock.advanceMillis(150);
        Animator::shared().update();
        const double y = keyboard.presentationFrame().origin.y;
        EXPECT_GT(y, c.shown.origin.y);
        EXPECT_LT(y, c.below.origin.y);
        settle();
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(keyboard.presentationFrame(), c.shown);
        // A key of the stand-in types into the field.
        const Rect q = keyboard.convertRectTo({0, 0, 1, 1}, nullptr);
        const Point at{q.origin.x + c.shown.size.width / 20, q.origin.y + c.shown.size.height / 8};
        EXPECT_EQ(keyboard.keyAt(keyboard.convertPointFrom(at, nullptr)), "q");
        m_pWindow->touchDown(at);
        m_pWindow->touchUp(at);
        EXPECT_EQ(m_pField->text(), "q");
        m_pField->setText("");
        ASSERT_TRUE(m_pField->resignFirstResponder());
        settle();
        EXPECT_EQ(keyboard.superview(), nullptr);
        ASSERT_EQ(seen.size(), 4u);
        const std::string names[4] = {KEYBOARD_WILL_SHOW_NOTIFICATION, KEYBOARD_DID_SHOW_NOTIFICATION,
                                      KEYBOARD_WILL_HIDE_NOTIFICATION, KEYBOARD_DID_HIDE_NOTIFICATION};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(seen[i].name, names[i]);
            EXPECT_EQ(seen[i].begin, i < 2 ? c.below : c.shown) << i;
            EXPECT_EQ(seen[i].end, i < 2 ? c.shown : c.below) << i;
            EXPECT_EQ(seen[i].bounds, Rect({0, 0}, c.shown.size)) << i;
        }
    }
    centre.removeObserver(this);
}

TEST_F(TextInputTest, EveryKeyLabelIsDrawnWholeInsideItsKeyInBothOrientations)
{
    // "return" and "space" included: the portrait panel's keys are a tenth of 320 points wide.
    for (bool bLandscape : {false, true}) {
        auto keyboard = makeRef<Keyboard>();
        keyboard->setFrame({{0, 0}, Keyboard::sizeFor(bLandscape)});
        const std::vector<TextLayout> labels = keyboard->labelLayouts();
        ASSERT_EQ(labels.size(), 29u);
        const double keyWidth = keyboard->bounds().size.width / 10.0;
        const char* const wide[] = {"space", "return"};
        for (size_t i = 0; i < labels.size(); ++i) {
            ASSERT_EQ(labels[i].lines.size(), 1u) << i;
            // Keys are at most six key widths, 4 points inset; the labels keep inside that.
            EXPECT_LE(labels[i].lines[0].width, keyWidth * (i == 27 ? 6 : i == 28 ? 2 : 1.5)) << i;
        }
        EXPECT_EQ(labels[27].lines[0].text, wide[0]) << (bLandscape ? "landscape" : "portrait");
        EXPECT_EQ(labels[28].lines[0].text, wide[1]) << (bLandscape ? "landscape" : "portrait");
        EXPECT_LE(labels[28].lines[0].width, keyWidth * 2 - 4 - 8) << "return fits its key";
    }
}

TEST_F(TextInputTest, InterfaceFileFieldsHaveARoundedBorder)
{
    EXPECT_EQ(m_pField->borderStyle(), BorderStyle::None);
    auto field = makeRef<TextField>();
    field->applyInterfaceDefaults();
    EXPECT_EQ(field->borderStyle(), BorderStyle::RoundedRect);
    field->perform("setReturnKeyType:", String::make("done").get());
    EXPECT_EQ(field->returnKeyType(), ReturnKeyType::Done);
    field->perform("setPlaceholder:", String::make("E-mail").get());
    EXPECT_EQ(field->placeholder(), "E-mail");
}

} // namespace
} // namespace platform::ui
