// The keyboard stand-in: while a text input is the first responder, a panel of the handheld's
// keyboard size (320 x 216 in portrait, 480 x 162 in landscape) slides in over the bottom of the
// window in 0.3 s; its keys can be tapped. Its showing and hiding are told through the
// notification centre under the platform's names and keys, frames in window coordinates.
#pragma once

#include "ui/Font.h"
#include "ui/TextLayout.h"
#include "ui/View.h"

#include <string>

namespace platform::ui {

// Notification names and user-info keys (texts equal to the platform's own).
extern const char* const KEYBOARD_WILL_SHOW_NOTIFICATION;  // "UIKeyboardWillShowNotification"
extern const char* const KEYBOARD_DID_SHOW_NOTIFICATION;
extern const char* const KEYBOARD_WILL_HIDE_NOTIFICATION;
extern const char* const KEYBOARD_DID_HIDE_NOTIFICATION;
extern const char* const KEYBOARD_FRAME_BEGIN_KEY;   // BoxedValue Rect
extern const char* const KEYBOARD_FRAME_END_KEY;     // BoxedValue Rect
extern const char* const KEYBOARD_BOUNDS_KEY;        // "UIKeyboardBoundsUserInfoKey": BoxedValue Rect at 0, 0
extern const char* const KEYBOARD_CENTER_BEGIN_KEY;  // BoxedValue Point
extern const char* const KEYBOARD_CENTER_END_KEY;
extern const char* const KEYBOARD_DURATION_KEY;      // Number, seconds

class Keyboard : public View {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double SLIDE_SECONDS = 0.3;

    Keyboard();

    // The panel's size for an orientation of the window.
    static Size sizeFor(bool bLandscape) { return bLandscape ? Size{480, 162} : Size{320, 216}; }
    bool isShown() const { return m_bShown; }
    // Slides in over the bottom of the window (or out below it), telling observers.
    void show(View& window);
    void hide(View& window);

    // The key under a point of the panel: a character ("q", " "), "\b" for backspace, "\n" for
    // return, or "" between keys.
    std::string keyAt(Point point) const;

    // Each key's label as drawn: its text on one line, in a font small enough to fit the key.
    std::vector<TextLayout> labelLayouts() const;

    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& context, const Rect& rect) override;
    void touchesEnded(const TouchList& touches) override;
    void touchesBegan(const TouchList&) override {}
    void touchesMoved(const TouchList&) override {}
    void touchesCancelled(const TouchList&) override {}

private:
    struct Key {
        Rect rect;
        std::string value;
        std::string label;
    };
    std::vector<Key> keys() const;
    // The label's font: a tenth of the panel's height, smaller where the label would not fit.
    Ref<Font> labelFont(const Key& key) const;
    void post(const char* name, const Rect& begin, const Rect& end);

    bool m_bShown = false;
};

} // namespace platform::ui
