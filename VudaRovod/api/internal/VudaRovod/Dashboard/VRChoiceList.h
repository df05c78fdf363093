// A small list of choices over the dashboard: a dimmed backdrop over the application frame and
// one button per choice, 100 x 20 points, stacked 20 points apart from a given point. The
// delegate hears "userDidChoiceListWithAnswer:" with the choice's index as a number, or -1 for a
// tap on the backdrop, and the list goes. Main thread only.
#pragma once

#include "ui/Button.h"
#include "ui/ViewController.h"

#include <string>
#include <vector>

// One choice's button, knowing its answer.
class VRChoiceButton final : public platform::ui::Button {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kWidth = 100.0;  // points
    static constexpr double kHeight = 20.0;

    VRChoiceButton();
    int answer() const { return mAnswer; }
    void setAnswer(int answer) { mAnswer = answer; }

private:
    int mAnswer = -1;
};

class VRChoiceListController final : public platform::ui::ViewController {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kBackdropAlpha = 0.85;

    VRChoiceListController() = default;
    // The delegate is held while the list shows.
    void setChoices(platform::Object* delegate, platform::ui::Point location, std::vector<std::string> choices);

    // The backdrop, then the choices' buttons in order.
    void loadView() override;
    // The delegate hears the answer, then the list is dismissed without animation.
    void dismissWithAnswer(int answer);
    // A button's action.
    void choiceTapped(platform::Object* button);

private:
    platform::Ref<platform::Object> mDelegate;
    platform::ui::Point mLocation;
    std::vector<std::string> mChoices;
};

namespace VRChoiceList {
// Presents the list modally (not animated) on the dashboard's root controller; nothing without
// one. Answers the list's controller, or null.
platform::Ref<VRChoiceListController> showChoiceListWithDelegate(platform::Object* delegate, platform::ui::Point location,
                                                                const std::vector<std::string>& choices);
} // namespace VRChoiceList
