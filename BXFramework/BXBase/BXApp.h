// The application: every form and dialog in one registry reached by index, the current form and
// dialog, the fixed-step update loop, animated form transitions, event routing and the hour check.
// The game's application object derives from it; the system object owns it and feeds it.
#pragma once

#include "BXMath.h"
#include "BXVector.h"

#include <cstdint>
#include <memory>

class BXDialog;
class BXFont;
class BXForm;
class BXGraphics;
class BXObject;
class BXSoundEngine;

class BXApp {
public:
    // Form transition kinds for show().
    enum Transition {
        TRANSITION_CUT = 0,        // switch at the next draw
        TRANSITION_SLIDE_UP = 1,   // the new form slides up over the old one
        TRANSITION_SLIDE_DOWN = 2, // the old form slides down off the new one; the caller loads
                                   // and shows the new form before calling show()
    };
    static constexpr int TRANSITION_END = 512;       // progress at which a slide completes
    static constexpr int SCRATCH_SIZE = 2 * 1024 * 1024;
    static constexpr int HOUR_CHECK_STEPS = 10000;   // steps between two looks at the clock
    static constexpr int FPS_RING = 16;              // steps the frame-rate line averages

    BXApp();
    BXApp(const BXApp&) = delete;
    BXApp& operator=(const BXApp&) = delete;
    // Deletes the sound engine, the renderer and every form and dialog.
    virtual ~BXApp();

    // The application of the one system object, or null when there is none.
    static BXApp* getInstance();

    // Fills the math tables and notes the hour of day.
    virtual void onInit();
    // Unloads the resources of every form and dialog.
    virtual void onDestroy();
    // The fixed-step loop; once per frame with the frame's elapsed ms (0..500).
    virtual void onUpdate(int nElapsed);
    // Draws the current form and dialog, runs transitions and swaps in a pending dialog.
    virtual void onDraw();
    virtual void onMemoryWarning() {}
    virtual void onSuspend();
    virtual void onResume();
    virtual bool onMusicComplete() { return true; }
    // A purchase ended: the product identifier when it was bought, null when it failed.
    virtual void onIAPTransaction(const char* /*pProductId*/) {}
    virtual void onMouseUp(int x, int y);
    virtual void onMouseDown(int x, int y);
    virtual void onMouseDrag(const int* pTouches, int nCount);
    virtual void onMouseDoubleTap(int x, int y);
    virtual void onShake();
    virtual void onEvent(int nCode, BXObject* pSender, int nParam);
    virtual float getRenderingFPS() { return 30.0f; }
    virtual void drawToolTips(BXGraphics* pGraphics, int x, int y, BXVector* pLines);

    // Installing replaces (and deletes) the one installed before.
    void install(std::unique_ptr<BXGraphics> pGraphics);
    void install(std::unique_ptr<BXSoundEngine> pSoundEngine);

    // Registers a form or dialog, which the application then owns; the first becomes current
    // and is loaded and shown at once. Answers its index.
    int add(BXForm* pForm);
    void show(BXForm* pForm, int nTransition);
    void show(int nIndex, int nTransition);
    // The dialog is swapped in at the end of the next draw.
    void showDialog(BXDialog* pDialog);
    void showDialog(int nIndex);
    void closeDialog();
    // ms per step; 0 runs exactly one step per frame.
    void setUpdateTimeMS(int nPeriod);
    void drawFPS();

    BXForm* getForm(int nIndex) const;
    int getFormCount() const { return m_Forms.size(); }
    BXForm* getCurrentForm() const { return m_pCurrentForm; }
    BXForm* getNextForm() const { return m_pNextForm; }
    BXDialog* getCurrentDialog() const { return m_pCurrentDialog; }
    BXDialog* getPendingDialog() const { return m_pPendingDialog; }
    BXGraphics* getGraphics() const { return m_pGraphics.get(); }
    // The renderer's font of that name; null without a renderer (or without that font).
    BXFont* getFont(const char* pName) const;
    BXSoundEngine* getSoundEngine() const { return m_pSoundEngine.get(); }
    const BXMath& getMath() const { return m_Math; }
    // Milliseconds of all elapsed times handed to onUpdate.
    int64_t getTime() const { return m_nTime; }
    int getLastElapsed() const { return m_nLastElapsed; }
    unsigned int getStepCount() const { return m_nStepCount; }
    bool isSuspended() const { return m_bSuspended; }
    int getTransitionType() const { return m_nTransitionType; }
    int getTransitionProgress() const { return m_nTransitionProgress; }
    int getUpdatePeriod() const { return m_nUpdatePeriod; }
    int getHour() const { return m_nHour; }
    // The 2 MB block that the system object hands to the sound engine as its memory pool.
    uint8_t* getScratch() const { return m_pScratch.get(); }
    void setFPSFont(BXFont* pFont) { m_pFPSFont = pFont; }

protected:
    BXMath m_Math;                  // filled by the default onInit

private:
    void updateStep();
    void checkHour();
    void drawCurrent(int y);
    void finishTransition();
    void swapInPendingDialog();
    // Hands an input to the current dialog, else the current form.
    template <typename Deliver>
    void route(Deliver deliver);

    // 64-bit so that a run of weeks never wraps the comparisons of the loop.
    int64_t m_nTime = 0;              // ms, the sum of all elapsed times
    int m_nLastElapsed = 0;           // ms of the latest frame
    unsigned int m_nStepCount = 0;    // update steps run so far
    bool m_bSuspended = false;
    int m_nTransitionType = 0;        // a Transition
    int m_nTransitionProgress = 0;    // 0 requested, 1..512 sliding
    BXForm* m_pCurrentForm = nullptr;      // one of m_Forms
    BXForm* m_pNextForm = nullptr;         // set while a transition is requested or running
    BXDialog* m_pCurrentDialog = nullptr;  // one of m_Forms
    BXDialog* m_pPendingDialog = nullptr;  // swapped in at the end of the next draw
    BXVector m_Forms;                      // BXForm*, owned; the position is the screen's index
    std::unique_ptr<BXGraphics> m_pGraphics;
    std::unique_ptr<BXSoundEngine> m_pSoundEngine;
    BXFont* m_pFPSFont = nullptr;          // borrowed from the renderer; null: no frame-rate line
    std::unique_ptr<uint8_t[]> m_pScratch; // SCRATCH_SIZE bytes
    bool m_bSkip = false;                  // a form or dialog was loaded during the last draw
    int m_nElapsedRing[FPS_RING] = {};    // ms of the last 16 steps
    int m_nHour = 0;                       // hour of day last seen, 0..23
    int m_nHourCountdown = 0;              // steps until the next hour check
    int64_t m_nStepTime = 0;               // ms, application time at which the last step was due
    int m_nUpdatePeriod = 0;               // ms per step; 0 = one step per frame
};
