// The challenge pages' shared helpers.
#include "PageControllers/Challenges/VRChallengePageSupport.h"

#include "ControllerHelpers/VRViewHelper.h"
#include "ControllerLoader/VRControllerLoader.h"
#include "ImageManagement/VRImageLoader.h"
#include "VudaRovod.h"

#include "ui/Label.h"

using namespace platform;

namespace VRChallengePages {

bool isLocalUser(const VRUser* user)
{
    // A user without an id is turned away before the comparison, so an empty id can't match an
    // empty logged-in id.
    if (user == nullptr || user->resourceId().empty())
        return false;
    return user->resourceId() == VudaRovod::lastLoggedInUserId();
}

bool belongsToThisGame(const VRChallengeDefinition* definition)
{
    const std::optional<std::string> game = VudaRovod::clientApplicationId();
    // Both ids must be present as well as equal: "7" and "7" match, while two missing ids do not
    // count as the same game.
    return definition != nullptr && definition->m_sClientApplicationId && game && *definition->m_sClientApplicationId == *game;
}

const VRChallenge* challengeOf(const VRChallengeToUser& record)
{
    return record.m_pChallenge.get();
}

const VRChallengeDefinition* definitionOf(const VRChallengeToUser& record)
{
    // The pointer is borrowed from the record, so it is good only while the record keeps its
    // challenge. A missing challenge and a challenge without a definition both give null.
    return record.m_pChallenge ? record.m_pChallenge->m_pChallengeDefinition.get() : nullptr;
}

VRUser* challengerOf(const VRChallengeToUser& record)
{
    return record.m_pChallenge ? record.m_pChallenge->m_pChallenger.get() : nullptr;
}

bool delegateAnswers(const char* selector)
{
    Object* delegate = VudaRovod::getChallengeDelegate();
    return delegate != nullptr && delegate->respondsTo(Selector::named(selector));
}

void tellDelegate(const char* selector, Object* first, Object* second)
{
    // The delegate is looked up on each call rather than kept, so a message goes to whichever
    // delegate is set at that moment.
    Object* delegate = VudaRovod::getChallengeDelegate();
    if (delegate != nullptr && delegate->respondsTo(Selector::named(selector)))
        delegate->perform(Selector::named(selector), first, second);
}

void showIcon(VRImageView* view, const char* defaultImage, const std::optional<std::string>& url)
{
    if (view == nullptr)
        return;
    // The default goes in first, so the view has a picture even when the address is missing or
    // empty.
    view->setDefaultImage(VRImageLoader::loadImage(defaultImage).get());
    if (url && !url->empty())
        view->setImageUrl(*url);
}

platform::Ref<platform::ui::View> sectionHeader(VRTableSequenceControllerHelper& page, int index)
{
    const auto& sections = page.sections();
    // The negative test has to come before the cast, which would turn -1 into a huge unsigned
    // number. With two sections, 0 and 1 pass, while -1 and 2 give null.
    if (!sections || index < 0 || static_cast<size_t>(index) >= sections->size())
        return nullptr;
    Ref<ui::View> header = VRControllerLoader::loadView("ChallengeListSectionHeaderView", nullptr);
    if (!header)
        return nullptr;
    // A header view without a label at that tag is still returned, just without a title.
    if (auto* label = dynamic_cast<ui::Label*>(VRViewHelper::findViewByTag(header.get(), 1)))
        label->setText((*sections)[static_cast<size_t>(index)]->title());
    return header;
}

void dismissAndTell(const char* selector)
{
    VudaRovod::dismissDashboard();
    tellDelegate(selector);
}

} // namespace VRChallengePages
