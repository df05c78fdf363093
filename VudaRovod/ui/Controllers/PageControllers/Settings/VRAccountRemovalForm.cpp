// The account removal forms' base.
#include "PageControllers/Settings/VRAccountRemovalForm.h"

#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/NavigationController.h"

using namespace platform;
using namespace platform::ui;

// Shows a warning sheet and hands its answer to the subclass. The sheet is held in mLastSheet from
// showWarningSheet until its dismissal, which takes it out and calls warningAnswered; the subclass
// then submits, stays or calls goBack.
const ClassInfo& VRAccountRemovalForm::staticClass()
{
    return defineClassOnce<VRAccountRemovalForm, VRFormControllerHelper>("VRAccountRemovalForm");
}

void VRAccountRemovalForm::showWarningSheet(const std::string& text)
{
    mLastSheet = ActionSheet::make(text, this, "Go Back", "Continue", {});
    View* where = VudaRovod::getTopLevelView();
    mLastSheet->showInView(where != nullptr ? *where : *view());
}

void VRAccountRemovalForm::didDismissWithButtonIndex(ActionSheet& sheet, int index)
{
    if (&sheet != mLastSheet.get())
        return;
    const Ref<VRAccountRemovalForm> keep(this);
    // Taken out of the member before the answer goes on, so a warningAnswered that shows a new
    // sheet does not lose it here.
    const Ref<ActionSheet> answered = std::move(mLastSheet);
    warningAnswered(index == answered->destructiveButtonIndex());
}

void VRAccountRemovalForm::goBack()
{
    if (NavigationController* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}
