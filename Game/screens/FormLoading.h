// The loading screen, current when the application starts: the splash picture (the data model is
// made while it is up), the publisher picture, then the title with the menu music and a blinking
// "tap" picture; a tap dims the title and hands over to the main menu. While another program holds
// the saved data the data model is not made: the splash stays, saying that the game waits for it.
#pragma once

#include "BXForm.h"

class BXUIImage;
class BXUIText;
class GLImage;

class FormLoading : public BXForm {
public:
    enum { STEP_START, STEP_WAIT, STEP_SPLASH, STEP_PUBLISHER_START, STEP_PUBLISHER, STEP_TITLE, STEP_LEAVING };
    static constexpr int FADE = 30;             // updates of a fade in or out
    static constexpr int INIT_AT = 31;          // splash counter at which the data model is made
    static constexpr int INIT_JUMP = 25;        // added to the counter then
    static constexpr int TITLE_MUSIC_AT = 31;
    static constexpr int TITLE_READY_AT = 35;   // the social service is asked for; taps count after it
    static constexpr int LEAVE_UPDATES = 16;

    explicit FormLoading(const BXRect& rect);
    ~FormLoading() override;

    void onInit() override;
    void onShow() override;
    void onUpdate(int nElapsed) override;
    void onMouseDown(int x, int y) override;
    void onDrawBackground(BXGraphics* pGraphics, const BXRect* pRect, int x, int y) override;
    bool onFocusChanged(BXObject*) override { return true; }
    // Loads the renderer's fonts, then has the application make the data model.
    void initializeSystem();
    // True once a read of the saved data has begun (BXSystem::beginReadingSavedData; the caller
    // ends it); else shows that the game waits for it.
    bool waitForSavedData();

    int getStep() const { return m_nStep; }
    int getCounter() const { return m_nCounter; }
    BXUIImage* getPicture() const { return m_pPicture; }
    BXUIImage* getBackground() const { return m_pBackground; }
    BXUIImage* getLogo() const { return m_pLogo; }
    BXUIImage* getTap() const { return m_pTap; }
    // The two lines saying that the game waits for the saved data; null until it first waits.
    BXUIText* getWaitNote(int nLine) const { return m_pWaitNote[nLine]; }
    GLImage* getSplashImage() const { return m_pSplash; }
    GLImage* getPublisherImage() const { return m_pPublisher; }

private:
    int m_nStep = STEP_START;
    int m_nCounter = 0;                 // update steps within the step
    GLImage* m_pSplash = nullptr;       // "splash.png", owned
    GLImage* m_pPublisher = nullptr;    // "Quennet.png", owned
    BXUIImage* m_pPicture = nullptr;    // owned by the form: the splash, later the publisher picture
    BXUIImage* m_pBackground = nullptr; // owned by the form: the title background
    BXUIImage* m_pLogo = nullptr;       // owned by the form
    BXUIImage* m_pTap = nullptr;        // owned by the form: the blinking "tap" picture
    BXUIText* m_pWaitNote[2] = {};      // owned by the form: made when the game first waits
};
