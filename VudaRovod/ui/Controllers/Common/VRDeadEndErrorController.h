// The dead-end error page: a screen that only says what went wrong ("Error" in the bar, the
// message in its label). Table screens show it as their empty-data footer ("EmptyDataSet").
// Made from an interface file, with the label as its messageView; made by class it builds the
// same page in code.
#pragma once

#include "ControllerHelpers/VRViewController.h"
#include "ui/Label.h"

#include <string>

class VRDeadEndErrorController : public VRViewController {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kHeightShare = 0.4;  // of the main screen's height

    VRDeadEndErrorController() = default;

    const std::string& message() const { return mMessage; }
    void setMessage(const std::string& message);
    platform::ui::Label* messageView() const { return mMessageView.get(); }
    void setMessageView(platform::ui::Label* label) { mMessageView.reset(label); }

    // A view as the interface file draws it: the message centred in a label.
    void loadView() override;
    // The frame: the main screen's width, 0.4 of its height, at the origin.
    void viewDidLoad() override;
    // The title "Error"; the label shows the message.
    void viewWillAppear(bool bAnimated) override;

private:
    std::string mMessage;
    platform::Ref<platform::ui::Label> mMessageView;
};
