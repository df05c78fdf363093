// A screen that opens from black, waits for the player and closes to black before the next
// screen, through a full-screen curtain (sprite 384 of "extra.png") whose alpha moves over 20
// updates: the steps the comic, the story pages, how to play, the promotion and the paper pages
// share. Each screen numbers the six steps from a first step of its own.
#pragma once

#include "BXForm.h"

class BXUIImage;

class CurtainForm : public BXForm {
public:
    // The steps, as offsets from the screen's first step; the step after LEAVE means gone.
    enum { OPEN, FADE_IN, WAITING, CLOSE, FADE_OUT, LEAVE };
    static constexpr int FADE = 20; // updates of a fade

    void onUpdate(int nElapsed) override;

    int getStep() const { return m_nStep; }
    int getCounter() const { return m_nCounter; }
    BXUIImage* getCurtain() const { return m_pCurtain; }
    // Taps and drags are taken only while the screen waits.
    bool isWaiting() const { return m_nStep == m_nFirstStep + WAITING; }

protected:
    CurtainForm(const BXRect& rect, int nFirstStep);

    // Creates the curtain over the whole form; widgets made after it are drawn over it.
    void addCurtain();
    // Back to the first step with the curtain shut.
    void restart();
    // The player leaves: the curtain closes from the next update on.
    void close() { m_nStep = m_nFirstStep + CLOSE; }

    // The fade-in begins.
    virtual void onOpening() {}
    // One update of the opening, after the curtain's; nCounter runs from 1. True when the
    // opening is over (by default with the fade).
    virtual bool onFadingIn(int nCounter) { return nCounter >= FADE; }
    // The screen waits for the player.
    virtual void onOpened() {}
    // An update while waiting.
    virtual void onWaiting() {}
    // The curtain starts to close.
    virtual void onClosing() {}
    // The curtain is shut: the screen shows the next one (or starts again with restart()).
    virtual void onClosed() = 0;

    int m_nStep;
    int m_nCounter = 0; // updates within the step
    BXUIImage* m_pCurtain = nullptr; // owned by the form, as its widgets are

private:
    int m_nFirstStep;
};
