// An action sheet: a title and a column of buttons sliding up from the bottom of the window in
// 0.3 s, in the platform's order: the destructive button first, the others as given, cancel
// last. The delegate hears the tap and the dismissal.
#pragma once

#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/View.h"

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

class ActionSheet : public View {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double SLIDE_SECONDS = 0.3;
    static constexpr double DIM_ALPHA = 0.4;

    ActionSheet() = default;
    // Empty cancel or destructive titles give no such button.
    static Ref<ActionSheet> make(const std::string& title, ActionSheetDelegate* delegate, const std::string& cancel,
                                 const std::string& destructive, const std::vector<std::string>& others);

    int numberOfButtons() const { return static_cast<int>(m_buttons.size()); }
    int cancelButtonIndex() const { return m_nCancel; }           // -1 when none
    int destructiveButtonIndex() const { return m_nDestructive; } // -1 when none
    std::string buttonTitleAtIndex(int index) const;
    Button* buttonAtIndex(int index) const;
    // The panel of buttons (its frame slides).
    View& panel() const { return *m_pPanel; }

    void showInView(View& view);
    void dismissWithClickedButtonIndex(int index, bool bAnimated);
    void layoutSubviews() override;

private:
    void tapped(int index);

    ActionSheetDelegate* m_pDelegate = nullptr;  // borrowed
    int m_nCancel = -1;
    int m_nDestructive = -1;
    bool m_bVisible = false;
    Ref<View> m_pPanel;
    Ref<Label> m_pTitle;
    std::vector<Ref<Button>> m_buttons;  // by index
};

} // namespace platform::ui
