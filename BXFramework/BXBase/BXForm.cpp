// BXForm: object ownership, draw layers, focus, resources, the update step and touch dispatch.
#include "BXForm.h"

#include "BXApp.h"
#include "BXAssert.h"
#include "BXDialog.h"
#include "BXObject.h"
#include "BXUI.h"

BXForm::BXForm(const BXRect& rect, int nDrawLayerCount)
    : m_Objects(5, 5), m_nDrawLayerCount(nDrawLayerCount), m_Rect(rect)
{
    BX_ASSERT(nDrawLayerCount >= 1 && nDrawLayerCount <= MAX_LAYERS);
}

BXForm::~BXForm()
{
    m_pFocus = nullptr;
    for (BXVector& layer : m_DrawLayers)
        layer.removeAll();
    // First made first. Taken out of the list before it is deleted, so that an object that
    // deletes others in its destructor leaves the list consistent.
    while (m_Objects.size() > 0) {
        BXObject* pObject = m_Objects.at<BXObject>(0);
        m_Objects.remove(0);
        pObject->m_pOwner = nullptr;
        delete pObject;
    }
}

void BXForm::add(BXObject* pObject)
{
    BX_ASSERT(pObject);
    m_Objects.add(pObject);
    m_DrawLayers[0].add(pObject);
}

void BXForm::addToDrawLayer(BXObject* pObject, int idx, bool bExclusive)
{
    BX_ASSERT(m_Objects.find(pObject) != -1);
    BX_ASSERT(idx < m_nDrawLayerCount);
    BX_ASSERT(idx >= 0);
    if (bExclusive) {
        for (int i = 0; i < m_nDrawLayerCount; i++) {
            while (m_DrawLayers[i].remove(static_cast<const void*>(pObject))) {
            }
        }
    }
    m_DrawLayers[idx].add(pObject);
}

void BXForm::removeFromDrawLayer(BXObject* pObject, int idx)
{
    BX_ASSERT(m_Objects.find(pObject) != -1);
    BX_ASSERT(idx < m_nDrawLayerCount);
    BX_ASSERT(idx >= 0);
    m_DrawLayers[idx].remove(static_cast<const void*>(pObject));
}

const BXVector& BXForm::getDrawLayer(int idx) const
{
    BX_ASSERT(idx >= 0 && idx < m_nDrawLayerCount);
    return m_DrawLayers[idx];
}

template <typename Visit>
void BXForm::walkBackwards(Visit visit)
{
    Walk walk{m_Objects.size() - 1, m_pWalk};
    m_pWalk = &walk;
    for (; walk.m_nIndex >= 0; walk.m_nIndex--) {
        if (walk.m_nIndex >= m_Objects.size()) {
            // Objects behind us went away all at once (removeAll): nothing left to visit.
            continue;
        }
        if (!visit(m_Objects.at<BXObject>(walk.m_nIndex)))
            break;
    }
    m_pWalk = walk.m_pOuter;
}

void BXForm::forget(BXObject* pObject)
{
    if (m_pFocus == pObject)
        m_pFocus = nullptr;
    for (int i = 0; i < m_nDrawLayerCount; i++) {
        while (m_DrawLayers[i].remove(static_cast<const void*>(pObject))) {
        }
    }
    int nIndex = m_Objects.find(pObject);
    if (nIndex < 0)
        return;
    m_Objects.remove(nIndex);
    // An object below a walk's position moved the rest down by one: keep each walk on the
    // object it has just visited so that none is visited twice or skipped.
    for (Walk* pWalk = m_pWalk; pWalk != nullptr; pWalk = pWalk->m_pOuter) {
        if (nIndex < pWalk->m_nIndex)
            pWalk->m_nIndex--;
    }
}

void BXForm::destroyObject(BXObject* pObject)
{
    forget(pObject);
    pObject->m_pOwner = nullptr;
    delete pObject;
}

void BXForm::removeAll()
{
    for (int i = 0; i < m_nDrawLayerCount; i++)
        m_DrawLayers[i].removeAll();
    m_pFocus = nullptr;
    // A walk under way ends after the object it is visiting: the objects made after this
    // point are new and wait for the next update or touch.
    for (Walk* pWalk = m_pWalk; pWalk != nullptr; pWalk = pWalk->m_pOuter)
        pWalk->m_nIndex = 0;
    while (m_Objects.size() > 0) {
        BXObject* pObject = m_Objects.at<BXObject>(m_Objects.size() - 1);
        m_Objects.remove(m_Objects.size() - 1);
        pObject->m_pOwner = nullptr;
        delete pObject;
    }
}

void BXForm::setFocus(BXObject* pObject)
{
    if (pObject == m_pFocus)
        return;
    if (!onFocusChanged(pObject))
        return;
    BXObject* pOld = m_pFocus;
    m_pFocus = pObject;
    if (pOld != nullptr)
        pOld->onFocus(false);
    if (pObject != nullptr)
        pObject->onFocus(true);
}

bool BXForm::onFocusChanged(BXObject* /*pNewFocus*/)
{
    return true;
}

void BXForm::update(int nElapsed)
{
    // Backwards, so that deleting the current object does not disturb those still to come;
    // objects made during the walk are appended and wait for the next step.
    walkBackwards([this, nElapsed](BXObject* pObject) {
        if (pObject->onUpdate(nElapsed))
            return true;
        if (m_Objects.find(pObject) < 0)
            return true; // already gone by other means during its update
        if (m_pFocus == pObject)
            setFocus(nullptr);
        destroyObject(pObject);
        return true;
    });
    onUpdate(nElapsed);
}

bool BXForm::isActive()
{
    BXApp* pApp = BXApp::getInstance();
    return pApp != nullptr && pApp->getCurrentForm() == this && pApp->getCurrentDialog() == nullptr;
}

void BXForm::loadResources()
{
    if (!m_bInitialised) {
        onInit();
        m_bInitialised = true;
    }
    if (!m_bLoaded) {
        onLoadResources();
        m_bLoaded = true;
    }
}

void BXForm::unloadResources()
{
    if (m_bLoaded) {
        onUnloadResources();
        m_bLoaded = false;
    }
}

void BXForm::show()
{
    m_nRedrawCount = 3;
    onShow();
}

void BXForm::hide()
{
    m_nRedrawCount = 2;
    onHide();
}

BXDialog* BXForm::getDialog()
{
    BXApp* pApp = BXApp::getInstance();
    return pApp != nullptr ? pApp->getCurrentDialog() : nullptr;
}

void BXForm::draw(BXGraphics* pGraphics, int x, int y)
{
    onDraw(pGraphics, x, y);
    if (m_bFPS) {
        if (BXApp* pApp = BXApp::getInstance())
            pApp->drawFPS();
    }
}

void BXForm::drawLayer(BXGraphics* pGraphics, int x, int y, int nLayer)
{
    BX_ASSERT(nLayer >= 0 && nLayer < m_nDrawLayerCount);
    const BXVector& layer = m_DrawLayers[nLayer];
    for (int i = 0; i < layer.size(); i++)
        layer.at<BXObject>(i)->onDraw(pGraphics, x, y, nLayer);
}

void BXForm::drawBackground(BXGraphics* pGraphics, const BXRect* pRect, int x, int y)
{
    if (!m_bDrawing)
        onDrawBackground(pGraphics, pRect, x, y);
}

void BXForm::onDrawBackground(BXGraphics* /*pGraphics*/, const BXRect* /*pRect*/, int /*x*/, int /*y*/)
{
}

void BXForm::beginDraw(BXGraphics* pGraphics, int x, int y)
{
    m_nRedrawCount = 1;
    for (int i = m_Objects.size() - 1; i >= 0; i--)
        m_Objects.at<BXObject>(i)->invalidate(1);
    onDrawBackground(pGraphics, nullptr, x, y);
    m_nRedrawCount--;
    m_bDrawing = true;
}

void BXForm::endDraw(BXGraphics* pGraphics)
{
    if (m_pFocus != nullptr) {
        BXVector* pLines = m_pFocus->getToolTip();
        BXApp* pApp = BXApp::getInstance();
        if (pLines != nullptr && pLines->size() > 0 && pApp != nullptr) {
            int nTipX = 0, nTipY = 0;
            if (BXUI* pWidget = dynamic_cast<BXUI*>(m_pFocus))
                pWidget->getToolTipPos(nTipX, nTipY);
            else
                m_pFocus->getPos(nTipX, nTipY);
            pApp->drawToolTips(pGraphics, nTipX, nTipY, pLines);
        }
    }
    m_bDrawing = false;
}

void BXForm::onDraw(BXGraphics* pGraphics, int x, int y)
{
    beginDraw(pGraphics, x, y);
    for (int nLayer = 0; nLayer < m_nDrawLayerCount; nLayer++)
        drawLayer(pGraphics, x, y, nLayer);
    endDraw(pGraphics);
}

void BXForm::onMouseDown(int x, int y)
{
    walkBackwards([x, y](BXObject* pObject) { return pObject->onMouseDown(x, y, true) == -1; });
}

void BXForm::onMouseDoubleTap(int x, int y)
{
    walkBackwards([x, y](BXObject* pObject) { return pObject->onMouseDoubleTap(x, y, true) == -1; });
}

void BXForm::onMouseDrag(const int* pTouches, int nCount)
{
    if (pTouches == nullptr || nCount < 1)
        return;
    walkBackwards([pTouches, nCount](BXObject* pObject) {
        return pObject->onMouseDrag(pTouches[0], pTouches[1], pTouches[2], pTouches[3], nCount, true) == -1;
    });
}

void BXForm::onMouseUp(int x, int y)
{
    // Every object hears of the release, whatever the others answer.
    walkBackwards([x, y](BXObject* pObject) {
        pObject->onMouseUp(x, y, true);
        return true;
    });
}

void BXForm::onEvent(int /*nCode*/, BXObject* /*pSender*/, int /*nParam*/)
{
}

void BXForm::onHourChanged(int /*nYear*/, int /*nMonth*/, int /*nDay*/, int /*nHour*/, int /*nMinute*/, int /*nSecond*/)
{
}

void BXForm::handleHourChanged(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond)
{
    onHourChanged(nYear, nMonth, nDay, nHour, nMinute, nSecond);
}
