// A linked credential's row: the button picture of its kind (tag 1) and its text (tag 2, hidden
// when the kind has none). Also the table of the kinds of credential the dashboard knows: per
// kind, its button picture, the screen that links it and its row text.
#pragma once

#include "ControllerHelpers/VRTableCellHelper.h"

#include <optional>
#include <string>
#include <string_view>

struct VRKnownCredential {
    const char* m_sType;
    const char* m_sButtonImage;    // null: none
    const char* m_sControllerName;
    const char* m_sCellText;       // null: none
};

class VRUsersCredentialCell : public VRTableCellHelper {
    PLATFORM_OBJECT_CLASS()
public:
    VRUsersCredentialCell() = default;

    // The known kind's row, or null.
    static const VRKnownCredential* getKnownCredential(std::string_view credentialType);
    static std::optional<std::string> getCredentialImage(std::string_view credentialType);
    static std::optional<std::string> getCredentialControllerName(std::string_view credentialType);
    static std::optional<std::string> getCredentialCellText(std::string_view credentialType);

    // The list that shows the cell (borrowed).
    platform::Object* owner() const { return m_pOwner; }
    void setOwner(platform::Object* owner) { m_pOwner = owner; }

    void onResourceChanged(platform::Object* resource) override;

private:
    platform::Object* m_pOwner = nullptr;  // borrowed
};
