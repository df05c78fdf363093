// An action sheet: a title and a column of buttons sliding up from the bottom of the window in
// 0.3 s, in the platform's order: the destructive button first, the others as given, cancel
// last. The delegate hears the tap and the dismissal.
#pragma once

#include "ui/ButtonPanel.h"

#include <string>
#include <vector>

namespace platform::ui {

class ActionSheet;
class Window;

class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void clickedButtonAtIndex(ActionSheet&, int) {}
    virtual void willDismissWithButtonIndex(ActionSheet&, int) {}
    virtual void didDismissWithButtonIndex(ActionSheet&, int) {}
};

class ActionSheet : public ButtonPanel {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double SLIDE_SECONDS = 0.3;

    ActionSheet() = default;
    // Empty cancel or destructive titles give no such button.
    static Ref<ActionSheet> make(const std::string& title, ActionSheetDelegate* delegate, const std::string& cancel,
                                 const std::string& destructive, const std::vector<std::string>& others);

    int destructiveButtonIndex() const { return m_nDestructive; } // -1 when none
    const std::string& title() const;
    // The panel of buttons (its frame slides).
    View& panel() const { return *m_pPanel; }

    // Covers the view and slides the panel up; dismissal slides it down.
    void showInView(View& view);
    void layoutSubviews() override;

private:
    void notifyClicked(int index) override;
    void notifyWillDismiss(int index) override;
    void notifyDidDismiss(int index) override;
    void animateOut() override;
    double dismissSeconds() const override { return SLIDE_SECONDS; }

    ActionSheetDelegate* m_pDelegate = nullptr;  // borrowed
    int m_nDestructive = -1;
    Ref<View> m_pPanel;
    Ref<Label> m_pTitle;
};

} // namespace platform::ui
