// An alert: a title, a message and buttons in a rounded panel over the whole window, which it
// dims. The cancel button comes first (index 0, leftmost), the other buttons after it in the
// order given; the delegate hears the tap and the dismissal.
#pragma once

#include "ui/ButtonPanel.h"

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

class AlertView : public ButtonPanel {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double FADE_SECONDS = 0.2;
    static constexpr double PANEL_WIDTH = 284.0;    // points

    AlertView() = default;
    // cancel may be empty (no cancel button).
    static Ref<AlertView> make(const std::string& title, const std::string& message, AlertViewDelegate* delegate,
                               const std::string& cancel, const std::vector<std::string>& others);

    const std::string& title() const { return m_sTitle; }
    const std::string& message() const { return m_sMessage; }

    // Covers the window and fades in; dismissal fades it out.
    void show(Window& window);
    void layoutSubviews() override;

private:
    void notifyClicked(int index) override;
    void notifyWillDismiss(int index) override;
    void notifyDidDismiss(int index) override;
    void animateOut() override { setAlpha(0.0); }
    double dismissSeconds() const override { return FADE_SECONDS; }

    std::string m_sTitle;
    std::string m_sMessage;
    AlertViewDelegate* m_pDelegate = nullptr;  // borrowed
    Ref<View> m_pPanel;
    Ref<Label> m_pTitle;
    Ref<Label> m_pMessage;
};

} // namespace platform::ui
