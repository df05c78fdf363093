// FormText: the page cache of shared pictures.
#include "screens/FormText.h"

#include "BXAssert.h"
#include "BXImage.h"
#include "Game.h"

FormText::FormText(const BXRect& rect) : BXForm(rect, 1)
{
}

void FormText::setInfo(int /*nPage*/, const char* /*pTitle*/)
{
}

BXImage* FormText::addImage(int nImageIdx)
{
    BXImage* pImage = Game::getInstance()->m_pImages[nImageIdx];
    if (pImage->isLoaded())
        return pImage;
    int nSlot = 0;
    while (nSlot < MAX_IMAGE_CACHED && m_pImageCached[nSlot] != nullptr)
        ++nSlot;
    BX_ASSERT(nSlot < MAX_IMAGE_CACHED);
    m_pImageCached[nSlot] = pImage;
    pImage->load();
    return pImage;
}

void FormText::releaseImageCache()
{
    for (int i = 0; i < MAX_IMAGE_CACHED; ++i) {
        if (m_pImageCached[i] == nullptr)
            continue;
        BX_ASSERT(m_pImageCached[i]->isLoaded());
        m_pImageCached[i]->unload();
        m_pImageCached[i] = nullptr;
        m_bImageUsed[i] = false;
    }
}
