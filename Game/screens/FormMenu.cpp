// FormMenu: the intro step machine, the buttons and the answers of the menu's boxes.
#include "screens/FormMenu.h"
#include "screens/MenuSounds.h"

#include "BXAssert.h"
#include "BXGraphics.h"
#include "BXUIButton.h"
#include "BXUIImage.h"
#include "BXUIText.h"
#include "GLSystem.h"
#include "Game.h"
#include "model/Data.h"
#include "model/Res.h"
#include "screens/DialogCustomGame.h"
#include "screens/DialogMenuInfo.h"
#include "screens/DialogMenuSelect.h"
#include "screens/DialogMenuSelect3LinesInfo.h"
#include "screens/DialogMenuSelect4.h"
#include "screens/FormGameLoader.h"
#include "screens/FormWorldMap.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The frame's width when it first appears; the intro stretches it to twice this.
constexpr int FRAME_W = 214;
constexpr int FRAME_Y = 203;
constexpr int LOGO_W = 296;
constexpr int LOGO_H = 157;
constexpr int LOGO_Y = 22;

} // namespace

FormMenu::FormMenu(const BXRect& rect) : BXForm(rect, 1)
{
}

void FormMenu::onInit()
{
    const Res& res = *game().m_pRes;
    BXImage* pMenu = game().m_pImages[Game::IMAGE_GUI_MENU];
    const int w = m_Rect.m_nWidth;
    const int h = m_Rect.m_nHeight;
    m_bFirstShow = true;
    m_bFirstIntro = true;
    m_pBackground = new BXUIImage(this, 0, 0, pMenu, &res.getRect(152));
    m_pBar = new BXUIImage(this, 0, h, pMenu, &res.getRect(150));
    m_pFrame = new BXUIImage(this, (w - FRAME_W) / 2, FRAME_Y, pMenu, &res.getRect(151));
    m_pPlay = new BXUIButton(this, 0, 0, pMenu, &res.getRect(138), 0);
    // Each button's pressed picture is the sprite after its normal one. The buttons wait below the
    // screen, 12 under the top of the bar, and keep that distance as the intro raises both.
    const auto button = [&](int x, int nFace) {
        auto* pButton = new BXUIButton(this, x, h + 12, pMenu, &res.getRect(nFace), 0);
        pButton->setHighlight(res.getRect(nFace + 1).m_nX, res.getRect(nFace + 1).m_nY);
        return pButton;
    };
    m_pOptions = button(13, 146);
    m_pCustom = button(143, 142);
    m_pExtras = button(344, 144);
    m_pLogo = new BXUIImage(this, (w - LOGO_W) / 2, LOGO_Y, pMenu, &res.getRect(116));
    BXFont* pFont = game().getFont("BookAntiqua19");
    m_pVersion = new BXUIText(this, 2, 0, VERSION, 0, pFont, BXGraphics::ALIGN_LEFT);
    // Must follow the creation of the widgets, since only those already in the list are hidden.
    for (int i = 0; i < m_Objects.size(); i++)
        m_Objects.at<BXUI>(i)->setVisible(false);
    m_pBackground->setVisible(true);
    m_pBackground->setBrightness(0);
}

void FormMenu::onLoadResources()
{
    game().unloadBattleImages();
    Game::loadImages({game().m_pImages[Game::IMAGE_EXTRA], game().m_pImages[Game::IMAGE_GUI_MENU]});
}

// startGameOrWorldMap also calls this, to bring the menu in again. It sets the start state only;
// the entrance itself runs in onUpdate.
void FormMenu::onShow()
{
    const Res& res = *game().m_pRes;
    // A new profile gets its own play face. The two faces may differ in size, so the button is
    // measured and placed anew at every show, just above the top edge.
    const bool bNew = game().m_pData != nullptr && game().m_pData->m_Profile.m_bNewProfile;
    const BXRect& face = res.getRect(bNew ? 136 : 138);
    const BXRect& pressed = res.getRect(bNew ? 137 : 139);
    m_pPlay->setTexRect(face);
    m_pPlay->setHighlight(pressed.m_nX, pressed.m_nY);
    m_nFaceHeight = face.m_nHeight;
    m_pPlay->setRect(BXRect((m_Rect.m_nWidth - face.m_nWidth) / 2, -face.m_nHeight, face.m_nWidth, face.m_nHeight));
    m_nStep = STEP_FADE_IN;
    m_nCounter = 0;
    m_pLogo->setVisible(false);
    setFocus(nullptr);
    if (m_bFirstShow) {
        // The loading screen has just dimmed the same background to 128.
        m_pBackground->setBrightness(128);
        m_bFirstShow = false;
        m_nStep = STEP_INTRO_SET_UP;
    } else {
        m_pBackground->setBrightness(0);
    }
}

// The background is left out because its brightness runs on its own scale, 0 to 128 against 0 to
// 255 here. The version line is left out too: leaving hides it instead of dimming it.
void FormMenu::setForeground(int nBrightness)
{
    for (BXUIImage* pWidget : {m_pBar, m_pFrame, static_cast<BXUIImage*>(m_pPlay), static_cast<BXUIImage*>(m_pOptions),
                               static_cast<BXUIImage*>(m_pCustom), static_cast<BXUIImage*>(m_pExtras), m_pLogo})
        pWidget->setBrightness(nBrightness);
}

void FormMenu::onUpdate(int /*nElapsed*/)
{
    const int w = m_Rect.m_nWidth;
    const int h = m_Rect.m_nHeight;
    // Only the timed steps count. The set-up step gives the intro its first count, and the input
    // step waits with the counter at rest.
    if (m_nStep == STEP_FADE_IN || m_nStep == STEP_INTRO || m_nStep == STEP_LEAVING_PLAY ||
        m_nStep == STEP_LEAVING_CUSTOM || m_nStep == STEP_LEAVING_HOW_TO_PLAY)
        m_nCounter++;
    const int c = m_nCounter;
    const int nBarHeight = m_pBar->getRect().m_nHeight;
    switch (m_nStep) {
    case STEP_FADE_IN:
        if (c <= 14) {
            m_pBackground->setBrightness(c * 128 / 15);
        } else {
            m_pBackground->setBrightness(128);
            m_nStep = STEP_INTRO_SET_UP;
            m_nCounter = 0;
        }
        break;
    // Runs at every show: an earlier visit leaves the widgets at their final places and may have
    // left them dark, so both positions and brightness must be set back.
    case STEP_INTRO_SET_UP:
        for (BXUI* pWidget : {static_cast<BXUI*>(m_pBar), static_cast<BXUI*>(m_pPlay), static_cast<BXUI*>(m_pOptions),
                              static_cast<BXUI*>(m_pCustom), static_cast<BXUI*>(m_pExtras)})
            pWidget->setVisible(true);
        m_pFrame->setVisible(false);
        m_pBar->setRect(BXRect(0, h, m_pBar->getRect().m_nWidth, nBarHeight));
        // Centred on the place the play button will reach: a face 60 high rests at 203 to 263, the
        // frame, 36 high, at 215 to 251.
        m_pFrame->setRect(BXRect((w - FRAME_W) / 2, (m_nFaceHeight - 36) / 2 + FRAME_Y, FRAME_W, 36));
        for (BXUIButton* pButton : {m_pOptions, m_pCustom, m_pExtras}) {
            const BXRect& r = pButton->getRect();
            pButton->setRect(BXRect(r.m_nX, h + 12, r.m_nWidth, r.m_nHeight));
        }
        setForeground(255);
        m_nStep = STEP_INTRO;
        m_nCounter = 1;
        break;
    case STEP_INTRO:
        if (c <= 20) {
            const int nBarY = h - nBarHeight * c / 20;
            m_pBar->setRect(BXRect(0, nBarY, m_pBar->getRect().m_nWidth, nBarHeight));
            const BXRect& play = m_pPlay->getRect();
            // Slides from wholly above the screen to FRAME_Y: with a face 60 high, count 10 gives
            // 263 * 10 / 20 - 60 = 71 and count 20 gives 203.
            m_pPlay->setRect(BXRect(play.m_nX, c * (m_nFaceHeight + FRAME_Y) / 20 - m_nFaceHeight, play.m_nWidth, play.m_nHeight));
            for (BXUIButton* pButton : {m_pOptions, m_pCustom, m_pExtras}) {
                const BXRect& r = pButton->getRect();
                pButton->setRect(BXRect(r.m_nX, nBarY + 12, r.m_nWidth, r.m_nHeight));
            }
        } else if (c == 21) {
            // The play button has arrived, so the frame can appear with it. The logo starts at
            // double size and invisible, and shrinks into place from count 34.
            m_pFrame->setVisible(true);
            m_pLogo->setVisible(true);
            m_pFrame->setBlinking(1);
            m_pLogo->setRect(BXRect((w - 2 * LOGO_W) / 2, LOGO_Y, 2 * LOGO_W, 2 * LOGO_H));
            m_pLogo->setAlpha(0);
        } else if (c <= 31) {
            // Widens from the centre by a tenth of FRAME_W a count: 235 at count 22, 428 at 31.
            const int nWidth = FRAME_W + (c - 21) * FRAME_W / 10;
            const BXRect& frame = m_pFrame->getRect();
            m_pFrame->setRect(BXRect((w - nWidth) / 2, frame.m_nY, nWidth, frame.m_nHeight));
        } else if (c == 32) {
            game().playNewMusic(0);
            m_pFrame->setBlinking(30);
        } else if (c >= 34 && c <= 43) {
            // k runs from 9 down to 0, so the logo goes from 562 wide at count 34 to 296 at 43.
            const int k = 43 - c;
            const int nWidth = LOGO_W + k * LOGO_W / 10;
            const int nHeight = LOGO_H + k * LOGO_H / 10;
            m_pLogo->setRect(BXRect((w - nWidth) / 2, LOGO_Y, nWidth, nHeight));
            // The same as 255 * (c - 33) / 10: 25 at count 34, 255 at 43.
            m_pLogo->setAlpha((255 * c - 8415) / 10);
        } else if (c >= 44) {
            // Later intros pass over this, so once a leaving fade has hidden the version line it
            // does not come back, and the notice is not offered again.
            if (m_bFirstIntro) {
                m_pVersion->setVisible(true);
                Data* pData = game().m_pData;
                // Bit 0 permits the notice; the "Don't show again" answer, handled in onEvent,
                // clears it.
                if (pData != nullptr && (pData->m_Profile.m_nOptions[DataProfile::OPT_NOTICES] & 1) != 0) {
                    auto* pBox = static_cast<DialogMenuSelect3LinesInfo*>(game().getForm(Game::DIALOG_MENU_SELECT_3_LINES_INFO));
                    pBox->loadResources();
                    pBox->setSelection("Warning", "New map Siria needs huge memory.", "Please restart after updating",
                                       "to prevent out of memory.", "OK", "Don't show again", 5);
                    game().showDialog(pBox);
                }
                m_bFirstIntro = false;
            }
            m_nStep = STEP_WAIT_BUTTONS_INPUT;
            if (m_bSayUnreadable) {
                m_bSayUnreadable = false;
                sayGameUnreadable();
            }
        }
        break;
    case STEP_LEAVING_PLAY:
    case STEP_LEAVING_CUSTOM:
    case STEP_LEAVING_HOW_TO_PLAY:
        if (c <= 20) {
            m_pVersion->setVisible(false);
            m_pBackground->setBrightness(128 - c * 128 / 20);
            setForeground((20 - c) * 255 / 20);
        } else if (c == 21) {
            const int nStep = m_nStep;
            // Set before the calls below, because startGameOrWorldMap may go back to onShow, which
            // starts the fade-in; setting STEP_LEFT after that would freeze the menu. STEP_LEFT is
            // not counted, so the screen change happens once.
            m_nStep = STEP_LEFT;
            if (nStep == STEP_LEAVING_PLAY) {
                Data* pData = game().m_pData;
                // The first start by the play button ends the new-profile state and saves that at
                // once; the next show then uses the ordinary play face. Leaving by Custom or How
                // to Play keeps the state.
                if (pData != nullptr && pData->m_Profile.m_bNewProfile) {
                    pData->m_Profile.m_bNewProfile = false;
                    pData->saveProfile();
                }
                startGameOrWorldMap(true);
            } else if (nStep == STEP_LEAVING_CUSTOM) {
                startGameOrWorldMap(false);
            } else {
                game().show(Game::FORM_HOW_TO_PLAY, 0);
            }
        }
        break;
    default:
        break;
    }
}

// Only starts the fade; the next screen is opened by onUpdate at count 21, according to the step
// given here.
void FormMenu::leave(int nStep)
{
    m_nStep = nStep;
    m_nCounter = 0;
}

void FormMenu::showOptions()
{
    game().getForm(Game::DIALOG_MENU_OPTIONS)->loadResources();
    game().showDialog(Game::DIALOG_MENU_OPTIONS);
}

void FormMenu::showExtras()
{
    auto* pBox = static_cast<DialogMenuSelect4*>(game().getForm(Game::DIALOG_MENU_SELECT_4));
    pBox->loadResources();
    pBox->setSelection("Extras", "How to Play", "Challenge", "Credits", "Game Forum", 3, false);
    game().showDialog(pBox);
}

void FormMenu::onEvent(int nCode, BXObject* pSender, int nParam)
{
    if (nCode == 0) {
        // A tap during the intro or a leaving fade starts nothing. It stops the frame's blinking,
        // which the intro turns on again at count 32 if it has not got that far.
        if (m_nStep != STEP_WAIT_BUTTONS_INPUT) {
            m_pFrame->setBlinking(0);
            return;
        }
        game().playSound(SOUND_CLICK);
        Data* pData = game().m_pData;
        if (pSender == m_pPlay) {
            // Asked before the fade starts, so that a menu that cannot go on stays as it is with
            // the box over it.
            if (!sayIfGameUnreadable())
                leave(STEP_LEAVING_PLAY);
        } else if (pSender == m_pOptions) {
            showOptions();
        } else if (pSender == m_pCustom && pData != nullptr) {
            if (sayIfGameUnreadable()) {
                // the menu stays
            } else if (pData->gameExists(false) || pData->gameExists(true)) {
                // With a stored game no mode is asked for: the record brings its own, and
                // m_nCustomMode counts only if no game can be loaded.
                leave(STEP_LEAVING_CUSTOM);
            } else {
                auto* pBox = static_cast<DialogCustomGame*>(game().getForm(Game::DIALOG_CUSTOM_GAME));
                game().showDialog(pBox);
                pBox->loadResources();
                bool bStar = false;
                for (int nMap = 0; nMap < Data::MAP_COUNT; nMap++)
                    bStar = bStar || pData->m_Profile.bestMapStars(nMap) > 0;
                pBox->setUnlock(bStar, bStar, bStar && pData->m_Profile.m_nActiveHero == 0);
            }
        } else if (pSender == m_pExtras) {
            showExtras();
        }
        if (m_nStep != STEP_WAIT_BUTTONS_INPUT)
            m_pFrame->setBlinking(0);
        return;
    }
    if (nCode != Game::EVENT_DIALOG_RESULT)
        return;
    BX_ASSERT(m_nStep == STEP_WAIT_BUTTONS_INPUT);
    BXDialog* pFrom = game().getResultDialog();
    Data* pData = game().m_pData;
    if (pFrom == game().getForm(Game::DIALOG_CUSTOM_GAME)) {
        // Both tables are read by the answer: 1 is the extended mode played endless, 2 and 3 are
        // the classic mode without and with endless play. An answer outside 0 to 3 leaves the menu
        // as it is.
        static constexpr int MODES[4] = {Data::GAME_MODE_FREESTYLE, Data::GAME_MODE_EXTENDED, Data::GAME_MODE_CLASSIC,
                                         Data::GAME_MODE_CLASSIC};
        static constexpr bool ENDLESS[4] = {false, true, false, true};
        if (nParam >= 0 && nParam < 4) {
            m_nCustomMode = MODES[nParam];
            m_bCustomEndless = ENDLESS[nParam];
            leave(STEP_LEAVING_CUSTOM);
        }
    } else if (pFrom == game().getForm(Game::DIALOG_MENU_OPTIONS)) {
        // One dialog object asks both questions below, so its tag, 0 or 4, tells the answer's
        // handler which of them was on screen.
        auto* pQuestion = static_cast<DialogMenuSelect*>(game().getForm(Game::DIALOG_MENU_SELECT));
        if (nParam == 0) {
            if (GLSystem* pSystem = GLSystem::instance(); pSystem != nullptr)
                pSystem->postCommand(GLSystem::CMD_MUSIC_PICKER);
        } else if (nParam == 1) {
            pQuestion->loadResources();
            pQuestion->setSelection("Reset Profile", "This will erase all data.", "Confirm?", "Cancel", "Delete Profile", 0);
            game().showDialog(pQuestion);
        } else if (nParam == 2) {
            pQuestion->loadResources();
            pQuestion->setSelection("High Quality Graphics", "Beware! This needs huge memory!",
                                    "Turn off if game crashes or lags!", "Cancel", "Confirm", 4);
            game().showDialog(pQuestion);
        }
    } else if (pFrom == game().getForm(Game::DIALOG_MENU_SELECT) && pData != nullptr) {
        auto* pQuestion = static_cast<DialogMenuSelect*>(pFrom);
        auto* pInfo = static_cast<DialogMenuInfo*>(game().getForm(Game::DIALOG_MENU_INFO));
        // The second button confirms; any other answer goes back to the options box from which the
        // question was opened.
        if (nParam != 1) {
            showOptions();
        } else if (pQuestion->m_nTag == 0) {
            // Both stored games go with the profile, so that no battle of the old profile can be
            // resumed on the fresh one.
            pData->m_Profile.reset();
            pData->removeGame(false);
            pData->removeGame(true);
            pData->saveProfile();
            pInfo->loadResources();
            pInfo->setInfo("Reset Profile", "", "All data has been erased.", 1);
            game().showDialog(pInfo);
        } else if (pQuestion->m_nTag == 4) {
            pData->m_Profile.m_nOptions[DataProfile::OPT_HQ_GRAPHICS] = DataProfile::OPTION_ON;
            pData->saveProfile();
            pInfo->loadResources();
            pInfo->setInfo("High Quality Graphics", "HQ Graphics is on. Remember to", "turn off if game crashes or lags.", 1);
            game().showDialog(pInfo);
        }
    } else if (pFrom == game().getForm(Game::DIALOG_MENU_INFO)) {
        if (nParam == 1)
            showOptions();
        else if (nParam == 2)
            showExtras();
    } else if (pFrom == game().getForm(Game::DIALOG_MENU_SELECT_3_LINES_INFO)) {
        auto* pBox = static_cast<DialogMenuSelect3LinesInfo*>(pFrom);
        if (pBox->m_nTag == 5 && nParam == 1 && pData != nullptr) {
            // Clears bit 0 alone; the other bits of the entry keep their values.
            pData->m_Profile.m_nOptions[DataProfile::OPT_NOTICES] &= ~1;
            pData->saveProfile();
        }
    } else if (pFrom == game().getForm(Game::DIALOG_MENU_SELECT_4)) {
        if (nParam == 0) {
            leave(STEP_LEAVING_HOW_TO_PLAY);
        } else if (nParam == 1) {
            if (GLSystem* pSystem = GLSystem::instance(); pSystem != nullptr) {
                writeChallengeMail(pSystem->getCmdParamString(), GLSystem::STRING_PARAM_SIZE);
                pSystem->postCommand(GLSystem::CMD_MAIL);
            }
        } else if (nParam == 2) {
            // The credits open at once, without the leaving fade, so the step stays at the input
            // step until the next onShow.
            game().show(Game::FORM_CREDITS, 1);
            game().playSound(SOUND_SCREEN);
        } else if (nParam == 3) {
            if (GLSystem* pSystem = GLSystem::instance(); pSystem != nullptr)
                pSystem->viewURL(FORUM_URL);
        }
    }
    if (m_nStep != STEP_WAIT_BUTTONS_INPUT)
        m_pFrame->setBlinking(0);
}

void FormMenu::writeChallengeMail(char* pOut, int nSize) const
{
    if (pOut == nullptr || nSize <= 0)
        return;
    // The closing lines always fit: the item list is cut to leave room for them.
    static constexpr const char* HEAD = "Can you do better?\n\n";
    static constexpr const char* TAIL = "\n\nRavelmoor\nOnly on iTunes\n";
    // The two fixed parts take 47 characters. A buffer of 256 leaves a list of 209 bytes, 208
    // characters and a terminator, and 47 + 208 + 1 is 256 again.
    const int nFixed = static_cast<int>(std::strlen(HEAD) + std::strlen(TAIL));
    std::string items;
    if (nSize > nFixed + 1 && game().m_pData != nullptr) {
        std::vector<char> list(static_cast<size_t>(nSize - nFixed));
        DataArtifact::ToolTipContext context;
        context.pProfile = &game().m_pData->m_Profile;
        game().m_pData->m_Profile.printItemDescForChallenge(list.data(), list.size(), context);
        items = list.data();
        // TAIL begins with its own line breaks, so the list's last one would add an empty line.
        if (!items.empty() && items.back() == '\n')
            items.pop_back();
    }
    std::snprintf(pOut, static_cast<size_t>(nSize), "%s%s%s", HEAD, items.c_str(), TAIL);
}

// True means that the box has been put up and the caller must not go on. Without a data model
// there is no stored game to ask about, and the answer is false.
bool FormMenu::sayIfGameUnreadable()
{
    if (game().m_pData == nullptr || !game().m_pData->isStoredGameUnreadable())
        return false;
    sayGameUnreadable();
    return true;
}

void FormMenu::sayGameUnreadable()
{
    auto* pInfo = static_cast<DialogMenuInfo*>(game().getForm(Game::DIALOG_MENU_INFO));
    pInfo->loadResources();
    pInfo->setInfo("Saved Game", "Another program is using it.", "Please try again in a moment.", 0);
    game().showDialog(pInfo);
}

// Resumes a stored battle or opens the world map. The kind asked for is tried first, then the
// other, so the play button also resumes a custom battle when no campaign battle can be loaded.
void FormMenu::startGameOrWorldMap(bool bCampaign)
{
    Data* pData = game().m_pData;
    auto* pMap = static_cast<FormWorldMap*>(game().getForm(Game::FORM_WORLD_MAP));
    auto* pLoader = static_cast<FormGameLoader*>(game().getForm(Game::FORM_GAME_LOADER));
    bool bLoadedCampaign = bCampaign;
    bool bUnreadable = false;
    bool bLoaded = pData != nullptr && pData->loadGame(bCampaign, &bUnreadable);
    // The other kind is not tried after an unreadable one: the player would be put into a
    // different battle although the wanted one may still be there.
    if (!bLoaded && !bUnreadable && pData != nullptr) {
        bLoaded = pData->loadGame(!bCampaign, &bUnreadable);
        bLoadedCampaign = !bCampaign;
    }
    if (bUnreadable) {
        // Taken by another program since the tap: the menu comes in again, and says so.
        m_bSayUnreadable = true;
        // The leaving fade has ended in black, so the whole entrance is run again; the box comes
        // up at its end.
        onShow();
        return;
    }
    if (bLoaded && bLoadedCampaign && pData->getGameMode() != Data::GAME_MODE_CAMPAIGN) {
        // A damaged save: a campaign record of another mode is refused like any damaged record
        // (kept aside and taken off its entry) and the world map opens.
        pData->discardStoredGame(true);
        bLoaded = false;
    }
    if (!bLoaded) {
        // Nothing was loaded, so the button pressed decides the mode, not the kind tried last.
        if (bCampaign)
            pMap->setGameMode(Data::GAME_MODE_CAMPAIGN, false);
        else
            pMap->setGameMode(m_nCustomMode, m_bCustomEndless);
        game().show(Game::FORM_WORLD_MAP, 0);
        return;
    }
    DataGame& battle = pData->m_Game;
    if (bLoadedCampaign) {
        pMap->setGameMode(Data::GAME_MODE_CAMPAIGN, false);
        pLoader->setData(Data::GAME_MODE_CAMPAIGN, pData->m_bEndless, pData->m_nMap, pData->m_nDifficulty,
                         battle.m_nTurnCounter, &pData->m_ViewRect, &battle.m_UserInputs, nullptr);
    } else {
        pMap->setGameMode(pData->getGameMode(), pData->m_bEndless);
        // Only a duel passes a second list of inputs, the opponent's; the other modes pass null.
        pLoader->setData(pData->getGameMode(), pData->m_bEndless, pData->m_nMap, pData->m_nDifficulty,
                         battle.m_nTurnCounter, &pData->m_ViewRect, &battle.m_UserInputs,
                         pData->getGameMode() == Data::GAME_MODE_DUEL ? &pData->m_GameOpponent.m_UserInputs : nullptr);
    }
    game().show(Game::FORM_GAME_LOADER, 0);
}

void FormMenu::onDrawBackground(BXGraphics* pGraphics, const BXRect* /*pRect*/, int /*x*/, int /*y*/)
{
    pGraphics->clearScreen(0, 0, 0);
}
