// BXObject: default touch answers and the calls through to the owner form.
#include "BXObject.h"

#include "BXAssert.h"
#include "BXForm.h"

BXObject::BXObject(BXForm* pOwner)
    : m_pOwner(pOwner)
{
    BX_ASSERT(pOwner);
    pOwner->add(this);
}

BXObject::~BXObject()
{
    if (m_pOwner != nullptr)
        m_pOwner->forget(this);
}

int BXObject::onMouseDown(int /*x*/, int /*y*/, bool /*bFlag*/)
{
    return -1;
}

int BXObject::onMouseUp(int /*x*/, int /*y*/, bool /*bFlag*/)
{
    return -1;
}

int BXObject::onMouseDrag(int /*x*/, int /*y*/, int /*nPrevX*/, int /*nPrevY*/, int /*nTouchCount*/, bool /*bFlag*/)
{
    return -1;
}

int BXObject::onMouseDoubleTap(int /*x*/, int /*y*/, bool /*bFlag*/)
{
    return -1;
}

void BXObject::getPos(int& x, int& y)
{
    x = 0;
    y = 0;
}

void BXObject::sendEvent(int nCode, BXObject* pSender, int nParam)
{
    if (m_pOwner != nullptr)
        m_pOwner->onEvent(nCode, pSender, nParam);
}

void BXObject::addToDrawLayer(int nLayer, bool bExclusive)
{
    BX_ASSERT(m_pOwner);
    m_pOwner->addToDrawLayer(this, nLayer, bExclusive);
}

void BXObject::removeFromDrawLayer(int nLayer)
{
    BX_ASSERT(m_pOwner);
    m_pOwner->removeFromDrawLayer(this, nLayer);
}

void BXObject::setFocus()
{
    BX_ASSERT(m_pOwner);
    m_pOwner->setFocus(this);
}

void BXObject::removeFocus()
{
    if (m_pOwner != nullptr && m_pOwner->getFocus() == this)
        m_pOwner->setFocus(nullptr);
}

bool BXObject::isInFocus() const
{
    return m_pOwner != nullptr && m_pOwner->getFocus() == this;
}
