// The feed dialog: offers the player a story to publish on the service (nothing in the program
// opens it).
#pragma once

#include "FBLink/Dialogs/FBDialog.h"

class FBStreamDialog : public FBDialog {
    PLATFORM_OBJECT_CLASS()
public:
    explicit FBStreamDialog(FBSession* session = nullptr) : FBDialog(session) {}

    std::string m_sAttachment;        // JSON texts, empty at creation
    std::string m_sActionLinks;
    std::string m_sTargetId;
    std::string m_sUserMessagePrompt;

protected:
    void load() override;
};
