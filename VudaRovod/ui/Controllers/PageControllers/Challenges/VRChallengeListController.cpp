// The challenge lists.
#include "PageControllers/Challenges/VRChallengeListController.h"

#include "PageControllers/Challenges/VRChallengePageSupport.h"
#include "PageControllers/VRPageHelpers.h"

#include "Challenge/VRChallengeDefinitionService.h"
#include "Challenge/VRChallengeService.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "ControllerLoader/VRResourceControllerMap.h"
#include "TabBar/VRTabbedPageHeaderController.h"
#include "VudaRovod.h"

#include "objects/ClassDefinition.h"
#include "ui/NavigationController.h"

using namespace platform;
using namespace platform::ui;

// Shows challenge lists in three modes chosen by mListType: pending challenges, challenge types,
// and the history of one type. The mode picks the tab header, the section title, the service
// request, the message for an empty list and what a click does. The two tabs switch a page between
// pending and types in place, while clicking a type pushes a second instance of this class in
// history mode. Records and sent challenges open the detail page.
const ClassInfo& VRChallengeListController::staticClass()
{
    using Self = VRChallengeListController;
    return defineClassOnce<Self, VRTableSequenceControllerHelper>("VRChallengeListController", [](ClassInfo& cls) {
        cls.action<&Self::onPendingSelected>("onPendingSelected");
        cls.action<&Self::onHistorySelected>("onHistorySelected");
        cls.action<&Self::setChallengeDefinitionStats>("setChallengeDefinitionStats:");
        VRPageHelpers::addTextSetter<Self, &Self::setClientApplicationId>(cls, "setClientApplicationId:");
        // The list type arrives boxed as a Number and is unpacked by hand; any other object, or
        // null, leaves the type unchanged.
        cls.addAction(Selector::named("setListType:"), [](Object& self, Object* value, Object*) {
            if (const auto* number = dynamic_cast<const Number*>(value))
                static_cast<Self&>(self).setListType(static_cast<int>(number->integerValue()));
            return Ref<Object>();
        });
        VRControllerLoader::registerParameterSetter(cls, "setClientApplicationId:");
    });
}

const ClassInfo* VRChallengeListController::getService()
{
    return &VRChallengeService::staticClass();
}

void VRChallengeListController::populateResourceMap(VRResourceControllerMap& map)
{
    // All the resource types are mapped at once, since one page can change its mode through the
    // tabs.
    map.addResource(VRChallengeToUser::staticClass(), "ChallengeToUser");
    map.addResource(VRChallenge::staticClass(), "ChallengeSent");
    map.addResource(VRChallengeDefinitionStats::staticClass(), "ChallengeDefinitionStats");
}

std::string VRChallengeListController::getTableHeaderControllerName()
{
    // The history of a single type is a pushed page without tabs; an empty name asks for no
    // header.
    return mListType == kTypeHistory ? "" : "TabbedPageHeader";
}

void VRChallengeListController::onTableHeaderCreated(ViewController* header)
{
    auto* tabs = dynamic_cast<VRTabbedPageHeaderController*>(header);
    if (tabs == nullptr)
        return;
    // The tab selectors below are methods of this class, so the callbacks have to come to this
    // object.
    tabs->setCallbackTarget(this);
    (void)tabs->view();
    tabs->addTab("Pending", Selector::named("onPendingSelected"));
    tabs->addTab("History", Selector::named("onHistorySelected"));
    // A header made anew shows the tab the list holds.
    if (mListType == kTypes)
        tabs->showTab("History");
}

void VRChallengeListController::onPendingSelected()
{
    mListType = kPending;
    reloadDataFromServer();
}

void VRChallengeListController::onHistorySelected()
{
    // The tab called History lists the challenge types; kTypeHistory is reached only by clicking
    // one of them.
    mListType = kTypes;
    // The mode is changed before the reload because doIndexActionWithPage reads it to choose the
    // request.
    reloadDataFromServer();
}

Ref<View> VRChallengeListController::createPlainTableSectionHeader(int index)
{
    if (mListType != kTypes)
        return VRTableSequenceControllerHelper::createPlainTableSectionHeader(index);
    return VRChallengePages::sectionHeader(*this, index);
}

void VRChallengeListController::onSectionsCreated(std::optional<Sections>& sections)
{
    if (!sections || sections->size() != 1)
        return;
    // The list type itself is the index, so the titles must stand in the order of its values. The
    // range test below keeps an unknown type from reading past the array.
    static constexpr const char* kTitles[] = {"Pending Challenges", "Challenge History", "Challenge Types"};
    if (mListType >= kPending && mListType <= kTypes)
        sections->front()->setTitle(kTitles[mListType]);
}

VRUser* VRChallengeListController::comparisonUser() const
{
    // Gives null both when there is no comparison user and when the object is of another class.
    return dynamic_cast<VRUser*>(getPageComparisonUser());
}

std::optional<std::string> VRChallengeListController::comparedUserId() const
{
    const VRUser* user = comparisonUser();
    // No value means the request is not narrowed to challenges with another user.
    return user != nullptr ? std::optional<std::string>(user->resourceId()) : std::nullopt;
}

void VRChallengeListController::doIndexActionOnSuccess(const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    doIndexActionWithPage(1, onSuccess, onFailure);
}

void VRChallengeListController::doIndexActionWithPage(unsigned page, const VRDelegate& onSuccess, const VRDelegate& onFailure)
{
    // Each mode has its own request, but all pass on the same game id, compared user and page
    // number.
    switch (mListType) {
    case kPending:
        VRChallengeService::getPendingChallengesForLocalUserAndApplication(mClientApplicationId, page, comparedUserId(), onSuccess,
                                                                           onFailure);
        break;
    case kTypeHistory:
        // The type's id comes from the stats handed over by the clicked row, so they have to be
        // set before this page loads.
        VRChallengeService::getChallengeHistoryForType(mChallengeDefinitionStats ? mChallengeDefinitionStats->resourceId() : "",
                                                       mClientApplicationId, static_cast<int>(page), comparedUserId(), onSuccess,
                                                       onFailure);
        break;
    // Takes in kTypes and any value outside the known modes.
    default:
        VRChallengeDefinitionService::getChallengeDefinitionStatsForLocalUser(page, mClientApplicationId, comparedUserId(), onSuccess,
                                                                              onFailure);
        break;
    }
}

std::string VRChallengeListController::getNoDataFoundMessage()
{
    const std::string game = VudaRovod::applicationDisplayName().value_or("");
    // A comparison user comes first, then another game, then this game. For example, a pending
    // list with both a comparison user and another game's id gets the message about the two users.
    if (const VRUser* user = comparisonUser()) {
        const std::string name = user->name().value_or("");
        if (mListType == kPending)
            return "There are no pending challenges between you and " + name + ".";
        if (mListType == kTypeHistory)
            return "There have not been any challenges between you and " + name + ".";
        return "There are no available challenge types for " + game + " at this moment.";
    }
    // An unset id counts as this game and falls through to the last message.
    if (mClientApplicationId && *mClientApplicationId != VudaRovod::clientApplicationId().value_or("")) {
        if (mListType == kPending)
            return "You have no pending challenges for this game.";
        return "You have not sent or received any challenges of this type.";
    }
    return "You don't have any pending challenges for " + game + ".";
}

// Loads the detail page by name and hands it its ids through selectors, so this code does not need
// the page's class. Nothing opens without a loaded page or a navigation controller.
void VRChallengeListController::openDetail(const std::string& challengeId)
{
    Ref<ViewController> detail = VRControllerLoader::load("ChallengeDetail", nullptr);
    NavigationController* navigation = navigationController();
    if (!detail || navigation == nullptr)
        return;
    // Both ids go in before the push, since the detail page's request is built from them.
    if (mClientApplicationId)
        detail->perform("setClientApplicationId:", String::make(*mClientApplicationId).get());
    // The selector strings here must stay the same as those the detail page registers.
    detail->perform("setChallengeId:", String::make(challengeId).get());
    navigation->pushViewController(detail.get(), true);
}

void VRChallengeListController::onCellWasClicked(Object* resource, IndexPath)
{
    if (mListType == kTypes) {
        auto* stats = dynamic_cast<VRChallengeDefinitionStats*>(resource);
        NavigationController* navigation = navigationController();
        if (stats == nullptr || navigation == nullptr)
            return;
        Ref<ViewController> loaded = VRControllerLoader::load("ChallengeList", nullptr);
        // The loader returns a plain view controller; the cast gives access to the typed setters,
        // and a page of another class is dropped.
        auto* history = dynamic_cast<VRChallengeListController*>(loaded.get());
        if (history == nullptr)
            return;
        history->setClientApplicationId(mClientApplicationId);
        // Set before the push, because the header, the section title and the request all depend on
        // the type.
        history->setListType(kTypeHistory);
        history->setChallengeDefinitionStats(stats);
        // Without a title in the definition, the new page keeps the one it was loaded with.
        if (stats->m_pChallengeDefinition && stats->m_pChallengeDefinition->m_sTitle)
            history->setTitle(*stats->m_pChallengeDefinition->m_sTitle);
        navigation->pushViewController(history, true);
        return;
    }
    // A received record is opened by the id of its challenge, not its own, because the detail page
    // asks for everyone who received that challenge.
    if (auto* record = dynamic_cast<VRChallengeToUser*>(resource)) {
        openDetail(record->m_pChallenge ? record->m_pChallenge->resourceId() : "");
        return;
    }
    // Only a type's history opens plain challenges, and there the resource's own id is already the
    // challenge id.
    if (mListType == kTypeHistory)
        if (auto* challenge = dynamic_cast<VRChallenge*>(resource))
            openDetail(challenge->resourceId());
}

namespace {
// Registered before main: the game's profile page and the challenge service open it by name.
const bool s_bVRChallengeListControllerRegistered = (VRChallengeListController::staticClass(), true);
} // namespace
