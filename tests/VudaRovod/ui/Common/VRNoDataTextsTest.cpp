// Every table page the dashboard can show (each class the loader can make by a short name, and
// the select-user widget's table) answers the text of its empty list itself: none reaches the
// table helper's "forgot to override" report, which ends the process outside the tests.
#include "ShellTestSupport.h"

#include "ControllerHelpers/VRTableControllerHelper.h"
#include "CustomViews/VRSelectUserWidget.h"

#include "objects/ClassRegistry.h"
#include "ui/Assertion.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace platform;
using vrtest::ShellTest;

using NoDataTextsTest = ShellTest;

TEST_F(NoDataTextsTest, EveryTablePageTheLoaderCanMakeAnswersItsNoDataText)
{
    (void)VRSelectUserController::staticClass();
    std::vector<std::string> reports;
    const ui::AssertionHandler::Handler previous = ui::AssertionHandler::install(
        [&reports](const char*, int, const std::string& message) { reports.push_back(message); });
    std::vector<std::string> checked;
    for (const ClassInfo* cls : ClassRegistry::instance().classes()) {
        const std::string& name = cls->name();
        // The loader makes "VR" + N + "Controller" for a short name N.
        const bool bPage = name.size() > 12 && name.rfind("VR", 0) == 0 && name.compare(name.size() - 10, 10, "Controller") == 0;
        if (!bPage || !cls->isSubclassOf(VRTableControllerHelper::staticClass()))
            continue;
        Ref<Object> made = cls->create();
        auto* page = dynamic_cast<VRTableControllerHelper*>(made.get());
        ASSERT_NE(page, nullptr) << name;
        (void)page->getNoDataFoundMessage();
        checked.push_back(name);
    }
    ui::AssertionHandler::install(previous);
    EXPECT_EQ(reports, std::vector<std::string>{});
    for (const char* name : {"VRSelectUserController", "VRUseNewOrOldAccountController", "VRInboxController",
                             "VRChatRoomController", "VRFanClubController"})
        EXPECT_NE(std::find(checked.begin(), checked.end(), name), checked.end()) << name << " was not among the pages";
}

} // namespace
