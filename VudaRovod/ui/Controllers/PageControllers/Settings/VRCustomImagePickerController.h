// The dashboard's image picker: the platform picker shown modally over the dashboard by its root
// controller (or, outside a dashboard, by the page that opened it) and hidden again.
#pragma once

#include "ui/ImagePickerController.h"

class VRCustomImagePickerController : public platform::ui::ImagePickerController {
    PLATFORM_OBJECT_CLASS()
public:
    VRCustomImagePickerController() = default;

    // Presents the picker, animated: by the dashboard's root controller, else by the page.
    void show(platform::ui::ViewController* page = nullptr);
    // Dismisses it, animated.
    void hide();
};
