// The main menu: the bar and buttons animate in, then play resumes a saved game or opens the
// world map, the custom button resumes a saved game or offers the custom modes, and options and
// extras open their boxes, whose answers (reset, graphics, challenge mail, credits, forum) the
// menu carries out.
#pragma once

#include "BXForm.h"

class BXUIButton;
class BXUIImage;
class BXUIText;

class FormMenu : public BXForm {
public:
    enum { STEP_FADE_IN = 0, STEP_INTRO_SET_UP = 1, STEP_INTRO = 2, STEP_WAIT_BUTTONS_INPUT = 3, STEP_LEAVING_PLAY = 4,
           STEP_LEAVING_CUSTOM = 6, STEP_LEAVING_HOW_TO_PLAY = 7, STEP_LEFT = 8 };
    static constexpr const char* VERSION = "v1.4.3 Dawn over Ravelmoor";
    static constexpr const char* FORUM_URL = "https://forum.ravelmoor.invalid/";
    static constexpr int MAIL_SIZE = 3072; // bytes of the shell's command text, terminator included

    explicit FormMenu(const BXRect& rect);

    void onInit() override;
    void onLoadResources() override;
    void onShow() override;
    void onUpdate(int nElapsed) override;
    void onEvent(int nCode, BXObject* pSender, int nParam) override;
    void onDrawBackground(BXGraphics* pGraphics, const BXRect* pRect, int x, int y) override;
    bool onFocusChanged(BXObject*) override { return true; }

    // Leaves for a saved game (the asked kind first) through the battle loader, else the world map.
    void startGameOrWorldMap(bool bCampaign);
    // The challenge mail into pOut (nSize bytes, always terminated; a long item list is cut).
    void writeChallengeMail(char* pOut, int nSize) const;

    int getStep() const { return m_nStep; }
    int getCounter() const { return m_nCounter; }
    BXUIImage* getBackground() const { return m_pBackground; }
    BXUIImage* getBar() const { return m_pBar; }
    BXUIImage* getFrame() const { return m_pFrame; }
    BXUIButton* getPlay() const { return m_pPlay; }
    BXUIButton* getOptions() const { return m_pOptions; }
    BXUIButton* getCustom() const { return m_pCustom; }
    BXUIButton* getExtras() const { return m_pExtras; }
    BXUIImage* getLogo() const { return m_pLogo; }
    BXUIText* getVersion() const { return m_pVersion; }

    int m_nCustomMode = 1;        // a Data game mode chosen in the custom-game box
    bool m_bCustomEndless = false;

private:
    void leave(int nStep);
    void showExtras();
    void showOptions();
    // Brightness of the bar, frame, buttons and logo.
    void setForeground(int nBrightness);
    // A game in progress could not be read (another program holds the saved data): says so in a
    // box, and the menu stays, so that no new game is started and saved over the one unseen.
    // False when both could be read.
    bool sayIfGameUnreadable();
    void sayGameUnreadable();

    int m_nStep = STEP_FADE_IN;
    int m_nCounter = 0;
    bool m_bFirstShow = true;
    bool m_bFirstIntro = true;
    bool m_bSayUnreadable = false; // back from leaving for a game that could not be read: said after the entrance
    int m_nFaceHeight = 36;             // the play button's face
    BXUIImage* m_pBackground = nullptr; // the widgets belong to the form
    BXUIImage* m_pBar = nullptr;
    BXUIImage* m_pFrame = nullptr;
    BXUIButton* m_pPlay = nullptr;
    BXUIButton* m_pOptions = nullptr;
    BXUIButton* m_pCustom = nullptr;
    BXUIButton* m_pExtras = nullptr;
    BXUIImage* m_pLogo = nullptr;
    BXUIText* m_pVersion = nullptr;
};
