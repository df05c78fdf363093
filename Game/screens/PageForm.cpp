// PageForm: the page picture's life with the form, and the title font.
#include "screens/PageForm.h"

#include "BXFont.h"
#include "GLImage.h"
#include "Game.h"

PageForm::~PageForm()
{
    delete m_pImage;
}

void PageForm::onUnloadResources()
{
    if (m_pImage != nullptr && m_pImage->isLoaded())
        m_pImage->unload();
}

int PageForm::makePage(const char* pFile)
{
    m_pImage = new GLImage(pFile, 0, 0, BXImage::PF_AUTO);
    m_pFont = Game::getInstance()->getFont("ErinGoBragh19");
    return m_pFont != nullptr ? m_pFont->getLineHeight() : 0;
}
