// The base of the forms that change the logged-in player's account (its e-mail address, name or
// password) or ask for a new password: profile pages with no actions of their own, whose request
// names the account "me" unless the form names another. Shared code only: by name each form is
// registered as the form helper's own subclass.
#pragma once

#include "Common/VRFramedNavigationProtocols.h"

#include "ControllerHelpers/VRFormControllerHelper.h"

class VRAccountChangeForm : public VRFormControllerHelper, public VRProfileFrame {
public:
    void addHiddenParameters(VRHttpNestedQueryStringWriter& writer) override { writer.addAsciiParameter("id", "me"); }
    void registerActionsNow() override {}
};
