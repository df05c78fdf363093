// Changing the player's name: the current name shown, the new one submitted, the facade told,
// and a message page with the new name.
#pragma once

#include "AccountSetup/VRAccountChangeForm.h"

#include "ui/Label.h"

class VRChangeNameController : public VRAccountChangeForm {
    PLATFORM_OBJECT_CLASS()
public:
    // The view (a note about naming a device-only account) hidden once the player has another credential.
    static constexpr int kDeviceOnlyNoteTag = 5;

    VRChangeNameController() = default;

    void setCurrentNameLabel(platform::ui::Label* label) { currentNameLabel.reset(label); }
    platform::ui::Label* currentName() const { return currentNameLabel.get(); }

    std::string getFormSubmissionUrl() const override { return "users/update_name.xml"; }
    std::string singularResourceName() const override { return "user"; }
    void populateViewDataMap(VRViewDataMap& map) override { map.addFieldReference("name", 1); }
    void onBeforeFormSubmitted() override;
    void onFormSubmitted() override;
    void viewWillAppear(bool bAnimated) override;

private:
    platform::Ref<platform::ui::Label> currentNameLabel;
    std::string nameAttemptingToClaim;
};
