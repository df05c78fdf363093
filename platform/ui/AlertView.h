// An alert: a title, a message and buttons in a rounded panel over the whole window, which it
// dims. The cancel button comes first (index 0, leftmost), the other buttons after it in the
// order given; the delegate hears the tap and the dismissal.
#pragma once

#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/View.h"

#include <string>
#include <vector>

namespace platform::ui {

class AlertView;
class Window;

class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void willPresentAlertView(AlertView&) {}
    virtual void didPresentAlertView(AlertView&) {}
    virtual void clickedButtonAtIndex(AlertView&, int) {}
    virtual void willDismissWithButtonIndex(AlertView&, int) {}
    virtual void didDismissWithButtonIndex(AlertView&, int) {}
};

class AlertView : public View {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double DIM_ALPHA = 0.4;        // black over what lies behind
    static constexpr double FADE_SECONDS = 0.2;
    static constexpr double PANEL_WIDTH = 284.0;    // points

    AlertView() = default;
    // cancel may be empty (no cancel button).
    static Ref<AlertView> make(const std::string& title, const std::string& message, AlertViewDelegate* delegate,
                               const std::string& cancel, const std::vector<std::string>& others);

    const std::string& title() const { return m_sTitle; }
    const std::string& message() const { return m_sMessage; }
    int numberOfButtons() const { return static_cast<int>(m_buttons.size()); }
    // -1 without a cancel button.
    int cancelButtonIndex() const { return m_nCancel; }
    std::string buttonTitleAtIndex(int index) const;
    Button* buttonAtIndex(int index) const;
    bool isVisible() const { return m_bVisible; }

    // Covers the window and fades in.
    void show(Window& window);
    // Fades out and goes; the delegate hears the index (not clickedButtonAtIndex).
    void dismissWithClickedButtonIndex(int index, bool bAnimated);
    void layoutSubviews() override;

private:
    void tapped(int index);

    std::string m_sTitle;
    std::string m_sMessage;
    AlertViewDelegate* m_pDelegate = nullptr;  // borrowed
    int m_nCancel = -1;
    bool m_bVisible = false;
    Ref<View> m_pPanel;
    Ref<Label> m_pTitle;
    Ref<Label> m_pMessage;
    std::vector<Ref<Button>> m_buttons;  // by index
};

} // namespace platform::ui
