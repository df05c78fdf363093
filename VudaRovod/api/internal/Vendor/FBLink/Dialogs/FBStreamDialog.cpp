// The feed dialog.
#include "FBLink/Dialogs/FBStreamDialog.h"

#include "objects/ClassDefinition.h"

// Opens the feed page with the story's texts. load() puts only the display mode in the query and
// sends the rest, session key included, in the POST body, so the story fields must be set before
// the dialog is shown.
const platform::ClassInfo& FBStreamDialog::staticClass()
{
    return platform::defineClassOnce<FBStreamDialog, FBDialog>("FBStreamDialog");
}

void FBStreamDialog::load()
{
    if (session() == nullptr)
        return;
    loadURL(session()->endpoints().webURL("connect/prompt_feed.php"), "POST", {{"display", "touch"}},
            {{"api_key", session()->apiKey()},
             {"session_key", session()->sessionKey().value_or("")},
             {"preview", "1"},
             {"callback", "fbconnect:success"},
             {"cancel", "fbconnect:cancel"},
             {"attachment", m_sAttachment},
             {"action_links", m_sActionLinks},
             {"target_id", m_sTargetId},
             {"user_message_prompt", m_sUserMessagePrompt}});
}
