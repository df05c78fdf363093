// The challenge record's frame.
#include "PageControllers/Challenges/VRChallengeDetailFrame.h"

#include "PageControllers/Challenges/VRChallengePageSupport.h"

#include "ImageManagement/VRImageLoader.h"

#include "objects/ClassDefinition.h"

using namespace platform;
using namespace platform::ui;

// Fills a framed view with one challenge record: icon, texts, result and sender. The interface
// file sets the outlets through the selectors registered here, awakeFromNib prepares the bubble
// and blanks the labels, and setChallengeToUser writes the record's values. The last two may run
// in either order, because a flag set by setChallengeToUser stops awakeFromNib from wiping a
// record already shown. An outlet that was not set is skipped.
const ClassInfo& VRChallengeDetailFrame::staticClass()
{
    using Self = VRChallengeDetailFrame;
    return defineClassOnce<Self, View>("VRChallengeDetailFrame", [](ClassInfo& cls) {
        cls.action<&Self::setTitleLabel>("setTitleLabel:");
        cls.action<&Self::setDescriptionLabel>("setDescriptionLabel:");
        cls.action<&Self::setResultLabel>("setResultLabel:");
        cls.action<&Self::setChallengerNameLabel>("setChallengerNameLabel:");
        cls.action<&Self::setChallengerUserMessageLabel>("setChallengerUserMessageLabel:");
        cls.action<&Self::setResultIcon>("setResultIcon:");
        cls.action<&Self::setSpeechBubble>("setSpeechBubble:");
        cls.action<&Self::setSpeechBubbleArrow>("setSpeechBubbleArrow:");
        cls.action<&Self::setFrameArrow>("setFrameArrow:");
        cls.action<&Self::setChallengeIconPictureView>("setChallengeIconPictureView:");
        cls.action<&Self::setChallengerProfilePictureView>("setChallengerProfilePictureView:");
        cls.action<&Self::setChallengeToUser>("setChallengeToUser:");
        cls.action<&Self::awakeFromNib>("awakeFromNib");
    });
}

void VRChallengeDetailFrame::awakeFromNib()
{
    if (mSpeechBubble && mSpeechBubble->image() != nullptr)
        mSpeechBubble->setImage(mSpeechBubble->image()->stretchable(kBubbleLeftCap, kBubbleTopCap));
    // Both axes change sign, so a point at (3, 5) from the centre lands at (-3, -5).
    if (mSpeechBubbleArrow)
        mSpeechBubbleArrow->setTransform(AffineTransform{-1.0, 0.0, 0.0, -1.0, 0.0, 0.0});
    // Tested only after the bubble and arrow are prepared, since those need it whether or not a
    // record is shown.
    if (mHasChallengeToUserBeenSet)
        return;
    for (Label* label : {mDescriptionLabel.get(), mResultLabel.get(), mTitleLabel.get(), mChallengerUserMessageLabel.get()})
        if (label != nullptr)
            label->setText("");
    // Stands only until setChallengeToUser replaces the whole text with the sender's name.
    if (mChallengerNameLabel)
        mChallengerNameLabel->setText("From ");
}

void VRChallengeDetailFrame::setChallengeToUser(VRChallengeToUser* record)
{
    // A null record changes nothing, not even the flag, so awakeFromNib would still blank the
    // labels.
    if (record == nullptr)
        return;
    mHasChallengeToUserBeenSet = true;
    // Any of these three lookups may give null. The texts below then become empty instead of
    // keeping those of a record shown earlier.
    const VRChallenge* challenge = VRChallengePages::challengeOf(*record);
    const VRChallengeDefinition* definition = VRChallengePages::definitionOf(*record);
    VRUser* challenger = VRChallengePages::challengerOf(*record);
    VRChallengePages::showIcon(mChallengeIconPictureView.get(), VRChallengePages::kDefaultChallengeIcon,
                               definition != nullptr ? definition->m_sIconUrl : std::nullopt);
    if (mTitleLabel)
        mTitleLabel->setText(definition != nullptr ? definition->m_sTitle.value_or("") : "");
    if (mDescriptionLabel)
        mDescriptionLabel->setText(challenge != nullptr ? challenge->m_sChallengeDescription.value_or("") : "");
    if (mResultLabel) {
        mResultLabel->setText(record->formattedResultDescription().value_or(""));
        mResultLabel->setHidden(false);
    }
    if (mResultIcon) {
        // A result without an icon name clears the picture, so an earlier record's icon does not
        // stay behind.
        const std::optional<std::string> icon = VRChallengeToUser::getChallengeResultIconName(record->m_nResult);
        mResultIcon->setImage(icon ? VRImageLoader::loadImage(*icon) : nullptr);
        mResultIcon->setHidden(false);
    }
    if (mChallengerNameLabel)
        mChallengerNameLabel->setText(challenger != nullptr ? challenger->name().value_or("") : "");
    if (mChallengerUserMessageLabel)
        mChallengerUserMessageLabel->setText(challenge != nullptr ? challenge->m_sUserMessage.value_or("") : "");
    if (mChallengerProfilePictureView)
        mChallengerProfilePictureView->useProfilePictureFromUser(challenger);
}

namespace {
// Registered before main: the headers' interface files name the class.
const bool s_bVRChallengeDetailFrameRegistered = (VRChallengeDetailFrame::staticClass(), true);
} // namespace
