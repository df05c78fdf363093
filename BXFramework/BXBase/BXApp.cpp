// BXApp: the fixed-step loop, form transitions, dialog swaps, event routing and the hour check.
#include "BXApp.h"

#include "BXAssert.h"
#include "BXDialog.h"
#include "BXForm.h"
#include "BXGraphics.h"
#include "BXSoundEngine.h"
#include "BXSystem.h"

#include <cstdio>

// Milliseconds come in through onUpdate, which turns them into fixed steps; onDraw paints and then
// carries out the changes that show() and showDialog() asked for. Those two merely record a
// request in m_pNextForm or m_pPendingDialog, so no form is swapped out in the middle of its own
// update. While either request stands, steps update no form or dialog and input is dropped, so
// both stay frozen until drawing moves the change along. Loading during a draw sets m_bSkip, and
// the next due update then discards the time spent instead of catching up.
BXApp::BXApp()
    : m_Forms(5, 5), m_pScratch(std::make_unique<uint8_t[]>(SCRATCH_SIZE))
{
}

BXApp::~BXApp()
{
    // The sound engine goes first, while its memory pool m_pScratch still exists, as members are
    // destroyed after this body. Forms are deleted after the renderer, so their destructors must
    // not use it.
    m_pSoundEngine.reset();
    m_pGraphics.reset();
    m_pCurrentForm = m_pNextForm = nullptr;
    m_pCurrentDialog = m_pPendingDialog = nullptr;
    for (int i = 0; i < m_Forms.size(); i++)
        delete m_Forms.at<BXForm>(i);
    m_Forms.removeAll();
}

BXApp* BXApp::getInstance()
{
    return BXSystem::m_pInstance != nullptr ? BXSystem::m_pInstance->getApplication() : nullptr;
}

BXFont* BXApp::getFont(const char* pName) const
{
    return m_pGraphics != nullptr ? m_pGraphics->getFont(pName) : nullptr;
}

void BXApp::install(std::unique_ptr<BXGraphics> pGraphics)
{
    m_pGraphics = std::move(pGraphics);
}

void BXApp::install(std::unique_ptr<BXSoundEngine> pSoundEngine)
{
    m_pSoundEngine = std::move(pSoundEngine);
}

void BXApp::onInit()
{
    m_Math.init();
    int nYear = 0, nMonth = 0, nDay = 0, nMinute = 0, nSecond = 0;
    // Starting from the hour already held leaves m_nHour unchanged when there is no system object.
    int nHour = m_nHour;
    if (BXSystem::m_pInstance != nullptr)
        BXSystem::m_pInstance->getCurrentTime(nYear, nMonth, nDay, nHour, nMinute, nSecond);
    m_nHour = nHour;
    m_nHourCountdown = HOUR_CHECK_STEPS;
    m_bSkip = false;
}

void BXApp::onDestroy()
{
    // This reaches registered forms that were never shown, so unloadResources must cope with a
    // form that holds nothing.
    for (int i = 0; i < m_Forms.size(); i++)
        m_Forms.at<BXForm>(i)->unloadResources();
}

int BXApp::add(BXForm* pForm)
{
    BX_ASSERT(pForm);
    int nIndex = m_Forms.add(pForm);
    // Whatever is added first becomes the current form, even a dialog, so the opening form has to
    // be registered first.
    if (m_pCurrentForm == nullptr) {
        m_pCurrentForm = pForm;
        pForm->loadResources();
        pForm->show();
    }
    return nIndex;
}

BXForm* BXApp::getForm(int nIndex) const
{
    BX_ASSERT(nIndex >= 0 && nIndex < m_Forms.size());
    return m_Forms.at<BXForm>(nIndex);
}

void BXApp::show(BXForm* pForm, int nTransition)
{
    BX_ASSERT(pForm);
    BX_ASSERT(nTransition >= TRANSITION_CUT && nTransition <= TRANSITION_SLIDE_DOWN);
    // Returning here leaves m_pNextForm alone: asking for the current form does not cancel a
    // transition to another one.
    if (pForm == m_pCurrentForm)
        return;
    m_pNextForm = pForm;
    if (m_pCurrentForm != nullptr)
        m_pCurrentForm->setRedrawCount(5);
    m_nTransitionType = nTransition;
    // Progress 0 means requested but not yet drawn. The next onDraw sets a slide to 1, and from
    // then on updateStep advances it.
    m_nTransitionProgress = 0;
}

void BXApp::show(int nIndex, int nTransition)
{
    show(getForm(nIndex), nTransition);
}

void BXApp::showDialog(BXDialog* pDialog)
{
    BX_ASSERT(pDialog);
    // A second request before the next draw replaces the first, which is then never loaded.
    if (pDialog != m_pCurrentDialog)
        m_pPendingDialog = pDialog;
}

void BXApp::showDialog(int nIndex)
{
    BXDialog* pDialog = dynamic_cast<BXDialog*>(getForm(nIndex));
    BX_ASSERT(pDialog);
    showDialog(pDialog);
}

void BXApp::closeDialog()
{
    if (m_pCurrentDialog == nullptr)
        return;
    // This takes effect at once, unlike showDialog. A pending dialog stays pending and is still
    // swapped in by the next draw.
    m_pCurrentDialog = nullptr;
    if (m_pCurrentForm != nullptr)
        m_pCurrentForm->setRedrawCount(2);
}

void BXApp::setUpdateTimeMS(int nPeriod)
{
    BX_ASSERT(nPeriod >= 0);
    // With period 0 the loop never moves m_nStepTime. Without this line, going to 20 ms after
    // 60000 ms at period 0 would run 3000 steps in one frame.
    if (m_nUpdatePeriod == 0)
        m_nStepTime = m_nTime;
    m_nUpdatePeriod = nPeriod;
}

void BXApp::onUpdate(int nElapsed)
{
    // Suspended frames add nothing to m_nTime, so there is no backlog of steps after resuming.
    if (m_bSuspended)
        return;
    m_nLastElapsed = nElapsed;
    m_nTime += nElapsed;
    if (m_nUpdatePeriod != 0 && m_nTime < m_nStepTime + m_nUpdatePeriod)
        return;
    if (m_bSkip) {
        // A form or dialog was loaded during the last draw: that time is not made up.
        m_bSkip = false;
        // Moves the due time on by whole periods without running them. With a period of 33, a step
        // time of 100 and a time of 250, it becomes 232, and the other 18 ms count towards the
        // next step.
        if (m_nUpdatePeriod != 0)
            m_nStepTime += ((m_nTime - m_nStepTime) / m_nUpdatePeriod) * m_nUpdatePeriod;
        return;
    }
    if (m_pSoundEngine != nullptr)
        m_pSoundEngine->onUpdate();
    // Runs one step per full period that has passed. With a period of 20, a step time of 100 and a
    // time of 165, three steps run, and the 5 ms left over wait for a later frame.
    for (;;) {
        updateStep();
        if (m_nUpdatePeriod == 0)
            break;
        m_nStepTime += m_nUpdatePeriod;
        if (m_nStepTime + m_nUpdatePeriod > m_nTime)
            break;
    }
}

void BXApp::updateStep()
{
    if (m_pNextForm != nullptr) {
        if (m_nTransitionProgress > 0) {
            m_nTransitionProgress += m_nLastElapsed;
            // Progress counts milliseconds: steps of 33 ms give 1, 34, 67 and so on, reaching the
            // cap on the sixteenth. Without the cap, the offsets in onDraw would carry a form past
            // its end position.
            if (m_nTransitionProgress > TRANSITION_END)
                m_nTransitionProgress = TRANSITION_END;
        }
    } else if (m_pPendingDialog == nullptr) {
        // Every step is handed the frame's whole elapsed time, not the period.
        if (m_pCurrentDialog != nullptr)
            m_pCurrentDialog->update(m_nLastElapsed);
        else if (m_pCurrentForm != nullptr)
            m_pCurrentForm->update(m_nLastElapsed);
    }
    m_nStepCount++;
    // The mask works as an index because FPS_RING is a power of two: step 17 lands in slot 1, over
    // step 1.
    m_nElapsedRing[m_nStepCount & (FPS_RING - 1)] = m_nLastElapsed;
    checkHour();
}

void BXApp::checkHour()
{
    // At 33 ms per step, 10000 steps take 330 seconds, so a new hour can be noticed some minutes
    // late.
    if (--m_nHourCountdown >= 1)
        return;
    m_nHourCountdown = HOUR_CHECK_STEPS;
    if (BXSystem::m_pInstance == nullptr)
        return;
    int nYear = 0, nMonth = 0, nDay = 0, nHour = m_nHour, nMinute = 0, nSecond = 0;
    BXSystem::m_pInstance->getCurrentTime(nYear, nMonth, nDay, nHour, nMinute, nSecond);
    if (nHour == m_nHour)
        return;
    for (int i = m_Forms.size() - 1; i >= 0; i--)
        m_Forms.at<BXForm>(i)->handleHourChanged(nYear, nMonth, nDay, nHour, nMinute, nSecond);
    // Stored after the calls, so a handler that asks getHour() still gets the previous hour.
    m_nHour = nHour;
}

void BXApp::drawCurrent(int y)
{
    if (m_pCurrentForm != nullptr)
        m_pCurrentForm->draw(m_pGraphics.get(), 0, y);
    if (m_pCurrentDialog != nullptr) {
        if (m_pGraphics != nullptr)
            m_pGraphics->markLayer("dialog");
        m_pCurrentDialog->draw(m_pGraphics.get(), 0, y);
    }
}

void BXApp::onDraw()
{
    if (m_pGraphics != nullptr)
        BX_ASSERT(m_pGraphics->getViewRect().isEqual(m_pGraphics->getScreenRect()));
    // Without a renderer the state still moves on (a headless run); forms then draw with null.
    int H = m_pGraphics != nullptr ? m_pGraphics->getScreenRect().m_nHeight : 0;

    if (m_pNextForm == nullptr) {
        drawCurrent(0);
    } else if (m_nTransitionProgress == 0) {
        // A cut paints neither form in this draw. It goes straight to finishTransition, and the
        // new form first appears in the next draw.
        if (m_nTransitionType != TRANSITION_CUT) {
            if (m_pCurrentForm != nullptr)
                m_pCurrentForm->setRedrawCount(2);
            drawCurrent(0);
            if (m_nTransitionType == TRANSITION_SLIDE_UP) {
                m_pNextForm->loadResources();
                m_pNextForm->show();
                m_bSkip = true;
            }
            m_nTransitionProgress = 1;
        }
    } else if (m_nTransitionType == TRANSITION_SLIDE_UP) {
        drawCurrent(0);
        m_pNextForm->setRedrawCount(2);
        // With H at 480 and progress at 128 the new form is drawn at y 360; at 512 it reaches 0.
        m_pNextForm->draw(m_pGraphics.get(), 0, H - ((H * m_nTransitionProgress) >> 9));
    } else {
        // The new form must be painted first, as the old one slides down over it.
        m_pNextForm->draw(m_pGraphics.get(), 0, 0);
        if (m_pCurrentForm != nullptr) {
            m_pCurrentForm->setRedrawCount(2);
            m_pCurrentForm->draw(m_pGraphics.get(), 0, (m_nTransitionProgress * H) >> 9);
        }
    }

    // Tested after painting, so the last frame of a slide is drawn before the old form loses its
    // resources.
    if (m_pNextForm != nullptr &&
        (m_nTransitionType == TRANSITION_CUT || m_nTransitionProgress >= TRANSITION_END))
        finishTransition();
    if (m_pPendingDialog != nullptr)
        swapInPendingDialog();

    if (m_pGraphics != nullptr)
        BX_ASSERT(m_pGraphics->getViewRect().isEqual(m_pGraphics->getScreenRect()));
}

void BXApp::finishTransition()
{
    BXForm* pOld = m_pCurrentForm;
    const bool bCut = m_nTransitionType == TRANSITION_CUT;
    // On a cut the old form lets go of its resources before the next one loads; it is hidden
    // only by a cut, not after a slide.
    if (pOld != nullptr) {
        if (bCut)
            pOld->hide();
        pOld->unloadResources();
    }
    // A slide up loaded and showed the next form when it began; for a slide down the caller did.
    if (bCut) {
        m_pNextForm->loadResources();
        m_pNextForm->show();
    }
    m_pCurrentForm = m_pNextForm;
    m_pCurrentForm->setRedrawCount(2);
    m_pNextForm = nullptr;
    m_bSkip = true;
}

void BXApp::swapInPendingDialog()
{
    if (m_pCurrentDialog != nullptr) {
        m_pCurrentDialog->hide();
        m_pCurrentDialog->unloadResources();
    }
    m_pCurrentDialog = m_pPendingDialog;
    // Cleared before show(), so a dialog that requests another one while being shown keeps that
    // request for the next draw.
    m_pPendingDialog = nullptr;
    m_pCurrentDialog->loadResources();
    m_pCurrentDialog->show();
    m_bSkip = true;
}

void BXApp::onSuspend()
{
    if (m_bSuspended)
        return;
    if (m_pSoundEngine != nullptr)
        m_pSoundEngine->pause();
    m_bSuspended = true;
}

void BXApp::onResume()
{
    if (!m_bSuspended)
        return;
    m_bSuspended = false;
    if (m_pCurrentForm != nullptr)
        m_pCurrentForm->setRedrawCount(2);
    if (m_pCurrentDialog != nullptr)
        m_pCurrentDialog->setRedrawCount(2);
    if (m_pSoundEngine != nullptr)
        m_pSoundEngine->resume();
}

// The receiver is chosen here for all input handlers: an open dialog takes the input and the form
// below gets none. The callable runs before route returns and is not stored, so the touch array
// need only live for the call.
template <typename Deliver>
void BXApp::route(Deliver deliver)
{
    // Dropped, not queued, while a transition or a dialog swap is under way.
    if (m_pNextForm != nullptr || m_pPendingDialog != nullptr)
        return;
    if (m_pCurrentDialog != nullptr)
        deliver(*m_pCurrentDialog);
    else if (m_pCurrentForm != nullptr)
        deliver(*m_pCurrentForm);
}

void BXApp::onMouseUp(int x, int y)
{
    route([x, y](BXForm& form) { form.onMouseUp(x, y); });
}

void BXApp::onMouseDown(int x, int y)
{
    route([x, y](BXForm& form) { form.onMouseDown(x, y); });
}

void BXApp::onMouseDrag(const int* pTouches, int nCount)
{
    route([pTouches, nCount](BXForm& form) { form.onMouseDrag(pTouches, nCount); });
}

void BXApp::onMouseDoubleTap(int x, int y)
{
    route([x, y](BXForm& form) { form.onMouseDoubleTap(x, y); });
}

void BXApp::onShake()
{
    route([](BXForm& form) { form.onShake(); });
}

void BXApp::onEvent(int nCode, BXObject* pSender, int nParam)
{
    route([nCode, pSender, nParam](BXForm& form) { form.onEvent(nCode, pSender, nParam); });
}

void BXApp::drawToolTips(BXGraphics* /*pGraphics*/, int /*x*/, int /*y*/, BXVector* /*pLines*/)
{
}

void BXApp::drawFPS()
{
    // Waits until all sixteen slots are filled, since unused zeros would make the rate look too
    // high.
    if (m_pFPSFont == nullptr || m_pGraphics == nullptr || m_nStepCount <= 15)
        return;
    // Sixteen steps of 33 ms sum to 528, and 16000 / 528 shows 30.
    int nSum = 0;
    for (int nElapsed : m_nElapsedRing)
        nSum += nElapsed;
    // Sixteen steps of 0 ms would divide by zero: show 0 rather than stop.
    int nAverage = nSum > 0 ? 16000 / nSum : 0;
    char sText[64];
    std::snprintf(sText, sizeof(sText), "FPS: %d (%d)", nAverage, m_nElapsedRing[m_nStepCount & (FPS_RING - 1)]);
    m_pGraphics->drawText(m_pGraphics->getScreenRect().m_nWidth - 1, 1, sText, 0xFFFF, m_pFPSFont,
                          BXGraphics::ALIGN_RIGHT);
}
