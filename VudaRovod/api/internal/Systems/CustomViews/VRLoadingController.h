// The loading overlay: a dimmed layer with a spinning panel, made from the "Loading" interface
// file (installed as LoadingControllerVr.nib). Screens and navigation controllers put its view
// over their own while a request runs.
#pragma once

#include "ui/ActivityIndicator.h"
#include "ui/ViewController.h"

#include <string>

class VRLoadingController : public platform::ui::ViewController {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr int kPanelTag = 1;    // the panel in the middle
    static constexpr int kSpinnerTag = 2;  // the spinner on it

    // Loads "Loading" through the controller loader and prepares it to show (viewWillAppear:
    // YES); null when the interface file and class are missing.
    static platform::Ref<VRLoadingController> loadingControllerWithText(const std::string& text);

    // The overlay shows no text of its own.
    void setLoadingText(const std::string&) {}
    // Shows the view and starts the spinner.
    void showLoadingScreen() { showLoadingScreen(true); }
    void showLoadingScreen(bool bAnimated);
    // Stops the spinner and takes the view out of its superview.
    void hide();
    bool isShowing() const { return m_bShowing; }
    bool canReceiveCallbacksNow() const { return true; }

    bool shouldAutorotateToInterfaceOrientation(platform::ui::InterfaceOrientation) const override { return true; }

private:
    platform::ui::ActivityIndicator* spinner();
    bool m_bShowing = false;
};
