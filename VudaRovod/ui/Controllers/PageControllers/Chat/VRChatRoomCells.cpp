// The chat rows.
#include "PageControllers/Chat/VRChatRoomCells.h"

#include "PageControllers/GameProfile/VRApplicationDescriptionController.h"
#include "PageControllers/GameProfile/VRGameProfileController.h"
#include "PageControllers/Profile/VRProfileController.h"

#include "CustomViews/VRCountText.h"
#include "ImageManagement/VRImageLoader.h"

#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/NavigationController.h"
#include "ui/TextLayout.h"

#include <algorithm>
#include <cmath>

using namespace platform;
using namespace platform::ui;

// Fills the chat rows from the resource each is given and handles taps in the message row. The two
// room rows copy a name and an icon into their labels and views, and the instance row adds the
// head count. The message row also lays itself out: the sender's name and the game name share the
// width of the message label, and the measured message sets the row's height. It keeps its
// message, because the tap handlers work from that and not from the labels. Labels and views are
// optional throughout, so each is checked before use.
Ref<Image> VRChatIconForChatType(const std::string&, bool bFull)
{
    // The room type plays no part in the file name; only bFull does.
    return VRImageLoader::loadImage(std::string("VRIconChat") + (bFull ? "Full" : "") + ".png");
}

const ClassInfo& VRChatRoomDefinitionCell::staticClass()
{
    return defineClassOnce<VRChatRoomDefinitionCell, VRTableCellHelper>("VRChatRoomDefinitionCell", [](ClassInfo& cls) {
        // Actions are found by these strings, so a renamed method must keep its string, or the
        // callers that use it must change too.
        cls.action<&VRChatRoomDefinitionCell::setNameLabel>("setNameLabel:");
        cls.action<&VRChatRoomDefinitionCell::setIconView>("setIconView:");
    });
}

void VRChatRoomDefinitionCell::onResourceChanged(Object* resource)
{
    // The cast gives null both for a null resource and for one of another type; either way the row
    // keeps what it showed before.
    auto* definition = dynamic_cast<VRChatRoomDefinition*>(resource);
    if (definition == nullptr)
        return;
    if (mNameLabel)
        mNameLabel->setText(definition->m_sRoomName.value_or(""));
    if (mIconView)
        mIconView->setImage(VRChatIconForChatType(definition->m_sRoomType.value_or(""), false));
}

const ClassInfo& VRChatRoomInstanceCell::staticClass()
{
    return defineClassOnce<VRChatRoomInstanceCell, VRTableCellHelper>("VRChatRoomInstanceCell", [](ClassInfo& cls) {
        cls.action<&VRChatRoomInstanceCell::setNameLabel>("setNameLabel:");
        cls.action<&VRChatRoomInstanceCell::setCountLabel>("setCountLabel:");
        cls.action<&VRChatRoomInstanceCell::setIconView>("setIconView:");
    });
}

void VRChatRoomInstanceCell::onResourceChanged(Object* resource)
{
    auto* instance = dynamic_cast<VRChatRoomInstance*>(resource);
    if (instance == nullptr)
        return;
    // Worked out once so that the count's colour and the icon agree: 10 of 10 gives red text and
    // the full icon, 9 of 10 grey text and the plain one.
    const bool bFull = instance->m_nNumUsersInRoom == instance->m_nMaxNumUsersInRoom;
    if (mNameLabel)
        mNameLabel->setText(instance->m_sRoomName.value_or(""));
    if (mCountLabel) {
        // The label's font and current width go into the choice of text, so both must be set
        // before the row gets its resource.
        mCountLabel->setText(VRCountText::fittingOutOf(instance->m_nNumUsersInRoom, instance->m_nMaxNumUsersInRoom,
                                                        mCountLabel->font(), mCountLabel->bounds().size.width));
        mCountLabel->setTextColour(bFull ? Colour{1, 0, 0, 1} : Colour::grey(kCountGrey));
    }
    if (mIconView)
        mIconView->setImage(VRChatIconForChatType(instance->m_sRoomType.value_or(""), bFull));
}

const ClassInfo& VRChatRoomChatMessageCell::staticClass()
{
    return defineClassOnce<VRChatRoomChatMessageCell, VRTableCellHelper>(
        "VRChatRoomChatMessageCell", [](ClassInfo& cls) {
            cls.action<&VRChatRoomChatMessageCell::setOwner>("setOwner:");
            cls.action<&VRChatRoomChatMessageCell::setProfilePictureView>("setProfilePictureView:");
            cls.action<&VRChatRoomChatMessageCell::setGamePictureView>("setGamePictureView:");
            cls.action<&VRChatRoomChatMessageCell::setPlayerNameLabel>("setPlayerNameLabel:");
            cls.action<&VRChatRoomChatMessageCell::setGameNameLabel>("setGameNameLabel:");
            cls.action<&VRChatRoomChatMessageCell::setChatMessageLabel>("setChatMessageLabel:");
            cls.action<&VRChatRoomChatMessageCell::onClickedVarodName>("onClickedVarodName");
            cls.action<&VRChatRoomChatMessageCell::onClickedGameName>("onClickedGameName");
        });
}

// The game's name decides only whether the separator is added; the name itself goes into its own
// label. A user "Ann" who last played "Chess" gives "Ann | ", without a game "Ann", and a null
// user gives an empty string.
std::string VRChatRoomChatMessageCell::nameText(const VRUser* user)
{
    const std::string name = user != nullptr ? user->name().value_or("") : "";
    const std::string game = user != nullptr ? user->lastPlayedGameName().value_or("") : "";
    return game.empty() ? name : name + " | ";
}

// The order matters here: the name label is sized first, the game label is placed after it, and
// the row's height comes last, from the message label's new frame.
void VRChatRoomChatMessageCell::onResourceChanged(Object* resource)
{
    auto* message = dynamic_cast<VRChatMessage*>(resource);
    if (message == nullptr)
        return;
    // Stored before any view is touched, so a tap acts on the same message the row shows.
    mMessage.reset(message);
    VRUser* user = message->m_pUser.get();
    if (mProfilePictureView)
        mProfilePictureView->useProfilePictureFromUser(user);
    // The default icon is set before the address is handed over, and the address is empty when the
    // message has no icon.
    if (mGamePictureView) {
        mGamePictureView->setDefaultImage(VRImageLoader::loadImage(kDefaultGameIcon).get());
        mGamePictureView->setImageUrl(message->m_sPlayerCurrentGameIconUrl.value_or(""));
    }
    const std::string name = nameText(user);
    // The message label gives the left edge and width of the line above it. Without that label the
    // line starts at 0 and takes the row's full width.
    const double messageX = mChatMessageLabel ? mChatMessageLabel->frame().origin.x : 0.0;
    const double messageWidth = mChatMessageLabel ? mChatMessageLabel->frame().size.width : bounds().size.width;
    if (mPlayerNameLabel) {
        mPlayerNameLabel->setText(name);
        Rect frame = mPlayerNameLabel->frame();
        frame.origin.x = messageX;
        // The label's own measure of its text on one line, so that it is never cut short.
        frame.size.width = std::min(messageWidth, std::ceil(mPlayerNameLabel->sizeThatFits(Size{1e6, frame.size.height}).width));
        mPlayerNameLabel->setFrame(frame);
    }
    // The game gets what the name leaves over. With a message width of 200, a name measuring 63.2
    // is rounded up to 64 and leaves 136 for the game; a name of 250 is held to 200 and leaves 0.
    if (mGameNameLabel) {
        Rect frame = mGameNameLabel->frame();
        const double nameWidth = mPlayerNameLabel ? mPlayerNameLabel->frame().size.width : 0.0;
        frame.origin.x = mPlayerNameLabel ? mPlayerNameLabel->frame().maxX() : messageX;
        frame.size.width = std::max(0.0, messageWidth - nameWidth);
        mGameNameLabel->setFrame(frame);
        mGameNameLabel->setText(user != nullptr ? user->lastPlayedGameName().value_or("") : "");
    }
    double height = kMinimumHeight;
    if (mChatMessageLabel) {
        const std::string text = message->m_sMessage.value_or("");
        Rect frame = mChatMessageLabel->frame();
        // The width stays fixed and the height is practically unlimited, so the text wraps to as
        // many lines as it needs. Rounding up keeps a fraction of a point from cutting off the
        // last line.
        frame.size.height = std::ceil(measureText(text, mChatMessageLabel->font(), Size{frame.size.width, 1e9}, LineBreakMode::WordWrap).height);
        mChatMessageLabel->setFrame(frame);
        mChatMessageLabel->setText(text);
        // A message label at y 30 and 40 high ends at 70, so the row becomes 75 high. At 18 high
        // it would come to 53, and the minimum of 59 applies.
        height = std::max(kMinimumHeight, frame.maxY() + kBottomMargin);
    }
    Rect cellFrame = frame();
    cellFrame.size.height = height;
    setFrame(cellFrame);
}

// A missing user gives an empty id and so false. True therefore implies that the message has a
// user, which onClickedGameName() relies on when it uses the pointer unchecked.
bool VRChatRoomChatMessageCell::shouldGameNameLink(const VRChatMessage& message)
{
    const VRUser* user = message.m_pUser.get();
    const std::string id = user != nullptr ? user->lastPlayedGameId().value_or("") : "";
    // The text "null" is treated like a missing id.
    if (id.empty() || id == "null")
        return false;
    return message.m_bDoesLocalPlayerOwnGame || !message.m_sPlayerCurrentGameIconUrl.value_or("").empty();
}

void VRChatRoomChatMessageCell::onClickedVarodName()
{
    if (mMessage && mMessage->m_pUser)
        VRProfileController::showProfileForUser(mMessage->m_pUser.get());
}

void VRChatRoomChatMessageCell::onClickedGameName()
{
    if (!mMessage || !shouldGameNameLink(*mMessage))
        return;
    // Held: opening a page may reload the table and let this row go.
    const Ref<VRChatMessage> message = mMessage;
    VRUser* user = message->m_pUser.get();
    const std::string gameId = user->lastPlayedGameId().value_or("");
    // An owned game opens its profile together with the sender. Any other game opens the
    // description page, which this row has to push itself through its owner's navigation.
    if (message->m_bDoesLocalPlayerOwnGame) {
        VRGameProfileController::showGameProfileWithClientApplicationId(gameId, user);
        return;
    }
    Ref<VRApplicationDescriptionController> page = VRApplicationDescriptionController::applicationDescriptionForId(gameId, kBannerPlacement);
    NavigationController* navigation = mOwner != nullptr ? mOwner->navigationController() : nullptr;
    // Without a page or a navigation controller the tap does nothing.
    if (page && navigation != nullptr)
        navigation->pushViewController(page.get(), true);
}

namespace {
// Registered before main: the chat pages load them as "ChatRoomDefinition", "ChatRoomInstance"
// and "ChatRoomChatMessage".
const bool s_bVRChatRoomCellsRegistered = (VRChatRoomDefinitionCell::staticClass(), VRChatRoomInstanceCell::staticClass(),
                            VRChatRoomChatMessageCell::staticClass(), true);
} // namespace
